#include "Signaux.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace signaux
{
    std::vector<float> sinus (double frequence, double sampleRate, int longueur, float amplitude)
    {
        std::vector<float> x ((size_t) longueur);
        for (int i = 0; i < longueur; ++i)
            x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * frequence * i / sampleRate);
        return x;
    }

    std::vector<float> bruit (int longueur, unsigned graine, float amplitude)
    {
        std::mt19937 gen (graine);
        std::uniform_real_distribution<float> d (-amplitude, amplitude);
        std::vector<float> x ((size_t) longueur);
        for (auto& v : x)
            v = d (gen);
        return x;
    }

    double rms (const float* x, int n)
    {
        double somme = 0.0;
        for (int i = 0; i < n; ++i)
            somme += (double) x[i] * x[i];
        return n > 0 ? std::sqrt (somme / n) : 0.0;
    }

    double rms (const std::vector<float>& x, int debut, int n)
    {
        return rms (x.data() + debut, n);
    }

    double decibels (double lineaire)
    {
        return 20.0 * std::log10 (std::max (lineaire, 1e-12));
    }
}
