/*
 * Drives a Chef through real loopback sockets, with raw peers in the role of members, and checks
 * what it records in fiches(), how often it calls surChangement and how it lets go of closed or
 * stalled connections. The fixture starts listening before each test body; a test then connects
 * peers, writes frames and runs the message loop inside essai::attendre until the chef has
 * reacted. Waits rest on the running count of changes or on the fiches, so a new message in a test
 * shifts the counts expected after it.
 */
#include "Essai.h"

#include "Chef.h"

#include <gtest/gtest.h>

using brimela::reseau::Chef;

namespace
{
    constexpr int delaiMs = 5000;

    struct ChefEssai : ::testing::Test
    {
        void SetUp() override
        {
            // Set before listening, so that no change can go uncounted.
            chef->surChangement = [this] { ++changements; };
            ASSERT_TRUE (chef->ecouter (essai::port (4)));
        }

        // Tests know a member by its number, not by its Client key. The pointer leads into what
        // fiches() returns: call again after each wait rather than keep it.
        const Chef::FicheMembre* fiche (int numero) const
        {
            for (const auto& [client, f] : chef->fiches())
                if (f.numero == numero)
                    return &f;
            return nullptr;
        }

        // Reading the welcome here leaves the stream at a frame boundary and proves that the chef
        // has taken the connection. The checks are EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        std::unique_ptr<essai::PairBrut> membre()
        {
            auto pair = std::make_unique<essai::PairBrut>();
            EXPECT_TRUE (pair->connecter (essai::port (4)));
            juce::var bienvenue;
            EXPECT_TRUE (pair->lireMessage (bienvenue, delaiMs));
            return pair;
        }

        // Held by pointer so that a test can destroy the chef while its peers are still connected.
        std::unique_ptr<Chef> chef = std::make_unique<Chef>();
        int changements = 0;
    };
}

TEST_F (ChefEssai, BienvenueAvantToutMessage)
{
    essai::PairBrut pair;
    ASSERT_TRUE (pair.connecter (essai::port (4)));
    juce::var message;
    ASSERT_TRUE (pair.lireMessage (message, delaiMs));
    EXPECT_EQ (brimela::reseau::ecrireJson (message), R"({"type": "bienvenue"})");
    // Connecting is not enough to get a fiche: the first message creates it.
    EXPECT_TRUE (chef->fiches().empty());
}

TEST_F (ChefEssai, PistePuisBonjourGardeLeNumero)
{
    auto pair = membre();
    pair->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", "Voix" } }));
    ASSERT_TRUE (essai::attendre ([this] { return fiche (1) != nullptr; }, delaiMs));
    EXPECT_EQ (fiche (1)->piste, "Voix");
    EXPECT_EQ (fiche (1)->plugin, "");
    EXPECT_TRUE (fiche (1)->parametres.isVoid());
    EXPECT_NE (fiche (1)->vu, 0u);

    pair->ecrireMessage (essai::objet ({ { "type", "bonjour" }, { "id", "abc" }, { "plugin", "Ondrise" }, { "role", "plugin" },
                                         { "version", "1.0.0" }, { "piste", "Voix 2" }, { "logiciel", "Essai" },
                                         { "parametres", juce::Array<juce::var> { 1, 2 } } }));
    // The fiche already exists since "piste", so only the count shows that "bonjour" has arrived:
    // 1 for the first, 2 for the second.
    ASSERT_TRUE (essai::attendre ([this] { return changements == 2; }, delaiMs));
    ASSERT_NE (fiche (1), nullptr);
    EXPECT_EQ (chef->fiches().size(), 1u);
    EXPECT_EQ (fiche (1)->id, "abc");
    EXPECT_EQ (fiche (1)->piste, "Voix 2");
    EXPECT_EQ (fiche (1)->logiciel, "Essai");
    EXPECT_EQ (fiche (1)->parametres.size(), 2);

    // An unknown type still counts as a change and is kept in autre, without touching the fields
    // already filled.
    pair->ecrireMessage (essai::objet ({ { "type", "quoi" }, { "x", 1 } }));
    ASSERT_TRUE (essai::attendre ([this] { return changements == 3; }, delaiMs));
    EXPECT_EQ (fiche (1)->autre.getProperty ("type", {}).toString(), "quoi");
    EXPECT_EQ (fiche (1)->id, "abc");
}

TEST_F (ChefEssai, TroisMembresNumerotesDansLOrdre)
{
    std::vector<std::unique_ptr<essai::PairBrut>> pairs;
    for (int i = 0; i < 3; ++i)
        pairs.push_back (membre());

    // The sending order differs from the connection order, which shows that numbers follow the
    // first message: pair 2 gets number 1, pair 0 number 2 and pair 1 number 3.
    for (int i : { 2, 0, 1 })
    {
        pairs[(size_t) i]->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", juce::String (i) } }));
        // The target n is computed once, when the lambda is created. Waiting for each message
        // before sending the next fixes their order across separate sockets.
        ASSERT_TRUE (essai::attendre ([this, n = (size_t) changements + 1] { return (size_t) changements == n; }, delaiMs));
    }
    EXPECT_EQ (fiche (1)->piste, "2");
    EXPECT_EQ (fiche (2)->piste, "0");
    EXPECT_EQ (fiche (3)->piste, "1");
}

TEST_F (ChefEssai, PerteEffaceLaFicheEtDetruitLeClientPlusTard)
{
    auto pair = membre();
    // This one never writes: it counts as a client but has no fiche.
    auto autre = membre();
    pair->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", "Voix" } }));
    ASSERT_TRUE (essai::attendre ([this] { return changements == 1; }, delaiMs));
    EXPECT_EQ (chef->nombreClients(), 2u);

    pair.reset();
    ASSERT_TRUE (essai::attendre ([this] { return chef->fiches().empty(); }, delaiMs));
    EXPECT_EQ (changements, 2) << "surChangement une fois pour la perte";
    // The fiche goes first and the client object later, hence two separate waits.
    EXPECT_TRUE (essai::attendre ([this] { return chef->nombreClients() == 1; }, delaiMs));

    autre.reset();
    EXPECT_TRUE (essai::attendre ([this] { return chef->nombreClients() == 0; }, delaiMs));
    EXPECT_EQ (changements, 3) << "une connexion fermée sans message ne laisse pas de fiche";
}

TEST_F (ChefEssai, DetruireLeChefAvecUnRetraitEnAttente)
{
    auto pair = membre();
    pair->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", "Voix" } }));
    ASSERT_TRUE (essai::attendre ([this] { return changements == 1; }, delaiMs));

    // The fiche disappears at once, but the client is still waiting to be destroyed when the chef
    // goes. The loop run afterwards gives any deferred call the chance to fire without a chef.
    chef->retirer (*chef->fiches().begin()->first);
    EXPECT_TRUE (chef->fiches().empty());
    chef.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (pair->fermeParLautre (delaiMs));
}

// Écoutant sur toutes les interfaces, le chef empêcherait une autre écoute du même port sur 127.0.0.2.
TEST_F (ChefEssai, NEcouteQueSurLaBoucleLocale)
{
    juce::StreamingSocket voisine;
    EXPECT_TRUE (voisine.createListener (essai::port (4), "127.0.0.2"));
}

// Un pair qui n'a envoyé que le début d'une trame laisse la lecture de sa liaison attendre le reste
// dans recv : la fermeture du socket doit l'en tirer, sans quoi détruire le chef attendrait ce pair.
TEST_F (ChefEssai, DetruitVitePendantUneTrameInachevee)
{
    auto pair = membre();
    juce::MemoryOutputStream debut;
    debut.writeInt ((int) brimela::reseau::magieTrame);
    // The header announces 1000 bytes and only 7 follow, so the reader is left waiting for 993.
    debut.writeInt (1000);
    debut.write ("{\"type\"", 7);
    ASSERT_TRUE (pair->ecrireOctets (debut.getData(), debut.getDataSize()));
    // Time for the chef to read the header and block on the rest; destroying it sooner would not
    // test that state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const auto avant = juce::Time::getMillisecondCounter();
    chef.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - avant, 2500u);
    EXPECT_TRUE (pair->fermeParLautre (delaiMs));
}
