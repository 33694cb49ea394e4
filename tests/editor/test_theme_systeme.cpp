#include "Outils.h"

#include <csignal>
#include <dlfcn.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

// De bout en bout : un Xvfb privé (pour ne pas changer le thème des autres tests), xsettingsd qui y
// sert Net/ThemeName, et une fenêtre ouverte dans un processus enfant (connecté après le démon, comme
// une vraie application) qui doit suivre chaque changement de nom de thème (vite, mais le délai
// n'est pas jugé ici : une machine chargée le fausserait).
namespace
{
    const char* const variableEnfant = "ONDRISE_THEME_ENFANT";
    const char* const prefixe = "THEME:";

    bool estEnfant() { return std::getenv (variableEnfant) != nullptr; }

    void ecrireTheme (const juce::File& config, const char* nom)
    {
        config.replaceWithText (juce::String ("Net/ThemeName \"") + nom + "\"\n");
    }

    // Un programme lancé en arrière-plan, sorties fermées, arrêté à la destruction.
    struct Processus
    {
        Processus (const char* chemin, std::vector<std::string> arguments, const std::string& affichage, int fdAnnonce = -1)
        {
            std::vector<std::string> env;
            for (auto** e = environ; *e != nullptr; ++e)
                if (std::strncmp (*e, "DISPLAY=", 8) != 0)
                    env.emplace_back (*e);
            if (! affichage.empty())
                env.push_back ("DISPLAY=" + affichage);

            std::vector<char*> argv, envp;
            arguments.insert (arguments.begin(), chemin);
            for (auto& a : arguments) argv.push_back (a.data());
            for (auto& e : env) envp.push_back (e.data());
            argv.push_back (nullptr);
            envp.push_back (nullptr);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
            if (fdAnnonce >= 0)
                posix_spawn_file_actions_adddup2 (&actions, fdAnnonce, 3);
            if (posix_spawn (&pid, chemin, &actions, nullptr, argv.data(), envp.data()) != 0)
                pid = 0;
            posix_spawn_file_actions_destroy (&actions);
        }

        ~Processus()
        {
            if (pid > 0)
            {
                kill (pid, SIGTERM);
                waitpid (pid, nullptr, 0);
            }
        }

        void signaler (int signal) const { kill (pid, signal); }

        pid_t pid = 0;
    };

    // Un serveur X privé ; son nom d'affichage (« :N ») est lu sur le descripteur qu'il annonce.
    struct XvfbPrive
    {
        XvfbPrive()
        {
            int tube[2];
            if (pipe (tube) != 0)
                return;
            serveur = std::make_unique<Processus> ("/usr/bin/Xvfb", std::vector<std::string> { "-displayfd", "3", "-nolisten", "tcp",
                                                                                               "-screen", "0", "1280x800x24" },
                                                   std::string(), tube[1]);
            close (tube[1]);
            char c = 0;
            std::string numero;
            while (read (tube[0], &c, 1) == 1 && c != '\n')
                numero += c;
            close (tube[0]);
            if (! numero.empty())
                affichage = ":" + numero;
        }

        std::unique_ptr<Processus> serveur;
        std::string affichage;
    };

    // Sur un vrai bureau, la souris bouge. Sans elle, JUCE 7.0.5 peut laisser dormir un événement X
    // déjà lu dans la file de Xlib (pendant une peinture) jusqu'au prochain réveil de la connexion :
    // on remue donc le pointeur sur l'affichage privé tant que l'enfant n'a pas répondu.
    struct SourisVivante
    {
        explicit SourisVivante (std::string affichageX)
            : fil ([this, affichage = std::move (affichageX)]
              {
                  for (int i = 0; ! fin.load(); ++i)
                  {
                      const auto position = std::to_string (10 + 10 * (i % 2));
                      const Processus xdotool ("/usr/bin/xdotool", { "mousemove", position, position }, affichage);
                      juce::Thread::sleep (150);
                  }
              })
        {
        }

        ~SourisVivante()
        {
            fin = true;
            fil.join();
        }

        std::atomic<bool> fin { false };
        std::thread fil;
    };

    // La prochaine ligne « THEME:… » de l'enfant, sans le préfixe ; vide à la fin de sa sortie.
    juce::String prochaineLigne (juce::ChildProcess& enfant)
    {
        juce::String ligne;
        char c = 0;
        while (enfant.readProcessOutput (&c, 1) == 1)
        {
            if (c != '\n')
            {
                ligne += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
                continue;
            }
            if (ligne.startsWith (prefixe))
                return ligne.fromFirstOccurrenceOf (prefixe, false, false);
            ligne.clear();
        }
        return {};
    }

    // Attend que xsettingsd serve l'affichage (il possède alors la sélection _XSETTINGS_S0) :
    // lui envoyer SIGHUP avant qu'il ait posé son gestionnaire le tuerait.
    bool attendreXsettingsd (const std::string& affichage, int delaiMs)
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return false;
        using Ouvrir = void* (*) (const char*);
        using Interner = unsigned long (*) (void*, const char*, int);
        using Proprietaire = unsigned long (*) (void*, unsigned long);
        using Fermer = int (*) (void*);
        const auto ouvrir = reinterpret_cast<Ouvrir> (dlsym (x11, "XOpenDisplay"));
        const auto interner = reinterpret_cast<Interner> (dlsym (x11, "XInternAtom"));
        const auto proprietaire = reinterpret_cast<Proprietaire> (dlsym (x11, "XGetSelectionOwner"));
        const auto fermer = reinterpret_cast<Fermer> (dlsym (x11, "XCloseDisplay"));
        auto* connexion = ouvrir != nullptr ? ouvrir (affichage.c_str()) : nullptr;
        if (connexion == nullptr || interner == nullptr || proprietaire == nullptr || fermer == nullptr)
            return false;

        const auto selection = interner (connexion, "_XSETTINGS_S0", 0);
        const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) delaiMs;
        auto servi = false;
        while (! (servi = proprietaire (connexion, selection) != 0) && juce::Time::getMillisecondCounter() < fin)
            juce::Thread::sleep (20);
        fermer (connexion);
        return servi;
    }

    const char* nomPalette()
    {
        return brimela::theme::paletteCourante == &brimela::theme::paletteSombre ? "sombre" : "clair";
    }
}

TEST (ThemeSysteme, LaFenetreSuitXsettingsd)
{
    if (estEnfant())
        GTEST_SKIP() << "processus enfant";
    for (const auto* programme : { "/usr/bin/Xvfb", "/usr/bin/xsettingsd", "/usr/bin/xdotool" })
        if (! juce::File (programme).existsAsFile())
            GTEST_SKIP() << "il manque " << programme;

    const XvfbPrive x;
    ASSERT_FALSE (x.affichage.empty());

    const juce::TemporaryFile temporaire (".conf");
    const auto config = temporaire.getFile();
    ecrireTheme (config, "Adwaita");
    const auto chemin = config.getFullPathName().toStdString();
    const Processus demon ("/usr/bin/xsettingsd", { "-c", chemin }, x.affichage);
    ASSERT_GT (demon.pid, 0);
    ASSERT_TRUE (attendreXsettingsd (x.affichage, 30000));

    // L'enfant hérite de l'environnement : on le prépare le temps du lancement.
    const auto affichageDOrigine = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    setenv (variableEnfant, "1", 1);
    setenv ("DISPLAY", x.affichage.c_str(), 1);
    juce::ChildProcess enfant;
    const auto lance = enfant.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                         "--gtest_filter=ThemeSysteme.Enfant" },
                                     juce::ChildProcess::wantStdOut);
    unsetenv (variableEnfant);
    if (affichageDOrigine.isNotEmpty())
        setenv ("DISPLAY", affichageDOrigine.toRawUTF8(), 1);
    else
        unsetenv ("DISPLAY");
    ASSERT_TRUE (lance);

    EXPECT_EQ (prochaineLigne (enfant), "ouvert clair");

    for (const auto& [nom, attendu] : { std::pair<const char*, const char*> { "Adwaita-dark", "sombre" }, { "Adwaita", "clair" } })
    {
        ecrireTheme (config, nom);
        demon.signaler (SIGHUP);
        const SourisVivante souris (x.affichage);
        EXPECT_EQ (prochaineLigne (enfant), attendu) << nom;
    }

    EXPECT_TRUE (enfant.waitForProcessToFinish (45000));
    EXPECT_EQ (enfant.getExitCode(), 0u);
}

// Lancé seulement par le test ci-dessus : ouvre une fenêtre et annonce chaque changement de palette.
TEST (ThemeSysteme, Enfant)
{
    if (! estEnfant())
        GTEST_SKIP() << "lancé par LaFenetreSuitXsettingsd";

    OndriseProcessor processeur;
    auto editeur = std::make_unique<OndriseEditor> (processeur);
    editeur->addToDesktop (0);
    editeur->setVisible (true);
    std::cout << prefixe << "ouvert " << nomPalette() << std::endl;

    auto vue = brimela::theme::paletteCourante;
    int changements = 0;
    const auto limite = juce::Time::getMillisecondCounter() + 30000;
    while (changements < 2 && juce::Time::getMillisecondCounter() < limite)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        if (brimela::theme::paletteCourante != vue)
        {
            vue = brimela::theme::paletteCourante;
            ++changements;
            std::cout << prefixe << nomPalette() << std::endl;
        }
    }
    EXPECT_EQ (changements, 2);
    editeur.reset();
}
