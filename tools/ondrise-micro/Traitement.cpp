#include "Traitement.h"

#include "Voix.h"

#include <algorithm>
#include <cstring>

namespace micro
{
    void Traitement::preparer (int canauxVoulus, double sampleRate, int blocMax)
    {
        nombreCanaux = juce::jlimit (1, 2, canauxVoulus);
        reglages::reglerCanaux (processeur, nombreCanaux, sampleRate, blocMax);
        processeur.prepareToPlay (sampleRate, blocMax);
    }

    void Traitement::traiter (const float* const* entree, int canauxEntree, float* const* sortie, int n) noexcept
    {
        for (int c = 0; c < nombreCanaux; ++c)
        {
            const float* source = canauxEntree > 0 ? entree[std::min (c, canauxEntree - 1)] : nullptr;
            if (source == nullptr)
                std::fill (sortie[c], sortie[c] + n, 0.0f);
            else if (source != sortie[c])
                std::memcpy (sortie[c], source, (size_t) n * sizeof (float));
        }

        if (remise.exchange (false, std::memory_order_acquire))
            processeur.reset();

        // Une vue sur les tampons de PipeWire : jusqu'à 32 canaux, JUCE n'alloue rien pour elle.
        vue.setDataToReferTo (sortie, nombreCanaux, n);
        processeur.processBlock (vue, midi);

        quantum.store (n, std::memory_order_relaxed);
        cycles.fetch_add (1, std::memory_order_relaxed);
    }

    void Traitement::suivrePosition (std::uint64_t position, std::uint64_t duree) noexcept
    {
        if (! reprise.exchange (false, std::memory_order_relaxed) && position != positionAttendue)
            compterDecrochage();
        positionAttendue = position + duree;
    }
}
