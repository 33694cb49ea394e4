#include "shell/OndriseProcessor.h"
#include "shell/TexteMotif.h"

#include <gtest/gtest.h>

namespace
{
    std::string repeter (const std::string& pas, int fois, const std::string& fin = "")
    {
        std::string texte;
        for (int k = 0; k < fois; ++k)
            texte += (k == 0 ? "" : ";") + pas;
        return texte + fin;
    }

    const std::string texteDefaut = repeter ("1,0,0", 16);

    Motif motifTemoin()
    {
        Motif m {};
        m[5] = { false, 3, 1 };
        return m;
    }
}

TEST (Motif, TexteDuMotifParDefaut)
{
    EXPECT_EQ (motifEnTexte (Motif {}), texteDefaut);
    Motif m {};
    m[0] = { false, -12, 2 };
    m[15] = { true, 7, 1 };
    EXPECT_EQ (motifEnTexte (m), "0,-12,2;" + repeter ("1,0,0", 14) + ";1,7,1");
}

// Premier pas lu : le texte de ce pas, suivi de quinze pas par défaut.
TEST (Motif, LectureDUnPas)
{
    const std::pair<std::string, Pas> cas[] = {
        { "1,13,5", { true, 12, 2 } },
        { "2,-20,-1", { true, -12, 0 } },
        { "0,0,0", { false, 0, 0 } },
        { "1, 0, 0", { true, 0, 0 } },
        { " 1,\t-3,\n1", { true, -3, 1 } },
        { "1,0,0abc", { true, 0, 0 } },
        { "+1,+5,+1", { true, 5, 1 } },
        { "1,99999999999999999999,-99999999999999999999", { true, 12, 0 } },
        { "-99999999999999999999,3,0", { true, 3, 0 } },
        { "1,-2147483649,2147483648", { true, -12, 2 } },
    };
    for (const auto& [pas, attendu] : cas)
    {
        Motif m = motifTemoin();
        ASSERT_TRUE (texteEnMotif (pas + ";" + repeter ("1,0,0", 15), m)) << pas;
        EXPECT_EQ (m[0], attendu) << pas;
        EXPECT_EQ (m[5], Pas {}) << pas;
    }
}

TEST (Motif, TextesAcceptesEtRefuses)
{
    const std::pair<std::string, bool> cas[] = {
        { texteDefaut, true },
        { repeter ("1,0,0", 16, ";"), true },
        { repeter ("1,0,0", 17), true },
        { repeter ("1,0,0", 16, ";n'importe quoi"), true },
        { repeter ("1,0,0", 15), false },
        { repeter ("1,0,0", 15, ";"), false },
        { "", false },
        { ";" + repeter ("1,0,0", 16), false },
        { "1,0;" + repeter ("1,0,0", 15), false },
        { "1 ,0,0;" + repeter ("1,0,0", 15), false },
        { "1,0 ,0;" + repeter ("1,0,0", 15), false },
        { "a,0,0;" + repeter ("1,0,0", 15), false },
        { "-,0,0;" + repeter ("1,0,0", 15), false },
        { "1,,0;" + repeter ("1,0,0", 15), false },
        { repeter ("1,0,0", 8) + ";;" + repeter ("1,0,0", 7), false },
    };
    for (const auto& [texte, succes] : cas)
    {
        Motif m = motifTemoin();
        EXPECT_EQ (texteEnMotif (texte, m), succes) << texte;
        if (! succes)
        {
            EXPECT_EQ (m, motifTemoin()) << "un échec doit laisser la sortie intacte : " << texte;
        }
    }
}

TEST (Motif, AllerRetourTexte)
{
    Motif m {};
    for (int k = 0; k < nombrePas; ++k)
        m[(size_t) k] = { k % 3 != 0, k - 8, k % 3 };
    Motif relu {};
    ASSERT_TRUE (texteEnMotif (motifEnTexte (m), relu));
    EXPECT_EQ (relu, m);
}

TEST (Motif, ReglerPasTientLaProprieteAJour)
{
    OndriseProcessor processeur;
    const auto propriete = [&] { return processeur.parametres().state.getProperty ("pas").toString().toStdString(); };
    EXPECT_EQ (propriete(), texteDefaut);

    processeur.reglerPas (2, { false, 40, 7 });
    EXPECT_EQ (processeur.lireMotif()[2], (Pas { false, 12, 2 }));
    EXPECT_EQ (propriete(), motifEnTexte (processeur.lireMotif()));

    const auto avant = processeur.lireMotif();
    processeur.reglerPas (16, { false, 5, 1 });
    processeur.reglerPas (-1, { false, 5, 1 });
    EXPECT_EQ (processeur.lireMotif(), avant);
    EXPECT_EQ (propriete(), motifEnTexte (avant));

    Motif m {};
    m[9] = { true, -7, 1 };
    processeur.reglerMotif (m);
    EXPECT_EQ (processeur.lireMotif(), m);
    EXPECT_EQ (propriete(), motifEnTexte (m));
}
