#include "Essai.h"

#include "Chef.h"
#include "network/Messages.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

using brimela::reseau::Chef;

namespace
{
    constexpr int delaiMs = 5000;

    std::vector<juce::uint8> entete (juce::uint32 magie, juce::uint32 longueur)
    {
        std::vector<juce::uint8> octets (8);
        for (int i = 0; i < 4; ++i)
        {
            octets[(size_t) i] = (juce::uint8) (magie >> (8 * i));
            octets[(size_t) i + 4] = (juce::uint8) (longueur >> (8 * i));
        }
        return octets;
    }

    std::vector<juce::uint8> auHasard (size_t taille)
    {
        juce::Random hasard (1234);
        std::vector<juce::uint8> octets (taille);
        for (auto& o : octets)
            o = (juce::uint8) hasard.nextInt (256);
        return octets;
    }

    struct Envoi
    {
        const char* nom;
        std::vector<juce::uint8> octets;
    };

    // Ce qu'un pair malveillant envoie, et qui doit couper sa seule liaison.
    std::vector<Envoi> envoisQuiCoupent()
    {
        return { { "magie fausse", entete (0xF2B49E2C, 2) },
                 { "octets au hasard", auHasard (4096) },
                 { "longueur de 2 Gio", entete (brimela::reseau::magieTrame, 0x7FFFFFFF) },
                 { "longueur de 4 Gio", entete (brimela::reseau::magieTrame, 0xFFFFFFFF) },
                 { "16 Mio + 1", entete (brimela::reseau::magieTrame, brimela::reseau::tailleMaxTrame + 1) } };
    }

    struct ChefServi : ::testing::Test
    {
        void SetUp() override
        {
            chef.surChangement = [this] { ++changements; };
            ASSERT_TRUE (chef.ecouter (essai::port (1)));
        }

        std::unique_ptr<essai::PairBrut> pair()
        {
            auto p = std::make_unique<essai::PairBrut>();
            EXPECT_TRUE (p->connecter (essai::port (1)));
            juce::var bienvenue;
            EXPECT_TRUE (p->lireMessage (bienvenue, delaiMs));
            return p;
        }

        // Un membre honnête est toujours servi.
        void verifierServi (const juce::String& piste)
        {
            auto honnete = pair();
            honnete->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", piste } }));
            EXPECT_TRUE (essai::attendre ([this, piste]
            {
                for (const auto& [client, fiche] : chef.fiches())
                    if (fiche.piste == piste)
                        return true;
                return false;
            }, delaiMs)) << piste;
        }

        Chef chef;
        int changements = 0;
    };
}

TEST_F (ChefServi, UnPairMalveillantEstCoupeEtLibere)
{
    auto envois = envoisQuiCoupent();
    envois.push_back ({ "au-delà de ce qu'un membre envoie", entete (brimela::reseau::magieTrame, brimela::reseau::tailleMaxTrameMembre + 1) });
    for (const auto& envoi : envois)
    {
        auto mechant = pair();
        mechant->ecrireOctets (envoi.octets.data(), envoi.octets.size());
        EXPECT_TRUE (mechant->fermeParLautre (delaiMs)) << envoi.nom;
        EXPECT_TRUE (essai::attendre ([this] { return chef.nombreClients() == 0; }, delaiMs)) << envoi.nom;
        verifierServi (envoi.nom);
        EXPECT_TRUE (essai::attendre ([this] { return chef.nombreClients() == 0; }, delaiMs)) << envoi.nom;
    }
}

TEST_F (ChefServi, TrameDeLongueurNulleIgnoree)
{
    auto p = pair();
    const auto vide = entete (brimela::reseau::magieTrame, 0);
    p->ecrireOctets (vide.data(), vide.size());
    p->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", "apres" } }));
    ASSERT_TRUE (essai::attendre ([this] { return changements == 1; }, delaiMs));
    EXPECT_EQ (chef.fiches().begin()->second.piste, "apres");
}

TEST_F (ChefServi, PairMuetOuQuiPromettropNeBloquePersonne)
{
    auto muet = pair();
    auto prometteur = pair();
    const auto promesse = entete (brimela::reseau::magieTrame, 100000);
    prometteur->ecrireOctets (promesse.data(), promesse.size());
    prometteur->ecrireOctets ("{\"type\"", 7);

    verifierServi ("honnete");
    for (const auto& [client, fiche] : chef.fiches())
        EXPECT_EQ (fiche.piste, "honnete") << "ni le muet ni la trame inachevée ne laissent de fiche";

    muet.reset();
    prometteur.reset();
    EXPECT_TRUE (essai::attendre ([this] { return chef.nombreClients() == 0; }, delaiMs));
}

// Un membre qui annonce bien plus de paramètres qu'une instance n'en a : le chef en garde le début,
// borné, et la liste suivante remplace la précédente.
TEST_F (ChefServi, ListeDeParametresBornee)
{
    auto gourmand = pair();
    const auto liste = [] (int n)
    {
        juce::Array<juce::var> l;
        for (int k = 0; k < n; ++k)
            l.add (essai::objet ({ { "id", "p" + juce::String (k) } }));
        return l;
    };
    gourmand->ecrireMessage (essai::objet ({ { "type", "bonjour" }, { "plugin", "Ondrise" }, { "parametres", liste (5000) } }));
    ASSERT_TRUE (essai::attendre ([this] { return changements == 1; }, delaiMs));
    const auto& garde = chef.fiches().begin()->second.parametres;
    ASSERT_EQ (garde.size(), brimela::reseau::parametresMax);
    EXPECT_EQ (garde[brimela::reseau::parametresMax - 1]["id"].toString(), "p" + juce::String (brimela::reseau::parametresMax - 1));

    gourmand->ecrireMessage (essai::objet ({ { "type", "parametres" }, { "parametres", liste (17) } }));
    ASSERT_TRUE (essai::attendre ([this] { return changements == 2; }, delaiMs));
    EXPECT_EQ (chef.fiches().begin()->second.parametres.size(), 17);
}

TEST (MembreServi, UnChefMalveillantEstQuitteEtLeMembreRevient)
{
    essai::PairBrut chef;
    ASSERT_TRUE (chef.ecouter (essai::port (2)));
    OndriseProcessor p { OndriseProcessor::Reseau::membre };

    for (const auto& envoi : envoisQuiCoupent())
    {
        ASSERT_TRUE (chef.accepter (delaiMs)) << envoi.nom;
        juce::var bonjour;
        ASSERT_TRUE (chef.lireMessage (bonjour, delaiMs)) << envoi.nom;
        EXPECT_EQ (bonjour.getProperty ("type", {}).toString(), "bonjour");

        chef.ecrireOctets (envoi.octets.data(), envoi.octets.size());
        EXPECT_TRUE (chef.fermeParLautre (delaiMs)) << envoi.nom;
    }

    ASSERT_TRUE (chef.accepter (delaiMs));
    chef.ecrireMessage (essai::objet ({ { "type", "regler" }, { "parametre", "eau" }, { "brut", 30 } }));
    EXPECT_TRUE (essai::attendre ([&p] { return p.parametres().getRawParameterValue ("eau")->load() == 30.0f; }, delaiMs));
}

TEST (MembreServi, UnChefMuetNeBloqueNiLeMembreNiSaDestruction)
{
    essai::PairBrut chef;
    ASSERT_TRUE (chef.ecouter (essai::port (3)));
    auto p = std::make_unique<OndriseProcessor> (OndriseProcessor::Reseau::membre);
    ASSERT_TRUE (chef.accepter (delaiMs));
    EXPECT_TRUE (essai::attendre ([&p] { return p->membreReseau().estConnecte(); }, delaiMs));

    p->updateTrackProperties ({ "Voix", {} });
    auto* pitch = p->parametres().getParameter ("pitch");
    pitch->setValueNotifyingHost (0.75f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // Bloqué, il attendrait l'arrêt borné des fils (3 et 4 s) ou pour toujours.
    const auto debut = juce::Time::getMillisecondCounter();
    p.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - debut, 2500u);
    EXPECT_TRUE (chef.fermeParLautre (delaiMs));
}
