/*
 * Runs real OndriseProcessor instances as members, mostly against a real Chef in the same process,
 * and checks when they connect, what they announce, how "regler" messages reach the parameters and
 * how they survive a loss or their own destruction. The two sides meet on one of six ports counted
 * from essai::port (0), and the offset given to the chef decides how many refusals come first. A
 * typical test waits for the bonjour before sending anything, because the chef has no client to
 * address until a first message has created its fiche. Waits run the message loop, where callbacks
 * are delivered; the test that does without it does so on purpose.
 */
#include "Essai.h"

#include "Chef.h"
#include "network/Messages.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

using brimela::reseau::Chef;

namespace
{
    constexpr int delaiMs = 6000;

    // Un chef d'essai qui compte ses changements.
    struct ChefEssai
    {
        // A constructor cannot use ASSERT, so the result of listening is kept in ecoute for the
        // test to check.
        explicit ChefEssai (int decalage)
        {
            chef.surChangement = [this] { ++changements; };
            ecoute = chef.ecouter (essai::port (decalage));
        }

        // Null before the first message and again after a loss. With a single member per chef, the
        // first fiche is the right one.
        const Chef::FicheMembre* premiere() const
        {
            return chef.fiches().empty() ? nullptr : &chef.fiches().begin()->second;
        }

        Chef::Client* client() const
        {
            return chef.fiches().empty() ? nullptr : chef.fiches().begin()->first;
        }

        // A fiche alone does not prove a bonjour: a "piste" message creates one too, with plugin
        // left empty.
        bool attendreBonjour()
        {
            return essai::attendre ([this] { return premiere() != nullptr && premiere()->plugin.isNotEmpty(); }, delaiMs);
        }

        Chef chef;
        int changements = 0;
        bool ecoute = false;
    };

    // Listens as a host would: one setting made in a single gesture gives one begin, one change
    // and one end.
    struct Gestes : juce::AudioProcessorListener
    {
        int debuts = 0, fins = 0, changements = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changements; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++debuts; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
    };

    // Gives the value in the parameter's own units, such as 24 for pitch, not the 0 to 1 value.
    // The id must exist, since the pointer is dereferenced unchecked.
    float brut (OndriseProcessor& p, const char* id)
    {
        return p.parametres().getRawParameterValue (id)->load();
    }

    // Call only once the bonjour has arrived, otherwise client() is null. A failed ASSERT leaves
    // this helper alone; the test itself carries on to its next wait.
    void regler (ChefEssai& c, juce::var message)
    {
        ASSERT_TRUE (c.chef.envoyer (c.client(), message));
    }

    // Laisse passer plus de deux relevés du membre (toutes les 250 ms).
    void laisserPasserDeuxReleves()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    }
}

TEST (Membre, SeConnecteApresTroisRefusSansPause)
{
    // Du début de la construction d'une instance à sa première trame chez le chef du port donné.
    const auto arrivee = [] (ChefEssai& c, std::unique_ptr<OndriseProcessor>& p)
    {
        // Taken before construction, so both measurements include the same construction cost and
        // it cancels out in the comparison.
        const auto debut = juce::Time::getMillisecondCounter();
        p = std::make_unique<OndriseProcessor> (OndriseProcessor::Reseau::membre);
        EXPECT_TRUE (essai::attendre ([&c] { return c.premiere() != nullptr; }, delaiMs));
        return juce::Time::getMillisecondCounter() - debut;
    };

    juce::uint32 reference = 0;
    {
        // The block destroys this instance and its chef before the second measurement: port 0 has
        // to refuse again below.
        ChefEssai premierPort (0);
        ASSERT_TRUE (premierPort.ecoute);
        std::unique_ptr<OndriseProcessor> p;
        reference = arrivee (premierPort, p);
    }

    // Ce que coûtent trois refus eux-mêmes, tentés comme le membre les tente (250 ms au plus
    // chacun) : sous Wine, un refus attend souvent tout son délai.
    const auto debutRefus = juce::Time::getMillisecondCounter();
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE (juce::StreamingSocket().connect ("127.0.0.1", essai::port (k), 250)) << "le port " << k << " devait refuser";
    const auto refus = juce::Time::getMillisecondCounter() - debutRefus;

    // Ports 0, 1 and 2 have nobody listening, so the member meets three refusals before this one
    // answers.
    ChefEssai c (3);
    ASSERT_TRUE (c.ecoute);
    std::unique_ptr<OndriseProcessor> p;
    // For example, with a reference of 400 ms and refusals costing 30 ms, the bound is 1430 ms,
    // while a pause would bring the arrival to about 2430 ms.
    const auto apresTroisRefus = arrivee (c, p);

    // La pause de 2000 ms ne suit qu'un cycle où les six ports ont refusé : trois refus ne la coûtent
    // pas. La référence du même passage, sans refus, plus le coût des refus, retranche la
    // construction et la charge ; la borne, à mi-chemin de la pause, laisse 1 s d'écart.
    EXPECT_LT (apresTroisRefus, reference + refus + 1000u) << "référence sans refus : " << reference << " ms, trois refus : " << refus << " ms";
    ASSERT_TRUE (c.attendreBonjour());
    EXPECT_EQ (c.premiere()->id, p->membreReseau().identifiant());
    EXPECT_EQ (c.premiere()->plugin, "Ondrise");
    EXPECT_EQ (c.premiere()->role, "plugin");
    EXPECT_EQ (c.premiere()->version, JucePlugin_VersionString) << "la version du fichier VERSION";
    // Must follow the number of parameters the member announces: adding or removing one changes
    // it.
    EXPECT_EQ (c.premiere()->parametres.size(), 17);
}

TEST (Membre, ParametresSeulementQuandLaListeChange)
{
    ChefEssai c (0);
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    ASSERT_TRUE (c.attendreBonjour());

    laisserPasserDeuxReleves();
    EXPECT_EQ (c.changements, 1) << "le bonjour compte comme annoncé";

    auto* pitch = p.parametres().getParameter ("pitch");
    // setValueNotifyingHost expects a value from 0 to 1, hence the conversion from 7 semitones.
    pitch->setValueNotifyingHost (pitch->convertTo0to1 (7.0f));
    ASSERT_TRUE (essai::attendre ([&c] { return c.changements == 2; }, delaiMs));
    laisserPasserDeuxReleves();
    EXPECT_EQ (c.changements, 2) << "un seul « parametres » pour un mouvement";
    // Index 0 relies on pitch being first in the announced list.
    EXPECT_EQ (c.premiere()->parametres[0].getProperty ("texte", {}).toString(), "+7 st");

    // The exact normalised value is saved and put back, so the next reading finds a list identical
    // to the last one sent.
    const auto avant = pitch->getValue();
    pitch->setValueNotifyingHost (0.9f);
    pitch->setValueNotifyingHost (avant);
    laisserPasserDeuxReleves();
    EXPECT_EQ (c.changements, 2) << "aller et retour entre deux relevés : rien";
}

TEST (Membre, PisteEnvoyeeUneFois)
{
    ChefEssai c (1);
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    ASSERT_TRUE (c.attendreBonjour());
    EXPECT_EQ (c.premiere()->piste, "");

    p.updateTrackProperties ({ juce::String::fromUTF8 ("Voix « lead »"), {} });
    ASSERT_TRUE (essai::attendre ([&c] { return c.changements == 2; }, delaiMs));
    EXPECT_EQ (c.premiere()->piste, juce::String::fromUTF8 ("Voix « lead »"));

    // Neither the same name again nor an update carrying only a colour is a change of track; the
    // second must not erase the known name either.
    p.updateTrackProperties ({ juce::String::fromUTF8 ("Voix « lead »"), {} });
    p.updateTrackProperties ({ {}, juce::Colours::red });
    laisserPasserDeuxReleves();
    EXPECT_EQ (c.changements, 2);
    EXPECT_EQ (c.premiere()->piste, juce::String::fromUTF8 ("Voix « lead »"));
}

TEST (Membre, PisteChangeeHorsConnexionPorteeParLeBonjour)
{
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    p.updateTrackProperties ({ "Basse", {} });
    // Nobody is listening yet: the name has to be kept by the member until a connection exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_FALSE (p.membreReseau().estConnecte());

    ChefEssai c (5);
    ASSERT_TRUE (c.attendreBonjour());
    EXPECT_EQ (c.premiere()->piste, "Basse");
    // A count of 1 shows that the name travelled inside the bonjour, with no separate "piste"
    // message after it.
    EXPECT_EQ (c.changements, 1);
}

TEST (Membre, ReglerBrutAuDelaDeLaPlageDonneLeMaximumEnUnGeste)
{
    ChefEssai c (0);
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    Gestes gestes;
    p.addListener (&gestes);
    ASSERT_TRUE (c.attendreBonjour());

    // When both are present, brut wins over valeur: 99 is clamped to 24, whereas valeur 0 would
    // have given the bottom of the range.
    regler (c, essai::objet ({ { "type", "regler" }, { "parametre", "pitch" }, { "brut", 99.0 }, { "valeur", 0.0 } }));
    // The end of the gesture comes last, so once it is counted the begin and the change can be
    // checked without another wait.
    ASSERT_TRUE (essai::attendre ([&] { return gestes.fins == 1; }));
    EXPECT_EQ (brut (p, "pitch"), 24.0f);
    EXPECT_EQ (gestes.debuts, 1);
    EXPECT_EQ (gestes.changements, 1);

    regler (c, essai::objet ({ { "type", "regler" }, { "parametre", "sortie" }, { "brut", "-3.46" } }));
    ASSERT_TRUE (essai::attendre ([&] { return gestes.fins == 2; }));
    EXPECT_NEAR (brut (p, "sortie"), -3.5f, 1e-4f) << "texte numérique lu comme un nombre, calé sur le pas";
    // gestes is declared after p and so destroyed before it; it must be unregistered while both
    // exist.
    p.removeListener (&gestes);
}

// Un texte numérique est lu par notre code : un exposant de dix chiffres ne déborde rien, il donne
// l'infini (borné à l'extrémité de la plage) ou zéro.
TEST (Membre, ExposantsEnormes)
{
    ChefEssai c (0);
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    ASSERT_TRUE (c.attendreBonjour());

    // " +2.5e1" reads as 25 and is clamped to 24, and the " st" suffix is ignored. Neighbouring
    // cases expect different values, so a wait cannot succeed on the result of the previous one;
    // keep this when adding a case.
    const std::pair<const char*, float> cas[] = { { "1e9999999999", 24.0f }, { "-1e9999999999", -24.0f },
                                                  { " +2.5e1", 24.0f }, { "1e-9999999999", 0.0f }, { "-7.5e+0 st", -7.5f } };
    for (const auto& [texte, attendu] : cas)
    {
        regler (c, essai::objet ({ { "type", "regler" }, { "parametre", "pitch" }, { "brut", texte } }));
        EXPECT_TRUE (essai::attendre ([&p, attendu = attendu] { return brut (p, "pitch") == attendu; })) << texte;
    }

}

TEST (Membre, ReglerValeurBorneeA01)
{
    ChefEssai c (0);
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    ASSERT_TRUE (c.attendreBonjour());

    // valeur is clamped to 0..1, then spread over the range of mix: 1.7 becomes 1 and gives 100,
    // -3 becomes 0 and gives 0, 0.5 gives 50.
    const std::pair<double, float> cas[] = { { 1.7, 100.0f }, { -3.0, 0.0f }, { 0.5, 50.0f } };
    for (const auto& [valeur, attendu] : cas)
    {
        regler (c, essai::objet ({ { "type", "regler" }, { "parametre", "mix" }, { "valeur", valeur } }));
        EXPECT_TRUE (essai::attendre ([&] { return brut (p, "mix") == attendu; })) << valeur;
    }

    // A valeur of 0 means the bottom of the range, which is 5 for gate, not a raw zero.
    regler (c, essai::objet ({ { "type", "regler" }, { "parametre", "gate" } }));
    EXPECT_TRUE (essai::attendre ([&] { return brut (p, "gate") == 5.0f; })) << "ni brut ni valeur : valeur 0";
}

TEST (Membre, InconnuEtIllisibleNeChangentRien)
{
    // A raw peer is needed here to send frames whose content is not valid JSON. It listens before
    // the instance is built, so the member can find it on its first attempt.
    essai::PairBrut chef;
    ASSERT_TRUE (chef.ecouter (essai::port (0)));
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    ASSERT_TRUE (chef.accepter (delaiMs));
    juce::var bonjour;
    ASSERT_TRUE (chef.lireMessage (bonjour, delaiMs));
    EXPECT_EQ (bonjour.getProperty ("type", {}).toString(), "bonjour");

    // Comparing the whole saved state catches a change to any parameter it contains, not just to
    // the ones named in the messages.
    const auto etat = [&p] { juce::MemoryBlock m; p.getStateInformation (m); return m; };
    const auto avant = etat();

    chef.ecrireMessage (essai::objet ({ { "type", "regler" }, { "parametre", "inconnu" }, { "brut", 3.0 } }));
    chef.ecrireMessage (essai::objet ({ { "type", "regler" }, { "brut", 3.0 } }));
    chef.ecrireMessage (essai::objet ({ { "type", "regler" }, { "parametre", "pitch" }, { "brut", "nan" } }));
    chef.ecrireMessage (essai::objet ({ { "type", "bienvenue" } }));
    chef.ecrireMessage (essai::objet ({ { "type", "autre" }, { "parametre", "pitch" }, { "brut", 3.0 } }));
    for (const auto* illisible : { "{\"type\": \"regler\", \"parametre\": \"pitch\", \"brut\": 3", "\xff\xfe", "[[[[" })
    {
        // The header is correct and only the content is unreadable, so the frame gets past the
        // framing and fails at the JSON stage.
        const auto trame = brimela::reseau::encoderTrame (juce::MemoryBlock (illisible, strlen (illisible)));
        chef.ecrireOctets (trame.getData(), trame.getSize());
    }
    // No event marks a message that is ignored, so a fixed time is given instead of a condition.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (etat(), avant);

    // Frames on one connection arrive in order: drive reaching 40 shows that the member has read
    // past all the bad ones without hanging up.
    chef.ecrireMessage (essai::objet ({ { "type", "regler" }, { "parametre", "drive" }, { "brut", 40 } }));
    EXPECT_TRUE (essai::attendre ([&p] { return brut (p, "drive") == 40.0f; })) << "le membre sert encore";
    EXPECT_TRUE (p.membreReseau().estConnecte());
}

TEST (Membre, NouveauBonjourQuandLeChefRevient)
{
    OndriseProcessor p { OndriseProcessor::Reseau::membre };
    {
        ChefEssai c (2);
        ASSERT_TRUE (c.attendreBonjour());
    }
    // The loss must be noticed before the track changes, so that the new name can only reach the
    // next chef through its bonjour.
    ASSERT_TRUE (essai::attendre ([&p] { return ! p.membreReseau().estConnecte(); }, delaiMs));

    p.updateTrackProperties ({ "Choeurs", {} });
    ChefEssai retour (2);
    ASSERT_TRUE (retour.attendreBonjour());
    // The identifier belongs to the instance, not to the connection: it is the same after
    // reconnecting.
    EXPECT_EQ (retour.premiere()->id, p.membreReseau().identifiant());
    EXPECT_EQ (retour.premiere()->piste, "Choeurs");
}

TEST (Membre, DestructionPendantLaPauseRevientVite)
{
    auto p = std::make_unique<OndriseProcessor> (OndriseProcessor::Reseau::membre);
    // Leaves time for the six ports to refuse, so that destruction falls within the pause.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    const auto debut = juce::Time::getMillisecondCounter();
    p.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - debut, 1000u) << "la pause de 2000 ms est interrompue";
}

TEST (Membre, SansChefLInstanceSeConstruitEtSeDetruitVite)
{
    const auto debut = juce::Time::getMillisecondCounter();
    // Each instance is destroyed at the end of its own turn, just after being built, while its
    // thread may still be starting or trying ports.
    for (int i = 0; i < 5; ++i)
        OndriseProcessor p { OndriseProcessor::Reseau::membre };
    // Chaque destruction qui attendrait la fin de la pause de 2000 ms : 10 s au moins.
    EXPECT_LT (juce::Time::getMillisecondCounter() - debut, 5000u);
}

// Sans fil des messages qui tourne, la perte ne peut arriver par connectionLost : le membre la voit seul.
TEST (Membre, VoitLaPerteSansLeFilDesMessages)
{
    // A bare socket instead of PairBrut, whose waits would run the message loop and defeat the
    // test.
    juce::StreamingSocket ecoute;
    ASSERT_TRUE (ecoute.createListener (essai::port (0), "127.0.0.1"));
    OndriseProcessor p { OndriseProcessor::Reseau::membre };

    // The accepted socket closes at the end of each turn. The second turn can only succeed if the
    // member has noticed that closure and connected again.
    for (int connexion = 0; connexion < 2; ++connexion)
    {
        ASSERT_EQ (ecoute.waitUntilReady (true, delaiMs), 1) << connexion;
        std::unique_ptr<juce::StreamingSocket> membre (ecoute.waitForNextConnection());
        ASSERT_NE (membre, nullptr);
        char entete[8];
        // Blocks until the 8 header bytes are there; the rest of the bonjour is left unread.
        EXPECT_EQ (membre->read (entete, sizeof (entete), true), 8) << "le bonjour";
    }
}

// Les outils, les bancs et les tests créent des processeurs isolés ; seuls les formats du plug-in rejoignent le réseau.
TEST (Membre, IsoleParDefaut)
{
    // Without an argument the processor stays isolated, and its network thread is never started.
    OndriseProcessor isole;
    EXPECT_FALSE (isole.membreReseau().isThreadRunning());
    OndriseProcessor membre { OndriseProcessor::Reseau::membre };
    EXPECT_TRUE (membre.membreReseau().isThreadRunning());
}
