#include "Decaleur.h"

#include <cmath>

void Decaleur::preparer (int ordre)
{
    fft.preparer (ordre);
    tailleTrame = fft.taille();

    const auto n = (std::size_t) tailleTrame;
    fenetre.resize (n);
    for (std::size_t i = 0; i < n; ++i)
        fenetre[i] = (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n));
    travail.assign (2 * n, 0.0f);

    mesurerGain();
}

// Le gain de l'aller-retour de la paire de transformées et la somme des fenêtres au carré.
void Decaleur::mesurerGain()
{
    std::fill (travail.begin(), travail.end(), 0.0f);
    travail[3] = 1.0f;
    fft.avant (travail.data());
    fft.inverse (travail.data());
    const auto a = (double) travail[3];

    double somme = 0.0;
    for (auto w : fenetre)
        somme += (double) w * (double) w;

    const auto inverseAllerRetour = std::abs (a) > 1e-12 ? 1.0 / a : 1.0;
    gainOla = (float) (inverseAllerRetour / (somme / saut()));
}

void Decaleur::traiterCanal (CanalSpectral& canal, int p, float, float) noexcept
{
    const auto n = tailleTrame;
    auto* x = travail.data();

    for (int i = 0; i < n; ++i)
        x[i] = canal.anneauEntree[(std::size_t) ((p + i) % n)] * fenetre[(std::size_t) i];
    std::fill (x + n, x + 2 * n, 0.0f);

    fft.avant (x);
    fft.inverse (x);

    for (int i = 0; i < n; ++i)
        canal.anneauSortie[(std::size_t) ((p + i) % n)] += x[i] * fenetre[(std::size_t) i] * gainOla;
}
