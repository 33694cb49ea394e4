#pragma once

#include "Limiteur.h"
#include "Porte.h"

#include "shell/OndriseProcessor.h"

#include <array>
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

        // Ce qui suit le processeur : la porte (éteinte par défaut) puis le limiteur (allumé). Avant preparer.
        void reglerSuite (bool porteVoulue, bool limiteurVoulu) noexcept { porteAllumee = porteVoulue; limiteurAllume = limiteurVoulu; }

        void preparer (int canauxVoulus, double sampleRate, int blocMaxVoulu);

        // entree : canauxEntree canaux de nEntree échantillons (un canal absent est pris au premier,
        // aucun donne du silence, et ce qui manque au bout aussi) ; sortie : canaux() canaux de n
        // échantillons, n au plus blocMax().
        void traiter (const float* const* entree, int canauxEntree, int nEntree, float* const* sortie, int n) noexcept;

        // Un cycle sans tampon où écrire alors que quelqu'un écoute : la source le manque.
        void compterDecrochage() noexcept { decrochages.fetch_add (1, std::memory_order_relaxed); }

        // L'horloge du graphe à ce cycle (spa_io_position) : sa position avance de la durée de chaque
        // cycle. Plus loin qu'attendu, un cycle est passé sans que la source soit prête à temps (un
        // décrochage, compté une fois) ; pas plus loin, un cycle lu en retard ou rejoué, rien de
        // plus. Après une reprise ou sur une autre horloge (un autre pilote), on repart d'ici.
        void suivreHorloge (std::uint32_t horloge, std::uint64_t position, std::uint64_t duree) noexcept;

        // Après une pause (personne n'écoutait, PipeWire relancé) : le processeur oublie la voix
        // d'avant la pause au lieu de la rejouer, et l'horloge repart de là où elle est. La remise à
        // zéro se fait au cycle suivant, sur le fil audio, sans allocation.
        void reprendre() noexcept
        {
            repriseHorloge.store (true, std::memory_order_relaxed);
            remise.store (true, std::memory_order_release);
        }

        // Le temps de processeur d'un cycle, pris par le fil lui-même (le temps que l'hôte d'une machine
        // virtuelle lui vole n'y est pas), compté par tranches : le plus long seul dirait surtout les
        // rares cycles que le noyau alourdit (une interruption, une page), qui changent d'un passage à
        // l'autre sur les mêmes échantillons ; la part des cycles sous un temps dit notre travail.
        void noterTravail (std::uint64_t nanosecondes) noexcept;
        std::uint64_t travailMax() const noexcept { return travail.load (std::memory_order_relaxed); }
        // Le temps sous lequel restent au moins part des cycles notés (0,999 : tous sauf un sur mille),
        // à une tranche près, par excès, jamais au-delà du plus long.
        std::uint64_t travailSous (double part) const noexcept;

        int canaux() const noexcept { return nombreCanaux; }
        int blocMax() const noexcept { return tailleMax; }
        int latenceMoteur() const { return processeur.getLatencySamples(); }
        // Ce que le micro virtuel ajoute au chemin du micro : le traitement, et le limiteur qui regarde devant lui.
        int latence() const { return latenceMoteur() + (limiteurAllume ? Limiteur::latence() : 0); }
        bool porte() const noexcept { return porteAllumee; }
        bool limiteur() const noexcept { return limiteurAllume; }
        int dernierQuantum() const noexcept { return quantum.load (std::memory_order_relaxed); }
        std::uint64_t nombreCycles() const noexcept { return cycles.load (std::memory_order_relaxed); }
        std::uint64_t nombreDecrochages() const noexcept { return decrochages.load (std::memory_order_relaxed); }

    private:
        OndriseProcessor& processeur;
        juce::AudioBuffer<float> vue;
        juce::MidiBuffer midi;
        Porte laPorte;
        Limiteur leLimiteur;
        bool porteAllumee = false, limiteurAllume = true;
        int nombreCanaux = 1, tailleMax = 0;
        std::atomic<int> quantum { 0 };
        std::atomic<std::uint64_t> cycles { 0 }, decrochages { 0 }, travail { 0 };
        static constexpr std::uint64_t trancheTravail = 25'000;
        std::array<std::atomic<std::uint32_t>, 400> tranchesTravail {};
        std::atomic<bool> remise { true }, repriseHorloge { true };
        std::uint32_t horlogeSuivie = 0;
        std::uint64_t positionAttendue = 0;
    };
}
