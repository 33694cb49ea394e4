#include "commun/VoixDemo.h"
#include "engine/MoteurVoix.h"

#include <gtest/gtest.h>

#include <cmath>

// Les attaques de la voix de démonstration : ses consonnes en sont, ses voyelles non.
namespace
{
    constexpr double frequence = 48000.0;

    // Les instants (échantillons) où le moteur voit entrer une attaque : le milieu du dernier saut.
    std::vector<int> attaquesVues (std::vector<float> x, float pitch)
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 1);
        Reglages r;
        r.pitch = pitch;
        const auto saut = moteur.latence() / 8;
        std::vector<int> instants;
        for (int debut = 0; debut + saut <= (int) x.size(); debut += saut)
        {
            float* canaux[] = { x.data() + debut };
            const auto avant = moteur.attaquesSuivies();
            moteur.traiter (canaux, 1, saut, r, {});
            if (moteur.attaquesSuivies() > avant)
                instants.push_back (debut + saut / 2);
        }
        return instants;
    }

    double energieDb (const std::vector<float>& x, int debut, int n)
    {
        auto s = 1e-20;
        for (int i = std::max (0, debut); i < std::min ((int) x.size(), debut + n); ++i)
            s += (double) x[(size_t) i] * x[(size_t) i];
        return 10.0 * std::log10 (s / n);
    }

    // Voisé : l'autocorrélation normalisée passe 0,45 pour une période de 70 à 500 Hz (la voix
    // d'espeak-ng, faite de formants, y passe de 0,45 à 0,65 dans ses voyelles).
    bool voise (const std::vector<float>& x, int debut, int n)
    {
        if (debut < 0 || debut + n + (int) (frequence / 70.0) >= (int) x.size())
            return false;
        for (int periode = (int) (frequence / 500.0); periode <= (int) (frequence / 70.0); ++periode)
        {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (int i = debut; i < debut + n; ++i)
            {
                xy += (double) x[(size_t) i] * x[(size_t) (i + periode)];
                xx += (double) x[(size_t) i] * x[(size_t) i];
                yy += (double) x[(size_t) (i + periode)] * x[(size_t) (i + periode)];
            }
            if (xy > 0.45 * std::sqrt (xx * yy + 1e-30))
                return true;
        }
        return false;
    }
}

// Aucune attaque au milieu d'une voyelle : là où la voix est voisée dans les 20 ms avant et après,
// d'un niveau qui ne change pas de plus de 4 dB de l'un à l'autre. Les consonnes de la phrase
// (b, d, t, k…) en donnent, elles : au moins cinq. Un seuil de montée de 1 dB au lieu de 12 y
// trouve 98 attaques, dont des dizaines dans des voyelles tenues.
TEST (AttaquesVoix, LesVoyellesNeDeclenchentRien)
{
    const auto x = voixDemo48k();
    ASSERT_FALSE (x.empty()) << "voix-demo.wav introuvable à côté de l'exécutable";
    const auto n = (int) (0.020 * frequence);
    for (const auto pitch : { 7.0f, -5.0f })
    {
        const auto instants = attaquesVues (x, pitch);
        EXPECT_GE (instants.size(), 5u) << pitch;
        for (const auto t : instants)
        {
            const auto tenue = std::abs (energieDb (x, t, n) - energieDb (x, t - n, n)) <= 4.0
                            && voise (x, t - n, n) && voise (x, t, n);
            EXPECT_FALSE (tenue) << "attaque à " << t / frequence << " s dans une voyelle tenue (pitch " << pitch << ")";
        }
    }
}
