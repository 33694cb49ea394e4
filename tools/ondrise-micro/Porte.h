#pragma once

#include <vector>

namespace micro
{
    // La porte des pièces bruyantes : ferme la voix transformée dans les silences. Son détecteur écoute
    // le micro sec, qui arrive avance échantillons (la latence du traitement) avant la voix qu'il
    // devient : la porte est ouverte avant la première consonne, sans retard ajouté.
    // Le seuil suit le bruit de la pièce : un plancher qui descend vite dans les silences et ne
    // remonte que lentement (3 dB/s), pour qu'une voyelle tenue ne le rattrape pas.
    class Porte
    {
    public:
        static constexpr int canauxMax = 2;
        // Fermée, elle laisse passer −40 dB ; ouverte, le gain vaut exactement 1.
        static constexpr double fermeeDb = -40.0;

        void preparer (double sampleRate, int avance, int blocMax);   // alloue
        // Oublie la voix en cours (porte fermée), garde le bruit de la pièce appris.
        void reinitialiser() noexcept;

        // Le micro sec de ce cycle, avant le traitement.
        void ecouter (const float* const* sec, int canaux, int n) noexcept;
        // La voix transformée du même cycle, en place.
        void appliquer (float* const* voix, int canaux, int n) noexcept;

    private:
        std::vector<float> gains;
        int capacite = 1, ecriture = 0, retard = 0;
        double coefNiveau = 0.0, coefDescente = 0.0, monteePlancher = 1.0, pasOuverture = 1.0, coefFermeture = 0.0;
        double ouvrir = 1.0, fermer = 1.0, fermee = 0.01;
        int tenue = 0, tenueRestante = 0;
        double niveau = 0.0, plancher = 1.0, gain = 0.01;
        bool ouverte = false;
    };
}
