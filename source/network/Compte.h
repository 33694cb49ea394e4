#pragma once

#include <string>

// Le réseau des instances ne parle qu'aux programmes du même compte : sur un ordinateur partagé, un
// autre compte ne règle pas la voix de l'utilisateur, et ne se fait pas passer pour son chef.
namespace brimela::reseau
{
    // Une extrémité d'une liaison TCP : l'adresse IP en texte (« 127.0.0.1 »), le port.
    struct Extremite
    {
        std::string adresse;
        int port = 0;
    };

    // Vrai quand l'autre bout de cette liaison appartient à un autre compte que celui de ce programme
    // (sous Linux, le propriétaire que donne /proc/net/tcp ; sous Windows, l'utilisateur du processus
    // que donne la table TCP). Faux quand il est à nous, ou quand le système ne permet pas de le
    // savoir : on ne refuse que ce qu'on sait étranger, pour ne jamais gêner l'utilisateur.
    bool pairDUnAutreCompte (const Extremite& nous, const Extremite& pair);

    // La même chose pour un socket connecté, par sa poignée système.
    bool pairDUnAutreCompte (int poignee);
}
