#include "Essai.h"
#include "Reception.h"

#include "commun/CompteurAllocations.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace brimela::reseau;

namespace
{
    void ajouterTrame (std::vector<uint8_t>& flux, const std::string& texte, juce::uint32 longueur)
    {
        for (int i = 0; i < 4; ++i)
            flux.push_back ((uint8_t) (magieTrame >> (8 * i)));
        for (int i = 0; i < 4; ++i)
            flux.push_back ((uint8_t) (longueur >> (8 * i)));
        flux.insert (flux.end(), texte.begin(), texte.end());
    }

    void ajouterTrame (std::vector<uint8_t>& flux, const std::string& texte)
    {
        ajouterTrame (flux, texte, (juce::uint32) texte.size());
    }

    // Ce qu'un chef et des membres s'envoient, et quelques voisins : les points de départ des mutations.
    std::vector<std::vector<uint8_t>> fluxDeDepart()
    {
        const std::vector<std::vector<std::string>> conversations {
            { R"({"type": "bienvenue"})", R"({"type": "regler", "parametre": "mix", "brut": 40})" },
            { R"({"type": "regler", "parametre": "pitch", "valeur": 0.75})", R"({"type": "regler", "parametre": "gate"})" },
            { R"({"type": "regler", "parametre": "freqRing", "brut": 1e300})", R"({"type": "regler", "parametre": "eau", "brut": "nan"})" },
            { R"({"type": "bonjour", "id": "a", "plugin": "Ondrise", "role": "plugin", "version": "1.0.0", "piste": "Voix", "logiciel": "", "parametres": [{"id": "pitch", "valeur": 0.5}]})" },
            { R"({"type": "parametres", "parametres": [[[]], {"id": null}]})", R"({"type": "piste", "piste": "Chœur « B »"})" },
            { R"({"type": "inconnu", "x": [1, 2.5, true, null, "\u00e9"]})", R"([1, 2, 3])", R"("texte")", R"(12345678901234567)" },
        };
        std::vector<std::vector<uint8_t>> flux;
        for (const auto& messages : conversations)
        {
            std::vector<uint8_t> f;
            ajouterTrame (f, {});
            for (const auto& m : messages)
                ajouterTrame (f, m);
            flux.push_back (f);
        }
        return flux;
    }

    void abimer (std::vector<uint8_t>& f, std::mt19937& hasard)
    {
        const auto mutations = 1 + (int) (hasard() % 6);
        for (int m = 0; m < mutations && ! f.empty(); ++m)
        {
            const auto ou = hasard() % f.size();
            switch (hasard() % 7)
            {
                case 0: f[ou] = (uint8_t) hasard(); break;
                case 1: f[ou] ^= (uint8_t) (1u << (hasard() % 8)); break;
                case 2: f[ou] = (uint8_t) "{}[]\":,\\0123456789.eE-+ntfu"[hasard() % 27]; break;
                case 3: f.resize (ou); break;
                case 4: f.insert (f.begin() + (long) ou, f.begin(), f.begin() + (long) std::min<size_t> (ou, 64)); break;
                // une longueur d'en-tête quelconque, énorme comprise
                case 5: if (f.size() >= 8) for (size_t i = 4; i < 8; ++i) f[i] = (uint8_t) hasard(); break;
                default: f.insert (f.begin() + (long) ou, (uint8_t) '['); break;
            }
        }
    }
}

// Les octets d'une trame bien formée ressortent tels quels ; une longueur au-delà de la borne coupe
// sans rien allouer ; une magie fausse coupe avant de lire la charge.
TEST (Mutations, LectureDeTrameBorneeEtExacte)
{
    std::vector<uint8_t> f;
    ajouterTrame (f, "abc");
    ajouterTrame (f, "", tailleMaxTrame + 1);
    size_t lus = 0;
    const SourceOctets source = [&] (void* d, size_t n)
    {
        if (n > f.size() - lus)
            return false;
        std::memcpy (d, f.data() + lus, n);
        lus += n;
        return true;
    };

    juce::MemoryBlock charge;
    ASSERT_TRUE (lireTrame (source, magieTrame, charge));
    EXPECT_EQ (charge.toString(), "abc");
    {
        const CompteurAllocations compteur;
        EXPECT_FALSE (lireTrame (source, magieTrame, charge));
        if (CompteurAllocations::disponible())
        {
            EXPECT_EQ (compteur.nombre(), 0u);
        }
    }

    lus = 0;
    EXPECT_FALSE (lireTrame (source, magieTrame + 1, charge));
    EXPECT_EQ (lus, 8u);
}

// Des milliers de flux abîmés au hasard (graine fixe) passent par le chemin de réception du membre
// et du chef : jamais de plantage (ASan et UBSan le vérifient en intégration continue), les
// paramètres restent dans leur plage, et un flux qui commence mal est coupé sans rien livrer.
TEST (Mutations, FluxAbimesAuHasard)
{
    OndriseProcessor p;
    const auto depart = fluxDeDepart();
    std::mt19937 hasard (20261214);
    int livrees = 0, coupees = 0;
    for (int essai = 0; essai < 20000; ++essai)
    {
        auto f = depart[(size_t) essai % depart.size()];
        abimer (f, hasard);

        Chef::FicheMembre fiche;
        const auto bilan = reception::recevoir (f.data(), f.size(), p.membreReseau(), fiche);
        livrees += bilan.trames;
        coupees += bilan.coupee ? 1 : 0;

        const auto enteteComplete = f.size() >= tailleEntete && lireEntete (f.data()).magie == magieTrame;
        if (! f.empty() && ! enteteComplete)
        {
            ASSERT_TRUE (bilan.coupee) << essai;
            ASSERT_EQ (bilan.trames, 0) << essai;
        }
        for (auto* parametre : p.getParameters())
            ASSERT_TRUE (parametre->getValue() >= 0.0f && parametre->getValue() <= 1.0f) << essai;
    }
    // Les mutations laissent passer beaucoup de trames et en font couper beaucoup : les deux
    // chemins sont parcourus.
    EXPECT_GT (livrees, 5000);
    EXPECT_GT (coupees, 5000) << livrees;
}
