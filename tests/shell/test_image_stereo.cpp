#include "Comparaison.h"
#include "ImageStereo.h"
#include "commun/Signaux.h"
#include "commun/VoixDemo.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <gtest/gtest.h>

#include <cmath>

// L'image stéréo de la voix de démonstration à travers le plug-in : une voix au centre le reste,
// l'équilibre entre les canaux et leur retard passent, un canal muet le reste.
namespace
{
    constexpr double frequence = 48000.0;
    constexpr int bloc = 512;
    constexpr int retard = 12;   // 0,25 ms : deux micros écartés

    using Canaux = std::array<std::vector<float>, 2>;

    const std::vector<float>& voix()
    {
        static const auto v = voixDemo48k();
        return v;
    }

    void regler (OndriseProcessor& p, const char* id, float valeur)
    {
        auto* parametre = p.parametres().getParameter (id);
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
    }

    struct Reglage
    {
        std::string nom;
        float pitch = 0.0f, formant = 0.0f, robot = 0.0f;
        int personnage = -1;

        void appliquer (OndriseProcessor& p) const
        {
            if (personnage >= 0)
                return p.appliquerPersonnage (personnage);
            regler (p, "pitch", pitch);
            regler (p, "formant", formant);
            regler (p, "robot", robot);
        }
    };

    // Rendu par blocs, la latence retirée.
    Canaux rendre (const Reglage& reglage, const Canaux& entree)
    {
        OndriseProcessor p;
        p.prepareToPlay (frequence, bloc);
        reglage.appliquer (p);
        const auto latence = (size_t) p.getLatencySamples();
        const auto n = entree[0].size();

        Canaux sortie { std::vector<float> (n + latence), std::vector<float> (n + latence) };
        juce::AudioBuffer<float> tampon (2, bloc);
        juce::MidiBuffer midi;
        for (size_t debut = 0; debut < n + latence; debut += bloc)
        {
            const auto taille = std::min ((size_t) bloc, n + latence - debut);
            tampon.setSize (2, (int) taille, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (size_t i = 0; i < taille; ++i)
                    tampon.setSample (c, (int) i, debut + i < n ? entree[(size_t) c][debut + i] : 0.0f);
            p.processBlock (tampon, midi);
            for (int c = 0; c < 2; ++c)
                std::copy (tampon.getReadPointer (c), tampon.getReadPointer (c) + taille, sortie[(size_t) c].begin() + (long) debut);
        }
        for (auto& canal : sortie)
            canal.erase (canal.begin(), canal.begin() + (long) latence);
        return sortie;
    }

    // La même voix, chaque canal avec son bruit de dither à −90 dBFS efficaces (bruit uniforme
    // d'amplitude a : a / √3 efficaces).
    Canaux avecDither()
    {
        const auto amplitude = (float) (std::pow (10.0, -90.0 / 20.0) * std::sqrt (3.0));
        const auto n = (int) voix().size();
        Canaux c { signaux::bruit (n, 101u, amplitude), signaux::bruit (n, 202u, amplitude) };
        for (auto& canal : c)
            for (size_t i = 0; i < canal.size(); ++i)
                canal[i] += voix()[i];
        return c;
    }

    Canaux droitePlusBasse (double decibels)
    {
        auto droite = voix();
        for (auto& x : droite)
            x *= (float) std::pow (10.0, decibels / 20.0);
        return { voix(), droite };
    }

    Canaux droiteRetardee()
    {
        std::vector<float> droite (voix().size(), 0.0f);
        std::copy (voix().begin(), voix().end() - retard, droite.begin() + retard);
        return { voix(), droite };
    }

    image::Image mesurer (const Canaux& c)
    {
        return image::mesurer (c[0].data(), c[1].data(), c[0].size());
    }

    std::vector<Reglage> reglages()
    {
        std::vector<Reglage> r {
            { "pitch_plus7", 7.0f, 0.0f, 0.0f },
            { "pitch_moins5", -5.0f, 0.0f, 0.0f },
            { "formant_plus4", 0.0f, 4.0f, 0.0f },
            { "robot_100", 0.0f, 0.0f, 100.0f },
        };
        for (int i = 0; i < nombrePersonnages; ++i)
            r.push_back ({ "personnage_" + std::to_string (i), 0.0f, 0.0f, 0.0f, i });
        return r;
    }

    class ImageVoixDemo : public testing::TestWithParam<Reglage>
    {
    protected:
        void SetUp() override
        {
            ASSERT_FALSE (voix().empty()) << "voix-demo.wav introuvable à côté de l'exécutable";
        }
    };
}

// Une voix au centre, ses deux canaux différant de leur seul dither : le côté reste sous −40 dB
// du milieu (l'entrée : −70 dB). Chaque canal décidé de son côté, on mesurait −9 dB à +7.
TEST_P (ImageVoixDemo, VoixAuCentreResteAuCentre)
{
    const auto entree = avecDither();
    const auto sortie = rendre (GetParam(), entree);
    EXPECT_LE (mesurer (sortie).coteSurMilieuDb, -40.0) << "entrée : " << mesurer (entree).coteSurMilieuDb << " dB";
}

// La droite 3 dB plus bas : chaque trame voisée (à moins de 30 dB de la plus forte) garde ses
// 3 dB à 0,25 dB près.
TEST_P (ImageVoixDemo, EquilibreGardeTrameParTrame)
{
    const auto sortie = rendre (GetParam(), droitePlusBasse (-3.0));
    const auto e = image::equilibres (sortie[0].data(), sortie[1].data(), sortie[0].size(), 2048, 30.0);
    ASSERT_GT (e.size(), 50u);
    for (size_t t = 0; t < e.size(); ++t)
        ASSERT_NEAR (e[t], 3.0, 0.25) << "trame voisée " << t;
}

// Une voix à gauche seulement : la droite reste muette.
TEST_P (ImageVoixDemo, CanalMuetResteMuet)
{
    const auto sortie = rendre (GetParam(), { voix(), std::vector<float> (voix().size(), 0.0f) });
    EXPECT_LE (image::niveauCreteDb (sortie[1].data(), sortie[1].size()), -120.0);
    EXPECT_GT (image::niveauCreteDb (sortie[0].data(), sortie[0].size()), -30.0);
}

INSTANTIATE_TEST_SUITE_P (VoixDemo, ImageVoixDemo, testing::ValuesIn (reglages()),
                          [] (const testing::TestParamInfo<Reglage>& cas) { return cas.param.nom; });

// Deux micros écartés de 0,25 ms : la sortie reste une paire décalée (sa meilleure corrélation
// décalée ≥ 0,95), d'un décalage entre celui de l'entrée et celui que la transposition lui
// donnerait, 12 / β (comme une bande qui tourne plus vite). Un formant seul garde les 12.
TEST (ImageStereoRetard, PaireDecaleeGardee)
{
    const auto entree = droiteRetardee();
    for (const auto& [reglage, beta] : { std::pair { Reglage { "pitch +7", 7.0f }, std::exp2 (7.0 / 12.0) },
                                         std::pair { Reglage { "pitch −5", -5.0f }, std::exp2 (-5.0 / 12.0) },
                                         std::pair { Reglage { "formant +4", 0.0f, 4.0f }, 1.0 } })
    {
        const auto sortie = rendre (reglage, entree);
        const auto d = image::meilleurDecalage (sortie[0].data(), sortie[1].data(), sortie[0].size(), 48);
        EXPECT_GE (d.correlation, 0.95) << reglage.nom;
        EXPECT_GE (d.echantillons, (int) std::floor (std::min (retard / beta, (double) retard)) - 1) << reglage.nom;
        EXPECT_LE (d.echantillons, (int) std::ceil (std::max (retard / beta, (double) retard)) + 1) << reglage.nom;
    }
}

// L'aller-retour +5 puis −5 de la paire presque identique : son milieu n'est pas plus loin de
// l'entrée (distance log-spectrale) que l'aller-retour en mono de l'un de ses canaux, et chaque
// canal à 0,1 dB près de celui-ci (ses décisions voient aussi le dither de l'autre canal).
TEST (ImageStereoAllerRetour, PasPireQuEnMono)
{
    const auto aller = Reglage { "+5", 5.0f }, retour = Reglage { "−5", -5.0f };
    const auto entree = avecDither();
    const auto stereo = rendre (retour, rendre (aller, entree));

    std::vector<float> milieuEntree (entree[0].size()), milieuSortie (entree[0].size());
    for (size_t i = 0; i < milieuEntree.size(); ++i)
    {
        milieuEntree[i] = 0.5f * (entree[0][i] + entree[1][i]);
        milieuSortie[i] = 0.5f * (stereo[0][i] + stereo[1][i]);
    }
    const auto dMilieu = comparaison::mesurer (milieuEntree, milieuSortie, frequence).distance;

    for (size_t c = 0; c < 2; ++c)
    {
        const Canaux seul { entree[c], entree[c] };   // deux canaux égaux : le chemin du mono
        const auto mono = rendre (retour, rendre (aller, seul))[0];
        const auto dMono = comparaison::mesurer (entree[c], mono, frequence).distance;
        const auto dCanal = comparaison::mesurer (entree[c], stereo[c], frequence).distance;
        EXPECT_LE (dMilieu, dMono) << "canal " << c;
        EXPECT_LE (dCanal, dMono + 0.1) << "canal " << c;
    }
}
