// La première préparation du moteur dans un processus : ce qu'un hôte attend quand il insère la
// première instance. Une seule itération, en temps réel écoulé ; pour qu'elle soit vraiment la
// première, chaque fréquence se lance dans son propre processus (voir bench/README.md).
#include "engine/MoteurVoix.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    void preparation (benchmark::State& etat)
    {
        const auto frequence = (double) etat.range (0);
        for (auto _ : etat)
        {
            MoteurVoix voix;
            const auto debut = std::chrono::steady_clock::now();
            voix.preparer (frequence, 2);
            const std::chrono::duration<double, std::milli> duree = std::chrono::steady_clock::now() - debut;
            etat.SetIterationTime (duree.count() / 1000.0);
            etat.counters["ms"] = duree.count();
            benchmark::DoNotOptimize (voix.latence());
        }
    }
}

BENCHMARK (preparation)->Arg (48000)->Arg (96000)->Arg (192000)
    ->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
