#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <initializer_list>

// Sur un Xvfb nu, sans gestionnaire de fenêtres, des atomes comme WM_PROTOCOLS n'existent pas
// encore ; JUCE les cherche sans les créer et sa première fenêtre échoue alors (BadAtom).
// On les crée avant que JUCE n'ouvre l'affichage, comme le ferait n'importe quel gestionnaire, et on
// garde la connexion ouverte : un serveur X sans client se réinitialise et oublie ses atomes.
// Quand ctest enchaîne les processus, le serveur peut encore se réinitialiser juste après notre
// connexion (le client précédent venait de partir) : on vérifie donc, par une connexion neuve, que
// les atomes ont survécu, et on recommence sinon.
namespace
{
    struct AtomesX11
    {
        static constexpr int essais = 20;

        AtomesX11()
        {
            auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
            if (x11 == nullptr)
                return;

            using Ouvrir = void* (*) (const char*);
            using Interner = unsigned long (*) (void*, const char*, int);
            const auto ouvrir = reinterpret_cast<Ouvrir> (dlsym (x11, "XOpenDisplay"));
            const auto interner = reinterpret_cast<Interner> (dlsym (x11, "XInternAtom"));
            if (ouvrir == nullptr || interner == nullptr)
                return;

            constexpr unsigned pauseUs = 100000;
            for (int i = 0; i < essais; ++i)
            {
                auto* affichage = ouvrir (nullptr);
                if (affichage == nullptr)
                    return;
                ouvertes[(size_t) (2 * i)] = affichage;

                for (const auto* nom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                         "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                         "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL" })
                    interner (affichage, nom, 0);

                usleep (pauseUs);
                auto* gardienne = ouvrir (nullptr);
                ouvertes[(size_t) (2 * i + 1)] = gardienne;
                if (gardienne != nullptr && interner (gardienne, "WM_PROTOCOLS", 1) != 0)
                    return;
            }
        }

        // Toutes les connexions ouvertes restent atteignables (et ouvertes) jusqu'à la fin.
        std::array<void*, 2 * essais> ouvertes {};
    };

    const AtomesX11 atomes;
}
