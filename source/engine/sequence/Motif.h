#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Un pas du séquenceur et le motif de seize pas.
struct Pas
{
    bool actif = true;
    int32_t note = 0;   // −12 … +12 demi-tons
    int32_t tape = 0;   // 0 aucun, 1 Tape Stop, 2 Tape Start

    bool operator== (const Pas& autre) const noexcept
    {
        return actif == autre.actif && note == autre.note && tape == autre.tape;
    }
    bool operator!= (const Pas& autre) const noexcept { return ! (*this == autre); }
};

constexpr int nombrePas = 16;
constexpr int32_t noteMin = -12, noteMax = 12;
enum Tape : int32_t { sansTape = 0, tapeStop = 1, tapeStart = 2 };

using Motif = std::array<Pas, nombrePas>;

constexpr int32_t bornerNote (int64_t note) noexcept
{
    return note < noteMin ? noteMin : (note > noteMax ? noteMax : static_cast<int32_t> (note));
}

constexpr int32_t bornerTape (int64_t tape) noexcept
{
    return tape < sansTape ? sansTape : (tape > tapeStart ? tapeStart : static_cast<int32_t> (tape));
}

// Le motif que joue le moteur : chaque champ est un atomique à part, lu une fois par bloc
// par le fil audio et écrit par le fil des messages ; aucun verrou.
class MotifAtomique
{
public:
    MotifAtomique() noexcept
    {
        for (int k = 0; k < nombrePas; ++k)
        {
            actifs[(std::size_t) k].store (1);
            notes[(std::size_t) k].store (0);
            tapes[(std::size_t) k].store (0);
        }
    }

    Motif lire() const noexcept
    {
        Motif motif;
        for (int k = 0; k < nombrePas; ++k)
            motif[(std::size_t) k] = { actif (k), note (k), tape (k) };
        return motif;
    }

    void ecrire (const Motif& motif) noexcept
    {
        for (int k = 0; k < nombrePas; ++k)
            ecrirePas (k, motif[(std::size_t) k]);
    }

    void ecrirePas (int index, const Pas& pas) noexcept
    {
        if (static_cast<unsigned> (index) >= static_cast<unsigned> (nombrePas))
            return;

        const auto k = (std::size_t) index;
        actifs[k].exchange (pas.actif ? 1 : 0);
        notes[k].exchange (bornerNote (pas.note));
        tapes[k].exchange (bornerTape (pas.tape));
    }

    bool actif (int k) const noexcept    { return actifs[(std::size_t) k].load() != 0; }
    int32_t note (int k) const noexcept  { return notes[(std::size_t) k].load(); }
    int32_t tape (int k) const noexcept  { return tapes[(std::size_t) k].load(); }

private:
    std::array<std::atomic<int32_t>, nombrePas> actifs, notes, tapes;
};
