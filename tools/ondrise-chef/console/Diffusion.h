#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace console
{
    // Les événements poussés aux pages (Server-Sent Events). Le fil des messages publie sans jamais
    // attendre un navigateur : chaque abonné a sa file bornée, et celui qui la laisse déborder est
    // lâché (sa page se reconnecte et repart d'un état complet).
    class Diffusion
    {
    public:
        struct Abonne
        {
            std::deque<std::shared_ptr<const std::string>> file;
            bool lache = false;
        };

        enum class Attente { evenement, rien, fin };

        Diffusion (size_t capaciteFile, size_t maxAbonnes);

        // L'état d'une instance (un objet JSON sur une ligne), nouveau ou changé.
        void publier (int numero, const std::string& json);
        void retirer (int numero);

        // Nul quand il y a déjà trop d'abonnés ou que la diffusion est fermée. La file commence
        // par l'état complet de toutes les instances.
        std::shared_ptr<Abonne> abonner();
        void desabonner (const std::shared_ptr<Abonne>& abonne);

        // Le prochain texte à écrire pour cet abonné, « rien » au bout du délai, « fin » quand il
        // est lâché ou que la diffusion ferme.
        Attente attendre (Abonne& abonne, std::string& texte, std::chrono::milliseconds delai);

        // Réveille et termine tous les abonnés ; plus aucun n'est accepté.
        void fermer();

        size_t nombreAbonnes();
        size_t nombreLaches();

    private:
        void pousser (const std::shared_ptr<const std::string>& texte);

        const size_t capacite, maximum;
        std::mutex verrou;
        std::condition_variable reveil;
        std::map<int, std::string> etat;
        std::set<std::shared_ptr<Abonne>> abonnes;
        size_t laches = 0;
        bool ferme = false;
    };
}
