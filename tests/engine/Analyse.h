#pragma once

#include <functional>
#include <vector>

// Mesures spectrales des tests du chemin spectral.
namespace analyse
{
    // Spectre de magnitude d'un segment (fenêtre de Hann, complété de zéros jusqu'à 32768).
    struct Spectre
    {
        std::vector<float> magnitude;
        double pasHz = 1.0;

        // La fréquence du plus grand pic entre fMin et fMax, affinée par une parabole.
        double frequencePic (double fMin, double fMax) const;
        // Le niveau du plus grand pic entre fMin et fMax, en dB (relatif, même échelle partout).
        double niveauDb (double fMin, double fMax) const;
    };

    Spectre spectre (const std::vector<float>& x, int debut, int n, double sampleRate);

    // Somme de partiels de f0 à la moitié de la fréquence d'échantillonnage ; amplitude(f) du partiel.
    std::vector<float> harmonique (double f0, double sampleRate, int longueur,
                                   const std::function<double (double)>& amplitude, int nbPartielsMax = 1000);

    // Voix de synthèse : impulsions glottiques avec vibrato, trois formants, un peu de souffle.
    std::vector<float> voix (double f0, double sampleRate, int longueur, unsigned graine = 1);

    // Le fondamental par autocorrélation normalisée, entre fMin et fMax.
    double fondamental (const std::vector<float>& x, int debut, int n, double sampleRate, double fMin, double fMax);

    // Nombre de changements de signe.
    int changementsDeSigne (const std::vector<float>& x, int debut, int n);
}
