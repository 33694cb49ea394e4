#pragma once

// Les valeurs lissées du moteur (lissage à un pôle de 20 ms, par échantillon).
struct ValeursLissees
{
    float pitch = 0.0f;    // demi-tons
    float formant = 0.0f;  // demi-tons
    float robot = 0.0f;    // 0..1
    float ring = 0.0f;     // 0..1
    float drive = 0.0f;    // 0..1
    float crush = 0.0f;    // 0..1
    float eau = 0.0f;      // 0..1
    float mix = 1.0f;      // 0..1
    float gain = 1.0f;     // linéaire

    void approcher (const ValeursLissees& cible, float a) noexcept
    {
        pitch   += (cible.pitch   - pitch)   * a;
        formant += (cible.formant - formant) * a;
        robot   += (cible.robot   - robot)   * a;
        ring    += (cible.ring    - ring)    * a;
        drive   += (cible.drive   - drive)   * a;
        crush   += (cible.crush   - crush)   * a;
        eau     += (cible.eau     - eau)     * a;
        mix     += (cible.mix     - mix)     * a;
        gain    += (cible.gain    - gain)    * a;
    }
};

// Un étage n'est calculé que tant que sa quantité lissée dépasse ce seuil.
constexpr float seuilEtage = 0.0005f;
