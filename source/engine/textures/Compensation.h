#pragma once

// Ramène le niveau après les textures vers celui d'avant, avec un plafond rapide de +3 dB.
class Compensation
{
public:
    void preparer (double sampleRate) noexcept;
    void reinitialiser() noexcept;

    // Puissances de l'échantillon, sommées sur les canaux : avant le Ring Mod et après sous l'eau.
    // Ne fait rien quand le poids est nul : l'état reste figé.
    void mettreAJour (double puissanceAvant, double puissanceApres, float poids) noexcept;

    float gain() const noexcept { return gainA; }

private:
    float a300 = 0.0f, attaque = 0.0f, relache = 0.0f, pasGain = 0.0f;
    float lentAvant = 0.0f, lentApres = 0.0f;
    float rapideAvant = 0.0f, rapideApres = 0.0f;
    float gainA = 1.0f;
};
