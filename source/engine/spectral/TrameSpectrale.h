#pragma once

#include "AnalyseCommune.h"
#include "AnalyseSynthese.h"
#include "CanalSpectral.h"
#include "DecisionsSpectrales.h"
#include "DetecteurAttaques.h"
#include "EstimateurEnveloppe.h"
#include "ImageStereo.h"
#include "Robot.h"

// Les canaux d'une trame : un seul ; deux identiques au bit près (une voix mono sur une piste
// stéréo : la trame du premier, copiée) ; deux canaux liés, qui décident ensemble.
enum class Disposition { mono, jumeaux, lies };

// Ce qu'une trame reçoit : les rapports de hauteur β et de formant φ, la quantité de robot (0..1)
// et la note de sa porteuse.
struct ReglagesTrame
{
    float beta = 1.0f, phi = 1.0f;
    float robot = 0.0f;
    double noteRobot = 0.0;
};

// Une trame de N échantillons, tous les N/8 : le vocodeur de phase à verrouillage sur les pics.
// Chaque pic emporte sa région d'un nombre entier de cases ; les formants suivent l'enveloppe lue
// au rapport de formant.
class TrameSpectrale
{
public:
    static constexpr int canauxMax = 2;

    void preparer (int ordre, double sampleRate, Transformee::Fabrique fabrique = nullptr);   // alloue

    int taille() const noexcept { return fft.taille(); }
    int saut() const noexcept   { return fft.saut(); }
    float gainAdditionRecouvrement() const noexcept { return fft.gainAdditionRecouvrement(); }
    bool parFftw() const noexcept { return fft.parFftw(); }

    // Les rotations des trames précédentes et l'attaque en cours oubliées : à la reprise du chemin
    // spectral.
    void oublierTrames() noexcept
    {
        decisions.oublier();
        detecteur.oublier();
    }

    // Les attaques suivies depuis la préparation ; les tests comparent aussi avec une trame qui ne
    // les suit pas.
    int attaquesSuivies() const noexcept { return decisions.remise.attaquesSuivies(); }
    void suivreLesAttaques (bool oui) noexcept { suivre = oui; }

    // Analyse l'anneau d'entrée de chaque canal depuis la position p et ajoute la trame à son
    // anneau de sortie. Les jumeaux : le second reçoit l'état du premier.
    void traiter (CanalSpectral* const canaux[], Disposition disposition, int p, const ReglagesTrame& reglages,
                  Robot& robot) noexcept;

private:
    template <int nombre>
    void deplacer (CanalSpectral* const canaux[]) noexcept;
    void synthetiser (CanalSpectral& canal, int p, double energie, const ReglagesTrame& reglages, const Robot& robot) noexcept;

    AnalyseSynthese fft;
    DetecteurAttaques detecteur;
    EstimateurEnveloppe estimateur;
    AnalyseCommune commune;
    DecisionsSpectrales decisions;
    bool suivre = true;
};
