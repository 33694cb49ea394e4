/*
 * Scores a transposed sound against its source using the pitch tracker and partial reader of
 * hauteur. voyelle and ton compare the held part of a synthetic sound before and after, while the
 * Suivi functions compare two pitch tracks frame by frame. Those differ in how they line the
 * tracks up, then all end in compter: suivi shifts the samples by their energy envelopes,
 * suiviAligne shifts nothing, and suiviAuMieux tries frame offsets. bande filters a signal by
 * itself, through the same transform helpers.
 */
#include "Justesse.h"

#include "Hauteur.h"

#include "engine/maths/Pi.h"

#include <algorithm>
#include <cmath>

namespace justesse
{
    namespace
    {
        // 1200 cents to the octave: 880 against 440 gives 1200, 466.16 gives 100. The 1e-9 floor
        // keeps a zero frequency out of the logarithm; reference must be positive.
        double cents (double f, double reference) { return 1200.0 * std::log2 (std::max (f, 1e-9) / reference); }

        // La partie tenue : après 0,25 s (le temps que tout rendu se pose), jusqu'à la fin.
        int debutTenu (double fs) { return (int) std::lround (0.25 * fs); }
    }

    Voyelle voyelle (const std::vector<float>& entree, const std::vector<float>& sortie, double f0, double rapport, double fs)
    {
        Voyelle v;
        v.cibleHz = f0 * rapport;
        const auto debut = debutTenu (fs);
        // The start is capped at the size, so an output shorter than 0.25 s gives an empty vector
        // instead of an iterator past the end. Its pitch then reads 0 and ecartCents takes its
        // -9999 marker.
        const std::vector<float> tenue (sortie.begin() + std::min<long> (debut, (long) sortie.size()), sortie.end());
        v.f0Hz = hauteur::f0 (tenue, fs);
        v.ecartCents = v.f0Hz > 0.0 ? cents (v.f0Hz, v.cibleHz) : -9999.0;
        // One length serves both signals, so the two spectra share the same window and resolution
        // and their levels can be subtracted. It goes negative for short signals, which partiels
        // raises to its minimum.
        const auto n = std::min ((int) entree.size(), (int) sortie.size()) - debut;
        v.fondamentalEntreeDb = hauteur::partiels (entree, debut, n, fs, f0).procheSurPlusFortDb();
        v.fondamentalSortieDb = hauteur::partiels (sortie, debut, n, fs, v.cibleHz).procheSurPlusFortDb();
        return v;
    }

    Ton ton (const std::vector<float>& entree, const std::vector<float>& sortie, double f, double rapport, double fs)
    {
        Ton t;
        t.cibleHz = f * rapport;
        const auto debut = debutTenu (fs);
        const auto n = std::min ((int) entree.size(), (int) sortie.size()) - debut;
        const auto avant = hauteur::partiels (entree, debut, n, fs, f);
        const auto apres = hauteur::partiels (sortie, debut, n, fs, t.cibleHz);
        // When the strongest bin lies in the target's region, both levels come from the same peak;
        // the tiny margin leaves rounding no say in the comparison.
        t.cibleLaPlusForte = apres.proche.niveauDb >= apres.plusFort.niveauDb - 1e-9;
        t.niveauDb = apres.proche.niveauDb - avant.proche.niveauDb;
        t.autreHz = apres.plusFortAilleurs.frequence;
        // Measured against the output's target, not the input: negative while the target
        // dominates.
        t.autreDb = apres.plusFortAilleurs.niveauDb - apres.proche.niveauDb;
        return t;
    }

    int decalage (const std::vector<float>& a, const std::vector<float>& b, double fs)
    {
        // One envelope point per millisecond: 48 samples at 48 kHz, 44 at 44.1 kHz. Whatever does
        // not fill a last block is left out.
        const auto pas = std::max (1, (int) std::lround (fs / 1000.0));
        const auto enveloppe = [pas] (const std::vector<float>& x)
        {
            std::vector<double> e (x.size() / (size_t) pas);
            for (size_t k = 0; k < e.size(); ++k)
            {
                // Starting the sum at a tiny positive value keeps the logarithm finite on digital
                // silence.
                auto s = 1e-12;
                for (size_t i = k * (size_t) pas; i < (k + 1) * (size_t) pas; ++i)
                    s += (double) x[i] * x[i];
                e[k] = std::log (s);
            }
            // Centrées : la corrélation compare des formes, pas des niveaux.
            auto moyenne = 0.0;
            for (const auto v : e)
                moyenne += v / (double) std::max<size_t> (e.size(), 1);
            for (auto& v : e)
                v -= moyenne;
            return e;
        };
        const auto ea = enveloppe (a), eb = enveloppe (b);
        auto meilleur = 0;
        auto meilleureCorrelation = -1e300;
        // 401 offsets of one envelope step each. Terms falling outside either envelope are
        // skipped, which on centred data amounts to counting them as average. The strict
        // comparison keeps the earliest offset on a tie.
        for (int d = -200; d <= 200; ++d)
        {
            auto s = 0.0;
            for (int k = 0; k < (int) ea.size(); ++k)
                if (k + d >= 0 && k + d < (int) eb.size())
                    s += ea[(size_t) k] * eb[(size_t) (k + d)];
            if (s > meilleureCorrelation)
            {
                meilleureCorrelation = s;
                meilleur = d;
            }
        }
        // Back from envelope steps to samples, so the result is a multiple of pas: 12 steps at 48
        // kHz are 576 samples.
        return meilleur * pas;
    }

    std::vector<float> recaler (const std::vector<float>& b, int d)
    {
        // The length of b is kept, and places with no source sample stay at 0. With d = 576, y[0]
        // is b[576] and the last 576 samples are silent.
        std::vector<float> y (b.size(), 0.0f);
        for (long i = 0; i < (long) y.size(); ++i)
            if (i + d >= 0 && i + d < (long) b.size())
                y[(size_t) i] = b[(size_t) (i + d)];
        return y;
    }

    namespace
    {
        // Les trames de la sortie lues d ≥ 0 trames plus tard que celles de l'entrée (d < 0 : plus tôt).
        Suivi compter (const std::vector<hauteur::Trame>& a, const std::vector<hauteur::Trame>& b, double demiTons, int d)
        {
            // Semitones to a frequency ratio: 12 gives 2, -12 gives 0.5.
            const auto rapport = std::exp2 (demiTons / 12.0);
            Suivi s;
            s.f0EntreeHz = hauteur::mediane (a);
            int sur = 0, dessus = 0, dessous = 0;
            for (size_t k = 0; k < a.size(); ++k)
            {
                const auto kb = (long) k + d;
                // Frames that are unvoiced in the input, or have no partner once shifted by d, do
                // not count at all. They leave the denominator too, rather than becoming misses.
                if (! a[k].voisee || kb < 0 || kb >= (long) b.size())
                    continue;
                ++s.trames;
                // La hauteur lue même là où la sortie passe le seuil de voisement : aux transitions
                // d'une voix, sa fenêtre de 50 ms mêle deux hauteurs, et le creux remonte.
                const auto& t = b[(size_t) kb];
                // A silent output frame has f0 = 0 and gets a huge error, so it is recorded as
                // missed and stays in the denominator but falls in none of the three classes.
                const auto c = t.f0 > 0.0 ? cents (t.f0, a[k].f0 * rapport) : 1e9;
                if (std::abs (c) > 50.0)
                    s.manquees.push_back ({ a[k].temps, a[k].f0, t.f0, a[k].aperiodicite, t.aperiodicite });
                if (t.f0 <= 0.0)
                    continue;
                // An input at 200 Hz raised 12 semitones targets 400: an output of 405 is 21.5
                // cents off and counts as on target, while 800 is 1200 cents off, both a miss and
                // an octave above.
                sur += std::abs (c) <= 50.0 ? 1 : 0;
                dessus += std::abs (c - 1200.0) <= 50.0 ? 1 : 0;
                dessous += std::abs (c + 1200.0) <= 50.0 ? 1 : 0;
            }
            const auto part = [&s] (int n) { return s.trames > 0 ? (double) n / s.trames : 0.0; };
            s.surLaCible = part (sur);
            s.octaveDessus = part (dessus);
            s.octaveDessous = part (dessous);
            return s;
        }
    }

    Suivi suivi (const std::vector<float>& entree, const std::vector<float>& sortie, double demiTons, double fs)
    {
        // The shift is found on the samples before any pitch is read, so both tracks start from
        // the same instant and can be compared index by index.
        return suiviAligne (entree, recaler (sortie, decalage (entree, sortie, fs)), demiTons, fs);
    }

    Suivi suiviAligne (const std::vector<float>& entree, const std::vector<float>& sortie, double demiTons, double fs,
                       double sautMs)
    {
        // Both signals must be tracked with one setting: the same hop is what makes frame k fall
        // at the same time in each.
        hauteur::Reglage reglage;
        reglage.sautMs = sautMs;
        const auto a = hauteur::suivre (entree, fs, reglage);
        auto b = hauteur::suivre (sortie, fs, reglage);
        b.resize (std::min (a.size(), b.size()));
        return compter (a, b, demiTons, 0);
    }

    Suivi suiviAuMieux (const std::vector<float>& entree, const std::vector<float>& sortie, double demiTons, double fs)
    {
        const auto a = hauteur::suivre (entree, fs), b = hauteur::suivre (sortie, fs);
        // Offset 0 is scored first and replaced only by a strictly higher share, so ties favour no
        // shift. Each signal is tracked once; the loop merely pairs the frames differently, 20
        // frames being 200 ms at the default hop.
        auto meilleur = compter (a, b, demiTons, 0);
        for (int d = -20; d <= 20; ++d)
        {
            const auto s = compter (a, b, demiTons, d);
            if (s.surLaCible > meilleur.surLaCible)
                meilleur = s;
        }
        return meilleur;
    }

    std::vector<float> bande (const std::vector<float>& x, double fs, double basHz, double hautHz)
    {
        hauteur::Transformation t (hauteur::ordrePour ((int) x.size()));
        const auto n = t.taille;
        auto& signal = t.signal;
        auto& spectre = t.spectre;
        // Has to come before x is copied in, since the measurement overwrites both buffers. The
        // fill that follows clears what it left and pads the tail beyond x with zeros.
        const auto echelle = hauteur::echelleInverse (t.fft, signal, spectre);

        std::fill (signal.begin(), signal.end(), 0.0f);
        std::copy (x.begin(), x.end(), signal.begin());
        t.fft.avant (signal.data(), spectre.data());
        constexpr double bord = 200.0;   // Hz
        // Raised-cosine rise from 0 at debut to 1 at debut + 200 Hz, flat on either side.
        const auto monte = [] (double f, double debut)
        {
            const auto u = std::clamp ((f - debut) / bord, 0.0, 1.0);
            return 0.5 - 0.5 * std::cos (constantes::pi * u);
        };
        for (int k = 0; k <= n / 2; ++k)
        {
            const auto f = k * fs / n;
            // The ramps lie outside the band, so basHz..hautHz passes at full level: with basHz =
            // 1000 the gain is 0 at 800 Hz, 0.5 at 900 and 1 at 1000. Being real, the gain leaves
            // phases alone and adds no delay. The inverse's scale correction is folded in here.
            const auto g = (basHz > 0.0 ? monte (f, basHz - bord) : 1.0) * (hautHz > 0.0 ? 1.0 - monte (f, hautHz) : 1.0) * echelle;
            spectre[2 * (size_t) k] = (float) (spectre[2 * (size_t) k] * g);
            spectre[2 * (size_t) k + 1] = (float) (spectre[2 * (size_t) k + 1] * g);
        }
        t.fft.inverse (spectre.data(), signal.data());
        // Drops the padding, so the result is as long as x.
        return { signal.begin(), signal.begin() + (long) x.size() };
    }
}
