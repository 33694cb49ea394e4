#include "Lot.h"

#include "Erreur.h"
#include "Rendu.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

namespace rendu
{
    using namespace reglages;

    namespace
    {
        // Une ligne par fichier : celles des rendus en cours restent en bas et se redessinent sur un
        // terminal ; un fichier fini laisse sa ligne définitive au-dessus.
        class Tableau
        {
        public:
            explicit Tableau (bool terminalVoulu) : terminal (terminalVoulu) {}

            void commencer (int index, const juce::String& nom)
            {
                const std::lock_guard<std::mutex> verrou (m);
                enCours.push_back ({ index, nom, -1 });
                redessiner();
            }

            void avancer (int index, double fraction)
            {
                const auto pourcent = (int) (fraction * 100.0);
                const std::lock_guard<std::mutex> verrou (m);
                for (auto& l : enCours)
                    if (l.index == index && l.pourcent != pourcent)
                    {
                        l.pourcent = pourcent;
                        redessiner();
                    }
            }

            void finir (int index, const juce::String& ligne)
            {
                const std::lock_guard<std::mutex> verrou (m);
                effacer();
                std::cerr << ligne << "\n";
                enCours.erase (std::remove_if (enCours.begin(), enCours.end(), [index] (const Ligne& l) { return l.index == index; }),
                               enCours.end());
                dessiner();
            }

        private:
            struct Ligne
            {
                int index;
                juce::String nom;
                int pourcent;
            };

            void effacer()
            {
                if (terminal)
                    for (size_t i = 0; i < dessinees; ++i)
                        std::cerr << "\x1b[1A\x1b[2K";
                dessinees = 0;
            }

            void dessiner()
            {
                if (! terminal)
                    return;
                for (const auto& l : enCours)
                {
                    const auto p = std::max (0, l.pourcent);
                    std::cerr << "  [" << std::string ((size_t) p / 5, '#') << std::string ((size_t) (20 - p / 5), ' ') << "] "
                              << juce::String (p).paddedLeft (' ', 3) << " % " << l.nom << "\n";
                }
                dessinees = enCours.size();
                std::cerr << std::flush;
            }

            void redessiner()
            {
                effacer();
                dessiner();
            }

            const bool terminal;
            std::mutex m;
            std::vector<Ligne> enCours;
            size_t dessinees = 0;
        };
    }

    int rendreLot (const Options& o)
    {
        {
            // Des réglages refusés le sont une fois pour toutes, avant le premier fichier.
            const std::lock_guard<std::mutex> verrou (preparation());
            OndriseProcessor essai;
            configurer (o, essai, 1, 44100.0);
        }

        if (! o.dossierSortie.isDirectory() && ! o.dossierSortie.createDirectory())
            throw Erreur { "impossible de créer le dossier "_u + o.dossierSortie.getFullPathName() };

        const auto n = o.entrees.size();
        juce::Array<juce::File> sorties;
        std::vector<juce::String> refus ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const auto sortie = o.dossierSortie.getChildFile (o.entrees[i].getFileNameWithoutExtension() + ".wav");
            for (int j = 0; j < n; ++j)
                if (sortie.getLinkedTarget() == o.entrees[j].getLinkedTarget())
                    refus[(size_t) i] = "la sortie "_u + sortie.getFullPathName() + " serait un fichier d'entrée"_u;
            for (int j = 0; j < i; ++j)
                if (sorties[j] == sortie)
                    refus[(size_t) i] = "même sortie que "_u + o.entrees[j].getFullPathName() + " : "_u + sortie.getFullPathName();
            sorties.add (sortie);
        }

        Tableau tableau (surTerminal());
        std::atomic<int> suivant { 0 }, echecs { 0 };
        const auto travailler = [&]
        {
            for (auto i = suivant++; i < n && interruption() == 0; i = suivant++)
            {
                const auto& entree = o.entrees[i];
                tableau.commencer (i, entree.getFileName());
                try
                {
                    if (refus[(size_t) i].isNotEmpty())
                        throw Erreur { refus[(size_t) i] };
                    const auto avertissement = rendre (o, entree, sorties[i], [&tableau, i] (double f) { tableau.avancer (i, f); });
                    tableau.finir (i, "ok     "_u + entree.getFileName() + " -> "_u + sorties[i].getFullPathName()
                                      + (avertissement.isNotEmpty() ? " ; "_u + avertissement : juce::String()));
                }
                catch (const Interruption&)
                {
                    return;
                }
                catch (const Erreur& e)
                {
                    ++echecs;
                    tableau.finir (i, "échec  "_u + entree.getFileName() + " : "_u + e.message);
                }
                catch (const std::exception& e)
                {
                    ++echecs;
                    tableau.finir (i, "échec  "_u + entree.getFileName() + " : "_u + e.what());
                }
            }
        };

        std::vector<std::thread> fils;
        for (int k = 1; k < std::min (o.taches, n); ++k)
            fils.emplace_back (travailler);
        travailler();
        for (auto& f : fils)
            f.join();
        if (interruption() != 0)
            throw Interruption {};

        if (echecs > 0)
        {
            std::cerr << "ondrise-render : " << echecs.load() << " fichier(s) sur " << n << " en échec" << std::endl;
            return 1;
        }
        return 0;
    }
}
