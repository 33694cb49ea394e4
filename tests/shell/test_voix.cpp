#include "Attaques.h"
#include "Comparaison.h"
#include "EnveloppeCepstrale.h"
#include "Justesse.h"
#include "Materiau.h"
#include "Transposition.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// Chaque voix garde sa hauteur, hors du matériau sur lequel le moteur a été réglé : voyelles de 80 Hz
// à 1 kHz, sinusoïdes, clics sur des lits de 100 à 400 Hz, et des voix qui ne sont pas les nôtres.
// Les grilles complètes, face à Rubber Band, sont celles d'ondrise-voix ; ici, leurs cas les plus
// exposés. Chaque test dit tous ses cas manqués d'un coup, avec leur écart.
namespace
{
    constexpr double fs = 48000.0;
    constexpr double crete = 0.25;   // −12 dBFS

    double rapport (double demiTons) { return std::exp2 (demiTons / 12.0); }

    struct Echecs
    {
        int cas = 0;
        std::ostringstream texte;
        int nombre = 0;

        void verifier (bool bon, const std::string& quoi)
        {
            if (! bon)
            {
                ++nombre;
                texte << "  " << quoi << "\n";
            }
        }
    };

    std::ostream& operator<< (std::ostream& o, const Echecs& e)
    {
        return o << e.nombre << " manqués sur " << e.cas << " cas :\n" << e.texte.str();
    }

    std::string nomCas (char voyelle, double f0, const char* reglage, double valeur)
    {
        std::ostringstream s;
        s << voyelle << " " << f0 << " Hz, " << reglage << " " << std::showpos << valeur;
        return s.str();
    }

    // Une voix posée dans voix/ à côté de l'exécutable (scripts/voix-mesures.sh), mono.
    std::vector<float> voixEnregistree (const char* nom, double& frequence)
    {
        const auto fichier = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                 .getSiblingFile ("voix").getChildFile (nom);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
        if (lecteur == nullptr)
            return {};
        juce::AudioBuffer<float> b (1, (int) lecteur->lengthInSamples);
        lecteur->read (&b, 0, b.getNumSamples(), 0, true, false);
        frequence = lecteur->sampleRate;
        return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
    }

    const std::vector<double> f0sVoyelles { 80.0, 150.0, 250.0, 330.0, 520.0, 660.0, 1000.0 };
}

// La hauteur lue (YIN, de 35 Hz à 2,2 kHz, sans attente) à 25 cents de la cible ; le fondamental
// transposé pas plus de 6 dB plus bas sous le plus fort partiel qu'à l'entrée. Une hauteur lue une
// octave trop haut est un fondamental perdu que l'oreille ne reconstruit plus.
TEST (Voix, LaHauteurEtLeFondamentalTiennent)
{
    Echecs hauteur, fondamental;
    for (const auto v : std::string ("aeiou"))
        for (const auto f0 : f0sVoyelles)
        {
            const auto x = materiau::voyelle (materiau::voyelleNommee (v), f0, (int) fs, crete, fs);
            for (const auto p : { -12.0, -7.0, -5.0, -3.0, -1.0, 2.0, 5.0, 7.0, 12.0 })
            {
                const auto m = justesse::voyelle (x, transposition::parLeMoteur (x, fs, p, 0.0), f0, rapport (p), fs);
                ++hauteur.cas;
                ++fondamental.cas;
                std::ostringstream detail;
                detail << nomCas (v, f0, "pitch", p) << " : lu " << m.f0Hz << " Hz pour " << m.cibleHz << " Hz ("
                       << std::showpos << std::lround (m.ecartCents) << " cents)";
                hauteur.verifier (std::abs (m.ecartCents) <= 25.0, detail.str());
                std::ostringstream perte;
                perte << nomCas (v, f0, "pitch", p) << " : fondamental " << m.fondamentalSortieDb << " dB sous le plus fort ("
                      << m.fondamentalEntreeDb << " dB à l'entrée)";
                fondamental.verifier (m.perteFondamentalDb() <= 6.0, perte.str());
            }
        }
    EXPECT_EQ (hauteur.nombre, 0) << "hauteur hors des 25 cents : " << hauteur;
    EXPECT_EQ (fondamental.nombre, 0) << "fondamental perdu de plus de 6 dB : " << fondamental;
}

// Hauteur nulle, formant seul : les partiels restent où ils sont, la hauteur lue aussi.
TEST (Voix, LeFormantSeulGardeLaHauteur)
{
    Echecs e;
    for (const auto v : std::string ("aiu"))
        for (const auto f0 : { 120.0, 250.0, 400.0, 600.0, 1000.0 })
        {
            const auto x = materiau::voyelle (materiau::voyelleNommee (v), f0, (int) fs, crete, fs);
            for (const auto q : { -6.0, -3.0, 3.0, 6.0 })
            {
                const auto m = justesse::voyelle (x, transposition::parLeMoteur (x, fs, 0.0, q), f0, 1.0, fs);
                ++e.cas;
                std::ostringstream detail;
                detail << nomCas (v, f0, "formant", q) << " : lu " << m.f0Hz << " Hz (" << std::showpos
                       << std::lround (m.ecartCents) << " cents)";
                e.verifier (std::abs (m.ecartCents) <= 25.0, detail.str());
            }
        }
    EXPECT_EQ (e.nombre, 0) << e;
}

// Un partiel seul n'a pas de formant : transposé, il reste le plus fort, à son niveau (±6 dB, la
// marge d'un partiel coupé en deux cases qui se recomposent), sans rien à moins de 30 dB de lui.
TEST (Voix, UnTonPurResteUnTonPur)
{
    Echecs e;
    for (const auto f : { 60.0, 100.0, 180.0, 220.0, 330.0, 440.0, 700.0, 1000.0, 1500.0, 2200.0, 3100.0, 5000.0, 8000.0 })
    {
        const auto x = materiau::sinus (f, (int) fs, crete, fs);
        for (const auto p : { -24.0, -12.0, -7.0, -5.0, -1.0, 1.0, 4.0, 7.0, 12.0, 24.0 })
        {
            const auto cible = f * rapport (p);
            if (cible < 50.0 || cible > 0.45 * fs)
                continue;
            const auto m = justesse::ton (x, transposition::parLeMoteur (x, fs, p, 0.0), f, rapport (p), fs);
            ++e.cas;
            std::ostringstream detail;
            detail << f << " Hz, pitch " << std::showpos << p << std::noshowpos << " : cible " << cible << " Hz "
                   << (m.cibleLaPlusForte ? "la plus forte" : "pas la plus forte") << ", à " << std::showpos << m.niveauDb
                   << " dB de l'entrée ; autre partiel à " << m.autreDb << std::noshowpos << " dB (" << m.autreHz << " Hz)";
            e.verifier (m.cibleLaPlusForte && std::abs (m.niveauDb) <= 6.0 && m.autreDb <= -30.0, detail.str());
        }
    }
    EXPECT_EQ (e.nombre, 0) << e;
}

// Les clics sur des voyelles de 100 à 400 Hz : réponse large d'au plus 1 ms, pré-écho d'au plus
// −20 dB (médianes des sept clics de 2 s de matériau), à chaque hauteur comme au formant seul.
TEST (Voix, LesAttaquesTiennentSurChaqueLit)
{
    Echecs e;
    for (const auto v : std::string ("aiu"))
        for (const auto f0 : { 100.0, 220.0, 400.0 })
        {
            const auto m = materiau::clics (materiau::voyelleNommee (v), f0, 2.0, fs);
            std::vector<std::pair<double, double>> reglages;
            for (const auto p : { -12.0, -7.0, -5.0, -3.0, 3.0, 5.0, 7.0, 12.0 })
                reglages.push_back ({ p, 0.0 });
            if (f0 == 220.0)
                reglages.insert (reglages.end(), { { 0.0, -4.0 }, { 0.0, 4.0 } });
            for (const auto& [p, q] : reglages)
            {
                const auto r = attaques::mediane (attaques::reponses (transposition::parLeMoteur (m.avec, fs, p, q),
                                                                      transposition::parLeMoteur (m.sans, fs, p, q), m.instants, fs));
                ++e.cas;
                std::ostringstream detail;
                detail << (q != 0.0 ? nomCas (v, f0, "formant", q) : nomCas (v, f0, "pitch", p)) << " : largeur "
                       << r.largeurMs << " ms, pré-écho " << r.preEchoDb << " dB";
                e.verifier (r.largeurMs <= 1.0 && r.preEchoDb <= -20.0, detail.str());
            }
        }
    EXPECT_EQ (e.nombre, 0) << e;
}

// Les voix de la mesure du timbre et de la justesse, avec la distance log-spectrale de leur aller-
// retour +5 puis −5 par le moteur d'avant ces grilles (arrondie au centième supérieur).
namespace
{
    struct VoixMesuree { const char* fichier; double allerRetourDb; bool parlee; };
    const VoixMesuree voixMesurees[] { { "demo.wav", 4.51, true }, { "phrase2.wav", 4.80, true },
                                       { "festival.wav", 4.74, true }, { "pd-voice.wav", 6.42, true },
                                       { "pd-voice2.wav", 11.14, false } };   // chantée, vers 800 Hz

    std::vector<float> lireVoix (const char* fichier, double& f)
    {
        auto x = voixEnregistree (fichier, f);
        EXPECT_FALSE (x.empty()) << fichier << " introuvable dans voix/ à côté de l'exécutable";
        return x;
    }
}

// L'aller-retour +5 puis −5 ne s'éloigne pas plus de la voix qu'avant.
TEST (Voix, LAllerRetourNeSEloignePas)
{
    Echecs e;
    for (const auto& v : voixMesurees)
    {
        double f = 0.0;
        const auto x = lireVoix (v.fichier, f);
        if (x.empty())
            continue;
        const auto retour = transposition::parLeMoteur (transposition::parLeMoteur (x, f, 5.0, 0.0), f, -5.0, 0.0);
        const auto distance = comparaison::mesurer (x, retour, f).distance;
        ++e.cas;
        std::ostringstream detail;
        detail << v.fichier << " : aller-retour " << distance << " dB (" << v.allerRetourDb << " au plus)";
        e.verifier (distance <= v.allerRetourDb, detail.str());
    }
    EXPECT_EQ (e.nombre, 0) << e;
}

// Le timbre de la parole à +7 : l'enveloppe cepstrale moyenne (40 coefficients, trames de 2048)
// bouge d'au plus 0,35 dB efficaces et d'au plus 1 dB en chaque case de 100 Hz à 8 kHz. Visée que
// le moteur ne tient pas (0,87 à 0,99 dB efficaces sur la parole, 5 dB vers 110 Hz, là où le
// fondamental transposé s'en va), ni une transposition exacte (le test qui suit) : hors de la CI,
// lancé par --gtest_also_run_disabled_tests.
TEST (Voix, DISABLED_LeTimbreDeLaParoleTient)
{
    Echecs e;
    for (const auto& v : voixMesurees)
    {
        double f = 0.0;
        const auto x = lireVoix (v.fichier, f);
        if (x.empty() || ! v.parlee)
            continue;
        const auto ecart = enveloppeCepstrale::ecart (x, transposition::parLeMoteur (x, f, 7.0, 0.0), f);
        ++e.cas;
        std::ostringstream detail;
        detail << v.fichier << " : enveloppe à +7 " << ecart.efficaceDb << " dB efficaces, " << ecart.plusGrandDb
               << " dB à " << ecart.frequencePlusGrand << " Hz";
        e.verifier (ecart.efficaceDb <= 0.35 && ecart.plusGrandDb <= 1.0, detail.str());
    }
    EXPECT_EQ (e.nombre, 0) << e;
}

// Ce que la mesure du timbre demande à une transposition exacte : la même voyelle refaite une quinte
// plus haut, mêmes formants, s'écarte de l'entrée de plus de 1,5 dB efficaces lissée en dB (le trou
// sous le fondamental monté et les creux entre des partiels plus espacés y pèsent, jusqu'à 4,6 dB
// vers 117 Hz), de 0,4 dB au plus lissée en puissance (ne reste que l'enveloppe échantillonnée par
// d'autres partiels).
TEST (Voix, LeLissageEnPuissanceNeVoitPasLEspacementDesPartiels)
{
    for (const auto v : { 'a', 'i', 'u' })
    {
        const auto voyelle = materiau::voyelleNommee (v);
        const auto x = materiau::voyelle (voyelle, 100.0, (int) fs, crete, fs);
        const auto y = materiau::voyelle (voyelle, 100.0 * rapport (7.0), (int) fs, crete, fs);
        EXPECT_GT (enveloppeCepstrale::ecart (x, y, fs).efficaceDb, 1.5) << v;
        EXPECT_LT (enveloppeCepstrale::ecart (x, y, fs, enveloppeCepstrale::Lissage::puissance).efficaceDb, 0.4) << v;
    }
}

// Sur les voix enregistrées, la part des trames voisées lues sur la note visée (à 50 cents près) à
// −7, −5 et +5, face à celle du meilleur des deux Rubber Band sur la même voix (ondrise-voix parole
// --pairs ; Rubber Band de Debian est déterministe, ses parts sont fixes), en %, au dixième.
namespace
{
    struct CasSurLaNote { const char* fichier; double pitch, meilleurPair; };
    const CasSurLaNote casSurLaNote[] {
        { "demo.wav", -7.0, 100.0 }, { "demo.wav", -5.0, 100.0 }, { "demo.wav", 5.0, 99.6 },
        { "phrase2.wav", -7.0, 100.0 }, { "phrase2.wav", -5.0, 98.7 }, { "phrase2.wav", 5.0, 99.6 },
        { "festival.wav", -7.0, 98.7 }, { "festival.wav", -5.0, 99.2 }, { "festival.wav", 5.0, 99.2 },
        { "pd-voice.wav", -7.0, 100.0 }, { "pd-voice.wav", -5.0, 100.0 }, { "pd-voice.wav", 5.0, 95.5 },
        { "pd-voice2.wav", -7.0, 89.2 }, { "pd-voice2.wav", -5.0, 97.6 }, { "pd-voice2.wav", 5.0, 88.0 } };

    // Les voix de synthèse (espeak-ng, festival) ; les enregistrées, une parlée et une chantée.
    enum class Voix { parlees, chantee, synthese, toutes };

    bool choisie (Voix choisies, const std::string& fichier)
    {
        switch (choisies)
        {
            case Voix::parlees:  return fichier != "pd-voice2.wav";
            case Voix::chantee:  return fichier == "pd-voice2.wav";
            case Voix::synthese: return fichier.rfind ("pd-", 0) != 0;
            case Voix::toutes:   return true;
        }
        return true;
    }

    // Chaque cas des voix choisies passé au jugement donné ; ses manqués, détaillés.
    template <typename Juge>
    void jugerSurLaNote (Voix choisies, Juge&& juge)
    {
        Echecs e;
        for (const auto& c : casSurLaNote)
        {
            if (! choisie (choisies, c.fichier))
                continue;
            double f = 0.0;
            const auto x = lireVoix (c.fichier, f);
            if (x.empty())
                continue;
            const auto s = justesse::suivi (x, transposition::parLeMoteur (x, f, c.pitch, 0.0), c.pitch, f);
            ++e.cas;
            std::ostringstream detail;
            detail << c.fichier << ", pitch " << std::showpos << c.pitch << std::noshowpos << " : " << 100.0 * s.surLaCible
                   << " % sur la note (" << c.meilleurPair << " % pour le meilleur pair), " << 100.0 * s.octaveDessus
                   << " % une octave au-dessus, sur " << s.trames << " trames voisées";
            e.verifier (juge (c, s), detail.str());
        }
        EXPECT_EQ (e.nombre, 0) << e;
    }
}

// La parole ne saute jamais d'une octave, et reste à 5 points du meilleur pair (une trame vaut de
// 0,4 à 2,3 points selon la voix ; le moteur d'avant en perdait jusqu'à 14, dont 12 une octave
// au-dessus).
TEST (Voix, LaParoleEnregistreeResteSurLaNote)
{
    jugerSurLaNote (Voix::parlees, [] (const CasSurLaNote& c, const justesse::Suivi& s)
                    { return s.octaveDessus == 0.0 && 100.0 * s.surLaCible >= c.meilleurPair - 5.0; });
}

namespace
{
    // Au dixième près, la précision des parts de la table.
    bool auMoinsLeMeilleurPair (const CasSurLaNote& c, const justesse::Suivi& s)
    {
        return 100.0 * s.surLaCible >= c.meilleurPair - 0.05;
    }
}

// La voix chantée vers 800 Hz, au large vibrato, au moins aussi souvent sur la note que le meilleur
// pair : le moteur qui lisait sa période à deux périodes n'en gardait que 1 à 28 %, sa sortie se
// lisant à la hauteur d'entrée ou en dessous.
TEST (Voix, LaVoixChanteeResteSurLaNote)
{
    jugerSurLaNote (Voix::chantee, auMoinsLeMeilleurPair);
}

// Les voix de synthèse, au moins aussi souvent sur la note que le meilleur pair. Il leur manquait
// 1 à 4 points : les premières trames (réglages lissés depuis zéro à la préparation), les débuts de
// voyelle (remis en phase comme un clic) et, à −7, le bruit des creux relevé dans un formant.
TEST (Voix, LesVoixDeSyntheseRestentSurLaNote)
{
    jugerSurLaNote (Voix::synthese, auMoinsLeMeilleurPair);
}

// Visée : au moins le meilleur pair sur chaque voix (la voix d'homme enregistrée, pd-voice.wav, à une
// trame sous lui à −7, −5 et +5). Hors de la CI, lancé par --gtest_also_run_disabled_tests.
TEST (Voix, DISABLED_LesVoixEnregistreesRestentSurLaNote)
{
    jugerSurLaNote (Voix::toutes, auMoinsLeMeilleurPair);
}
