#include "AnalyseSynthese.h"

#include "engine/maths/Pi.h"

#include <algorithm>
#include <cmath>

void AnalyseSynthese::preparer (int ordre, Transformee::Fabrique fabrique)
{
    fft.preparer (ordre, fabrique);
    tailleTrame = fft.taille();

    const auto n = (std::size_t) tailleTrame;
    fenetre.resize (n);
    for (std::size_t i = 0; i < n; ++i)
        fenetre[i] = (float) (0.5 - 0.5 * std::cos (2.0 * constantes::pi * (double) i / (double) n));
    signal.allouer (n);
    tamponSpectre.allouer (n + 2);
    mesurerGain();
}

// Le gain de l'aller-retour de la paire de transformées et la somme des fenêtres au carré.
void AnalyseSynthese::mesurerGain()
{
    std::fill (signal.begin(), signal.end(), 0.0f);
    signal[3] = 1.0f;
    fft.avant (signal.data(), tamponSpectre.data());
    fft.inverse (tamponSpectre.data(), signal.data());
    const auto a = (double) signal[3];

    double somme = 0.0;
    for (auto w : fenetre)
        somme += (double) w * (double) w;

    const auto inverseAllerRetour = std::abs (a) > 1e-12 ? 1.0 / a : 1.0;
    gainOla = (float) (inverseAllerRetour / (somme / saut()));
}

// La transformée avant ne lit que ces N échantillons.
const float* AnalyseSynthese::analyser (const std::vector<float>& anneau, int p) noexcept
{
    const auto n = tailleTrame;
    auto* x = signal.data();
    const auto premier = n - p;
    for (int i = 0; i < premier; ++i)
        x[i] = anneau[(std::size_t) (p + i)] * fenetre[(std::size_t) i];
    for (int i = premier; i < n; ++i)
        x[i] = anneau[(std::size_t) (p + i - n)] * fenetre[(std::size_t) i];
    fft.avant (x, tamponSpectre.data());
    return tamponSpectre.data();
}

void AnalyseSynthese::synthetiser (std::vector<float>& anneauSortie, int p) noexcept
{
    const auto n = tailleTrame;
    auto* y = signal.data();
    fft.inverse (tamponSpectre.data(), y);

    auto* sortie = anneauSortie.data();
    const auto premier = n - p;
    for (int i = 0; i < premier; ++i)
        sortie[p + i] += y[i] * fenetre[(std::size_t) i] * gainOla;
    for (int i = premier; i < n; ++i)
        sortie[p + i - n] += y[i] * fenetre[(std::size_t) i] * gainOla;
}
