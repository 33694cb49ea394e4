#include "commun/CompteurAllocations.h"
#include "commun/CompteurVerrous.h"
#include "Traitement.h"
#include "Voix.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

// Le cycle du micro virtuel, tel que le fil temps réel de PipeWire l'appelle : ni allocation ni
// verrou, en mono et en stéréo, au premier cycle (celui qui remet le processeur à zéro), après un
// changement de personnage, après une reprise, à chaque quantum que PipeWire peut imposer.

TEST (TraitementMicro, NiAllocationNiVerrouAChaqueCycle)
{
    if (! CompteurVerrous::disponible() || ! CompteurAllocations::disponible())
        GTEST_SKIP() << "compteurs indisponibles sous sanitizer";

    struct Cas
    {
        const char* nom;
        int canaux, canauxEntree;
        bool porte;
    };
    // canauxEntree : ce que le micro apporte à ce cycle ; 0 quand il n'apporte rien. Le limiteur
    // toujours, la porte dans la moitié des cas.
    const Cas cas[] = { { "mono", 1, 1, false }, { "stéréo", 2, 2, true }, { "stéréo, micro muet", 2, 0, true },
                        { "stéréo, un canal apporté", 2, 1, false }, { "mono, porte", 1, 1, true } };
    constexpr int blocMax = 8192;
    const int quanta[] = { 256, 1024, 2048, 64, 8192, 256 };

    for (const auto& c : cas)
    {
        OndriseProcessor processeur;
        micro::Traitement traitement (processeur);
        traitement.reglerSuite (c.porte, true);
        traitement.preparer (c.canaux, 48000.0, blocMax);
        std::array<std::vector<float>, 2> entrees, sorties;
        for (size_t k = 0; k < 2; ++k)
        {
            entrees[k].assign (blocMax, 0.0f);
            sorties[k].assign (blocMax, 0.0f);
            for (int i = 0; i < blocMax; ++i)
                entrees[k][(size_t) i] = 0.25f * (float) std::sin (0.03 * i * (double) (k + 1));
        }
        const float* const pointeursEntree[] = { entrees[0].data(), entrees[1].data() };
        float* const pointeursSortie[] = { sorties[0].data(), sorties[1].data() };
        std::uint64_t position = 0;
        double energie = 0.0;

        const auto cycles = [&] (const char* moment)
        {
            const CompteurAllocations allocations;
            const CompteurVerrous verrous;
            for (const auto n : quanta)
            {
                traitement.suivreHorloge (1, position, (std::uint64_t) n);
                // Un micro en retard sur le quantum : ce qui manque au bout est du silence.
                traitement.traiter (pointeursEntree, c.canauxEntree, n - 16, pointeursSortie, n);
                position += (std::uint64_t) n;
            }
            EXPECT_EQ (allocations.nombre(), 0u) << c.nom << ", " << moment;
            EXPECT_EQ (verrous.nombre(), 0u) << c.nom << ", " << moment;
            for (int i = 0; i < quanta[std::size (quanta) - 1]; ++i)
                energie += (double) sorties[0][(size_t) i] * sorties[0][(size_t) i];
        };

        cycles ("premiers cycles");
        reglages::appliquerVoix (processeur, { {}, juce::String ("robot"), {} });
        cycles ("après le robot");
        reglages::appliquerVoix (processeur, { {}, juce::String ("geant"), { "mix=60" } });
        traitement.reprendre();
        cycles ("après le géant et une reprise");
        EXPECT_EQ (traitement.nombreCycles(), 3 * std::size (quanta)) << c.nom;
        EXPECT_EQ (traitement.nombreDecrochages(), 0u) << c.nom;
        // Le processeur a bien travaillé : la voix sort (sauf d'un micro muet).
        EXPECT_EQ (energie > 0.0, c.canauxEntree > 0) << c.nom;
    }
}

// Les décrochages que le programme compte, lus sur la position de l'horloge du graphe, cycle après
// cycle (horloge, position, durée).
TEST (TraitementMicro, DecrochagesLusSurLaPositionDeLHorloge)
{
    struct Cycle
    {
        std::uint32_t horloge;
        std::uint64_t position, duree;
        bool reprise = false;
    };
    struct Cas
    {
        const char* nom;
        std::vector<Cycle> cycles;
        std::uint64_t attendus;
    };
    const Cas cas[] = {
        { "cycles suivis", { { 1, 0, 256 }, { 1, 256, 256 }, { 1, 512, 256 } }, 0 },
        { "premier cycle, loin du zéro", { { 1, 90000, 256 }, { 1, 90256, 256 } }, 0 },
        { "un cycle sauté", { { 1, 0, 256 }, { 1, 256, 256 }, { 1, 768, 256 }, { 1, 1024, 256 } }, 1 },
        { "un cycle lu en retard puis rejoué", { { 1, 0, 256 }, { 1, 512, 256 }, { 1, 512, 256 }, { 1, 768, 256 } }, 1 },
        { "quantum changé", { { 1, 0, 256 }, { 1, 256, 2048 }, { 1, 2304, 256 }, { 1, 2560, 1024 } }, 0 },
        { "autre pilote", { { 1, 0, 256 }, { 7, 50000, 256 }, { 7, 50256, 256 } }, 0 },
        { "reprise après une pause", { { 1, 0, 256 }, { 1, 96000, 256, true }, { 1, 96256, 256 } }, 0 },
    };
    for (const auto& c : cas)
    {
        OndriseProcessor processeur;
        micro::Traitement traitement (processeur);
        for (const auto& cycle : c.cycles)
        {
            if (cycle.reprise)
                traitement.reprendre();
            traitement.suivreHorloge (cycle.horloge, cycle.position, cycle.duree);
        }
        EXPECT_EQ (traitement.nombreDecrochages(), c.attendus) << c.nom;
    }
}

// Le travail par cycle : un cycle sur mille que le noyau alourdit ne fait pas le centile, deux le font,
// sans que le centile, pris par tranches, passe jamais le plus long ; au-delà des tranches, le plus long.
TEST (TraitementMicro, TravailParCycleEnCentiles)
{
    struct Cas
    {
        const char* nom;
        std::vector<std::pair<int, std::uint64_t>> cycles; // combien, nanosecondes
        std::uint64_t sous999, max;
    };
    const Cas cas[] = {
        { "aucun cycle", {}, 0, 0 },
        { "un cycle lourd sur mille", { { 999, 60'000 }, { 1, 3'000'000 } }, 75'000, 3'000'000 },
        { "deux sur mille", { { 998, 60'000 }, { 2, 3'000'000 } }, 3'000'000, 3'000'000 },
        { "au-delà des tranches", { { 10, 60'000 }, { 990, 12'000'000 } }, 12'000'000, 12'000'000 },
    };
    for (const auto& c : cas)
    {
        OndriseProcessor processeur;
        micro::Traitement traitement (processeur);
        for (const auto& [nombre, duree] : c.cycles)
            for (int i = 0; i < nombre; ++i)
                traitement.noterTravail (duree);
        EXPECT_EQ (traitement.travailSous (0.999), c.sous999) << c.nom;
        EXPECT_EQ (traitement.travailMax(), c.max) << c.nom;
    }
}
