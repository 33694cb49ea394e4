#include "Transposition.h"

#include "engine/MoteurVoix.h"

#include <algorithm>

namespace transposition
{
    std::vector<float> parLeMoteur (const std::vector<float>& x, double fs, double pitch, double formant)
    {
        MoteurVoix moteur;
        moteur.preparer (fs, 1);
        Reglages r;
        r.pitch = (float) pitch;
        r.formant = (float) formant;
        const auto latence = (size_t) moteur.latence();
        std::vector<float> y (x.size() + latence, 0.0f);
        std::copy (x.begin(), x.end(), y.begin());
        for (size_t i = 0; i < y.size(); i += 512)
        {
            float* canaux[] = { y.data() + i };
            moteur.traiter (canaux, 1, (int) std::min<size_t> (512, y.size() - i), r, {});
        }
        return { y.begin() + (long) latence, y.end() };
    }
}
