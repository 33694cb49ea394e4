#pragma once

#include <array>
#include <vector>

namespace micro
{
    // Un limiteur de crête vraie : la voix qui sort du micro virtuel ne dépasse jamais −1 dBFS, même
    // entre ses échantillons (mesurée suréchantillonnée 4×, comme un convertisseur la reconstruit).
    // Il regarde devant lui (latence() échantillons de retard, 1 ms à 48 kHz) :
    // le gain descend en rampe avant une crête, reste au fond autour d'elle, puis remonte lentement.
    // Sous le plafond, le gain vaut exactement 1 : la sortie est l'entrée retardée, au bit près.
    class Limiteur
    {
    public:
        static constexpr int canauxMax = 2;
        // Le plafond visé, un peu sous −1 dBFS : l'écart entre l'estimation du limiteur (32 points par
        // phase) et celle d'un lecteur, et le gain qui varie sous son filtre, restent sous −1.
        static constexpr double plafondDb = -1.1;

        void preparer (double sampleRate, int canaux);   // alloue
        void reinitialiser() noexcept;

        // En place, n échantillons de canaux() canaux.
        void traiter (float* const* canaux, int n) noexcept;

        static constexpr int latence() noexcept { return demiFiltre + rampe - 1 + tenue; }
        int canaux() const noexcept { return nombreCanaux; }

    private:
        // Le filtre de suréchantillonnage : 32 points par phase, centré sur demiFiltre.
        static constexpr int points = 32, demiFiltre = points / 2;
        // Descente en 25 échantillons (0,5 ms), le fond tenu 8 échantillons de part et d'autre de la
        // crête : le filtre d'un lecteur, centré sur elle, y voit un gain constant.
        static constexpr int rampe = 25, tenue = 8;
        static constexpr int taille = 128;
        static_assert (demiFiltre + rampe + tenue + points < taille && 2 * rampe + 2 * tenue < taille);

        float crete (int position) const noexcept;

        std::array<std::array<float, points>, 3> phases {};
        std::vector<float> entrees[canauxMax];
        std::vector<float> requis, minima;
        int nombreCanaux = 1, ecriture = 0, sousUn = 0;
        double somme = rampe, enveloppe = 1.0, remontee = 0.0;
        float plafond = 1.0f, creteAvant = 0.0f;
    };
}
