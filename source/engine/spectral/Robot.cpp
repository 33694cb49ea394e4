#include "Robot.h"

#include "engine/maths/ExpLog.h"

#include <cmath>

namespace
{
    // Au-dessus de 7 kHz, la voix garde 70 % : les sifflantes restent intelligibles.
    constexpr double debutFondu = 4500.0, finFondu = 7000.0;
    constexpr double poidsAigus = 0.3;
}

void Robot::preparer (int tailleTrame, double sampleRate)
{
    porteuse.preparer (tailleTrame, sampleRate);
    cases = tailleTrame / 2 + 1;
    const auto taille = (std::size_t) cases;
    for (auto* tableau : { &magnitudePorteuse, &enveloppePorteuse, &magnitudePlate,
                           &cosPhase, &sinPhase, &poidsRobot })
        tableau->assign (taille, 0.0f);

    for (int k = 0; k < cases; ++k)
    {
        const auto f = k * sampleRate / tailleTrame;
        const auto poids = f < debutFondu ? 1.0
                         : f > finFondu   ? poidsAigus
                                          : 1.0 - (f - debutFondu) * (1.0 - poidsAigus) / (finFondu - debutFondu);
        poidsRobot[(std::size_t) k] = (float) poids;
    }
}

void Robot::reinitialiser (bool marche) noexcept
{
    porteuse.reinitialiser();
    enMarche = marche;
}

void Robot::echantillon (bool audible, double note, int position) noexcept
{
    if (audible && ! enMarche)
        porteuse.relancer (note, position);
    enMarche = audible;
    if (enMarche)
        porteuse.echantillon (note, position);
}

void Robot::analyser (AnalyseSynthese& fft, EstimateurEnveloppe& estimateur, int p, double note) noexcept
{
    const auto* spectre = fft.analyser (porteuse.anneau(), p);
    // Le cosinus et le sinus de la phase d'une case sont son spectre divisé par sa magnitude ;
    // une case nulle a la phase 0.
    for (int k = 0; k < cases; ++k)
    {
        const auto i = (std::size_t) k;
        const auto re = spectre[2 * k], im = spectre[2 * k + 1];
        const auto m = std::sqrt (re * re + im * im);
        magnitudePorteuse[i] = m;
        cosPhase[i] = m > 0.0f ? re / m : 1.0f;
        sinPhase[i] = m > 0.0f ? im / m : 0.0f;
    }

    estimateur.estimer (magnitudePorteuse.data(), enveloppePorteuse.data(), (float) Porteuse::frequence (note));

    for (int k = 0; k < cases; ++k)
        magnitudePlate[(std::size_t) k] = magnitudePorteuse[(std::size_t) k] / explog::exponentielle (enveloppePorteuse[(std::size_t) k]);
}

void Robot::melanger (float* spectre, const float* couleur, double energie, float quantite) const noexcept
{
    // Quatre sommes partielles : une seule chaîne de 1025 additions bridait la boucle (la somme
    // change à l'arrondi du double près).
    double sommes[4] = {};
    int k = 0;
    for (; k + 3 < cases; k += 4)
        for (int j = 0; j < 4; ++j)
        {
            const auto a = (double) (couleur[k + j] * magnitudePlate[(std::size_t) (k + j)]);
            sommes[j] += a * a;
        }
    for (; k < cases; ++k)
    {
        const auto a = (double) (couleur[k] * magnitudePlate[(std::size_t) k]);
        sommes[0] += a * a;
    }
    const auto T = (sommes[0] + sommes[1]) + (sommes[2] + sommes[3]);
    // Une porteuse encore muette ne donne rien, et la voix reste atténuée de (1 − ω).
    const auto J = T > 1e-20 ? (float) std::sqrt (energie / T) : 0.0f;

    for (k = 0; k < cases; ++k)
    {
        const auto i = (std::size_t) k;
        const auto omega = poidsRobot[i] * quantite;
        const auto A = couleur[k] * J * magnitudePlate[i] * omega;
        spectre[2 * k]     = A * cosPhase[i] + (1.0f - omega) * spectre[2 * k];
        spectre[2 * k + 1] = A * sinPhase[i] + (1.0f - omega) * spectre[2 * k + 1];
    }
}
