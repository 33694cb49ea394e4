#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

// Des flottants alignés sur 64 octets. Les plans de FFTW s'exécutent sur des tableaux qui ne sont
// pas ceux de leur planification à condition d'avoir le même alignement qu'eux : avec ces
// tampons, le moteur leur donne directement les siens, sans copie d'aller ni de retour.
class TamponAligne
{
public:
    static constexpr std::size_t alignement = 64;

    // Alloue n flottants à zéro : à n'appeler qu'en préparation.
    void allouer (std::size_t n)
    {
        donnees.reset (static_cast<float*> (::operator new[] (std::max<std::size_t> (n, 1) * sizeof (float),
                                                              std::align_val_t { alignement })));
        taille = n;
        std::fill (donnees.get(), donnees.get() + n, 0.0f);
    }

    float* data() noexcept             { return donnees.get(); }
    const float* data() const noexcept { return donnees.get(); }
    std::size_t size() const noexcept  { return taille; }
    float* begin() noexcept            { return donnees.get(); }
    float* end() noexcept              { return donnees.get() + taille; }

    float& operator[] (std::size_t i) noexcept             { return donnees[i]; }
    const float& operator[] (std::size_t i) const noexcept { return donnees[i]; }

private:
    struct Liberer
    {
        void operator() (float* p) const noexcept { ::operator delete[] (p, std::align_val_t { alignement }); }
    };

    std::unique_ptr<float[], Liberer> donnees;
    std::size_t taille = 0;
};
