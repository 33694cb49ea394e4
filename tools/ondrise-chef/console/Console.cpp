#include "Console.h"

#include "Couleurs.h"
#include "Garde.h"
#include "Table.h"

#include "network/Compte.h"
#include "network/Json.h"
#include "network/Messages.h"
#include "shell/Personnages.h"

#include "PageConsole.h"

#include <httplib.h>

#include <cmath>

namespace console
{
    namespace
    {
        constexpr auto typeJson = "application/json; charset=utf-8";
        constexpr auto typeTexte = "text/plain; charset=utf-8";

        namespace cles = brimela::reseau::messages;
        using brimela::reseau::objet;

        // Only fills in the response, so a caller has to return right after it or later code could
        // overwrite the refusal.
        void refuser (httplib::Response& res, int statut, const std::string& raison)
        {
            res.status = statut;
            res.set_content (raison + "\n", typeTexte);
        }

        // Un nombre fini, ou rien : le membre lit aussi une chaîne numérique, pas la console.
        bool nombre (const juce::var& v, double& sortie)
        {
            // The test is on the stored type, before any conversion: "0.5" and true are both
            // refused, where a plain cast to double would accept them.
            if (! (v.isDouble() || v.isInt() || v.isInt64()))
                return false;
            sortie = (double) v;
            return std::isfinite (sortie);
        }

        // Accepts 3 and 3.0 but refuses 3.5. The 1.0e9 limit keeps the cast below within the range
        // of a 32-bit int, since converting an out-of-range double is undefined. sortie is left
        // untouched on failure.
        bool entier (const juce::var& v, int& sortie)
        {
            double d = 0.0;
            if (! nombre (v, d) || d != std::floor (d) || std::abs (d) > 1.0e9)
                return false;
            sortie = (int) d;
            return true;
        }

        // Le socket d'écoute reste à nous seuls : pas de SO_REUSEPORT, qu'un second programme
        // lancé par le même compte ne se partage pas le port en silence.
        void optionsSocket (socket_t s)
        {
            int oui = 1;
           #ifdef _WIN32
            setsockopt (s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*> (&oui), sizeof (oui));
           #else
            // Lets the console bind its port again soon after a restart, while connections of the
            // previous run are still in TIME_WAIT.
            setsockopt (s, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));
           #endif
        }

        struct Fichier
        {
            const char* nom;
            const char* type;
        };
    }

    // table and couleurs are built once here and stay const, so HTTP threads read them without a
    // lock. The handlers below capture this, so the server must have stopped before the members go
    // away; the destructor sees to that.
    Console::Console (brimela::reseau::Chef& c)
        : chef (c), serveur (std::make_unique<httplib::Server>()), table (tableJson()), couleurs (paletteCss())
    {
        auto& s = *serveur;
        // Un fil par flux d'événements ouvert, plus de quoi servir les autres demandes pendant ce temps.
        s.new_task_queue = [] { return new httplib::ThreadPool (maxAbonnes + 8); };
        s.set_socket_options (optionsSocket);
        // Des événements de quelques centaines d'octets : sans Nagle, chacun part aussitôt écrit.
        s.set_tcp_nodelay (true);
        // An idle kept-alive connection also holds a pool thread, so it is dropped after 2
        // seconds.
        s.set_keep_alive_timeout (2);
        s.set_read_timeout (5);
        // Bounds how long a stream's thread stays blocked on a page that no longer reads.
        s.set_write_timeout (5);
        // Valid requests are one small JSON object, so 16384 bytes is ample; httplib refuses a
        // larger body before the handlers parse it.
        s.set_payload_max_length (16 * 1024);
        s.set_default_headers ({ { "Cache-Control", "no-store" },
                                 { "X-Content-Type-Options", "nosniff" },
                                 { "Referrer-Policy", "no-referrer" },
                                 { "Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'" } });

        // Runs before the routes; returning Handled ends the request with the response already
        // filled in. portHttp is read through this at each request because its value is not known
        // until demarrer has bound the port.
        s.set_pre_routing_handler ([this] (const httplib::Request& req, httplib::Response& res)
        {
            // Un programme d'un autre compte de l'ordinateur ne règle pas la voix de l'utilisateur.
            if (brimela::reseau::pairDUnAutreCompte ({ "127.0.0.1", portHttp }, { req.remote_addr, req.remote_port }))
            {
                refuser (res, 403, "compte refusé : la console ne sert que le compte qui l'a lancée");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (! hoteAccepte (req.get_header_value ("Host"), portHttp))
            {
                refuser (res, 403, "hôte refusé : ouvrez http://127.0.0.1:" + std::to_string (portHttp) + "/");
                return httplib::Server::HandlerResponse::Handled;
            }
            // Les écritures, et les données (flux, table) qu'une page d'un autre site ouvrirait pour
            // occuper les places des flux ; la page elle-même reste joignable par un lien.
            const auto donnees = req.path == "/evenements" || req.path.rfind ("/api/", 0) == 0;
            // GET /console.js skips this test, while GET /api/table, GET /evenements and a POST to
            // any path must pass both the Origin and the Sec-Fetch-Site check. A missing header
            // passes, which keeps curl and scripts working.
            if ((donnees || (req.method != "GET" && req.method != "HEAD"))
                && (! origineAcceptee (req.get_header_value ("Origin"), portHttp) || ! siteAccepte (req.get_header_value ("Sec-Fetch-Site"))))
            {
                refuser (res, 403, "origine refusée");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // An exception thrown by a handler becomes a plain 500, without its text being sent to the
        // page.
        s.set_exception_handler ([] (const httplib::Request&, httplib::Response& res, std::exception_ptr)
        {
            refuser (res, 500, "erreur interne");
        });

        // A fixed list of paths: the text of a request's path is never handed to fichierPage, so
        // adding a file to the page means adding a line here.
        const std::pair<const char*, Fichier> fichiers[] = {
            { "/", { "index.html", "text/html; charset=utf-8" } },
            { "/console.css", { "console.css", "text/css; charset=utf-8" } },
            { "/console.js", { "console.js", "text/javascript; charset=utf-8" } },
        };
        // f is copied into each handler because the array is local to the constructor. The copy
        // holds two pointers to string literals, which stay valid for the whole run.
        for (const auto& [chemin, f] : fichiers)
            s.Get (chemin, [f = f] (const httplib::Request&, httplib::Response& res)
            {
                const auto contenu = fichierPage (f.nom);
                res.set_content (contenu.data(), contenu.size(), f.type);
            });
        s.Get ("/palette.css", [this] (const httplib::Request&, httplib::Response& res) { res.set_content (couleurs, "text/css; charset=utf-8"); });
        s.Get ("/api/table", [this] (const httplib::Request&, httplib::Response& res) { res.set_content (table, typeJson); });
        s.Get ("/evenements", [this] (const httplib::Request&, httplib::Response& res) { repondreEvenements (res); });
        s.Post ("/api/regler", [this] (const httplib::Request& req, httplib::Response& res) { repondreRegler (req, res); });
        s.Post ("/api/personnage", [this] (const httplib::Request& req, httplib::Response& res) { repondrePersonnage (req, res); });
    }

    // The order matters. Closing flux first wakes the streams, which could otherwise wait up to 5
    // seconds, and makes them end; stop then ends the listening loop and join waits for it.
    // Resetting jeton last cancels the calls already posted by envoyer, including those posted
    // during the join. Destroy the console on the message thread, so that this cannot happen
    // between the check of jeton and the use of the chef.
    Console::~Console()
    {
        flux.fermer();
        serveur->stop();
        // The thread exists only if demarrer succeeded; joining one that was never started would
        // throw.
        if (fil.joinable())
            fil.join();
        jeton.reset();
    }

    // Binding happens here, on the caller's thread, so a port already taken is reported at once
    // and port() is valid as soon as this returns true.
    bool Console::demarrer (int port)
    {
        if (port == 0)
            portHttp = serveur->bind_to_any_port ("127.0.0.1");
        else if (serveur->bind_to_port ("127.0.0.1", port))
            portHttp = port;
        // bind_to_any_port gives a negative number on failure, and a failed bind_to_port leaves
        // the initial 0, so one test covers both cases.
        if (portHttp <= 0)
            return false;

        // listen_after_bind blocks until stop, hence the separate thread. portHttp is written
        // before the thread starts and not changed by it, so the handlers can read it without a
        // lock.
        fil = std::thread ([this] { serveur->listen_after_bind(); });
        return true;
    }

    // Rebuilds the whole picture from the chef's sheets and compares it with what was last
    // published, so the caller need not say what changed. Calling it again with nothing new sends
    // nothing.
    void Console::suivreChangements()
    {
        std::map<int, std::string> actuelles;
        std::map<int, juce::StringArray> parametres;
        for (const auto& [client, f] : chef.fiches())
        {
            // A client whose plug-in name is still empty is not shown. If it had been published
            // before, its absence from actuelles makes it leave the pages.
            if (f.plugin.isEmpty())
                continue;
            // This text is both what the pages receive and what the next call compares, so a
            // change in a single field republishes the whole instance.
            actuelles[f.numero] = brimela::reseau::ecrireJson (objet ({
                { "instance", f.numero }, { cles::id, f.id }, { cles::plugin, f.plugin }, { cles::version, f.version },
                { cles::piste, f.piste }, { cles::logiciel, f.logiciel }, { cles::parametres, f.parametres } })).toStdString();
            // The entry is created by the first id added: an instance with a missing or empty list
            // is published, but requests for it get a 404 until its parameters arrive.
            if (const auto* liste = f.parametres.getArray())
                for (const auto& p : *liste)
                    parametres[f.numero].add (p.getProperty (cles::id, {}).toString());
        }

        // Departures go out first: with 1 and 2 published and 2 and 3 current, the pages hear that
        // 1 left, then get 3, and get 2 only if its text differs.
        for (const auto& [numero, json] : publiees)
            if (actuelles.count (numero) == 0)
                flux.retirer (numero);
        for (const auto& [numero, json] : actuelles)
        {
            const auto avant = publiees.find (numero);
            if (avant == publiees.end() || avant->second != json)
                flux.publier (numero, json);
        }
        publiees = std::move (actuelles);

        // publiees needs no lock as it stays on the message thread, but connues is read by HTTP
        // threads. Locking just for this move keeps both sides from waiting long.
        const std::lock_guard<std::mutex> v (verrou);
        connues = std::move (parametres);
    }

    // Holds one pool thread for as long as the page listens. Both lambdas share ownership of the
    // subscriber, so its queue outlives this method.
    void Console::repondreEvenements (httplib::Response& res)
    {
        auto abonne = flux.abonner();
        if (abonne == nullptr)
        {
            refuser (res, 503, "trop de pages ouvertes sur la console");
            return;
        }
        // Un commentaire toutes les 5 s quand rien ne vient : une page fermée libère sa place
        // à la première écriture qui échoue.
        res.set_chunked_content_provider ("text/event-stream", [this, abonne] (size_t, httplib::DataSink& sink)
        {
            // httplib calls this again and again until it returns false; each call writes one
            // queued event or the keep-alive comment, which browsers ignore.
            std::string texte;
            switch (flux.attendre (*abonne, texte, std::chrono::seconds (5)))
            {
                case Diffusion::Attente::evenement: return sink.write (texte.data(), texte.size());
                case Diffusion::Attente::rien:      return sink.write (": \n\n", 4);
                case Diffusion::Attente::fin:       break;
            }
            // Reached only on « fin ». Ending the stream this way, or by a failed write, leads
            // httplib to run the release function below, which frees the subscriber's place.
            return false;
        },
        [this, abonne] (bool) { flux.desabonner (abonne); });
    }

    void Console::repondreRegler (const httplib::Request& req, httplib::Response& res)
    {
        // A prefix test, so "application/json; charset=utf-8" passes too. An HTML form on another
        // site cannot send this type, and a script there would first need a CORS preflight.
        if (req.get_header_value ("Content-Type").rfind ("application/json", 0) != 0)
            return refuser (res, 415, "JSON attendu");

        const auto corps = brimela::reseau::lireJson (req.body.data(), req.body.size());
        int numero = 0;
        // A missing property reads as a void value, which entier refuses, so absent and mistyped
        // numbers get the same 400.
        if (! corps.isObject() || ! entier (corps.getProperty ("instance", {}), numero))
            return refuser (res, 400, "{\"instance\": N, \"parametre\": ID, \"brut\" ou \"valeur\": nombre} attendu");

        const auto id = corps.getProperty (cles::parametre, {});
        // When both are present, « brut » wins, and a « brut » that is not a number is refused
        // without falling back to « valeur ».
        const auto brut = corps.getDynamicObject()->hasProperty (cles::brut);
        double v = 0.0;
        if (! id.isString() || ! nombre (corps.getProperty (brut ? cles::brut : cles::valeur, {}), v))
            return refuser (res, 400, "{\"instance\": N, \"parametre\": ID, \"brut\" ou \"valeur\": nombre} attendu");
        // The 0 to 1 range applies to « valeur » alone: {"valeur": 1.2} gets a 400, while a « brut
        // » of 1.2 goes on.
        if (! brut && (v < 0.0 || v > 1.0))
            return refuser (res, 400, "valeur : de 0 à 1");

        {
            // The block releases the lock before anything is posted. It checks the copy, as the
            // chef itself may not be read from this thread.
            const std::lock_guard<std::mutex> verrouConnues (verrou);
            const auto instance = connues.find (numero);
            if (instance == connues.end())
                return refuser (res, 404, "instance inconnue");
            if (! instance->second.contains (id.toString()))
                return refuser (res, 404, "paramètre inconnu");
        }

        envoyer (numero, { brimela::reseau::messageRegler (id.toString(), brut, v) });
        // 202 because the message is only queued: the instance can still leave before the message
        // thread handles it.
        res.status = 202;
    }

    // Expands a character into one « regler » per parameter it covers; the checks run in the same
    // order as in repondreRegler.
    void Console::repondrePersonnage (const httplib::Request& req, httplib::Response& res)
    {
        if (req.get_header_value ("Content-Type").rfind ("application/json", 0) != 0)
            return refuser (res, 415, "JSON attendu");

        const auto corps = brimela::reseau::lireJson (req.body.data(), req.body.size());
        int numero = 0, index = 0;
        if (! corps.isObject() || ! entier (corps.getProperty ("instance", {}), numero)
            || ! entier (corps.getProperty ("personnage", {}), index))
            return refuser (res, 400, "{\"instance\": N, \"personnage\": 0 à 11} attendu");
        // Must come before the cast to size_t below, which would turn -1 into a huge index.
        if (index < 0 || index >= nombrePersonnages)
            return refuser (res, 404, "personnage inconnu");
        {
            const std::lock_guard<std::mutex> verrouConnues (verrou);
            if (connues.count (numero) == 0)
                return refuser (res, 404, "instance inconnue");
        }

        // These are the same values tableJson gives the page, and they are raw ones, hence the
        // true passed to messageRegler.
        std::vector<juce::var> messages;
        for (const auto& [id, v] : valeursPersonnage (personnages()[(size_t) index]))
            messages.push_back (brimela::reseau::messageRegler (id, true, v));
        envoyer (numero, std::move (messages));
        res.status = 202;
    }

    void Console::envoyer (int numero, std::vector<juce::var> messages)
    {
        // Called from HTTP threads. The lambda holds jeton weakly, so a call still queued when the
        // console is destroyed finds it expired and does not touch this.
        juce::MessageManager::callAsync ([vivant = std::weak_ptr<bool> (jeton), this, numero, messages = std::move (messages)]
        {
            if (vivant.expired())
                return;
            // The client is looked up by number when the call runs, not when the request came in,
            // so no pointer to a departed client is kept. If the number is gone, the messages are
            // dropped.
            for (const auto& [client, f] : chef.fiches())
                if (f.numero == numero)
                {
                    for (const auto& m : messages)
                        chef.envoyer (client, m);
                    return;
                }
        });
    }
}
