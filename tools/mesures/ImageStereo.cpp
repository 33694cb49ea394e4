/*
 * Measures how two channels relate: side against mid energy, correlation, best mutual shift and
 * balance per frame, plus the peak level of one channel. The functions keep no state between calls
 * and accumulate in double from float samples. correlationDecalee does the work for both
 * meilleurDecalage and autocorrelation, while decibels turns energy ratios into levels with a
 * common floor.
 */
#include "ImageStereo.h"

#include <algorithm>
#include <cmath>

namespace image
{
    namespace
    {
        constexpr double plancherDb = -300.0;

        double decibels (double rapportEnergie)
        {
            // Expects a ratio of energies, not amplitudes, hence the factor 10. Testing for zero
            // first keeps log10 away from it.
            return rapportEnergie > 0.0 ? std::max (plancherDb, 10.0 * std::log10 (rapportEnergie)) : plancherDb;
        }
    }

    Image mesurer (const float* g, const float* d, std::size_t n)
    {
        double cote = 0.0, milieu = 0.0, gg = 0.0, dd = 0.0, gd = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto a = (double) g[i], b = (double) d[i];
            // The halves of (G - D) / 2 and (G + D) / 2 become 0.25 once squared. With g = 1 and d
            // = 0.5, side is 0.0625 and mid 0.5625, a ratio of 1/9 or -9.5 dB.
            cote += 0.25 * (a - b) * (a - b);
            milieu += 0.25 * (a + b) * (a + b);
            gg += a * a;
            dd += b * b;
            gd += a * b;
        }
        Image image;
        image.coteSurMilieuDb = milieu > 0.0 ? decibels (cote / milieu) : plancherDb;
        // A silent channel has no correlation to speak of: 0 is returned rather than a division by
        // zero.
        image.correlation = gg > 0.0 && dd > 0.0 ? gd / std::sqrt (gg * dd) : 0.0;
        return image;
    }

    namespace
    {
        // Σ a[i] b[i + decalage] / √(Σ a² Σ b²), sur les échantillons communs.
        double correlationDecalee (const float* a, const float* b, std::size_t n, int decalage)
        {
            double ab = 0.0, aa = 0.0, bb = 0.0;
            // Limits i so that i + decalage stays within b. A shift of 3 pairs a[0] with b[3] and
            // stops at n - 3; a shift of -3 starts at a[3] with b[0]. The subtraction is unsigned,
            // so a positive shift must not exceed n.
            const auto debut = (std::size_t) std::max (0, -decalage), fin = n - (std::size_t) std::max (0, decalage);
            for (std::size_t i = debut; i < fin; ++i)
            {
                const auto x = (double) a[i], y = (double) b[(std::size_t) ((long) i + decalage)];
                ab += x * y;
                aa += x * x;
                bb += y * y;
            }
            // Both energies cover the overlap alone, so a large shift is not marked down for
            // having fewer samples.
            return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
        }
    }

    Decalage meilleurDecalage (const float* g, const float* d, std::size_t n, int decalageMax)
    {
        // Starting from shift 0 and replacing it only on a strictly better value means ties,
        // silence included, stay at 0.
        Decalage meilleur { 0, correlationDecalee (g, d, n, 0) };
        for (int decalage = -decalageMax; decalage <= decalageMax; ++decalage)
        {
            const auto c = correlationDecalee (g, d, n, decalage);
            if (c > meilleur.correlation)
                meilleur = { decalage, c };
        }
        return meilleur;
    }

    double autocorrelation (const float* x, std::size_t n, int decalage)
    {
        return correlationDecalee (x, x, n, decalage);
    }

    std::vector<double> equilibres (const float* g, const float* d, std::size_t n, std::size_t trame,
                                    double sousLaPlusForte)
    {
        struct Trame { double gauche, droite, milieu; };
        std::vector<Trame> trames;
        // Whole frames only: n = 1000 with trame = 300 gives three and drops the last 100 samples.
        // trame must be above 0 or the loop would not advance.
        for (std::size_t debut = 0; debut + trame <= n; debut += trame)
        {
            Trame t { 0.0, 0.0, 0.0 };
            for (std::size_t i = debut; i < debut + trame; ++i)
            {
                const auto a = (double) g[i], b = (double) d[i];
                t.gauche += a * a;
                t.droite += b * b;
                t.milieu += 0.25 * (a + b) * (a + b);
            }
            trames.push_back (t);
        }
        auto plusForte = 0.0;
        for (const auto& t : trames)
            plusForte = std::max (plusForte, t.milieu);

        // The threshold needs the loudest frame, so energies are stored first and filtered in a
        // second pass. 40 dB below it means 1e-4 of its mid energy.
        const auto seuil = plusForte * std::pow (10.0, -sousLaPlusForte / 10.0);
        std::vector<double> resultat;
        // The test on milieu > 0 rejects silent frames when the threshold itself is 0. Skipped
        // frames leave no gap in the result, so its indices are not frame numbers.
        for (const auto& t : trames)
            if (t.milieu > 0.0 && t.milieu >= seuil && t.droite > 0.0)
                resultat.push_back (10.0 * std::log10 (t.gauche / t.droite));
        return resultat;
    }

    double niveauCreteDb (const float* x, std::size_t n)
    {
        auto crete = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            crete = std::max (crete, std::abs ((double) x[i]));
        // Squared because decibels takes an energy ratio: a peak of 0.5 becomes 0.25 and reads
        // -6.0 dB.
        return decibels (crete * crete);
    }
}
