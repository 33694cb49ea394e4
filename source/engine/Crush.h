#pragma once

#include <vector>

// Bitcrush : moins de niveaux, et chaque valeur tenue H échantillons.
class Crush
{
public:
    void preparer (int numChannels);                         // alloue

    // L'horloge de maintien tourne à chaque échantillon, quelle que soit la quantité,
    // pour qu'un crush qu'on remonte ne reparte pas d'un instant arbitraire.
    void horloge (float quantite) noexcept;

    float traiter (int canal, float v, float quantite) noexcept;

    bool capture() const noexcept { return captureCourante; }
    float niveaux() const noexcept { return nbNiveaux; }

private:
    std::vector<float> tenues;
    double compteur = 0.0;
    float nbNiveaux = 32768.0f;   // Q, niveaux par unité
    bool captureCourante = false;
};
