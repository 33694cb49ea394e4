/*
 * Hands events from one publisher to many slow readers without making the publisher wait for them.
 * etat keeps the last JSON of each instance, so a new subscriber starts with a full snapshot and
 * then receives changes through its own queue. One mutex guards it all, and one condition variable
 * wakes the readers.
 */
#include "Diffusion.h"

namespace console
{
    namespace
    {
        // The blank line ends an event, and a line break inside json would cut its data field,
        // hence JSON on a single line.
        std::shared_ptr<const std::string> evenement (const char* type, const std::string& json)
        {
            return std::make_shared<const std::string> (std::string ("event: ") + type + "\ndata: " + json + "\n\n");
        }
    }

    Diffusion::Diffusion (size_t capaciteFile, size_t maxAbonnes) : capacite (capaciteFile), maximum (maxAbonnes) {}

    // Call with verrou held. The queues share one text instead of each copying it.
    void Diffusion::pousser (const std::shared_ptr<const std::string>& texte)
    {
        for (const auto& a : abonnes)
        {
            if (a->lache)
                continue;
            if (a->file.size() >= capacite)
            {
                // Skipping one event would leave the page wrong for good, so a full queue condemns
                // its subscriber; attendre then returns « fin ».
                a->lache = true;
                a->file.clear();
                ++laches;
                continue;
            }
            a->file.push_back (texte);
        }
        reveil.notify_all();
    }

    void Diffusion::publier (int numero, const std::string& json)
    {
        const auto texte = evenement ("instance", json);
        const std::lock_guard<std::mutex> v (verrou);
        etat[numero] = json;
        pousser (texte);
    }

    void Diffusion::retirer (int numero)
    {
        const auto texte = evenement ("depart", "{\"instance\": " + std::to_string (numero) + "}");
        const std::lock_guard<std::mutex> v (verrou);
        // Removing an unknown number sends nothing.
        if (etat.erase (numero) > 0)
            pousser (texte);
    }

    std::shared_ptr<Diffusion::Abonne> Diffusion::abonner()
    {
        const std::lock_guard<std::mutex> v (verrou);
        if (ferme || abonnes.size() >= maximum)
            return nullptr;

        // Snapshot and insertion happen under one lock, so no change can fall between them. With
        // no instance, the text is "[]".
        std::string tout = "[";
        for (const auto& [numero, json] : etat)
            tout += (tout.size() > 1 ? ", " : "") + json;
        auto a = std::make_shared<Abonne>();
        // Asks the browser to reconnect after 1000 ms when the stream ends.
        a->file.push_back (std::make_shared<const std::string> ("retry: 1000\n\n"));
        a->file.push_back (evenement ("etat", tout + "]"));
        abonnes.insert (a);
        return a;
    }

    void Diffusion::desabonner (const std::shared_ptr<Abonne>& abonne)
    {
        const std::lock_guard<std::mutex> v (verrou);
        abonnes.erase (abonne);
    }

    Diffusion::Attente Diffusion::attendre (Abonne& abonne, std::string& texte, std::chrono::milliseconds delai)
    {
        std::unique_lock<std::mutex> v (verrou);
        // The predicate is checked again after each wake-up, since notify_all also wakes
        // subscribers with nothing to read.
        reveil.wait_for (v, delai, [&] { return ferme || abonne.lache || ! abonne.file.empty(); });
        if (ferme || abonne.lache)
            return Attente::fin;
        if (abonne.file.empty())
            return Attente::rien;
        texte = *abonne.file.front();
        abonne.file.pop_front();
        return Attente::evenement;
    }

    void Diffusion::fermer()
    {
        const std::lock_guard<std::mutex> v (verrou);
        // Never set back to false: abonner returns null from now on.
        ferme = true;
        reveil.notify_all();
    }

    size_t Diffusion::nombreAbonnes()
    {
        const std::lock_guard<std::mutex> v (verrou);
        return abonnes.size();
    }

    size_t Diffusion::nombreLaches()
    {
        const std::lock_guard<std::mutex> v (verrou);
        return laches;
    }
}
