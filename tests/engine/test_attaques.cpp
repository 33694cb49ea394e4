#include "Attaques.h"
#include "Hauteur.h"
#include "Hote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

// Les attaques à travers le chemin spectral : un clic garde son instant, les sons tenus n'en sont
// pas, et ce qui n'est pas une attaque sort comme avant.
namespace
{
    constexpr double frequence = attaques::frequence;

    struct Rendu
    {
        std::vector<float> sortie;   // alignée sur l'entrée
        int attaques = 0;
    };

    Rendu rendre (std::vector<std::vector<float>> canaux, const Reglages& r, bool suivre = true, const Motif* motif = nullptr)
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, (int) canaux.size());
        moteur.suivreLesAttaques (suivre);
        if (motif != nullptr)
            moteur.ecrireMotif (*motif);
        Hote hote;
        hote.sampleRate = frequence;
        const auto latence = (size_t) moteur.latence();
        for (auto& c : canaux)
            c.resize (c.size() + latence, 0.0f);
        auto y = hote.passer (moteur, canaux, r);
        y[0].erase (y[0].begin(), y[0].begin() + (long) latence);
        return { y[0], moteur.attaquesSuivies() };
    }

    Reglages reglages (float pitch, float formant = 0.0f)
    {
        Reglages r;
        r.pitch = pitch;
        r.formant = formant;
        return r;
    }

    attaques::Reponse reponse (const Reglages& r, bool suivre = true)
    {
        static const auto c = attaques::clics();
        const auto avec = rendre ({ c.avec }, r, suivre).sortie, sans = rendre ({ c.sans }, r, suivre).sortie;
        return attaques::mediane (attaques::reponses (avec, sans, c.instants));
    }

}

// Un clic de 0,8 sur une voyelle 36 dB plus bas : sa réponse tient sous 1 ms (les pairs : 0,1 à
// 1 ms) et son pré-écho sous −20 dB (mesuré de −22,4 à −24,5 dB aux hauteurs, −26 à −27,7 dB au
// formant). Sans le suivi des attaques : 8 à 16 ms et −3 à −9 dB. Ce que les clics laissent pour de
// bon dans la voyelle, loin d'eux, reste 40 dB sous le clic (mesuré sous −63 dB ; sans la tenue
// des partiels, −21 à −30 dB).
TEST (Attaques, UnClicGardeSonInstant)
{
    for (const auto& [pitch, formant] : { std::pair { 5.0f, 0.0f }, std::pair { -5.0f, 0.0f }, std::pair { 7.0f, 0.0f },
                                          std::pair { -7.0f, 0.0f }, std::pair { 12.0f, 0.0f }, std::pair { -12.0f, 0.0f },
                                          std::pair { 0.0f, 4.0f }, std::pair { 0.0f, -4.0f } })
    {
        const auto r = reponse (reglages (pitch, formant));
        EXPECT_LE (r.largeurMs, 1.0) << "pitch " << pitch << ", formant " << formant;
        EXPECT_LE (r.preEchoDb, -20.0) << "pitch " << pitch << ", formant " << formant;
        EXPECT_LE (r.plancherDb, -40.0) << "pitch " << pitch << ", formant " << formant;
    }
    // La même chose sans le suivi : le clic s'étale.
    const auto avant = reponse (reglages (7), false);
    EXPECT_GT (avant.largeurMs, 5.0);
    EXPECT_GT (avant.preEchoDb, -12.0);
}

// Des sons tenus ne sont pas des attaques, hormis leur propre début : une voyelle à vibrato de
// 6 Hz et ±50 cents, une voyelle à trémolo de 6 Hz (l'amplitude de moitié à tout), et le gate du
// séquenceur qui s'ouvre et se ferme sur une voyelle (il agit après le chemin spectral).
TEST (Attaques, LesSonsTenusNeDeclenchentRien)
{
    const auto n = (int) (3 * frequence);
    const auto vibrato = attaques::voyelle ({ 150.0, 50.0, 6.0 }, n, 0.5);
    const auto tremolo = attaques::voyelle ({ 220.0, 0.0, 6.0, 0.5, 6.0 }, n, 0.5);
    const auto grave = attaques::voyelle ({ 110.0, 50.0, 5.0 }, n, 0.5);
    for (const auto pitch : { 7.0f, -5.0f })
    {
        EXPECT_EQ (rendre ({ vibrato }, reglages (pitch)).attaques, 1) << pitch;
        EXPECT_EQ (rendre ({ tremolo }, reglages (pitch)).attaques, 1) << pitch;
        EXPECT_EQ (rendre ({ grave }, reglages (pitch)).attaques, 1) << pitch;
    }

    // « Stutter » : des pas muets et un gate de 55 %, à 120 BPM.
    Motif motif = motifAvecMuets ({ 2, 5, 10, 12 });
    auto r = reglages (0.0f);
    r.sequence = true;
    r.gate = 55.0f;
    r.douceur = 5.0f;
    r.pitch = 3.0f;
    EXPECT_EQ (rendre ({ vibrato }, r, true, &motif).attaques, 1);
}

// Ce qui n'est pas une attaque sort au bit près comme sans le suivi : une voyelle tenue ne diffère
// qu'autour de son propre début (le suivi ne touche à aucun état des trames : passé les trames
// remises en phase et leur fenêtre, plus rien ne dépend de lui).
TEST (Attaques, UnSonTenuNeChangeQuAutourDeSonDebut)
{
    const auto x = attaques::voyelle ({ 220.0 }, (int) (1.5 * frequence), 0.5);
    for (const auto pitch : { 7.0f, -12.0f })
    {
        const auto avec = rendre ({ x }, reglages (pitch)), sans = rendre ({ x }, reglages (pitch), false);
        ASSERT_EQ (avec.attaques, 1);
        // Le début : l'attaque passe au centre de la fenêtre quatre trames après y être entrée,
        // trois trames remises en phase de part et d'autre, et la dernière touche encore N
        // échantillons.
        const auto debut = (size_t) (2048 + 20 * 256);
        auto ecart = 0.0f;
        for (size_t i = debut; i < x.size(); ++i)
            ecart = std::max (ecart, std::abs (avec.sortie[i] - sans.sortie[i]));
        EXPECT_EQ (ecart, 0.0f) << pitch;
    }
}

// Une voyelle qui part du silence est une attaque faite de partiels : les régions la déplacent,
// sans la remise en phase d'un clic (où chaque case prenait la phase de l'entrée à sa place, non
// celle du partiel déplacé). Sa première trame (YIN, 57 ms dès son début) est périodique (creux
// sous 0,1 ; mesuré de 0,023 à 0,071, remise en phase de 0,08 à 0,44) et sur la note, à 50 cents
// (remise en phase : 100 Hz à −7 s'y lisait à 832 Hz). Deux débuts dans le saut : l'un passe au
// centre de la fenêtre quatre trames après sa détection, l'autre trois, et sa première trame remise
// en phase est alors celle de la détection, où la part d'attaque est encore nulle.
TEST (Attaques, UneVoyelleQuiPartDuSilenceGardeSesPartiels)
{
    for (const auto debut : { 12000, 12128 })   // à 224 et à 96 échantillons dans leur saut
        for (const auto f0 : { 100.0, 150.0, 220.0 })
            for (const auto pitch : { -7.0f, 5.0f })
            {
                auto x = attaques::voyelle ({ f0 }, (int) frequence, 0.5);
                x.insert (x.begin(), (size_t) debut, 0.0f);
                const auto y = rendre ({ x }, reglages (pitch));
                ASSERT_EQ (y.attaques, 1);

                const auto trames = hauteur::suivre (y.sortie, frequence);
                const auto instant = debut / frequence;
                const auto premiere = std::find_if (trames.begin(), trames.end(),
                                                    [instant] (const hauteur::Trame& t) { return t.temps >= instant - 1e-9; });
                ASSERT_NE (premiere, trames.end());
                const auto cents = 1200.0 * std::log2 (std::max (premiere->f0, 1e-9) / (f0 * std::exp2 (pitch / 12.0)));
                EXPECT_LE (premiere->aperiodicite, 0.1) << f0 << " Hz, pitch " << pitch << ", début à " << debut;
                EXPECT_LE (std::abs (cents), 50.0) << f0 << " Hz, pitch " << pitch << ", début à " << debut
                                                   << " : première trame à " << premiere->f0 << " Hz";
            }
}

// Deux canaux liés : une seule décision, celle du mono quand ils sont identiques ; deux canaux
// distincts (chacun son souffle à −70 dB) comptent les mêmes attaques qu'un seul.
TEST (Attaques, UneDecisionPourLaPaireLiee)
{
    const auto c = attaques::clics();
    const auto mono = rendre ({ c.avec }, reglages (7)).attaques;
    EXPECT_EQ (mono, 1 + (int) c.instants.size());

    auto droite = c.avec;
    for (size_t i = 0; i < droite.size(); ++i)
        droite[i] = 0.7f * droite[i] + 3e-4f * (float) std::sin (0.37 * (double) i * (double) i);
    EXPECT_EQ (rendre ({ c.avec, droite }, reglages (7)).attaques, mono);
}
