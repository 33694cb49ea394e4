/*
 * Runs each graph cycle inside the output buffers: captured samples are copied in, the gate
 * listens to them dry, the processor replaces them, then the gate's gains and the limiter shape
 * the result. reglerSuite, then preparer, come before the first traiter. The counters are relaxed
 * atomics, readable from another thread without a lock.
 */
#include "Traitement.h"

#include "Voix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace micro
{
    void Traitement::preparer (int canauxVoulus, double sampleRate, int blocMaxVoulu)
    {
        nombreCanaux = juce::jlimit (1, 2, canauxVoulus);
        tailleMax = blocMaxVoulu;
        reglages::reglerCanaux (processeur, nombreCanaux, sampleRate, blocMaxVoulu);
        processeur.prepareToPlay (sampleRate, blocMaxVoulu);
        // The latency is read after prepareToPlay because it changes with the sample rate, and the
        // gate times its gains from it.
        laPorte.preparer (sampleRate, processeur.getLatencySamples(), blocMaxVoulu);
        leLimiteur.preparer (sampleRate, nombreCanaux);
    }

    void Traitement::traiter (const float* const* entree, int canauxEntree, int nEntree, float* const* sortie, int n) noexcept
    {
        const auto copies = (size_t) juce::jlimit (0, n, nEntree);
        for (int c = 0; c < nombreCanaux; ++c)
        {
            const float* source = canauxEntree > 0 ? entree[std::min (c, canauxEntree - 1)] : nullptr;
            const auto debutSilence = source != nullptr ? copies : 0;
            if (source != nullptr && source != sortie[c])
                std::memmove (sortie[c], source, copies * sizeof (float));
            // With n = 1024 and 1000 samples captured, the last 24 are cleared; stale samples
            // would otherwise reach the processor.
            std::fill (sortie[c] + debutSilence, sortie[c] + n, 0.0f);
        }

        // exchange takes the request once; it starts true, so the first cycle resets too.
        if (remise.exchange (false, std::memory_order_acquire))
        {
            processeur.reset();
            laPorte.reinitialiser();
            leLimiteur.reinitialiser();
        }

        // Must come before processBlock, which works in the same buffers.
        if (porteAllumee)
            laPorte.ecouter (sortie, nombreCanaux, n);
        // Une vue sur les tampons de PipeWire : jusqu'à 32 canaux, JUCE n'alloue rien pour elle.
        vue.setDataToReferTo (sortie, nombreCanaux, n);
        processeur.processBlock (vue, midi);
        if (porteAllumee)
            laPorte.appliquer (sortie, nombreCanaux, n);
        if (limiteurAllume)
            leLimiteur.traiter (sortie, n);

        quantum.store (n, std::memory_order_relaxed);
        cycles.fetch_add (1, std::memory_order_relaxed);
    }

    void Traitement::suivreHorloge (std::uint32_t horloge, std::uint64_t position, std::uint64_t duree) noexcept
    {
        // exchange stays left of ||, otherwise a clock change would leave the request pending for
        // the next cycle. Expecting 2048 and reading 3072 counts one dropout.
        const auto repart = repriseHorloge.exchange (false, std::memory_order_relaxed) || horloge != horlogeSuivie;
        if (! repart && position > positionAttendue)
            compterDecrochage();
        horlogeSuivie = horloge;
        positionAttendue = position + duree;
    }

    void Traitement::noterTravail (std::uint64_t nanosecondes) noexcept
    {
        if (nanosecondes > travail.load (std::memory_order_relaxed))
            travail.store (nanosecondes, std::memory_order_relaxed);
        // 60,000 ns lands in slot 2; the last slot, 399, takes everything from 9,975,000 ns up.
        const auto tranche = std::min<std::uint64_t> (nanosecondes / trancheTravail, tranchesTravail.size() - 1);
        tranchesTravail[tranche].fetch_add (1, std::memory_order_relaxed);
    }

    std::uint64_t Traitement::travailSous (double part) const noexcept
    {
        std::uint64_t total = 0;
        for (const auto& t : tranchesTravail)
            total += t.load (std::memory_order_relaxed);
        if (total == 0)
            return 0;
        const auto voulus = (std::uint64_t) std::ceil (part * (double) total);
        std::uint64_t vus = 0;
        // The last slot has no upper edge, so it is left out and travailMax() answers for it.
        for (std::size_t k = 0; k + 1 < tranchesTravail.size(); ++k)
        {
            vus += tranchesTravail[k].load (std::memory_order_relaxed);
            if (vus >= voulus)
                return std::min<std::uint64_t> ((k + 1) * trancheTravail, travailMax());
        }
        return travailMax();
    }
}
