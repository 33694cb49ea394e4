#include "Transformee.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <new>

#include <fftw3.h>

// Les plans travaillent sur des tampons alignés qui leur appartiennent : le tampon de travail du
// moteur n'a pas l'alignement que les plans vectorisés exigent. Hors place, ils évitent aussi
// les copies internes qu'un plan sur place s'impose.
struct Transformee::Fftw
{
    explicit Fftw (int n)
        : signal (fftwf_alloc_real ((size_t) n)),
          spectre (fftwf_alloc_real ((size_t) n + 2))
    {
        planificateurPartage();
        auto* complexe = reinterpret_cast<fftwf_complex*> (spectre);
        // Des plans estimés : choisis en quelques millisecondes, et les mêmes d'un processus à
        // l'autre, alors que des plans mesurés changeaient le rendu à chaque lancement.
        // Le signal est recopié à chaque appel : le plan peut l'écraser, ce qui lui évite une copie.
        avant = fftwf_plan_dft_r2c_1d (n, signal, complexe, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        inverse = fftwf_plan_dft_c2r_1d (n, complexe, signal, FFTW_ESTIMATE);
    }

    ~Fftw()
    {
        fftwf_destroy_plan (avant);
        fftwf_destroy_plan (inverse);
        fftwf_free (signal);
        fftwf_free (spectre);
    }

    Fftw (const Fftw&) = delete;
    Fftw& operator= (const Fftw&) = delete;

    bool valide() const noexcept
    {
        return signal != nullptr && spectre != nullptr && avant != nullptr && inverse != nullptr;
    }

    // D'autres greffons de l'hôte peuvent planifier avec la même libfftw3f au même moment :
    // un verrou à nous ne les protégerait pas, celui de FFTW couvre tout le processus.
    static void planificateurPartage()
    {
        [[maybe_unused]] static const bool fait = []
        {
            fftwf_make_planner_thread_safe();
            return true;
        }();
    }

    float* signal;
    float* spectre;
    fftwf_plan avant = nullptr, inverse = nullptr;
};

Transformee::Transformee() = default;
Transformee::~Transformee() = default;
Transformee::Transformee (Transformee&&) noexcept = default;
Transformee& Transformee::operator= (Transformee&&) noexcept = default;

void Transformee::preparer (int ordre, Realisation voulue)
{
    fftw.reset();
    fftJuce.reset();
    tailleTrame = 1 << ordre;

    if (voulue == Realisation::juce)
    {
        fftJuce = std::make_unique<juce::dsp::FFT> (ordre);
        return;
    }

    // Un plan estimé ne manque que faute de mémoire : pas de repli sur la FFT de JUCE, qui
    // verrouillerait le fil audio à chaque appel.
    fftw = std::make_unique<Fftw> (tailleTrame);
    if (! fftw->valide())
    {
        fftw.reset();
        throw std::bad_alloc();
    }
}

Transformee::Realisation Transformee::realisation() const noexcept
{
    return fftw != nullptr ? Realisation::fftw : Realisation::juce;
}

void Transformee::avant (float* travail) const noexcept
{
    if (fftw != nullptr)
    {
        std::copy (travail, travail + tailleTrame, fftw->signal);
        fftwf_execute (fftw->avant);
        std::copy (fftw->spectre, fftw->spectre + tailleTrame + 2, travail);
        return;
    }
    fftJuce->performRealOnlyForwardTransform (travail, true);
}

void Transformee::inverse (float* travail) const noexcept
{
    if (fftw != nullptr)
    {
        std::copy (travail, travail + tailleTrame + 2, fftw->spectre);
        fftwf_execute (fftw->inverse);
        std::copy (fftw->signal, fftw->signal + tailleTrame, travail);
        return;
    }
    fftJuce->performRealOnlyInverseTransform (travail);
}
