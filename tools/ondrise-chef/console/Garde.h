#pragma once

#include <string>

// Ce que la console accepte d'un navigateur, sur un ordinateur partagé.
namespace console
{
    // L'en-tête Host doit nommer la console elle-même : une page d'un autre site dont le nom
    // pointerait vers 127.0.0.1 (rebinding DNS) envoie son propre nom et se voit refusée.
    bool hoteAccepte (const std::string& host, int port);

    // Une écriture venue d'une page d'un autre site est refusée ; sans Origin (curl, scripts),
    // seul le Host compte.
    bool origineAcceptee (const std::string& origin, int port);

    // Sec-Fetch-Site, quand le navigateur l'envoie : seules la console elle-même et la barre
    // d'adresse écrivent.
    bool siteAccepte (const std::string& secFetchSite);
}
