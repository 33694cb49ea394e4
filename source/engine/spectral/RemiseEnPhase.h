#pragma once

#include "CanalSpectral.h"
#include "Couleur.h"
#include "EstimateurEnveloppe.h"
#include "Regions.h"

#include <array>
#include <vector>

// Une attaque à travers la trame. Chaque région tourne d'un angle à elle : un clic, qui occupe
// toutes les cases avec une phase qui dit son instant, s'étalerait en autant d'impulsions de la
// largeur d'une région. Dans les trames qui entourent son passage au centre de la fenêtre, chaque
// case de destination où l'attaque l'emporte prend la phase que l'attaque a dans l'analyse à
// cette case ; l'attaque garde son instant. Rien de l'état des trames n'en est changé.
// C'est une décision : pour chaque case de destination, la case source, la rotation et le gain,
// que le déplacement de la trame lit comme il lit les régions.
class RemiseEnPhase
{
public:
    static constexpr int canauxMax = 2;

    void preparer (int tailleTrame, double sampleRate);   // alloue
    void oublier() noexcept;

    // Une fois par trame, après les régions et la couleur. place : celle de l'attaque que le
    // détecteur vient de voir entrer (−1 sinon) ; pendant qu'une attaque est suivie, celles qui
    // entrent n'en sont pas de nouvelles. Rend vrai quand cette trame est remise en phase : chaque
    // case de destination y est alors placée.
    bool decider (int place, const CanalSpectral* const canaux[], int nombre, const Regions& regions,
                  const Couleur& couleur, EstimateurEnveloppe& estimateur, float phi, float beta) noexcept;

    // Dans une trame remise en phase : la source de chaque case de destination (−1 : aucune), la
    // rotation (cosinus, sinus) et le gain qui l'y mènent.
    const int* sources() const noexcept      { return source.data(); }
    const float* cosinus() const noexcept    { return cosinusPose.data(); }
    const float* sinus() const noexcept      { return sinusPose.data(); }
    const float* gains() const noexcept      { return gainPose.data(); }

    // Vrai à la trame où l'attaque suivie s'est révélée faite de partiels et laissée aux régions.
    bool laissee() const noexcept { return laisseeAuxRegions; }

    // Les attaques suivies depuis la préparation (une par paire liée) : les tests les comptent.
    int attaquesSuivies() const noexcept { return nombreAttaques; }

private:
    bool suivre (int place, const CanalSpectral* const canaux[], int nombre, const Regions& regions) noexcept;
    void mesurerAttaque (const CanalSpectral* const canaux[], int nombre) noexcept;
    bool tonale() const noexcept;
    void colorerAttaque (EstimateurEnveloppe& estimateur, float phi) noexcept;
    void placer (const CanalSpectral* const canaux[], int nombre, const Regions& regions, const Couleur& couleur,
                 float beta) noexcept;
    void attaque (const CanalSpectral& canal, int v, int k, float& re, float& im) const noexcept;
    bool domine (const CanalSpectral* const canaux[], int nombre, int k) const noexcept;

    int tailleTrame = 0, saut = 0;
    int caseBasse = 0;   // sous 150 Hz, les régions gardent leur rotation
    int caseHautePlatitude = 0;
    int trameAttaque = -1, centreAttaque = 0;
    int nombreAttaques = 0;
    bool laisseeAuxRegions = false;
    std::array<std::vector<float>, canauxMax> avantReel, avantImaginaire;   // le spectre à la détection
    std::vector<float> avanceParTrame, predictionCos, predictionSin;       // par case
    std::vector<float> magnitudeAttaque, enveloppeAttaque;                 // N/2 + 1 chacun
    Couleur couleurAttaque;
    std::vector<int> source;                                               // N/2 + 1
    std::vector<float> cosinusPose, sinusPose, gainPose;                   // N/2 + 1 chacun
};
