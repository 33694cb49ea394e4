#include "TransformeeJuce.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace
{
    // La FFT de JUCE travaille sur place, sur 2N flottants.
    class Juce final : public Transformee::Realisation
    {
    public:
        explicit Juce (int ordre) : fft (ordre), taille (1 << ordre), travail (2 * (std::size_t) taille) {}

        void avant (float* signal, float* spectre) noexcept override
        {
            auto* x = travail.data();
            std::copy (signal, signal + taille, x);
            fft.performRealOnlyForwardTransform (x, true);
            std::copy (x, x + taille + 2, spectre);
        }

        void inverse (float* spectre, float* signal) noexcept override
        {
            auto* x = travail.data();
            std::copy (spectre, spectre + taille + 2, x);
            fft.performRealOnlyInverseTransform (x);
            std::copy (x, x + taille, signal);
        }

    private:
        juce::dsp::FFT fft;
        int taille;
        std::vector<float> travail;
    };
}

std::unique_ptr<Transformee::Realisation> transformeeJuce (int ordre)
{
    return std::make_unique<Juce> (ordre);
}
