#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

// La paire de transformées réelles du moteur. L'échelle de l'inverse n'est pas supposée :
// le moteur la mesure à la préparation.
class Transformee
{
public:
    // Alloue : à n'appeler qu'en préparation.
    void preparer (int ordre);

    int taille() const noexcept { return fft != nullptr ? fft->getSize() : 0; }
    bool prete() const noexcept { return fft != nullptr; }

    // travail : 2N flottants ; N échantillons réels en entrée, N complexes entrelacés en sortie.
    void avant (float* travail) const noexcept { fft->performRealOnlyForwardTransform (travail); }

    // travail : les cases 0..N/2 complexes entrelacées ; N échantillons réels en sortie.
    void inverse (float* travail) const noexcept { fft->performRealOnlyInverseTransform (travail); }

private:
    std::unique_ptr<juce::dsp::FFT> fft;
};
