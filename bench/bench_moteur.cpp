// Bancs d'essai du moteur : facteur temps réel (secondes d'audio traitées par seconde de calcul).
#include "shell/OndriseProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
    constexpr double frequence = 48000.0;
    constexpr int bloc = 512;

    void reglerParametre (OndriseProcessor& p, const char* id, float reel)
    {
        auto* parametre = p.parametres().getParameter (id);
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (reel));
    }

    // « Stutter » avec une bande sur deux pas, pour que le séquenceur fasse tout son travail.
    Motif motifSequence()
    {
        Motif motif;
        for (const auto k : { 2, 5, 10, 12 })
            motif[(size_t) k].actif = false;
        motif[3].tape = tapeStop;
        motif[7].tape = tapeStart;
        return motif;
    }

    void processBlock (benchmark::State& etat, std::initializer_list<std::pair<const char*, float>> reglages)
    {
        OndriseProcessor p;
        for (const auto& [id, valeur] : reglages)
            reglerParametre (p, id, valeur);
        p.reglerMotif (motifSequence());
        p.prepareToPlay (frequence, bloc);

        std::mt19937 gen (1);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        juce::AudioBuffer<float> source (2, bloc * 64), buffer (2, bloc);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (c, i, d (gen));

        juce::MidiBuffer midi;
        int k = 0;
        for (auto _ : etat)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, (k % 64) * bloc, bloc);
            p.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            ++k;
        }
        etat.counters["temps_reel"] = benchmark::Counter ((double) etat.iterations() * bloc / frequence,
                                                          benchmark::Counter::kIsRate);
    }
}

BENCHMARK_CAPTURE (processBlock, repos, {})->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, textures, { { "drive", 60.0f }, { "crush", 40.0f }, { "eau", 80.0f } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, sequenceur, { { "sequence", 1.0f }, { "vitesse", 3.0f }, { "gate", 55.0f } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, textures_et_sequenceur, { { "drive", 60.0f }, { "crush", 40.0f }, { "eau", 80.0f },
                                                           { "sequence", 1.0f }, { "vitesse", 3.0f }, { "gate", 55.0f } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
