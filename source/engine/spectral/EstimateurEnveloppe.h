#pragma once

#include "Transformee.h"
#include "engine/maths/TamponAligne.h"

#include <array>
#include <utility>
#include <vector>

// Enveloppe spectrale par cepstre lissé, relevée vers les pics qu'elle sous-estime
// (« true envelope ») jusqu'à passer à moins de 0,23 néper sous chaque case, ou huit fois.
// Un seul jeu de tampons, partagé par tous les appelants du fil audio.
//
// Un log-spectre réel est pair : son cepstre aussi. Les deux transformées de taille N d'un
// lissage se réduisent donc à une transformée en cosinus sur N/2 + 1 points, calculée par une
// transformée réelle de taille N/2 ; même résultat, à l'arrondi près, pour moitié moins de calcul.
class EstimateurEnveloppe
{
public:
    static constexpr int raffinementsMax = 8;
    static constexpr int longueurTransition = 8;   // échantillons du raccord en cosinus surélevé

    // Alloue, planifie la transformée de taille N/2 et mesure l'échelle du cepstre.
    void preparer (int ordre, double sampleRate, Transformee::Fabrique fabrique = nullptr);

    // magnitudes, enveloppe : N/2 + 1 valeurs ; l'enveloppe sort en népers.
    // f0 <= 0 : la coupure est cherchée dans le cepstre.
    void estimer (const float* magnitudes, float* enveloppe, float f0) noexcept;

    int coupure() const noexcept      { return derniereCoupure; }     // de la dernière estimation
    // La période (échantillons) que la dernière estimation a trouvée dans le cepstre ; 0 si aucune
    // ou si f0 était donné.
    int periode() const noexcept      { return dernierePeriode; }
    const float* logarithmes() const noexcept { return logSpectre.data(); }   // ses magnitudes, en népers
    int raffinements() const noexcept { return derniersRaffinements; }
    std::pair<int, int> plageRecherche() const noexcept { return { nBas, nHaut }; }

private:
    void cosinus (const float* x, float* X, float facteur, int nonNuls, int utiles) noexcept;
    void cepstre (const float* logSpectre, int utiles) noexcept;
    int chercherPeriode() const noexcept;
    int choisirCoupure (float f0, int periode) const noexcept;
    void lisser (int coupureCepstre, float* sortie) noexcept;
    double replier (const float* x, int nonNuls) noexcept;
    double releverEtReplier (const float* L, const float* enveloppe, float& ecart) noexcept;
    void deplier (double courant, float* X, float facteur, int utiles) noexcept;

    Transformee demiTransformee;
    int tailleTrame = 0;
    double sampleRate = 44100.0;
    int nBas = 0, nHaut = 0;
    std::vector<float> logSpectre, tamponCepstre, tamponLisse, cosinusTable, sinusTable;
    TamponAligne demiSignal, demiSpectre;   // N/2 et N/2 + 2 : les tableaux de la transformée
    std::array<float, longueurTransition> raccord {};   // poids du raccord, de C à C + 7
    float echelleCepstre = 1.0f;
    int derniereCoupure = 0;
    int dernierePeriode = 0;
    int derniersRaffinements = 0;
};

// L'enveloppe lue à une case fractionnaire, par interpolation linéaire.
inline float lireEnveloppe (const float* enveloppe, int demiTaille, float x) noexcept
{
    if (! (x > 0.0f))
        return enveloppe[0];
    if (x >= (float) demiTaille)
        return enveloppe[demiTaille];
    const auto bas = (int) x;
    const auto fraction = x - (float) bas;
    return enveloppe[bas] + fraction * (enveloppe[bas + 1] - enveloppe[bas]);
}
