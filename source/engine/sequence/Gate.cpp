#include "Gate.h"

#include "engine/Bornes.h"

#include <algorithm>
#include <cmath>

void Gate::preparer (int tailleTrame)
{
    retard.resize ((std::size_t) tailleTrame);
    reinitialiser();
}

void Gate::reinitialiser() noexcept
{
    std::fill (retard.begin(), retard.end(), 1.0f);
    enveloppe = 1.0f;
}

void Gate::debutBloc (const Reglages& reglages, double sampleRate) noexcept
{
    fraction = borne (reglages, &Reglages::gate) / 100.0f;
    const auto constante = borne (reglages, &Reglages::douceur) * 0.039 / 100.0 + 0.001;
    coefficient = (float) (1.0 - std::exp (-1.0 / (constante * sampleRate)));
}

float Gate::traiter (const EtatPas& pas, bool sequence, int position) noexcept
{
    const auto cible = (! sequence || (pas.actif && pas.position < fraction)) ? 1.0f : 0.0f;
    enveloppe += (cible - enveloppe) * coefficient;

    auto& place = retard[(std::size_t) position];
    const auto retardee = place;
    place = enveloppe;
    return retardee;
}
