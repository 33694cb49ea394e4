#include "Transformee.h"

#include <algorithm>
#include <mutex>

#if ONDRISE_FFTW
 #include <fftw3.h>
#endif

#if ONDRISE_FFTW
// Les plans travaillent sur des tampons alignés qui leur appartiennent : le tampon de travail du
// moteur n'a pas l'alignement que les plans vectorisés exigent. Hors place, ils évitent aussi
// les copies internes qu'un plan sur place s'impose.
struct Transformee::Fftw
{
    explicit Fftw (int n)
        : signal (fftwf_alloc_real ((size_t) n)),
          spectre (fftwf_alloc_real ((size_t) n + 2))
    {
        // Le planificateur de FFTW n'est pas réentrant ; plusieurs instances du greffon
        // peuvent se préparer en même temps.
        const std::lock_guard<std::mutex> verrou (planificateur());
        auto* complexe = reinterpret_cast<fftwf_complex*> (spectre);
        // Le signal est recopié à chaque appel : le plan peut l'écraser, ce qui lui évite une copie.
        avant = fftwf_plan_dft_r2c_1d (n, signal, complexe, FFTW_MEASURE | FFTW_DESTROY_INPUT);
        inverse = fftwf_plan_dft_c2r_1d (n, complexe, signal, FFTW_MEASURE);
    }

    ~Fftw()
    {
        const std::lock_guard<std::mutex> verrou (planificateur());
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

    static std::mutex& planificateur()
    {
        static std::mutex m;
        return m;
    }

    float* signal;
    float* spectre;
    fftwf_plan avant = nullptr, inverse = nullptr;
};
#else
struct Transformee::Fftw
{
};
#endif

Transformee::Transformee() = default;
Transformee::~Transformee() = default;
Transformee::Transformee (Transformee&&) noexcept = default;
Transformee& Transformee::operator= (Transformee&&) noexcept = default;

bool Transformee::fftwDisponible() noexcept
{
    return ONDRISE_FFTW != 0;
}

void Transformee::preparer (int ordre, Realisation voulue)
{
    fftw.reset();
    fftJuce.reset();
    tailleTrame = 1 << ordre;

#if ONDRISE_FFTW
    if (voulue == Realisation::fftw)
    {
        fftw = std::make_unique<Fftw> (tailleTrame);
        if (fftw->valide())
            return;
        fftw.reset();
    }
#else
    juce::ignoreUnused (voulue);
#endif
    fftJuce = std::make_unique<juce::dsp::FFT> (ordre);
}

Transformee::Realisation Transformee::realisation() const noexcept
{
    return fftw != nullptr ? Realisation::fftw : Realisation::juce;
}

void Transformee::avant (float* travail) const noexcept
{
#if ONDRISE_FFTW
    if (fftw != nullptr)
    {
        std::copy (travail, travail + tailleTrame, fftw->signal);
        fftwf_execute (fftw->avant);
        std::copy (fftw->spectre, fftw->spectre + tailleTrame + 2, travail);
        return;
    }
#endif
    fftJuce->performRealOnlyForwardTransform (travail, true);
}

void Transformee::inverse (float* travail) const noexcept
{
#if ONDRISE_FFTW
    if (fftw != nullptr)
    {
        std::copy (travail, travail + tailleTrame + 2, fftw->spectre);
        fftwf_execute (fftw->inverse);
        std::copy (fftw->signal, fftw->signal + tailleTrame, travail);
        return;
    }
#endif
    fftJuce->performRealOnlyInverseTransform (travail);
}
