#pragma once

#include "AnalyseCommune.h"
#include "CanalSpectral.h"
#include "Couleur.h"
#include "DecisionsSpectrales.h"
#include "EstimateurEnveloppe.h"

#include <array>
#include <vector>

// Une attaque à travers la trame. Chaque région tourne d'un angle à elle : un clic, qui occupe
// toutes les cases avec une phase qui dit son instant, s'étalerait en autant d'impulsions de la
// largeur d'une région. Dans les trames qui entourent son passage au centre de la fenêtre, chaque
// case de destination où l'attaque l'emporte prend la phase que l'attaque a dans l'analyse à
// cette case ; l'attaque garde son instant. Rien de l'état des trames n'en est changé.
class RemiseEnPhase
{
public:
    static constexpr int canauxMax = 2;

    void preparer (int tailleTrame, double sampleRate);   // alloue
    void oublier() noexcept;

    // Une fois par trame, après les régions. place : celle de l'attaque que le détecteur vient de
    // voir entrer (−1 sinon) ; pendant qu'une attaque est suivie, celles qui entrent n'en sont pas
    // de nouvelles. Rend vrai quand cette trame est à remettre en phase.
    bool suivre (int place, const CanalSpectral* const canaux[], int nombre, const Regions& regions) noexcept;

    // Dans une trame remise en phase, avant deplacer : la couleur de la part d'attaque, tirée de sa
    // propre enveloppe (celle de la trame est surtout celle du son tenu dessous).
    void colorerAttaque (EstimateurEnveloppe& estimateur, const CanalSpectral* const canaux[], int nombre, float phi) noexcept;

    // Le déplacement de chaque canal dans une trame remise en phase, à la place du déplacement
    // ordinaire. commune : celle d'une paire liée, nulle sinon (l'image de la paire y est gardée
    // comme ailleurs).
    void deplacer (CanalSpectral* const canaux[], int nombre, const DecisionsSpectrales& decisions,
                   const AnalyseCommune* commune, float beta) const noexcept;

    // Les attaques suivies depuis la préparation (une par paire liée) : les tests les comptent.
    int attaquesSuivies() const noexcept { return nombreAttaques; }

private:
    void attaque (const CanalSpectral& canal, int v, int k, float& re, float& im) const noexcept;
    bool domine (const CanalSpectral* const canaux[], int nombre, int k) const noexcept;

    int tailleTrame = 0, saut = 0;
    int caseBasse = 0;   // sous 150 Hz, les régions gardent leur rotation
    int trameAttaque = -1, centreAttaque = 0;
    int nombreAttaques = 0;
    std::array<std::vector<float>, canauxMax> avantReel, avantImaginaire;   // le spectre à la détection
    std::vector<float> avanceParTrame, predictionCos, predictionSin;       // par case
    std::vector<float> magnitudeAttaque, enveloppeAttaque;                 // N/2 + 1 chacun
    Couleur couleurAttaque;
};
