#pragma once

#include <vector>

// Bitcrush : moins de niveaux, et chaque valeur tenue H échantillons.
class Crush
{
public:
    void preparer (int numChannels);                         // alloue
    void reinitialiser() noexcept;

    // Un échantillon de chaque canal, sur place. L'horloge de maintien tourne à chaque
    // échantillon, quelle que soit la quantité, pour qu'un crush qu'on remonte ne reparte pas
    // d'un instant arbitraire ; sous le seuil des étages, les canaux ne sont pas touchés.
    void traiter (float* v, int numChannels, float quantite) noexcept;

    bool capture() const noexcept { return captureCourante; }
    float niveaux() const noexcept { return nbNiveaux; }

private:
    std::vector<float> tenues;
    double compteur = 0.0;
    float nbNiveaux = 32768.0f;   // Q, niveaux par unité
    float quantiteNiveaux = 0.0f; // la quantité dont nbNiveaux est tiré
    bool captureCourante = false;
};
