#pragma once

#include <vector>

// Deux rendus du même signal (mono) comparés comme une oreille les compare : hauteur médiane et
// niveau efficace de chacun, distance log-spectrale moyenne de leurs trames voisées.
namespace comparaison
{
    struct Mesures
    {
        double hauteurA = 0.0, hauteurB = 0.0;   // Hz, médiane des trames voisées (YIN)
        double niveauA = 0.0, niveauB = 0.0;     // dBFS efficaces
        double distance = 0.0;                   // dB
    };

    Mesures mesurer (const std::vector<float>& a, const std::vector<float>& b, double sampleRate);

    // L'écart des enveloppes à long terme (dB efficaces) : spectres moyens des trames où les deux
    // signaux sont à moins de 40 dB de leur plus forte, en tiers d'octave de 100 Hz à 8 kHz (ou
    // 0,9 × Nyquist), le niveau moyen retiré. Une transposition qui garde les formants le laisse bas.
    double ecartEnveloppeLongTerme (const std::vector<float>& a, const std::vector<float>& b, double sampleRate);
}
