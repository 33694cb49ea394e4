#pragma once

#include "Chef.h"
#include "network/Json.h"
#include "network/Membre.h"
#include "network/Trame.h"

#include <cstring>

// Le chemin de réception du réseau sans socket : des octets reçus découpés en trames comme le fait
// la liaison, chaque charge lue en JSON puis traitée par un membre et portée sur une fiche du chef.
// Partagé par la cible libFuzzer et la boucle de mutations des tests du réseau.
namespace reception
{
    struct Bilan
    {
        int trames = 0;        // charges non vides livrées
        bool coupee = false;   // la liaison aurait été coupée (ou les octets finissent dans une trame)
    };

    inline Bilan recevoir (const void* octets, size_t taille, brimela::reseau::Membre& membre,
                           brimela::reseau::Chef::FicheMembre& fiche)
    {
        size_t lus = 0;
        const auto source = [&] (void* destination, size_t n)
        {
            if (n > taille - lus)
                return false;
            std::memcpy (destination, static_cast<const char*> (octets) + lus, n);
            lus += n;
            return true;
        };

        Bilan bilan;
        juce::MemoryBlock charge;
        while (lus < taille)
        {
            if (! brimela::reseau::lireTrame (source, brimela::reseau::magieTrame, charge))
            {
                bilan.coupee = true;
                break;
            }
            if (charge.isEmpty())
                continue;

            ++bilan.trames;
            const auto message = brimela::reseau::lireJson (charge.getData(), charge.getSize());
            membre.traiterMessage (message);
            brimela::reseau::Chef::remplirFiche (fiche, message);
        }
        return bilan;
    }
}
