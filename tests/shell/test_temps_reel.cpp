#include "commun/CompteurAllocations.h"
#include "commun/CompteurVerrous.h"
#include "commun/Signaux.h"
#include "engine/spectral/Transformee.h"
#include "shell/OndriseProcessor.h"
#include "TransformeeJuce.h"

#include <gtest/gtest.h>

#include <mutex>

// Le fil audio ne prend aucun verrou et n'attend personne : ni dans processBlock, quelle que soit la
// combinaison d'effets, ni dans la paire de transformées que la construction embarque.

TEST (TempsReel, LeCompteurVoitLesVerrousEtLesAttentes)
{
    if (! CompteurVerrous::disponible())
        GTEST_SKIP() << "compteur indisponible sous sanitizer";

    std::mutex m;
    juce::CriticalSection section;
    juce::SpinLock tourniquet;
    juce::WaitableEvent evenement;
    const CompteurVerrous compteur;
    { const std::lock_guard<std::mutex> verrou (m); }
    { const juce::ScopedLock verrou (section); }
    { const juce::SpinLock::ScopedLockType verrou (tourniquet); }
    evenement.wait (1);
    EXPECT_GE (compteur.nombre(), 4u);
}

namespace
{
    // Verrous pris par des allers-retours de 2048 points, une fois la transformée préparée.
    size_t verrousDesTransformees (Transformee::Fabrique fabrique, int allersRetours)
    {
        Transformee t;
        t.preparer (11, fabrique);
        TamponAligne signal, spectre;
        signal.allouer (2048);
        spectre.allouer (2048 + 2);
        std::fill (signal.begin(), signal.end(), 0.25f);
        const CompteurVerrous compteur;
        for (int i = 0; i < allersRetours; ++i)
        {
            t.avant (signal.data(), spectre.data());
            t.inverse (spectre.data(), signal.data());
        }
        return compteur.nombre();
    }
}

TEST (TempsReel, LaTransformeeEmbarqueeNePrendAucunVerrou)
{
    if (! CompteurVerrous::disponible())
        GTEST_SKIP() << "compteur indisponible sous sanitizer";
    EXPECT_EQ (verrousDesTransformees (nullptr, 8), 0u);
}

// Celle de JUCE, elle, prend un verrou à chaque transformée : le compteur la voit.
TEST (TempsReel, LaFFTDeSecoursPrendUnVerrou)
{
    if (! CompteurVerrous::disponible())
        GTEST_SKIP() << "compteur indisponible sous sanitizer";
    EXPECT_GE (verrousDesTransformees (transformeeJuce, 1), 1u);
}

// Les huit étages allumés ou non (256 combinaisons), séquenceur avec notes, gate et bandes :
// ni allocation ni verrou pendant les blocs, y compris ceux où un étage s'engage.
TEST (TempsReel, ToutesLesCombinaisonsDEffets)
{
    if (! CompteurVerrous::disponible() || ! CompteurAllocations::disponible())
        GTEST_SKIP() << "compteurs indisponibles sous sanitizer";

    struct Effet { const char* id; float allume; };
    const Effet effets[] = { { "pitch", 7.0f }, { "formant", -4.0f }, { "robot", 100.0f }, { "ring", 80.0f },
                             { "drive", 70.0f }, { "crush", 60.0f }, { "eau", 75.0f }, { "sequence", 1.0f } };
    constexpr int bloc = 256, blocsParCombinaison = 12;

    OndriseProcessor p;
    Motif motif {};
    for (int k = 0; k < nombrePas; ++k)
        motif[(size_t) k] = { k % 4 != 3, (k % 5) - 2, k % 3 };
    p.reglerMotif (motif);
    p.parametres().getParameter ("vitesse")->setValueNotifyingHost (1.0f);
    p.prepareToPlay (48000.0, bloc);

    const auto bruit = signaux::bruit (bloc * blocsParCombinaison, 5u);
    juce::AudioBuffer<float> buffer (2, bloc);
    juce::MidiBuffer midi;
    for (unsigned combinaison = 0; combinaison < 256; ++combinaison)
    {
        for (size_t e = 0; e < std::size (effets); ++e)
        {
            auto* parametre = p.parametres().getParameter (effets[e].id);
            parametre->setValueNotifyingHost (parametre->convertTo0to1 ((combinaison >> e) & 1u ? effets[e].allume : 0.0f));
        }

        const CompteurAllocations allocations;
        const CompteurVerrous verrous;
        for (int b = 0; b < blocsParCombinaison; ++b)
        {
            buffer.copyFrom (0, 0, bruit.data() + b * bloc, bloc);
            // La droite plus bas : deux canaux distincts, qui décident ensemble.
            buffer.copyFrom (1, 0, bruit.data() + b * bloc, bloc, 0.5f);
            p.processBlock (buffer, midi);
        }
        ASSERT_EQ (allocations.nombre(), 0u) << "combinaison " << combinaison;
        ASSERT_EQ (verrous.nombre(), 0u) << "combinaison " << combinaison;
    }
}
