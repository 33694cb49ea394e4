/*
 * Reads the pitch and partial levels of a signal held as floats. suivre turns the signal into one
 * Trame per hop, and mediane reduces those frames to a single frequency, which f0 returns
 * directly. partiels is separate: it windows one stretch, transforms it once and picks three peaks
 * out of the same dB spectrum. Both paths refine a bin or lag to a fraction through parabole. The
 * inverse transform has no assumed scale, so echelleInverse must run before real data goes into
 * the buffers it overwrites.
 */
#include "Hauteur.h"

#include "engine/maths/Pi.h"
#include "engine/maths/TamponAligne.h"
#include "engine/spectral/Transformee.h"

#include <algorithm>
#include <cmath>

namespace hauteur
{
    // Counts up from 1, so the result is at least 1 even for n = 0 or 1. n = 1000 and n = 1024
    // both give 10, and n = 1025 gives 11.
    int ordrePour (int n)
    {
        auto ordre = 1;
        while ((1 << ordre) < n)
            ++ordre;
        return ordre;
    }

    Transformation::Transformation (int ordre) : taille (1 << ordre)
    {
        fft.preparer (ordre);
        signal.allouer ((size_t) taille);
        // N real samples give N / 2 + 1 complex bins stored as interleaved real and imaginary
        // parts, hence N + 2 floats.
        spectre.allouer ((size_t) taille + 2);
    }

    // Sends a unit impulse forward and back. Whatever comes out at sample 0 is the gain of the
    // round trip, and its reciprocal undoes it: an inverse that multiplies by 1024 yields 1 /
    // 1024.
    double echelleInverse (Transformee& fft, TamponAligne& signal, TamponAligne& spectre)
    {
        std::fill (signal.begin(), signal.end(), 0.0f);
        signal[0] = 1.0f;
        fft.avant (signal.data(), spectre.data());
        fft.inverse (spectre.data(), signal.data());
        return 1.0 / (double) signal[0];
    }

    namespace
    {
        // Le sommet d'une parabole par trois points : décalage (−0,5..0,5) et valeur.
        std::pair<double, double> parabole (double a, double b, double c)
        {
            const auto d = a - 2.0 * b + c;
            // Three points on a line have no vertex, and dividing by a curvature near zero would
            // blow up, so the middle point is returned as it is.
            if (std::abs (d) < 1e-30)
                return { 0.0, b };
            // The clamp matters when b is not the extremum of the three: the vertex would then lie
            // more than half a step away. With a = 3, b = 1, c = 1, d is 2, x is 0.5 and the value
            // is 1 - 0.25 * 2 * 0.5 = 0.75.
            const auto x = std::clamp (0.5 * (a - c) / d, -0.5, 0.5);
            return { x, b - 0.25 * (a - c) * x };
        }
    }

    std::vector<Trame> suivre (const std::vector<float>& x, double fs, const Reglage& r)
    {
        // Fenêtre d'intégration et plus grand retard : une période de la fréquence la plus basse.
        const auto w = (int) std::ceil (fs / r.fMin);
        const auto tauMax = w;
        // At 48 kHz with the default settings, w and tauMax are 1372, tauMin is 21, longueur is
        // 2745 and saut is 480. The floor of 2 keeps lags 0 and 1 out of the search and makes
        // every chosen lag positive.
        const auto tauMin = std::max (2, (int) std::floor (fs / r.fMax));
        const auto longueur = w + tauMax + 1;
        const auto saut = std::max (1, (int) std::lround (r.sautMs * fs / 1000.0));
        const auto n = (int) x.size();
        std::vector<Trame> trames;
        if (n < longueur)
            return trames;

        // Prefix sums of the squares, in double: energie (debut, fin) then costs one subtraction
        // for the half-open range [debut, fin), however long it is. The extra leading zero makes a
        // range starting at 0 work.
        std::vector<double> cumul ((size_t) n + 1, 0.0);
        for (int i = 0; i < n; ++i)
            cumul[(size_t) i + 1] = cumul[(size_t) i] + (double) x[(size_t) i] * x[(size_t) i];
        const auto energie = [&] (int debut, int fin) { return cumul[(size_t) fin] - cumul[(size_t) debut]; };

        // A first pass over the same hops finds the loudest window, since the silence threshold is
        // relative to it. 50 dB down means 1e-5 of its energy.
        auto plusForte = 0.0;
        for (int t = 0; t + longueur <= n; t += saut)
            plusForte = std::max (plusForte, energie (t, t + w));
        const auto seuilSilence = plusForte * std::pow (10.0, -r.silenceDb / 10.0);

        // L'autocorrélation r(τ) = Σ a[j] b[j + τ] par une transformée circulaire assez longue
        // pour ne rien replier : a, la fenêtre ; b, la fenêtre et le plus grand retard.
        const auto ordre = ordrePour (longueur);
        // The last sample touched is (w - 1) + tauMax, below longueur, so with taille >= longueur
        // no lag up to tauMax wraps around. A length of 2745 gives order 12, or 4096 points.
        const auto taille = 1 << ordre;
        Transformee fft;
        fft.preparer (ordre);
        TamponAligne signal, spectreA, spectreB;
        signal.allouer ((size_t) taille);
        spectreA.allouer ((size_t) taille + 2);
        spectreB.allouer ((size_t) taille + 2);
        const auto echelle = echelleInverse (fft, signal, spectreA);

        std::vector<double> d ((size_t) tauMax + 1), dn ((size_t) tauMax + 1);
        for (int t = 0; t + longueur <= n; t += saut)
        {
            Trame trame;
            trame.temps = t / fs;
            const auto e0 = energie (t, t + w);
            // The second test covers an all-zero signal and a zero threshold. The silent frame is
            // still pushed, with its default f0 of 0 and voisee false, so that index k keeps
            // matching time k * saut when two tracks are compared.
            if (e0 <= seuilSilence || e0 <= 0.0)
            {
                trames.push_back (trame);
                continue;
            }
            std::fill (signal.begin(), signal.end(), 0.0f);
            std::copy (x.begin() + t, x.begin() + t + w, signal.begin());
            fft.avant (signal.data(), spectreA.data());
            // The buffer must be cleared again: it still holds the w samples of the first copy,
            // and the inverse transform also left its output there on the previous frame.
            std::fill (signal.begin(), signal.end(), 0.0f);
            std::copy (x.begin() + t, x.begin() + t + longueur, signal.begin());
            fft.avant (signal.data(), spectreB.data());
            for (size_t k = 0; k <= (size_t) taille / 2; ++k)
            {
                // The four values are copied out first because the product conj(A) * B is written
                // back over spectreA. Conjugating A is what turns the convolution into a
                // correlation at positive lags.
                const auto ar = spectreA[2 * k], ai = spectreA[2 * k + 1];
                const auto br = spectreB[2 * k], bi = spectreB[2 * k + 1];
                spectreA[2 * k] = ar * br + ai * bi;
                spectreA[2 * k + 1] = ar * bi - ai * br;
            }
            fft.inverse (spectreA.data(), signal.data());

            // La différence cumulée normalisée : d'(τ) = d(τ) τ / Σ d(1..τ).
            auto somme = 0.0;
            dn[0] = 1.0;
            for (int tau = 1; tau <= tauMax; ++tau)
            {
                // Expands the sum of (x[j] - x[j + tau])² into two energies minus twice the
                // correlation, so each lag costs a few operations instead of w. Rounding in the
                // float transform can push a near-perfect match below zero, hence the max.
                d[(size_t) tau] = std::max (0.0, e0 + energie (t + tau, t + tau + w) - 2.0 * echelle * signal[(size_t) tau]);
                somme += d[(size_t) tau];
                // Each difference is divided by the mean of the differences up to that lag, which
                // keeps short lags near 1 instead of near 0. If all of them are zero so far, as
                // for a constant signal, 1 is used and no trough appears.
                dn[(size_t) tau] = somme > 0.0 ? d[(size_t) tau] * tau / somme : 1.0;
            }

            // Le premier creux sous le seuil : le plus court retard périodique, celui qui ne prend
            // pas un multiple de la période pour elle. Sans creux, le plus profond, non voisé.
            auto choisi = -1;
            for (int tau = tauMin; tau < tauMax; ++tau)
                if (dn[(size_t) tau] < r.seuil)
                {
                    // The first lag under the threshold is only the edge of the trough, so the
                    // walk goes on down to its bottom. With a period of 100 samples, troughs lie
                    // near 100, 200 and 300, and the break keeps the first.
                    while (tau + 1 < tauMax && dn[(size_t) tau + 1] < dn[(size_t) tau])
                        ++tau;
                    choisi = tau;
                    break;
                }
            trame.voisee = choisi > 0;
            if (choisi < 0)
            {
                // An unvoiced frame still gets the f0 of its deepest trough. mediane ignores it,
                // but a caller may read it with voisee false.
                choisi = tauMin;
                for (int tau = tauMin; tau < tauMax; ++tau)
                    if (dn[(size_t) tau] < dn[(size_t) choisi])
                        choisi = tau;
            }
            // At either end of the search range a neighbour lies outside it, so the raw lag is
            // kept. Elsewhere the lag becomes fractional: 109 + 0.09 at 48 kHz reads 440.0 Hz,
            // where 109 alone reads 440.4.
            const auto [decalage, creux] = choisi > tauMin && choisi < tauMax - 1
                ? parabole (dn[(size_t) choisi - 1], dn[(size_t) choisi], dn[(size_t) choisi + 1])
                : std::pair<double, double> { 0.0, dn[(size_t) choisi] };
            // The vertex of the parabola can dip below zero even though the sampled values do not.
            trame.aperiodicite = std::max (0.0, creux);
            trame.f0 = fs / (choisi + decalage);
            trames.push_back (trame);
        }
        return trames;
    }

    double mediane (const std::vector<Trame>& trames)
    {
        std::vector<double> f;
        for (const auto& t : trames)
            if (t.voisee)
                f.push_back (t.f0);
        if (f.empty())
            return 0.0;
        std::sort (f.begin(), f.end());
        const auto m = f.size() / 2;
        // An even count takes the geometric mean of the two middle values, the midpoint in pitch:
        // 100 and 400 Hz give 200, one octave from each.
        return f.size() % 2 == 1 ? f[m] : std::sqrt (f[m - 1] * f[m]);
    }

    double f0 (const std::vector<float>& x, double fs, const Reglage& r)
    {
        return mediane (suivre (x, fs, r));
    }

    Partiels partiels (const std::vector<float>& x, int debut, int n, double fs, double f)
    {
        // Deux fois plus de cases que d'échantillons : moins de festonnement entre deux cases.
        debut = std::clamp (debut, 0, (int) x.size());
        // n is at least 8 and otherwise limited to what remains after debut, so a caller may pass
        // a length that is too long or negative. The loop below checks the end of x as well, for
        // when fewer than 8 samples are left.
        n = std::clamp (n, 8, std::max (8, (int) x.size() - debut));
        Transformation t (ordrePour (n) + 1);
        const auto taille = t.taille;
        auto& signal = t.signal;
        auto& spectre = t.spectre;
        constexpr double deuxPi = 2.0 * constantes::pi;
        auto sommeFenetre = 0.0;
        for (int i = 0; i < n && debut + i < (int) x.size(); ++i)
        {
            // Blackman-Harris à quatre termes : lobes secondaires à −92 dB, lobe principal de ±4 cases.
            const auto u = deuxPi * i / n;
            const auto fenetre = 0.35875 - 0.48829 * std::cos (u) + 0.14128 * std::cos (2.0 * u) - 0.01168 * std::cos (3.0 * u);
            sommeFenetre += fenetre;
            signal[(size_t) i] = (float) (fenetre * x[(size_t) (debut + i)]);
        }
        t.fft.avant (signal.data(), spectre.data());
        std::vector<double> db ((size_t) taille / 2 + 1);
        // A sinusoid of amplitude 1 puts half of its amplitude in the positive bin, hence the
        // factor 2; dividing by the window sum removes the window's gain. The 1e-15 floor reads as
        // -300 dB, the same as an unset Partiel.
        for (size_t k = 0; k < db.size(); ++k)
            db[k] = 20.0 * std::log10 (std::max (2.0 * std::hypot ((double) spectre[2 * k], (double) spectre[2 * k + 1])
                                                 / sommeFenetre, 1e-15));

        const auto pas = fs / taille;
        // Six bins of the unpadded length cover the main lobe of ±4. For n = 12000 at 48 kHz and f
        // = 220, 3 % is 6.6 Hz, so the 24 Hz minimum applies.
        const auto largeur = std::max (0.03 * f, 6.0 * fs / n);
        const auto kMin = std::max (1, (int) std::ceil (20.0 / pas));
        // Stopping one bin short of the last, and starting at 1 or above, keeps k - 1 and k + 1
        // inside db for both lambdas.
        const auto kMax = taille / 2 - 1;
        const auto pic = [&] (int k)
        {
            const auto [decalage, niveau] = parabole (db[(size_t) k - 1], db[(size_t) k], db[(size_t) k + 1]);
            return Partiel { (k + decalage) * pas, niveau };
        };
        const auto estPic = [&] (int k) { return db[(size_t) k] > db[(size_t) k - 1] && db[(size_t) k] >= db[(size_t) k + 1]; };

        Partiels p;
        int proche = -1, plusFort = -1, ailleurs = -1;
        for (int k = kMin; k <= kMax; ++k)
        {
            if (plusFort < 0 || db[(size_t) k] > db[(size_t) plusFort])
                plusFort = k;
            const auto dedans = std::abs (k * pas - f) <= largeur;
            if (dedans && (proche < 0 || db[(size_t) k] > db[(size_t) proche]))
                proche = k;
            // Outside the region a true local peak is required. Otherwise the flank of the near
            // partial, cut by the region's edge, could win over any real partial.
            if (! dedans && estPic (k) && (ailleurs < 0 || db[(size_t) k] > db[(size_t) ailleurs]))
                ailleurs = k;
        }
        // kMin is at least 1, so a positive index means found. A region with no bin in it, such as
        // f above half the sampling rate, leaves the partial at 0 Hz and -300 dB.
        if (proche > 0)     p.proche = pic (proche);
        if (plusFort > 0)   p.plusFort = pic (plusFort);
        if (ailleurs > 0)   p.plusFortAilleurs = pic (ailleurs);
        return p;
    }
}
