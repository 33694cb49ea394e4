#pragma once

#include "engine/maths/TamponAligne.h"

#include <memory>

namespace juce::dsp { class FFT; }

// La paire de transformées réelles du moteur. L'échelle de l'inverse n'est pas supposée :
// le moteur la mesure à la préparation, si bien que les deux réalisations se valent.
class Transformee
{
public:
    // FFTW pour le son ; celle de JUCE, qui verrouille à chaque appel, seulement comme point de
    // comparaison dans les tests et les bancs.
    enum class Realisation { juce, fftw };

    Transformee();
    ~Transformee();
    Transformee (Transformee&&) noexcept;
    Transformee& operator= (Transformee&&) noexcept;

    // Alloue et planifie : à n'appeler qu'en préparation. std::bad_alloc si FFTW n'a pas la mémoire.
    void preparer (int ordre, Realisation realisation);

    int taille() const noexcept { return tailleTrame; }
    Realisation realisation() const noexcept;

    // Deux tableaux distincts, chacun le début d'un TamponAligne : signal, N échantillons réels ;
    // spectre, N + 2 flottants, les cases 0..N/2 complexes entrelacées (réel, imaginaire).
    // Les plans s'y exécutent tels quels. L'entrée de chaque sens est détruite.
    void avant (float* signal, float* spectre) noexcept;
    // Seules les cases 0 … casesJustes − 1 et N/2 sont sûres d'être justes (les autres ne sont pas
    // toutes calculées) ; celles-là, au bit près comme par la transformée entière.
    void avant (float* signal, float* spectre, int casesJustes) noexcept;
    void inverse (float* spectre, float* signal) noexcept;

private:
    struct Fftw;

    int tailleTrame = 0;
    std::unique_ptr<juce::dsp::FFT> fftJuce;
    TamponAligne travailJuce;   // 2N : la FFT de JUCE travaille sur place
    std::unique_ptr<Fftw> fftw;
};
