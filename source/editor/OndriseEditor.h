#pragma once

#include "theme/Suivi.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class OndriseProcessor;

// La fenêtre du plug-in : elle construit, place et relie les contrôles ; chacun se peint lui-même.
class OndriseEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    class Bouton;
    class Pilule;
    class Interrupteur;
    class Segments;
    class Grille;

    // Les rectangles de la mise en page, recalculés par resized et lus par paint.
    struct Zones
    {
        juce::Rectangle<int> entete, personnages, voix, texture, sequence,
                             sectionSequenceur, rangeeSequenceur, colonneDroite, bandeBas;
    };

    static constexpr int largeur = 980;
    static constexpr int hauteur = 624;
    static constexpr int nombreBoutons = 14;
    static constexpr int periodeMs = 33;
    static constexpr int ticksParSondage = 30;

    // L'ordre des boutons, qui est aussi celui de la mise en page.
    enum IndiceBouton { bPitch, bFormant, bRobot, bNoteRobot, bRing, bFreqRing, bDrive, bCrush, bEau,
                        bGate, bDouceur, bLongueur, bMix, bSortie };

    explicit OndriseEditor (OndriseProcessor&);
    ~OndriseEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void appliquerTheme (bool sombre);
    void rafraichir();
    void rafraichirSequenceur();
    void dessinerPanneau (juce::Graphics&, juce::Rectangle<int> zone, const juce::String& titre) const;

    // Accès en lecture pour les tests et l'outil de captures.
    const Zones& zones() const noexcept                 { return zonesCourantes; }
    Bouton& bouton (int indice) const                   { return *boutons[(size_t) indice]; }
    Pilule& pilule (int indice) const                   { return *pilules[(size_t) indice]; }
    Interrupteur& interrupteurSequence() const          { return *sequenceur; }
    Interrupteur& interrupteurTernaire() const          { return *ternaire; }
    Segments& selecteurVitesse() const                  { return *vitesse; }
    Grille& grilleMotif() const                         { return *grille; }
    brimela::theme::Suivi& suiviTheme() noexcept        { return suivi; }
    juce::LookAndFeel_V4& apparence() noexcept          { return apparenceV4; }
    juce::String ligneRetard() const;
    juce::String ligneTempo() const;

private:
    void appliquerPersonnage (int indice);

    OndriseProcessor& processeur;

    std::array<std::unique_ptr<Bouton>, nombreBoutons> boutons;
    std::vector<std::unique_ptr<Pilule>> pilules;
    std::unique_ptr<Interrupteur> sequenceur;
    std::unique_ptr<Interrupteur> ternaire;
    std::unique_ptr<Segments> vitesse;
    std::unique_ptr<Grille> grille;

    juce::LookAndFeel_V4 apparenceV4;
    juce::TooltipWindow infobulles;

    int dernierPersonnage = -2;
    Zones zonesCourantes;

    brimela::theme::Suivi suivi;
    int compteurTicks = 0;

    std::atomic<float>* robotBrut = nullptr;
    std::atomic<float>* ringBrut = nullptr;
    std::atomic<float>* longueurBrut = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndriseEditor)
};
