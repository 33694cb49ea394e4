#pragma once

#include <cstddef>

// Compte les verrous pris et les attentes du fil qui l'active : pthread_mutex_*, rwlock, spin,
// pthread_cond_*wait et sem_*wait sont remplacés dans les exécutables de tests (std::mutex,
// juce::CriticalSection et juce::WaitableEvent passent par eux, dans les modules chargés aussi), et
// juce::SpinLock::enter est enveloppé à l'édition des liens (hors des modules chargés).
class CompteurVerrous
{
public:
    CompteurVerrous() noexcept;
    ~CompteurVerrous();

    size_t nombre() const noexcept;

    // Faux sous les sanitizers, qui interceptent eux-mêmes ces fonctions, et hors de Linux.
    static bool disponible() noexcept;

    // Un verrou pris par ce fil : compté si un compteur y est actif.
    static void compter() noexcept;

private:
    size_t depart;
};
