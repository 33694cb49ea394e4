#pragma once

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

    // travail : 2N flottants ; N échantillons réels en entrée, les cases 0..N/2 complexes
    // entrelacées (réel, imaginaire) en sortie. Au-delà de la case N/2, rien n'est garanti.
    void avant (float* travail) const noexcept;

    // travail : les cases 0..N/2 complexes entrelacées ; N échantillons réels en sortie.
    void inverse (float* travail) const noexcept;

private:
    struct Fftw;

    int tailleTrame = 0;
    std::unique_ptr<juce::dsp::FFT> fftJuce;
    std::unique_ptr<Fftw> fftw;
};
