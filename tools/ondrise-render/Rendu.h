#pragma once

#include "Options.h"

#include "shell/OndriseProcessor.h"

#include <functional>
#include <mutex>

namespace rendu
{
    // Construire, préparer et détruire un processeur touche à des états partagés (planification de
    // la FFT, fils de JUCE) : un rendu à la fois ; seul le traitement des blocs tourne en parallèle.
    std::mutex& preparation();

    // État, personnage, --param et motif, puis les bus du nombre de canaux voulu.
    void configurer (const Options& o, OndriseProcessor& processeur, int canaux, double sampleRate);

    // SIGINT et SIGTERM : le rendu en cours s'arrête au bloc suivant en lançant Interruption, et son
    // fichier temporaire s'efface ; interruption() dit alors quel signal rendre au système.
    struct Interruption {};
    void armerInterruption();
    int interruption() noexcept;

    // Rend une entrée dans une sortie WAV, bloc par bloc, avec la progression de 0 à 1. Rend un
    // avertissement d'une ligne quand l'en-tête promettait plus que le fichier ne contient.
    juce::String rendre (const Options& o, const juce::File& entree, const juce::File& sortie,
                         const std::function<void (double)>& progres);

    // Le rendu de -o, sa barre de progression sur un terminal.
    void rendreUn (const Options& o);

    bool surTerminal();
}
