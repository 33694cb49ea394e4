#include "Analyse.h"
#include "TransformeeNormalisee.h"
#include "commun/Signaux.h"
#include "engine/maths/Pi.h"
#include "engine/spectral/TrameSpectrale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
    constexpr double frequence = 44100.0;

    // La trame seule, alimentée comme le moteur l'alimente : un échantillon lu puis écrit à
    // la position commune, une trame à chaque multiple du saut.
    struct Banc
    {
        explicit Banc (Transformee::Fabrique fabrique = nullptr, int ordre = 11)
        {
            trame.preparer (ordre, frequence, fabrique);
            canal.preparer (trame.taille());
            robot.preparer (trame.taille(), frequence);
        }

        std::vector<float> passer (const std::vector<float>& x, float beta, float phi)
        {
            const auto n = trame.taille();
            ReglagesTrame reglages;
            reglages.beta = beta;
            reglages.phi = phi;
            CanalSpectral* const canaux[] = { &canal, nullptr };
            std::vector<float> y (x.size());
            for (size_t t = 0; t < x.size(); ++t)
            {
                auto& sortie = canal.anneauSortie[(size_t) position];
                y[t] = sortie;
                sortie = 0.0f;
                canal.anneauEntree[(size_t) position] = x[t];
                if (++position == n)
                    position = 0;
                if (position % trame.saut() == 0)
                    trame.traiter (canaux, Disposition::mono, position, reglages, robot);
            }
            return y;
        }

        TrameSpectrale trame;
        CanalSpectral canal;
        Robot robot;
        int position = 0;
    };

    // Un son harmonique avec un plancher de bruit, comme tout enregistrement : sans plancher,
    // le log-spectre d'un peigne parfait plonge à ln (1e−9) entre les partiels, et l'enveloppe
    // lissée d'un tel peigne ondule d'une case à l'autre.
    std::vector<float> sonEnregistre (double f0, const std::function<double (double)>& amplitude, int nbPartiels = 1000)
    {
        auto x = analyse::harmonique (f0, frequence, 3 * 44100, amplitude, nbPartiels);
        const auto souffle = signaux::bruit ((int) x.size(), 11u, 1e-3f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += souffle[i];
        return x;
    }

    float demiTons (float d) { return std::exp2 (d / 12.0f); }

    // Erreur efficace de y contre x retardé de N, relative à x, en dB, après le démarrage.
    double erreurIdentiteDb (const std::vector<float>& x, const std::vector<float>& y, int n)
    {
        double erreur = 0.0, reference = 0.0;
        for (size_t t = (size_t) (2 * n); t < x.size(); ++t)
        {
            const auto d = (double) y[t] - (double) x[t - (size_t) n];
            erreur += d * d;
            reference += (double) x[t - (size_t) n] * x[t - (size_t) n];
        }
        return 10.0 * std::log10 (erreur / reference);
    }

    // Partiels jusqu'à Nyquist : l'enveloppe couvre tout le spectre où les partiels arrivent.
    const auto partielsDegressifs = [] (double f) { return 0.1 * std::sqrt (220.0 / f); };
}

TEST (Trame, GainAdditionRecouvrementMesure)
{
    for (const auto ordre : { 11, 12 })
    {
        TrameSpectrale unitaire;
        unitaire.preparer (ordre, frequence, transformeeNormalisee);
        EXPECT_NEAR (unitaire.gainAdditionRecouvrement(), 1.0f / 3.0f, 1e-6f) << ordre;

        // Une paire non normalisée : l'aller-retour vaut N, le gain le compense.
        TrameSpectrale fftw;
        fftw.preparer (ordre, frequence);
        ASSERT_TRUE (fftw.parFftw());
        EXPECT_NEAR (fftw.gainAdditionRecouvrement() * (float) (3 << ordre), 1.0f, 1e-5f) << ordre;
    }
}

// β = 1 et φ = 1 depuis la préparation : la trame est reconstruite à l'arrondi près, et la
// sortie est l'entrée retardée de N.
TEST (Trame, IdentiteSurUnSonHarmoniqueEtUneVoix)
{
    for (const auto fabrique : { transformeeNormalisee, Transformee::Fabrique {} })
    {
        const auto ton = analyse::harmonique (220.0, frequence, 30000, partielsDegressifs, 8);
        const auto voix = analyse::voix (130.0, frequence, 30000);
        for (const auto* x : { &ton, &voix })
        {
            Banc banc (fabrique);
            const auto y = banc.passer (*x, 1.0f, 1.0f);
            // Les N premiers échantillons viennent d'anneaux encore nuls : silence à l'arrondi près.
            for (int t = 0; t < banc.trame.taille(); ++t)
                ASSERT_LT (std::abs (y[(size_t) t]), 1e-6f) << t;
            // Les arrondis en simple précision (atan2, cos, sin, exp, log) restent vers −100 dB.
            EXPECT_LT (erreurIdentiteDb (*x, y, banc.trame.taille()), -80.0);
        }
    }
}

// Chaque partiel part au rapport de hauteur, à une case près ; l'égalisation d'énergie garde le
// niveau. Elle le garde trame par trame ; à l'addition-recouvrement, une région déplacée d'un
// nombre entier de cases tourne jusqu'à une demi-case plus vite ou moins vite que sa fenêtre, et
// des trames voisines se contredisent jusqu'à π/8 : sur ce son, −1,7 dB à +12, −1,0 dB à +7,
// −0,3 dB à −12 (−0,2 dB quand les partiels tombent au centre des cases). D'où 2 dB.
TEST (Trame, HauteurDeplaceChaquePartiel)
{
    const auto f0 = 220.0;
    const auto pasCase = frequence / 2048.0;
    const auto x = sonEnregistre (f0, partielsDegressifs);

    for (const auto d : { 12.0f, -12.0f, 7.0f })
    {
        Banc banc;
        const auto beta = demiTons (d);
        const auto y = banc.passer (x, beta, 1.0f);
        const auto sortie = analyse::spectre (y, 66150, 32768, frequence);

        // Sous le premier partiel d'entrée, l'enveloppe ne porte rien : le fondamental d'une
        // octave plus bas y est atténué, on ne mesure que les partiels arrivés au-dessus.
        for (int p = beta < 1.0f ? 2 : 1; p <= 8; ++p)
        {
            const auto attendue = p * f0 * beta;
            const auto largeur = 0.4 * f0 * beta;
            EXPECT_NEAR (sortie.frequencePic (attendue - largeur, attendue + largeur), attendue, pasCase)
                << d << " demi-tons, partiel " << p;
        }
        // Le fondamental est parti, pas copié. Il en reste un écho : la première région
        // emporte les cases 0 à 5, blanchies par une enveloppe basse et recolorées à 220 Hz.
        if (d == 12.0f)
        {
            EXPECT_LT (sortie.niveauDb (f0 - 20.0, f0 + 20.0), sortie.niveauDb (2 * f0 - 20.0, 2 * f0 + 20.0) - 10.0);
        }

        EXPECT_NEAR (signaux::decibels (signaux::rms (y, 66150, 44100) / signaux::rms (x, 44100, 44100)), 0.0, 2.0)
            << d << " demi-tons";
    }
}

// Formant +12 à hauteur nulle : les partiels restent, l'enveloppe double d'échelle.
TEST (Trame, FormantEtireLEnveloppe)
{
    const auto f0 = 100.0;
    const auto enveloppe = [] (double f) { return 0.3 * std::exp (-std::pow ((f - 600.0) / 200.0, 2.0)) + 0.003; };
    const auto x = sonEnregistre (f0, enveloppe, 80);

    Banc banc;
    const auto y = banc.passer (x, 1.0f, demiTons (12.0f));
    const auto sortie = analyse::spectre (y, 66150, 32768, frequence);

    auto partielFort = 0;
    auto niveauFort = -1e9;
    for (int p = 1; p <= 40; ++p)
    {
        const auto f = p * f0;
        EXPECT_NEAR (sortie.frequencePic (f - 30.0, f + 30.0), f, 0.5) << "partiel " << p;
        const auto niveau = sortie.niveauDb (f - 30.0, f + 30.0);
        if (niveau > niveauFort)
        {
            niveauFort = niveau;
            partielFort = p;
        }
    }
    EXPECT_NEAR (partielFort * f0, 1200.0, f0);
    // Le formant d'origine n'est plus un sommet : 600 Hz tombe sur le flanc de l'enveloppe étirée.
    EXPECT_LT (sortie.niveauDb (570.0, 630.0), niveauFort - 6.0);
}

// Une région dont le pic passerait N/2 est abandonnée en entier, même si des cases tiendraient.
TEST (Trame, RegionAuDelaDeNyquistAbandonnee)
{
    const auto pasCase = frequence / 2048.0;
    const auto bas = signaux::sinus (93 * pasCase, frequence, 3 * 44100, 0.3f);
    const auto haut = signaux::sinus (700 * pasCase, frequence, 3 * 44100, 0.3f);
    std::vector<float> x (bas.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = bas[i] + haut[i];

    // Le formant suit la hauteur : l'enveloppe accompagne le son gardé, que seul l'abandon
    // de la région haute peut alors faire taire.
    Banc banc;
    const auto y = banc.passer (x, 1.5f, 1.5f);
    const auto sortie = analyse::spectre (y, 66150, 32768, frequence);

    const auto cible = 1.5 * 93 * pasCase;
    EXPECT_NEAR (sortie.frequencePic (cible - 100.0, cible + 100.0), cible, pasCase);
    // La région haute (cases 396 à 1024, décalée de 350) aurait rempli 746 à 1024.
    EXPECT_LT (sortie.niveauDb (500 * pasCase, 1000 * pasCase), sortie.niveauDb (cible - 100.0, cible + 100.0) - 100.0);
}

// Des sons dans les seules cases 1, N/2 − 1 et N/2 n'ont pas de pic : trames muettes dès que
// l'anneau est plein (l'attaque, elle, étale le spectre). La dernière trame d'un anneau
// incomplet écrit jusqu'à 2N − 2. Un continu seul n'a pas de pic non plus, mais pas de hauteur :
// il ressort tel quel, retardé de N, à 10⁻⁵ près, une fois l'anneau plein et
// une addition-recouvrement passée.
// (Sous deux cases, un son n'est jamais un pic ; celui de la case 1 tombe en partie dans la case 0
// et ressort en partie à sa place, comme un continu qui tournerait : il n'est pas dans la table.)
TEST (Trame, SansPicLaTrameEstMuette)
{
    const auto n = 2048;
    const std::vector<std::vector<int>> cas = { { 0 }, { n / 2 - 1 }, { n / 2 }, { n / 2 - 1, n / 2 } };
    for (const auto& cases : cas)
    {
        std::vector<float> x (20000, 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            for (const auto k : cases)
                x[i] += 0.2f * (float) std::cos (2.0 * constantes::pi * k * (double) i / n);

        for (const auto beta : { 1.0f, demiTons (5.0f) })
        {
            Banc banc;
            const auto y = banc.passer (x, beta, 1.0f);
            // Le continu, lissé de trame en trame, est posé une addition-recouvrement plus tard.
            const auto continu = cases[0] == 0 ? 0.2f : 0.0f;
            for (size_t t = (continu != 0.0f ? 3 : 2) * (size_t) n; t < y.size(); ++t)
                ASSERT_NEAR (y[t], continu, 1e-5f) << "case " << cases[0] << ", échantillon " << t;
        }
    }
}

namespace
{
    // Une voyelle : quatre formants d'adulte sur une source qui descend de 6 dB par octave.
    double resonance (double f, double formant, double largeur)
    {
        const auto a = formant * formant - f * f;
        return formant * formant / std::sqrt (a * a + largeur * largeur * f * f);
    }

    std::function<double (double)> voyelle (double f1, double f2, double f3)
    {
        return [=] (double f)
        {
            return 0.02 * resonance (f, f1, 90.0) * resonance (f, f2, 110.0) * resonance (f, f3, 170.0)
                 * resonance (f, 3400.0, 250.0) / std::sqrt (1.0 + f * f / 1e4);
        };
    }

    // Le niveau du partiel le plus proche de f (à 3 % près) sous le plus fort des partiels de f0.
    double niveauSousLePlusFort (const analyse::Spectre& s, double f0, double f)
    {
        auto plusFort = -1e9;
        for (int p = 1; p * f0 < 0.45 * frequence; ++p)
            plusFort = std::max (plusFort, s.niveauDb (p * f0 * 0.97, p * f0 * 1.03));
        return s.niveauDb (f * 0.97, f * 1.03) - plusFort;
    }
}

// Un fondamental qui domine sa voyelle (un « u », une voix aiguë) et descend sous celui de
// l'entrée, ou que le formant seul déplace sous l'enveloppe, garde son rang face aux autres
// partiels : au plus 6 dB de moins qu'à l'entrée. Avant, l'enveloppe lue sous le premier
// harmonique plongeait : le fondamental d'un « u » à 330 Hz à −5 perdait 10 dB, celui d'un « i »
// à 220 Hz à −12, 30 dB (l'oreille lit alors l'octave) ; entre deux harmoniques espacés, le cepstre
// ondulait, et le formant +3 faisait perdre 10 dB au fondamental d'un « a » à 250 et 400 Hz.
// Mesuré : 1,8 dB de moins au plus.
TEST (Trame, LeFondamentalGardeSonRang)
{
    struct Cas { double f0, f1, f2, f3; float pitch, formant; };
    const auto u = [] (double f0, float p, float f) { return Cas { f0, 300.0, 870.0, 2240.0, p, f }; };
    const auto a = [] (double f0, float p, float f) { return Cas { f0, 730.0, 1090.0, 2440.0, p, f }; };
    const auto i = [] (double f0, float p, float f) { return Cas { f0, 270.0, 2290.0, 3010.0, p, f }; };
    for (const auto& c : { u (330.0, -5.0f, 0.0f), u (520.0, -5.0f, 0.0f), a (660.0, -5.0f, 0.0f), i (220.0, -12.0f, 0.0f),
                           a (250.0, 0.0f, 3.0f), a (250.0, 0.0f, -3.0f), a (400.0, 0.0f, 3.0f), u (600.0, 0.0f, 6.0f) })
    {
        const auto x = sonEnregistre (c.f0, voyelle (c.f1, c.f2, c.f3));
        Banc banc;
        const auto y = banc.passer (x, demiTons (c.pitch), demiTons (c.formant));
        const auto entree = analyse::spectre (x, 66150, 32768, frequence);
        const auto sortie = analyse::spectre (y, 66150, 32768, frequence);
        const auto cible = c.f0 * demiTons (c.pitch);
        EXPECT_GE (niveauSousLePlusFort (sortie, cible, cible), niveauSousLePlusFort (entree, c.f0, c.f0) - 6.0)
            << c.f0 << " Hz, F1 " << c.f1 << ", pitch " << c.pitch << ", formant " << c.formant;
    }
}

// Un partiel seul (un sinus, un sifflement) ne porte pas de formant : il part en entier, à son
// niveau, et rien ne sort ailleurs. Avant, lu sur sa propre enveloppe, il perdait jusqu'à 113 dB à
// sa destination, et ce qui restait sous lui (ses lobes, relevés) sortait jusqu'à 78 dB plus fort
// que lui. Mesuré : à 1,5 dB de son niveau au plus (l'addition des trames le fait battre un peu),
// le reste 84 dB sous lui au moins ; 30 dB suffiraient à l'entendre seul.
TEST (Trame, UnPartielSeulPartEntier)
{
    struct Cas { double f; float pitch; };
    for (const auto& c : { Cas { 220.0, 12.0f }, Cas { 440.0, -12.0f }, Cas { 1000.0, 7.0f }, Cas { 1000.0, -7.0f },
                           Cas { 1000.0, 12.0f }, Cas { 1000.0, -12.0f }, Cas { 1000.0, 24.0f }, Cas { 3100.0, 4.0f },
                           Cas { 60.0, 12.0f }, Cas { 180.0, -5.0f } })
        for (const auto formant : { 0.0f, 5.0f })
        {
            const auto x = signaux::sinus (c.f, frequence, 3 * 44100, 0.25f);
            Banc banc;
            const auto y = banc.passer (x, demiTons (c.pitch), demiTons (formant));
            const auto entree = analyse::spectre (x, 66150, 32768, frequence).niveauDb (c.f * 0.97, c.f * 1.03);
            const auto sortie = analyse::spectre (y, 66150, 32768, frequence);
            const auto cible = c.f * demiTons (c.pitch);
            const auto ecart = std::max (0.03 * cible, 25.0);
            const auto niveau = sortie.niveauDb (cible - ecart, cible + ecart);
            const auto ailleurs = std::max (sortie.niveauDb (20.0, cible - ecart), sortie.niveauDb (cible + ecart, 20000.0));
            EXPECT_NEAR (niveau, entree, 3.0) << c.f << " Hz, pitch " << c.pitch << ", formant " << formant;
            EXPECT_LT (ailleurs, niveau - 50.0) << c.f << " Hz, pitch " << c.pitch << ", formant " << formant;
        }
}
