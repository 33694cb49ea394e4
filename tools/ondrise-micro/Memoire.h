#pragma once

#include "shell/OndriseProcessor.h"

namespace micro
{
    // Les derniers réglages du micro, d'un lancement à l'autre : un bloc d'état comme celui d'un
    // hôte, sous $XDG_CONFIG_HOME/ondrise (ou ~/.config/ondrise), avec en plus ce qui n'est qu'au
    // micro (la porte). Un micro d'un autre nom (--nom) a le sien.
    class Memoire
    {
    public:
        explicit Memoire (const juce::String& nomSource);

        const juce::File& fichier() const noexcept { return chemin; }

        struct Relu
        {
            bool porte = false;
            // Une ligne pour le journal quand le fichier n'a pas pu servir ; vide sinon.
            juce::String avis;
        };

        // Recharge l'état retenu s'il y en a un. Un fichier illisible n'arrête rien : il est mis de
        // côté (gardé, jamais écrasé) et le micro part de ses défauts.
        Relu relire (OndriseProcessor& processeur);

        // Écrit l'état s'il a changé depuis la dernière écriture (fil des messages), d'un coup.
        void retenir (OndriseProcessor& processeur, bool porte);

        // Faux quand un fichier illisible n'a pas pu être mis de côté : il reste tel quel.
        bool ecriturePermise() const noexcept { return permise; }

    private:
        juce::File chemin;
        juce::MemoryBlock dernier;
        bool permise = true;
    };

    // Un nom de source sûr dans un nom de fichier : lettres, chiffres, « - » et « _ ».
    juce::String nomDeFichier (const juce::String& nomSource);
}
