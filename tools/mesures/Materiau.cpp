/*
 * Builds test signals: steady and sung vowels, a sine, and a quiet vowel with clicks added. Vowels
 * are sums of sinusoids whose amplitudes are read from enveloppe, a formant curve scaled to a
 * maximum of 1, so the spectrum at any frequency is known in advance. Sums are kept in double, and
 * aLaCrete brings the vowels to the requested peak while converting to float. No clock or outside
 * random source is used; the breath noise restarts from a fixed seed on each call.
 */
#include "Materiau.h"

#include "Attaques.h"
#include "engine/maths/Pi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace materiau
{
    namespace
    {
        struct Formants
        {
            std::array<double, 4> frequences, largeurs;
        };

        // Des formants d'adulte moyens, en Hz.
        const Formants& formants (Voyelle v)
        {
            // Rows are indexed by the value of Voyelle, in the order a, e, i, o, u. The letters in
            // lettre and the cast in enveloppe rely on that same order, so all of them must change
            // together.
            static const std::array<Formants, 5> table { {
                { { 730.0, 1090.0, 2440.0, 3400.0 }, { 90.0, 110.0, 170.0, 250.0 } },
                { { 530.0, 1840.0, 2480.0, 3400.0 }, { 70.0, 100.0, 170.0, 250.0 } },
                { { 270.0, 2290.0, 3010.0, 3400.0 }, { 60.0, 100.0, 170.0, 250.0 } },
                { { 570.0, 840.0, 2410.0, 3400.0 }, { 80.0, 90.0, 170.0, 250.0 } },
                { { 300.0, 870.0, 2240.0, 3400.0 }, { 70.0, 90.0, 170.0, 250.0 } },
            } };
            return table[(size_t) v];
        }

        // Un résonateur du second ordre : 1 au continu, F / B à sa fréquence.
        double resonance (double f, double formant, double largeur)
        {
            // At f = formant, a is 0 and the result reduces to formant / largeur: 730 / 90 is
            // about 8.1. The width term keeps the root above zero there.
            const auto a = formant * formant - f * f;
            return formant * formant / std::sqrt (a * a + largeur * largeur * f * f);
        }

        double brute (Voyelle v, double f)
        {
            const auto& t = formants (v);
            // A first-order slope starting at 100 Hz, where it is already down to 0.71, multiplied
            // by the four resonances. This is a magnitude alone; phases are chosen by the callers.
            auto a = 1.0 / std::sqrt (1.0 + f * f / (100.0 * 100.0));
            for (size_t k = 0; k < t.frequences.size(); ++k)
                a *= resonance (f, t.frequences[k], t.largeurs[k]);
            return a;
        }

        // Une sinusoïde ajoutée par un oscillateur qui tourne d'un pas fixe, en double : exacte sur
        // des secondes, sans un sinus par échantillon.
        void ajouterSinusoide (std::vector<double>& somme, double amplitude, double pas, double phase)
        {
            const auto cw = std::cos (pas), sw = std::sin (pas);
            auto re = std::cos (phase), im = std::sin (phase);
            for (auto& s : somme)
            {
                // The value is added before the oscillator turns, so the first sample is exactly
                // amplitude * sin (phase).
                s += amplitude * im;
                // The new real part waits in r because the imaginary part still needs the old one.
                const auto r = re * cw - im * sw;
                im = re * sw + im * cw;
                re = r;
            }
        }

        std::vector<float> aLaCrete (const std::vector<double>& somme, double crete)
        {
            // The small starting value avoids dividing by zero when the sum is silent or empty;
            // silence then stays silence instead of being raised to the peak.
            auto plusGrand = 1e-30;
            for (const auto s : somme)
                plusGrand = std::max (plusGrand, std::abs (s));
            std::vector<float> x (somme.size());
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = (float) (somme[i] * crete / plusGrand);
            return x;
        }
    }

    Voyelle voyelleNommee (char c)
    {
        switch (c)
        {
            case 'a': return Voyelle::a;
            case 'e': return Voyelle::e;
            case 'i': return Voyelle::i;
            case 'o': return Voyelle::o;
            case 'u': return Voyelle::u;
            // Capitals and any other character end up here as well.
            default: throw std::invalid_argument ("voyelle inconnue");
        }
    }

    char lettre (Voyelle v) { return "aeiou"[(size_t) v]; }

    double enveloppe (Voyelle v, double f)
    {
        // Found once, on the first call, by scanning each vowel in 1 Hz steps below 5000 Hz, then
        // reused. Dividing by it puts the highest formant peak of every vowel at about 1, so
        // levels compare across vowels.
        static const auto maxima = []
        {
            std::array<double, 5> m {};
            for (size_t k = 0; k < m.size(); ++k)
                for (double g = 0.0; g < 5000.0; g += 1.0)
                    m[k] = std::max (m[k], brute ((Voyelle) k, g));
            return m;
        }();
        return brute (v, f) / maxima[(size_t) v];
    }

    std::vector<float> voyelle (Voyelle v, double f0, int n, double crete, double fs)
    {
        std::vector<double> somme ((size_t) std::max (n, 0), 0.0);
        // Harmonics stop strictly below half the sampling rate: 200 Hz at 48 kHz gives 119, as the
        // 120th would fall on 24000. The phase 0.7 p² spreads the starting points so the harmonics
        // do not pile up into one pulse. A zero or negative f0 adds nothing and returns silence.
        for (int p = 1; f0 > 0.0 && p * f0 < 0.5 * fs; ++p)
            ajouterSinusoide (somme, enveloppe (v, p * f0), 2.0 * constantes::pi * p * f0 / fs, 0.7 * p * p);
        return aLaCrete (somme, crete);
    }

    std::vector<float> chantee (Voyelle v, double f0, double cents, double frequenceVibrato, double souffleDb, int n,
                                double crete, double fs)
    {
        constexpr double deuxPi = 2.0 * constantes::pi;
        const auto taille = (size_t) std::max (n, 0);
        std::vector<double> f0s (taille), somme (taille, 0.0);
        for (size_t i = 0; i < taille; ++i)
            f0s[i] = f0 * std::exp2 (cents / 1200.0 * std::sin (deuxPi * frequenceVibrato * (double) i / fs));
        // The harmonic count is set at the top of the vibrato, so none crosses half the sampling
        // rate mid-cycle. 200 Hz with 50 cents peaks at 205.9 Hz, leaving 116 harmonics at 48 kHz.
        // The absolute value covers a negative depth.
        const auto plusHaut = f0 * std::exp2 (std::abs (cents) / 1200.0);
        for (int p = 1; f0 > 0.0 && p * plusHaut < 0.5 * fs; ++p)
        {
            auto phase = 0.7 * p * p;
            for (size_t i = 0; i < taille; ++i)
            {
                const auto f = p * f0s[i];
                // The amplitude is read again at each sample's frequency: the formants stay put
                // while the harmonics slide beneath them, so the vibrato also moves their levels.
                somme[i] += enveloppe (v, f) * std::sin (phase);
                // Phase accumulates step by step, which keeps the wave continuous while its
                // frequency changes.
                phase += deuxPi * f / fs;
            }
        }
        // Le souffle : un générateur congruentiel, les mêmes octets partout ; à 180 dB sous les
        // harmoniques, rien.
        std::uint32_t germe = 12345u;
        // Relies on unsigned arithmetic wrapping at 32 bits. The top 24 bits divided by 2^24 give
        // a value from 0 up to but excluding 1.
        const auto tirer = [&germe] { germe = germe * 1664525u + 1013904223u; return (double) (germe >> 8) / 16777216.0; };
        const auto gain = std::pow (10.0, souffleDb / 20.0);
        for (auto f = 50.0; gain > 1e-9 && f < 0.5 * fs - 10.0; f += 5.0)
        {
            // One partial per 5 Hz slot, placed at random inside it. Frequency and phase are drawn
            // in separate statements because their order fixes the sequence, and so the exact
            // samples.
            const auto fr = f + 5.0 * tirer();
            const auto phase = deuxPi * tirer();
            ajouterSinusoide (somme, gain * enveloppe (v, fr), deuxPi * fr / fs, phase);
        }
        return aLaCrete (somme, crete);
    }

    std::vector<float> sinus (double f, int n, double amplitude, double fs)
    {
        std::vector<float> x ((size_t) std::max (n, 0));
        // The amplitude is used as given, without peak scaling, and the wave starts at 0.
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) (amplitude * std::sin (2.0 * constantes::pi * f * (double) i / fs));
        return x;
    }

    Clics clics (Voyelle v, double f0, double secondes, double fs)
    {
        constexpr double crete = 0.8;
        const auto n = (int) std::lround (secondes * fs);
        Clics c;
        // The vowel peaks 36 dB under the clicks, at about 0.0127 against 0.8.
        c.sans = voyelle (v, f0, n, crete * std::pow (10.0, -36.0 / 20.0), fs);
        c.avec = c.sans;
        c.instants = attaques::instantsDesClics (n, fs);
        // avec starts as a copy of sans, so the two differ only at these samples. Each instant is
        // used directly as an index and must lie in 0..n - 1.
        for (const auto i : c.instants)
            c.avec[(size_t) i] += (float) crete;
        return c;
    }
}
