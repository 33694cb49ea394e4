#pragma once

#include "shell/OndriseProcessor.h"

#include <atomic>
#include <cstdint>

namespace micro
{
    // Un cycle du graphe : ce que le micro a capté passe dans le processeur et ressort vers la
    // source « Ondrise ». preparer dimensionne tout, hors du fil audio ; traiter n'alloue rien, ne
    // prend aucun verrou et n'écrit rien au journal.
    class Traitement
    {
    public:
        explicit Traitement (OndriseProcessor& processeurVoulu) : processeur (processeurVoulu) {}

        void preparer (int canauxVoulus, double sampleRate, int blocMax);

        // entree : canauxEntree canaux (un canal absent est pris au premier, aucun donne du
        // silence) ; sortie : canaux() canaux d'au moins n échantillons.
        void traiter (const float* const* entree, int canauxEntree, float* const* sortie, int n) noexcept;

        // Un cycle sans tampon d'entrée ou de sortie, ou dont la position saute : un décrochage.
        void compterDecrochage() noexcept { decrochages.fetch_add (1, std::memory_order_relaxed); }
        void suivrePosition (std::uint64_t position, std::uint64_t duree) noexcept;
        // Après une pause (personne n'écoutait, PipeWire relancé) : la position repart ailleurs sans
        // que ce soit un décrochage, et le processeur oublie la voix d'avant la pause au lieu de la
        // rejouer. La remise à zéro se fait au cycle suivant, sur le fil audio, sans allocation.
        void reprendre() noexcept
        {
            reprise.store (true, std::memory_order_relaxed);
            remise.store (true, std::memory_order_release);
        }

        int canaux() const noexcept { return nombreCanaux; }
        int latenceMoteur() const { return processeur.getLatencySamples(); }
        int dernierQuantum() const noexcept { return quantum.load (std::memory_order_relaxed); }
        std::uint64_t nombreCycles() const noexcept { return cycles.load (std::memory_order_relaxed); }
        std::uint64_t nombreDecrochages() const noexcept { return decrochages.load (std::memory_order_relaxed); }

    private:
        OndriseProcessor& processeur;
        juce::AudioBuffer<float> vue;
        juce::MidiBuffer midi;
        int nombreCanaux = 1;
        std::atomic<int> quantum { 0 };
        std::atomic<std::uint64_t> cycles { 0 }, decrochages { 0 };
        std::atomic<bool> reprise { true }, remise { false };
        std::uint64_t positionAttendue = 0;
    };
}
