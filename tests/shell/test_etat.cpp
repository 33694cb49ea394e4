/*
 * Checks how an OndriseProcessor saves and reloads its state, and what becomes of the current
 * state when the block it is given is damaged, lying or hostile. Small helpers build blocks by
 * hand (four magic bytes, a length, XML text, a final zero) or take them from a processor, then
 * setStateInformation loads them. The refusal tests first move a fresh processor away from its
 * defaults, take a snapshot of parameters, motif and saved bytes, load the block, and compare all
 * three afterwards. Accepted blocks are recognised by a gate of 33. Two tests use random input
 * with fixed seeds, and the motif text conversion is also exercised without a processor.
 */
#include "shell/OndriseProcessor.h"
#include "shell/Parametres.h"
#include "shell/TexteMotif.h"
#include "shell/Personnages.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace
{
    // Collects the normalised values in getParameters() order. Tests compare these vectors with
    // exact float equality, so even a rounding difference on reload counts as a change.
    std::vector<float> valeurs (OndriseProcessor& p)
    {
        std::vector<float> v;
        for (auto* parametre : p.getParameters())
            v.push_back (parametre->getValue());
        return v;
    }

    juce::MemoryBlock sauver (OndriseProcessor& p)
    {
        juce::MemoryBlock bloc;
        p.getStateInformation (bloc);
        return bloc;
    }

    // Un bloc « VC2! » fabriqué à la main autour d'un texte XML.
    juce::MemoryBlock blocAutour (const std::string& xml, std::optional<int32_t> longueur = {})
    {
        juce::MemoryOutputStream sortie;
        sortie.write ("VC2!", 4);
        // JUCE's writeInt stores little-endian. When longueur is given it replaces the real size,
        // which lets a test announce a length that does not match the text that follows.
        sortie.writeInt (longueur.value_or ((int32_t) xml.size()));
        sortie.write (xml.data(), xml.size());
        // The final zero is not counted in the announced length, so a block occupies the XML size
        // plus 9 bytes: 8 of header and 1 of terminator.
        sortie.writeByte (0);
        return sortie.getMemoryBlock();
    }

    // The gate value of 33 differs from the 75.0 that a default processor saves, so reading 33
    // afterwards proves that the block was really loaded.
    std::string xmlAvecPas (const std::string& racine, const std::string& pas, const std::string& gate = "33")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + racine + " pas=\"" + pas + "\">"
               "<PARAM id=\"gate\" value=\"" + gate + "\"/></" + racine + ">";
    }

    const std::string defaut = motifEnTexte (Motif {});

    // Drops the 8 header bytes but keeps the final zero inside the returned string. Blocks of 8
    // bytes or fewer give an empty string, which keeps the size subtraction from wrapping around.
    std::string texte (const juce::MemoryBlock& bloc)
    {
        return bloc.getSize() > 8 ? std::string (static_cast<const char*> (bloc.getData()) + 8, bloc.getSize() - 8) : std::string();
    }

    void regler (OndriseProcessor& p, const char* id, float reel)
    {
        // setValueNotifyingHost expects a value between 0 and 1, so the real value, such as 777
        // for freqRing, must go through the parameter's own range first.
        auto* parametre = p.parametres().getParameter (id);
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (reel));
    }

    // Une instance qui n'est pas dans son état par défaut.
    void personnaliser (OndriseProcessor& p)
    {
        // Both parameters and one motif step leave their defaults. Without that, a refused block
        // that wrongly reset the processor to its defaults would go unnoticed.
        regler (p, "pitch", -5.5f);
        regler (p, "freqRing", 777.0f);
        regler (p, "sequence", 1.0f);
        regler (p, "longueur", 7.0f);
        p.reglerPas (4, { false, -9, 2 });
    }
}

TEST (Etat, LeBlocEcrit)
{
    OndriseProcessor p;
    const auto bloc = sauver (p);
    const auto* octets = static_cast<const uint8_t*> (bloc.getData());
    // This must stop the test on failure: the lines below read bytes 4 to 7 and subtract 9 from an
    // unsigned size.
    ASSERT_GT (bloc.getSize(), 9u);
    EXPECT_EQ (std::string ((const char*) octets, 4), "VC2!");
    // Rebuilds the length byte by byte, lowest first, so the check pins the little-endian layout
    // whatever the byte order of the machine. The casts to uint32_t keep the shift by 24 out of
    // signed overflow.
    const auto longueur = (uint32_t) octets[4] | (uint32_t) octets[5] << 8 | (uint32_t) octets[6] << 16 | (uint32_t) octets[7] << 24;
    EXPECT_EQ (longueur, bloc.getSize() - 9);
    EXPECT_EQ (octets[bloc.getSize() - 1], 0);

    const std::string xml ((const char*) octets + 8, longueur);
    // rfind with position 0 can only match at the very start, so this means "begins with" the XML
    // declaration.
    EXPECT_EQ (xml.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
    EXPECT_EQ (xml.find ('\n'), std::string::npos) << "une seule ligne";
    EXPECT_NE (xml.find ("<ONDRISE pas=\"" + defaut + "\""), std::string::npos) << xml;
    EXPECT_NE (xml.find ("<PARAM id=\"gate\" value=\"75.0\"/>"), std::string::npos) << xml;
}

TEST (Etat, AllerRetourParDefautEtApresArpege)
{
    // -1 stands for a processor left in its default state; 9 is passed to appliquerPersonnage
    // before saving.
    for (const int personnage : { -1, 9 })
    {
        OndriseProcessor source;
        if (personnage >= 0)
            source.appliquerPersonnage (personnage);
        const auto bloc = sauver (source);

        OndriseProcessor cible;
        cible.setStateInformation (bloc.getData(), (int) bloc.getSize());
        EXPECT_EQ (valeurs (cible), valeurs (source)) << personnage;
        EXPECT_EQ (cible.lireMotif(), source.lireMotif()) << personnage;
        // Saving the reloaded processor must give the same bytes, so a save, load, save cycle
        // cannot drift.
        EXPECT_EQ (sauver (cible), bloc) << personnage;
    }
}

// Tout bloc refusé ne change rien, ni les paramètres ni le motif.
TEST (Etat, BlocsRefuses)
{
    // This XML is acceptable on its own. The cases that only spoil the magic or the length are
    // therefore refused because of the header, not the text.
    const auto bon = xmlAvecPas ("ONDRISE", defaut);
    auto mauvaiseMagie = blocAutour (bon);
    static_cast<char*> (mauvaiseMagie.getData())[0] = 'W';

    // The "8 octets" case is a bare header announcing 5 bytes with no text behind it. In the UTF-8
    // cases, \xf0 opens a four-byte sequence but is followed by a quote, and \xe2\x88 is a
    // three-byte sequence missing its last byte.
    const std::pair<const char*, juce::MemoryBlock> cas[] = {
        { "vide", {} },
        { "8 octets", juce::MemoryBlock ("VC2!\x05\0\0\0", 8) },
        { "mauvaise magie", mauvaiseMagie },
        { "longueur nulle", blocAutour (bon, 0) },
        { "longueur négative", blocAutour (bon, -5) },
        { "XML mal formé", blocAutour ("<ONDRISE pas=\"1,0,0\"><PARAM id=\"gate\" value=\"33\"/") },
        { "XML tronqué", blocAutour (bon.substr (0, bon.size() / 2)) },
        { "pas du XML", blocAutour ("bonjour") },
        { "autre racine", blocAutour (xmlAvecPas ("AUTRE", defaut)) },
        { "UTF-8 invalide", blocAutour (xmlAvecPas ("ONDRISE", defaut, "33\xf0")) },
        { "UTF-8 coupé en fin de texte", blocAutour ("<ONDRISE pas=\"\xe2\x88") },
    };

    // A new processor for each case keeps one wrongly accepted block from altering the starting
    // point of the next.
    for (const auto& [nom, bloc] : cas)
    {
        OndriseProcessor p;
        personnaliser (p);
        const auto avant = valeurs (p);
        const auto motifAvant = p.lireMotif();
        const auto etatAvant = sauver (p);

        p.setStateInformation (bloc.getData(), (int) bloc.getSize());
        EXPECT_EQ (valeurs (p), avant) << nom;
        EXPECT_EQ (p.lireMotif(), motifAvant) << nom;
        EXPECT_EQ (sauver (p), etatAvant) << nom;
    }
}

TEST (Etat, RacineDansUneAutreCasse)
{
    OndriseProcessor p;
    const auto bloc = blocAutour (xmlAvecPas ("ondrise", motifEnTexte (Motif {})));
    // Moves one step away from the default, so that finding Motif {} at the end shows the motif
    // was read from the block and not merely left alone.
    p.reglerPas (1, { false, 2, 1 });
    p.setStateInformation (bloc.getData(), (int) bloc.getSize());
    EXPECT_FLOAT_EQ (p.parametres().getParameter ("gate")->convertFrom0to1 (p.parametres().getParameter ("gate")->getValue()), 33.0f);
    EXPECT_EQ (p.lireMotif(), Motif {});
}

TEST (Etat, LongueurAuDelaDesDonneesCoupee)
{
    OndriseProcessor p;
    const auto xml = xmlAvecPas ("ONDRISE", defaut);
    // The header claims 1000 bytes more than the text has. Loading must stop at the end of the
    // block and still accept the XML, which the gate of 33 confirms.
    auto bloc = blocAutour (xml, (int32_t) xml.size() + 1000);
    p.setStateInformation (bloc.getData(), (int) bloc.getSize());
    EXPECT_NEAR (p.lireReglages().gate, 33.0f, 1e-4f);
}

// Un motif illisible garde le motif joué ; les paramètres se chargent quand même.
TEST (Etat, MotifDeQuinzePasGarde)
{
    OndriseProcessor p;
    p.reglerPas (6, { false, 4, 1 });
    const auto joue = p.lireMotif();
    std::string quinze = "1,0,0";
    // Fourteen turns added to the first step make fifteen steps.
    for (int k = 1; k < 15; ++k)
        quinze += ";1,0,0";

    const auto bloc = blocAutour (xmlAvecPas ("ONDRISE", quinze));
    p.setStateInformation (bloc.getData(), (int) bloc.getSize());
    EXPECT_NEAR (p.lireReglages().gate, 33.0f, 1e-4f);
    EXPECT_EQ (p.lireMotif(), joue);

    const auto resauve = sauver (p);
    // Removing 9 bytes strips both the header and the final zero, leaving exactly the XML text.
    const std::string texte (static_cast<const char*> (resauve.getData()) + 8, resauve.getSize() - 9);
    EXPECT_NE (texte.find ("pas=\"" + motifEnTexte (joue) + "\""), std::string::npos) << texte;
}

TEST (Etat, ValeursDuMotifBornees)
{
    OndriseProcessor p;
    auto texte = defaut;
    // Relies on the default text starting with the five characters "1,0,0". The first step becomes
    // "1,40,7", which must load as note 12 and tape 2, the upper bounds of each.
    texte.replace (0, 5, "1,40,7");
    const auto bloc = blocAutour (xmlAvecPas ("ONDRISE", texte));
    p.setStateInformation (bloc.getData(), (int) bloc.getSize());
    EXPECT_EQ (p.lireMotif()[0], (Pas { true, 12, 2 }));

    const auto resauve = sauver (p);
    const std::string xml (static_cast<const char*> (resauve.getData()) + 8, resauve.getSize() - 9);
    EXPECT_NE (xml.find ("pas=\"1,12,2;1,0,0"), std::string::npos) << xml;
}

// Des blocs abîmés au hasard (graine fixe) : jamais de plantage, et un bloc refusé ne change rien.
TEST (Etat, BlocsAbimesAuHasard)
{
    OndriseProcessor source;
    source.appliquerPersonnage (indicePersonnage ("Stutter"));
    const auto modele = sauver (source);

    // The standard fixes the sequence mt19937 produces for a given seed, so a failing trial number
    // leads back to the same damaged block as long as the source state saves the same bytes.
    std::mt19937 hasard (20261214);
    for (int essai = 0; essai < 3000; ++essai)
    {
        juce::MemoryBlock bloc (modele);
        auto* octets = static_cast<uint8_t*> (bloc.getData());
        const auto mutations = 1 + (int) (hasard() % 8);
        for (int m = 0; m < mutations; ++m)
        {
            const auto ou = hasard() % bloc.getSize();
            // Four kinds of damage: a random byte, one flipped bit, a character meaningful to the
            // XML or motif syntax, or a cut at the chosen position.
            switch (hasard() % 4)
            {
                case 0: octets[ou] = (uint8_t) hasard(); break;
                case 1: octets[ou] ^= (uint8_t) (1u << (hasard() % 8)); break;
                // The literal holds 19 characters, so the modulo never picks its terminating zero.
                // Changing the list means changing this number too.
                case 2: octets[ou] = (uint8_t) "<>\"=;,-0123456789 /"[hasard() % 19]; break;
                // Keeping at least one byte matters: the next mutation takes a modulo by the block
                // size, which would divide by zero on an empty block.
                default: bloc.setSize (std::max<size_t> (1, ou)); break;
            }
            // setSize may move the data, so the pointer has to be fetched again before the next
            // mutation.
            octets = static_cast<uint8_t*> (bloc.getData());
        }

        OndriseProcessor p;
        personnaliser (p);
        const auto avant = sauver (p);
        const auto valeursAvant = valeurs (p);
        const auto motifAvant = p.lireMotif();
        p.setStateInformation (bloc.getData(), (int) bloc.getSize());

        // l'oracle : le parseur du framework, sur un texte UTF-8 valide seulement
        const auto longueurAnnoncee = bloc.getSize() > 8 ? (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bloc.getData()) + 4) : 0;
        // A length of zero or less skips the UTF-8 check, which needs a usable byte count;
        // getXmlFromBinary returns nothing for such blocks anyway. Otherwise the length is capped
        // to the bytes present after the header.
        const auto texteValide = longueurAnnoncee <= 0
            || juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bloc.getData()) + 8,
                                                      std::min ((int) bloc.getSize() - 8, longueurAnnoncee));
        const auto xml = texteValide ? juce::AudioProcessor::getXmlFromBinary (bloc.getData(), (int) bloc.getSize()) : nullptr;
        const auto accepte = xml != nullptr && xml->getTagName().equalsIgnoreCase ("ONDRISE");
        // The comparison goes one way only. What the oracle rejects must leave everything
        // unchanged, but the processor may be stricter and refuse a block the oracle accepts, so
        // nothing is required of it here in that case.
        if (! accepte)
        {
            ASSERT_EQ (valeurs (p), valeursAvant) << essai << "\n" << texte (bloc);
            ASSERT_EQ (p.lireMotif(), motifAvant) << essai;
            ASSERT_EQ (sauver (p), avant) << essai;
        }
        // These bounds hold whether or not the block was accepted.
        for (auto* parametre : p.getParameters())
            ASSERT_TRUE (parametre->getValue() >= 0.0f && parametre->getValue() <= 1.0f) << essai;
        for (const auto& pas : p.lireMotif())
            ASSERT_TRUE (pas.note >= -12 && pas.note <= 12 && pas.tape >= 0 && pas.tape <= 2) << essai;
    }
}

TEST (Etat, TextesDeMotifAuHasard)
{
    std::mt19937 hasard (7);
    const std::string alphabet = "0123456789,;- +\t\nx";
    for (int essai = 0; essai < 20000; ++essai)
    {
        std::string texte;
        const auto longueur = hasard() % 120;
        for (size_t i = 0; i < longueur; ++i)
            texte += alphabet[hasard() % alphabet.size()];

        Motif m {};
        // A step that is not the default makes a partial write or a reset visible when
        // texteEnMotif returns false, since m must then equal the copy taken beforehand.
        m[3] = { false, 5, 1 };
        const auto temoin = m;
        if (texteEnMotif (texte, m))
        {
            for (const auto& pas : m)
                ASSERT_TRUE (pas.note >= -12 && pas.note <= 12 && pas.tape >= 0 && pas.tape <= 2) << texte;
            // An accepted text need not be in canonical form, so the round trip starts from the
            // motif obtained: writing it out and reading it back must give the same motif.
            Motif relu {};
            ASSERT_TRUE (texteEnMotif (motifEnTexte (m), relu));
            ASSERT_EQ (relu, m);
        }
        else
            ASSERT_EQ (m, temoin) << texte;
    }
}

namespace
{
    // Une racine de cette profondeur, la racine comptée, et gate à 33 juste sous elle.
    std::string imbrication (int profondeur)
    {
        std::string xml = "<ONDRISE pas=\"" + defaut + "\"><PARAM id=\"gate\" value=\"33\"/>";
        // Starting at 1 counts the root as the first level: a depth of 16 adds 15 nested elements,
        // and a depth of 1 adds none.
        for (int k = 1; k < profondeur; ++k)
            xml += "<a>";
        for (int k = 1; k < profondeur; ++k)
            xml += "</a>";
        return xml + "</ONDRISE>";
    }
}

// Ce que le parseur XML du framework ne doit jamais voir (il s'y perd en récursion sans fin ou
// descend jusqu'à épuiser la pile) : refusé sans rien changer. Les entités du XML restent lues.
TEST (Etat, BlocsHostiles)
{
    const auto gate = "<PARAM id=\"gate\" value=\"33\"/>";
    // avant is placed before the root, for declarations and comments; attributs goes inside the
    // opening tag and must bring its own leading space.
    const auto autour = [&] (const std::string& avant, const std::string& attributs)
    {
        return avant + "<ONDRISE pas=\"" + defaut + "\"" + attributs + ">" + gate + "</ONDRISE>";
    };

    struct Cas { const char* nom; std::string xml; bool accepte; };
    // The cascade expands to only 240 characters (10 × 8 × 3), so it is not refused for its size.
    // Reference 1114112 is one past U+10FFFF, the last Unicode code point. The 16 and 17 level
    // cases fix the depth limit from both sides.
    const Cas cas[] = {
        { "entité récursive", autour ("<!DOCTYPE x [<!ENTITY a \"x&a;\">]>", " n=\"&a;\""), false },
        { "entités en cascade", autour ("<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>", " n=\"&b;&b;&b;\""), false },
        { "déclaration de type seule", autour ("<!DOCTYPE ONDRISE>", ""), false },
        { "entité externe sans déclaration", autour ("", " n=\"&xxe;\""), false },
        { "référence hors d'Unicode", autour ("", " n=\"&#1114112;\""), false },
        { "référence nulle", autour ("", " n=\"&#x0;\""), false },
        { "commentaire", autour ("<!-- x -->", ""), false },
        { "< dans un attribut", autour ("", " n=\"</a></a>\""), false },
        { "instruction dans un élément", "<ONDRISE pas=\"" + defaut + "\">" + gate + " i<?x?>M</ONDRISE>", false },
        { "100 000 niveaux", imbrication (100000), false },
        { "17 niveaux", imbrication (17), false },
        { "plus d'un mégaoctet", autour ("", " n=\"" + std::string (1 << 20, 'x') + "\""), false },
        { "16 niveaux", imbrication (16), true },
        { "entités du XML", autour ("", " n=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x263A;\""), true },
    };

    for (const auto& c : cas)
    {
        OndriseProcessor p;
        personnaliser (p);
        const auto avant = valeurs (p);
        const auto motifAvant = p.lireMotif();
        const auto etatAvant = sauver (p);

        const auto bloc = blocAutour (c.xml);
        p.setStateInformation (bloc.getData(), (int) bloc.getSize());
        if (c.accepte)
        {
            EXPECT_NEAR (p.lireReglages().gate, 33.0f, 1e-4f) << c.nom;
            // personnaliser had changed step 4, so the default motif here can only come from the
            // block.
            EXPECT_EQ (p.lireMotif(), Motif {}) << c.nom;
            continue;
        }
        EXPECT_EQ (valeurs (p), avant) << c.nom;
        EXPECT_EQ (p.lireMotif(), motifAvant) << c.nom;
        EXPECT_EQ (sauver (p), etatAvant) << c.nom;
    }
}

// Une valeur qui n'est pas un nombre fini laisse son paramètre tel qu'il était, les autres se
// chargent ; rien ne se relit ni ne se sauve en NaN ou en infini.
TEST (Etat, ValeursNonFiniesGardees)
{
    // The list mixes different failures: "1e400" overflows a double, "-1e39" fits a double but not
    // a float, and "0x10" or "3 x" start with a valid digit but are not entirely a decimal number.
    // "0e400" is refused as well, although its mathematical value is zero.
    for (const auto* mauvaise : { "nan", "NaN", "-nan", "inf", "-Infinity", "1e400", "-1e39", "1e9999999999",
                                  "0e400", "0x10", "3 x", "", "1e", "--1" })
    {
        std::string xml = "<ONDRISE pas=\"" + defaut + "\">";
        // Every parameter except gate gets the bad text. The valid gate shows that the block as a
        // whole was accepted and that each bad value was set aside individually.
        for (const auto& d : tableParametres())
            xml += "<PARAM id=\"" + std::string (d.id) + "\" value=\"" + (std::string (d.id) == "gate" ? "33" : mauvaise) + "\"/>";
        xml += "</ONDRISE>";

        OndriseProcessor p;
        personnaliser (p);
        const auto avant = valeurs (p);
        const auto bloc = blocAutour (xml);
        p.setStateInformation (bloc.getData(), (int) bloc.getSize());

        const auto apres = valeurs (p);
        for (size_t k = 0; k < apres.size(); ++k)
        {
            // Index k is used for both lists, so tableParametres() must keep the same order as the
            // processor's getParameters().
            if (std::string (tableParametres()[k].id) == "gate")
                EXPECT_NEAR (p.lireReglages().gate, 33.0f, 1e-4f) << mauvaise;
            else
                EXPECT_EQ (apres[k], avant[k]) << mauvaise << " : " << tableParametres()[k].id;
        }

        const auto sauve = texte (sauver (p));
        // The search covers the whole saved text, names included, so a parameter id containing
        // "nan" or "inf" would also make this fail.
        EXPECT_EQ (juce::String (sauve).toLowerCase().indexOf ("nan"), -1) << sauve;
        EXPECT_EQ (juce::String (sauve).toLowerCase().indexOf ("inf"), -1) << sauve;

        OndriseProcessor relu;
        const auto blocSauve = sauver (p);
        relu.setStateInformation (blocSauve.getData(), (int) blocSauve.getSize());
        EXPECT_EQ (valeurs (relu), apres) << mauvaise;
    }
}
