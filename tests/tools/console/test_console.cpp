#include "Console.h"
#include "Table.h"

#include "network/Essai.h"
#include "shell/Personnages.h"

#include <gtest/gtest.h>

// La console face à un chef réel et à un membre qui parle octet par octet ; le navigateur est
// joué par des sockets brutes.
namespace
{
    using essai::attendre;

    // Un client HTTP qui écrit ce qu'on lui donne et lit ce qui vient, le fil des messages tournant.
    class ClientBrut
    {
    public:
        explicit ClientBrut (int port) { connecte = socket.connect ("127.0.0.1", port, 2000); }

        bool envoyer (const std::string& octets)
        {
            return connecte && socket.write (octets.data(), (int) octets.size()) == (int) octets.size();
        }

        // Lit jusqu'à ce que la réponse contienne ce texte ; faux au bout du délai ou à la fermeture.
        bool lireJusqua (const std::string& texte, int delaiMs = 10000)
        {
            return attendre ([&]
            {
                lireDisponible();
                return recu.find (texte) != std::string::npos || ferme;
            }, delaiMs) && recu.find (texte) != std::string::npos;
        }

        bool fermeParLautre (int delaiMs = 10000)
        {
            return attendre ([&] { lireDisponible(); return ferme; }, delaiMs);
        }

        int statut() const
        {
            const auto espace = recu.find (' ');
            return espace == std::string::npos ? 0 : std::atoi (recu.c_str() + espace + 1);
        }

        std::string recu;

    private:
        void lireDisponible()
        {
            while (! ferme && socket.waitUntilReady (true, 0) == 1)
            {
                char octets[4096];
                const auto n = socket.read (octets, sizeof (octets), false);
                if (n <= 0)
                    ferme = true;
                else
                    recu.append (octets, (size_t) n);
            }
        }

        juce::StreamingSocket socket;
        bool connecte = false, ferme = false;
    };

    juce::var parametres()
    {
        juce::Array<juce::var> liste;
        for (const auto* id : { "pitch", "mix" })
            liste.add (essai::objet ({ { "id", id }, { "nom", id }, { "valeur", 0.5 }, { "brut", 0.0 }, { "texte", "0" }, { "pas", 2 } }));
        return liste;
    }

    class ConsoleEssai : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (chef.ecouter (essai::port (0)));
            console = std::make_unique<console::Console> (chef);
            ASSERT_TRUE (console->demarrer (0));
            port = console->port();
            chef.surChangement = [this] { console->suivreChangements(); };

            ASSERT_TRUE (membre->connecter (essai::port (0)));
            juce::var bienvenue;
            ASSERT_TRUE (membre->lireMessage (bienvenue, 5000));
            ASSERT_TRUE (membre->ecrireMessage (essai::objet ({ { "type", "bonjour" }, { "id", "abc" }, { "plugin", "Ondrise" },
                                                              { "role", "plugin" }, { "version", "1.0.0" }, { "piste", "Voix" },
                                                              { "logiciel", "Essai" }, { "parametres", parametres() } })));
            ASSERT_TRUE (attendre ([this] { return ! chef.fiches().empty() && chef.fiches().begin()->second.plugin.isNotEmpty(); }));
            numero = chef.fiches().begin()->second.numero;
        }

        void TearDown() override
        {
            chef.surChangement = nullptr;
            console.reset();
        }

        std::string requete (const std::string& methode, const std::string& chemin, const std::string& corps = {},
                             const std::string& entetes = "Content-Type: application/json\r\n")
        {
            return methode + " " + chemin + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) + "\r\n" + entetes
                   + "Content-Length: " + std::to_string (corps.size()) + "\r\nConnection: close\r\n\r\n" + corps;
        }

        int statut (const std::string& octets)
        {
            ClientBrut c (port);
            EXPECT_TRUE (c.envoyer (octets));
            EXPECT_TRUE (c.fermeParLautre()) << octets;
            return c.statut();
        }

        brimela::reseau::Chef chef;
        std::unique_ptr<console::Console> console;
        std::unique_ptr<essai::PairBrut> membre = std::make_unique<essai::PairBrut>();
        int port = 0, numero = 0;
    };
}

// Une page abonnée voit l'instance, ses changements et son départ.
TEST_F (ConsoleEssai, EvenementsEnDirect)
{
    ClientBrut page (port);
    ASSERT_TRUE (page.envoyer (requete ("GET", "/evenements", {}, {})));
    ASSERT_TRUE (page.lireJusqua ("event: etat\ndata: [{\"instance\": " + std::to_string (numero)));
    EXPECT_NE (page.recu.find ("\"piste\": \"Voix\""), std::string::npos);
    EXPECT_NE (page.recu.find ("Content-Type: text/event-stream"), std::string::npos);

    ASSERT_TRUE (membre->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", juce::String::fromUTF8 ("Chœurs") } })));
    ASSERT_TRUE (page.lireJusqua (juce::String::fromUTF8 ("\"piste\": \"Chœurs\"").toStdString()));

    ASSERT_TRUE (membre->ecrireMessage (essai::objet ({ { "type", "piste" }, { "piste", juce::String::fromUTF8 ("Chœurs") } })));
    membre.reset();
    ASSERT_TRUE (page.lireJusqua ("event: depart\ndata: {\"instance\": " + std::to_string (numero) + "}"));
    EXPECT_EQ (page.recu.find ("Chœurs", page.recu.find ("Chœurs") + 1), std::string::npos) << "un message sans changement n'est pas poussé";
}

// Un réglage de la page devient un « regler » ; un personnage, quinze, dans l'ordre de la table.
TEST_F (ConsoleEssai, ReglerEtPersonnage)
{
    EXPECT_EQ (statut (requete ("POST", "/api/regler", "{\"instance\": " + std::to_string (numero) + ", \"parametre\": \"pitch\", \"brut\": -3.5}")), 202);
    juce::var m;
    ASSERT_TRUE (membre->lireMessage (m, 5000));
    EXPECT_EQ (m["type"].toString(), "regler");
    EXPECT_EQ (m["parametre"].toString(), "pitch");
    EXPECT_EQ ((double) m["brut"], -3.5);

    EXPECT_EQ (statut (requete ("POST", "/api/regler", "{\"instance\": " + std::to_string (numero) + ", \"parametre\": \"mix\", \"valeur\": 0.25}")), 202);
    ASSERT_TRUE (membre->lireMessage (m, 5000));
    EXPECT_EQ ((double) m["valeur"], 0.25);
    EXPECT_FALSE (m.getDynamicObject()->hasProperty ("brut"));

    EXPECT_EQ (statut (requete ("POST", "/api/personnage", "{\"instance\": " + std::to_string (numero) + ", \"personnage\": 4}")), 202);
    const auto attendues = console::valeursPersonnage (personnages()[(size_t) indicePersonnage ("Extraterrestre")]);
    ASSERT_EQ (attendues.size(), 15u);
    for (const auto& [id, valeur] : attendues)
    {
        ASSERT_TRUE (membre->lireMessage (m, 5000)) << id;
        EXPECT_EQ (m["parametre"].toString(), juce::String (id));
        EXPECT_EQ ((double) m["brut"], valeur) << id;
    }
}

// Ce qui est refusé reçoit un 4xx et n'atteint jamais le membre ; le serveur sert toujours après.
TEST_F (ConsoleEssai, RefusSansEffet)
{
    const auto n = std::to_string (numero);
    const auto ok = "{\"instance\": " + n + ", \"parametre\": \"mix\", \"brut\": 3}";
    const std::pair<std::string, int> cas[] = {
        { "GET / HTTP/1.1\r\nHost: evil.example:" + std::to_string (port) + "\r\nConnection: close\r\n\r\n", 403 },
        { requete ("POST", "/api/regler", ok, "Content-Type: application/json\r\nOrigin: http://evil.example\r\n"), 403 },
        { requete ("POST", "/api/regler", ok, "Content-Type: application/json\r\nSec-Fetch-Site: cross-site\r\n"), 403 },
        { requete ("POST", "/api/regler", ok, "Content-Type: text/plain\r\n"), 415 },
        { requete ("GET", "/evenements", {}, "Origin: http://evil.example\r\n"), 403 },
        { requete ("GET", "/api/table", {}, "Sec-Fetch-Site: cross-site\r\n"), 403 },
        { requete ("POST", "/api/regler", "{\"instance\": " + n + ", \"parametre\": \"inconnu\", \"brut\": 3}"), 404 },
        { requete ("POST", "/api/regler", "{\"instance\": 999, \"parametre\": \"mix\", \"brut\": 3}"), 404 },
        { requete ("POST", "/api/regler", "{\"instance\": " + n + ", \"parametre\": \"mix\", \"brut\": \"3\"}"), 400 },
        { requete ("POST", "/api/regler", "{\"instance\": " + n + ", \"parametre\": \"mix\", \"valeur\": 2}"), 400 },
        { requete ("POST", "/api/regler", "{\"instance\": 1.5, \"parametre\": \"mix\", \"brut\": 3}"), 400 },
        { requete ("POST", "/api/regler", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["), 400 },
        { requete ("POST", "/api/regler", std::string ("{\"instance\": \xff\xfe}")), 400 },
        { requete ("POST", "/api/regler", std::string (20000, ' ')), 413 },
        { requete ("POST", "/api/personnage", "{\"instance\": " + n + ", \"personnage\": 12}"), 404 },
        { requete ("POST", "/api/personnage", "{\"instance\": " + n + ", \"personnage\": -1}"), 404 },
        { requete ("GET", "/../../etc/passwd"), 404 },
        { "N'IMPORTE QUOI\r\n\r\n", 400 },
        { "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) + "\r\nX: " + std::string (20000, 'a') + "\r\n\r\n", 400 },
    };
    for (const auto& [octets, attendu] : cas)
        EXPECT_EQ (statut (octets), attendu) << octets.substr (0, 200);

    EXPECT_EQ (statut (requete ("GET", "/")), 200);
    EXPECT_EQ (statut (requete ("GET", "/", {}, "Sec-Fetch-Site: cross-site\r\n")), 200) << "un lien d'ailleurs ouvre la page";
    EXPECT_EQ (statut (requete ("GET", "/api/table")), 200);
    EXPECT_EQ (statut ("GET / HTTP/1.1\r\nHost: localhost:" + std::to_string (port) + "\r\nConnection: close\r\n\r\n"), 200);
    EXPECT_EQ (statut (requete ("POST", "/api/regler", ok, "Content-Type: application/json\r\nOrigin: http://127.0.0.1:"
                                                           + std::to_string (port) + "\r\nSec-Fetch-Site: same-origin\r\n")), 202);
    juce::var m;
    ASSERT_TRUE (membre->lireMessage (m, 5000));
    EXPECT_EQ ((double) m["brut"], 3.0) << "seule la dernière écriture, acceptée, arrive";
    EXPECT_FALSE (membre->lireMessage (m, 300));
}

// Une connexion coupée au milieu d'une requête, puis une console détruite avec des pages
// abonnées : rien ne reste suspendu.
TEST_F (ConsoleEssai, ArretAvecPagesOuvertes)
{
    {
        ClientBrut coupe (port);
        ASSERT_TRUE (coupe.envoyer ("POST /api/regler HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port)
                                    + "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"inst"));
    }
    std::vector<std::unique_ptr<ClientBrut>> pages;
    for (int i = 0; i < 5; ++i)
    {
        pages.push_back (std::make_unique<ClientBrut> (port));
        ASSERT_TRUE (pages.back()->envoyer (requete ("GET", "/evenements", {}, {})));
        ASSERT_TRUE (pages.back()->lireJusqua ("event: etat"));
    }
    EXPECT_EQ (console->diffusion().nombreAbonnes(), 5u);

    chef.surChangement = nullptr;
    console.reset();
    for (auto& p : pages)
        EXPECT_TRUE (p->fermeParLautre());
}
