#include "Essai.h"

#include "network/EntreeParametre.h"
#include "network/Json.h"
#include "network/Ports.h"
#include "network/Trame.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brimela::reseau;

namespace
{
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    juce::var lireTexte (const juce::String& texte)
    {
        return lireJson (texte.toRawUTF8(), texte.getNumBytesAsUTF8());
    }

    juce::var lireOctets (const std::string& octets)
    {
        return lireJson (octets.data(), octets.size());
    }

    juce::RangedAudioParameter& parametre (OndriseProcessor& p, const char* id)
    {
        return *p.parametres().getParameter (id);
    }

    void reglerBrut (juce::RangedAudioParameter& p, float brut)
    {
        p.setValueNotifyingHost (p.convertTo0to1 (brut));
    }
}

TEST (Json, EcritureSurUneLigne)
{
    const std::pair<juce::var, const char*> cas[] = {
        { essai::objet ({ { "type", "bienvenue" } }), R"({"type": "bienvenue"})" },
        { essai::objet ({ { "a", 1 }, { "b", juce::Array<juce::var> { 1, "x", true } } }), R"({"a": 1, "b": [1, "x", true]})" },
        { juce::var (juce::Array<juce::var>()), "[]" },
        { essai::objet ({}), "{}" },
        { juce::var (0.5), "0.5" },
        { juce::var (1.0), "1.0" },
        { juce::var (-24.0), "-24.0" },
        { juce::var ((double) 0.3f), "0.300000011920929" },
        { juce::var (1.0 / 3.0), "0.333333333333333" },
        { juce::var (2147483647), "2147483647" },
        { juce::var ((juce::int64) 1 << 40), "1099511627776" },
        { juce::var (std::numeric_limits<double>::infinity()), "null" },
        { juce::var(), "null" },
        { juce::var (false), "false" },
    };
    for (const auto& [valeur, attendu] : cas)
        EXPECT_EQ (ecrireJson (valeur), utf8 (attendu));
}

TEST (Json, EchappementDesTextes)
{
    const std::pair<juce::String, const char*> cas[] = {
        { utf8 ("guillemet \" fin"), R"("guillemet \" fin")" },
        { utf8 ("oblique \\ fin"), R"("oblique \\ fin")" },
        { utf8 ("a\nb\rc\td\be\ff"), R"("a\nb\rc\td\be\ff")" },
        { utf8 ("cloche \a, \x01, \x1f"), R"("cloche \u0007, \u0001, \u001f")" },
        { utf8 ("Séquenceur, fréquence, −3,5"), "\"Séquenceur, fréquence, −3,5\"" },
        { utf8 ("clé \xf0\x9f\x8e\xb5 note"), "\"clé \xf0\x9f\x8e\xb5 note\"" },
        { utf8 ("/ et \x7f"), "\"/ et \x7f\"" },
    };
    for (const auto& [texte, attendu] : cas)
    {
        EXPECT_EQ (ecrireJson (texte), utf8 (attendu));
        EXPECT_EQ (lireTexte (ecrireJson (essai::objet ({ { "t", texte } }))).getProperty ("t", {}).toString(), texte);
    }
}

TEST (Json, AllerRetour)
{
    const auto message = essai::objet ({ { "type", "bonjour" }, { "piste", utf8 ("Voix « lead » \xf0\x9f\x8e\xa4") },
                                         { "n", 17 }, { "x", 0.4375 },
                                         { "liste", juce::Array<juce::var> { essai::objet ({ { "id", "pitch" } }), -3.5 } } });
    const auto texte = ecrireJson (message);
    EXPECT_EQ (ecrireJson (lireTexte (texte)), texte);
}

TEST (Json, LectureRefuseCeQuiNestPasSur)
{
    const std::string cas[] = {
        "",
        "pas du json",
        "{\"type\": ",
        std::string ("{\"t\": \"\xc3\x28\"}"),
        std::string (10000, '['),
        "{\"n\": 1234567890123456789012345}",
        // l'exposant que l'analyseur du framework accumule dans un int
        "{\"type\": \"regler\", \"parametre\": \"pitch\", \"brut\": 1e9999999999}",
        "[-0.5E-99999]",
        "[2.5e+12345]",
        std::string ("\0\0\0\0", 4),
    };
    for (const auto& octets : cas)
        EXPECT_TRUE (lireOctets (octets).isVoid()) << octets.substr (0, 40);

    EXPECT_EQ ((double) lireOctets ("{\"x\": 0.1234567890123456789}").getProperty ("x", {}), 0.1234567890123456789);
    EXPECT_EQ ((int) lireOctets ("[[[[1]]]]")[0][0][0][0], 1);
    EXPECT_EQ ((double) lireOctets ("[1.5e-3, 2E+3, 7e0]")[1], 2000.0);
    EXPECT_EQ ((double) lireOctets ("[0.000000000000000000000000000000000001e9999]")[0], std::numeric_limits<double>::infinity())
        << "quatre chiffres d'exposant et des décimales sans nombre restent lus";
}

TEST (Trame, OctetsExactsDUnePetiteTrame)
{
    const auto trame = encoderTrame (chargeTexte ("{}"));
    const juce::uint8 attendu[] = { 0x4D, 0x49, 0x52, 0x42, 0x02, 0x00, 0x00, 0x00, '{', '}' };
    ASSERT_EQ (trame.getSize(), sizeof (attendu));
    EXPECT_EQ (std::memcmp (trame.getData(), attendu, sizeof (attendu)), 0);
}

TEST (Trame, AllerRetour)
{
    for (const auto& texte : { juce::String(), utf8 ("{\"type\": \"piste\", \"piste\": \"é\"}"), juce::String::repeatedString ("x", 70000) })
    {
        const auto trame = encoderTrame (chargeTexte (texte));
        const auto entete = lireEntete (trame.getData());
        EXPECT_EQ (entete.magie, magieTrame);
        ASSERT_EQ (entete.longueur, (juce::uint32) texte.getNumBytesAsUTF8());
        ASSERT_EQ (trame.getSize(), tailleEntete + entete.longueur);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (trame.getData()) + tailleEntete, (int) entete.longueur), texte);
    }
}

TEST (Ports, RegleDuPortDeBase)
{
    const std::pair<const char*, int> cas[] = {
        { "", 47860 }, { "1024", 47860 }, { "abc", 47860 }, { "-5000", 47860 }, { "1025", 1025 },
        { "50000abc", 50000 }, { "  +30000", 30000 }, { "65530", 65530 }, { "65531", 47860 },
        { "99999999999999999999999", 47860 }, { "-", 47860 },
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ (lirePortBase (texte), attendu) << texte;
}

TEST (Ports, CalculeUneFoisParProcessus)
{
    const auto p = portBase();
    EXPECT_NE (p, portParDefaut);
    const auto avant = juce::SystemStats::getEnvironmentVariable (variablePortEssai, {});
    essai::definirVariable (variablePortEssai, "1025");
    EXPECT_EQ (portBase(), p);
    essai::definirVariable (variablePortEssai, avant.toRawUTF8());
}

TEST (EntreeParametre, TexteAvecUnite)
{
    OndriseProcessor p;
    reglerBrut (parametre (p, "sortie"), 3.5f);
    reglerBrut (parametre (p, "gate"), 75.0f);
    reglerBrut (parametre (p, "freqRing"), 300.0f);
    reglerBrut (parametre (p, "pitch"), -3.46f);
    reglerBrut (parametre (p, "longueur"), 8.0f);

    const std::pair<const char*, const char*> cas[] = {
        { "sortie", "+3,5 dB" }, { "gate", "75 %" }, { "freqRing", "300 Hz" }, { "pitch", "−3,5 st" },
        { "longueur", "8 pas" }, { "vitesse", "1/16" }, { "noteRobot", "A1" },
    };
    for (const auto& [id, attendu] : cas)
        EXPECT_EQ (texteAvecUnite (parametre (p, id)), utf8 (attendu)) << id;
}

TEST (EntreeParametre, UniteJamaisDoublee)
{
    juce::AudioParameterFloat dejaUnite ({ "x", 1 }, "X", { 0.0f, 10.0f }, 2.0f,
                                         juce::AudioParameterFloatAttributes().withLabel ("dB")
                                             .withStringFromValueFunction ([] (float v, int) { return juce::String (v, 1) + " dB"; }));
    EXPECT_EQ (texteAvecUnite (dejaUnite), "2.0 dB");
}

TEST (EntreeParametre, NomCoupeA40Caracteres)
{
    EntreeParametre e;
    e.nom = utf8 ("Fréquence très longue de l'anneau modulé à l'infini et au-delà");
    const auto recu = versMessage (e).getProperty ("nom", {}).toString();
    EXPECT_EQ (recu.length(), longueurNomMax);
    EXPECT_EQ (recu, e.nom.substring (0, longueurNomMax));
}

TEST (EntreeParametre, BrutEtPasParNature)
{
    OndriseProcessor p;
    reglerBrut (parametre (p, "pitch"), 7.0f);
    const std::tuple<const char*, double, int> cas[] = {
        { "pitch", 7.0, 2147483647 }, { "sequence", 0.0, 2 }, { "vitesse", 2.0, 4 }, { "longueur", 16.0, 16 },
        { "gate", 75.0, 2147483647 }, { "freqRing", 300.0, 2147483647 },
    };
    const auto entrees = p.membreReseau().obtenirParametres();
    ASSERT_EQ (entrees.size(), nombreParametres);
    for (const auto& [id, brut, pas] : cas)
    {
        const juce::var* entree = nullptr;
        for (const auto& e : *entrees.getArray())
            if (e.getProperty ("id", {}).toString() == id)
                entree = &e;
        ASSERT_NE (entree, nullptr) << id;
        EXPECT_NEAR ((double) entree->getProperty ("brut", {}), brut, 1e-3) << id;
        EXPECT_EQ ((int) entree->getProperty ("pas", {}), pas) << id;
        EXPECT_EQ (entree->getProperty ("texte", {}).toString(), texteAvecUnite (parametre (p, id))) << id;
    }
    for (int k = 0; k < entrees.size(); ++k)
        EXPECT_EQ (entrees[k].getProperty ("id", {}).toString(),
                   dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[k])->getParameterID()) << "l'ordre de l'hôte";
}

TEST (Bonjour, TexteExactDUneInstanceNeuve)
{
    OndriseProcessor p;
    auto bonjour = p.membreReseau().messageBonjour();

    const auto id = bonjour.getProperty ("id", {}).toString();
    ASSERT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (id[12], '4');
    EXPECT_TRUE (juce::String ("89ab").containsChar (id[16]));

    bonjour.getDynamicObject()->setProperty ("id", "0123456789abcdef0123456789abcdef");
    const auto attendu = utf8 (
        R"({"type": "bonjour", "id": "0123456789abcdef0123456789abcdef", "plugin": "Ondrise", "role": "plugin", "version": "1.0.0", "piste": "", "logiciel": "LOGICIEL", "parametres": [)"
        R"({"id": "pitch", "nom": "Pitch", "valeur": 0.5, "brut": 0.0, "texte": "0 st", "pas": 2147483647}, )"
        R"({"id": "formant", "nom": "Formant", "valeur": 0.5, "brut": 0.0, "texte": "0 st", "pas": 2147483647}, )"
        R"({"id": "robot", "nom": "Robot", "valeur": 0.0, "brut": 0.0, "texte": "0 %", "pas": 2147483647}, )"
        R"({"id": "noteRobot", "nom": "Note du robot", "valeur": 0.4375, "brut": 45.0, "texte": "A1", "pas": 2147483647}, )"
        R"({"id": "ring", "nom": "Ring Mod", "valeur": 0.0, "brut": 0.0, "texte": "0 %", "pas": 2147483647}, )"
        R"({"id": "freqRing", "nom": "Ring Mod : fréquence", "valeur": VALEUR_FREQ, "brut": 300.0, "texte": "300 Hz", "pas": 2147483647}, )"
        R"({"id": "drive", "nom": "Drive", "valeur": 0.0, "brut": 0.0, "texte": "0 %", "pas": 2147483647}, )"
        R"({"id": "crush", "nom": "Bitcrush", "valeur": 0.0, "brut": 0.0, "texte": "0 %", "pas": 2147483647}, )"
        R"({"id": "eau", "nom": "Sous l'eau", "valeur": 0.0, "brut": 0.0, "texte": "0 %", "pas": 2147483647}, )"
        R"({"id": "sequence", "nom": "Séquenceur", "valeur": 0.0, "brut": 0.0, "texte": "Off", "pas": 2}, )"
        R"({"id": "vitesse", "nom": "Vitesse des pas", "valeur": 0.666666686534882, "brut": 2.0, "texte": "1/16", "pas": 4}, )"
        R"({"id": "ternaire", "nom": "Ternaire", "valeur": 0.0, "brut": 0.0, "texte": "Off", "pas": 2}, )"
        R"({"id": "longueur", "nom": "Pas", "valeur": 1.0, "brut": 16.0, "texte": "16 pas", "pas": 16}, )"
        R"({"id": "gate", "nom": "Gate", "valeur": 0.736842095851898, "brut": 75.0, "texte": "75 %", "pas": 2147483647}, )"
        R"({"id": "douceur", "nom": "Douceur", "valeur": 0.200000002980232, "brut": 20.0, "texte": "20 %", "pas": 2147483647}, )"
        R"({"id": "mix", "nom": "Mix", "valeur": 1.0, "brut": 100.0, "texte": "100 %", "pas": 2147483647}, )"
        R"({"id": "sortie", "nom": "Sortie", "valeur": 0.666666686534882, "brut": 0.0, "texte": "0 dB", "pas": 2147483647}]})");
    const auto valeurFreq = ecrireJson ((double) parametre (p, "freqRing").getValue());
    EXPECT_EQ (ecrireJson (bonjour), attendu.replace ("VALEUR_FREQ", valeurFreq)
                                            .replace ("LOGICIEL", juce::PluginHostType().getHostDescription()));
}
