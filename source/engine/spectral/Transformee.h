#pragma once

#include <memory>

// La paire de transformées réelles du moteur, par FFTW. L'échelle de l'inverse n'est pas supposée :
// le moteur la mesure à la préparation, si bien qu'une autre réalisation de la paire (celle de
// JUCE, que les tests et les bancs prennent pour point de comparaison) le sert aussi bien.
class Transformee
{
public:
    // Une autre réalisation : mêmes tableaux, mêmes cases ; l'échelle de l'inverse est libre.
    struct Realisation
    {
        virtual ~Realisation() = default;
        virtual void avant (float* signal, float* spectre) noexcept = 0;
        virtual void inverse (float* spectre, float* signal) noexcept = 0;
    };
    using Fabrique = std::unique_ptr<Realisation> (*) (int ordre);

    Transformee();
    ~Transformee();
    Transformee (Transformee&&) noexcept;
    Transformee& operator= (Transformee&&) noexcept;

    // Alloue et planifie : à n'appeler qu'en préparation. Sans fabrique, FFTW ; std::bad_alloc si
    // FFTW n'a pas la mémoire.
    void preparer (int ordre, Fabrique fabrique = nullptr);

    int taille() const noexcept { return tailleTrame; }
    bool parFftw() const noexcept { return fftw != nullptr; }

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
    std::unique_ptr<Fftw> fftw;
    std::unique_ptr<Realisation> autre;
};
