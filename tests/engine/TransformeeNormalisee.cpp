#include "TransformeeNormalisee.h"

namespace
{
    // FFTW, l'inverse divisé par N ; les tableaux sont ceux du moteur, alignés comme FFTW le veut.
    class Normalisee final : public Transformee::Realisation
    {
    public:
        explicit Normalisee (int ordre) { fftw.preparer (ordre); }

        void avant (float* signal, float* spectre) noexcept override { fftw.avant (signal, spectre); }

        void inverse (float* spectre, float* signal) noexcept override
        {
            fftw.inverse (spectre, signal);
            const auto echelle = 1.0f / (float) fftw.taille();
            for (int i = 0; i < fftw.taille(); ++i)
                signal[i] *= echelle;
        }

    private:
        Transformee fftw;
    };
}

std::unique_ptr<Transformee::Realisation> transformeeNormalisee (int ordre)
{
    return std::make_unique<Normalisee> (ordre);
}
