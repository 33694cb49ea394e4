#pragma once

#include "OndriseEditor.h"
#include "shell/OndriseProcessor.h"

#include <functional>

// Un bouton rotatif : jauge en arc, aiguille, libellé et valeur. Le curseur interne reçoit la
// souris et porte le lien au paramètre ; le bouton dessine tout.
class OndriseEditor::Bouton final : public juce::Component,
                                    public juce::SettableTooltipClient
{
public:
    static constexpr float opaciteEteinte = 0.4f;

    Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, const juce::String& libelleBouton,
            const juce::String& aide, bool depuisZero);

    void allumer (bool b);
    bool estAllume() const noexcept      { return allume; }
    juce::Slider& curseurInterne()       { return curseur; }
    juce::String texteValeur() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Slider curseur;
    std::unique_ptr<juce::SliderParameterAttachment> attache;
    juce::String libelle;
    bool arcDepuisZero;
    bool allume = true;
    juce::RangedAudioParameter& parametre;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bouton)
};

// Un bouton-pilule de la rangée des personnages.
class OndriseEditor::Pilule final : public juce::Component,
                                    public juce::SettableTooltipClient
{
public:
    explicit Pilule (const juce::String& texte);

    std::function<void()> auClic;
    bool choisie = false;

    const juce::String& texte() const noexcept { return libelle; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::String libelle;
    bool survolee = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pilule)
};

// Un interrupteur en pilule, lié à un paramètre booléen.
class OndriseEditor::Interrupteur final : public juce::Component,
                                          public juce::SettableTooltipClient
{
public:
    static constexpr float opaciteEteinte = 0.5f;

    Interrupteur (juce::RangedAudioParameter& parametre, const juce::String& libelleInterrupteur,
                  std::function<void()> changement);

    bool etat = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::String libelle;
    std::function<void()> auChangement;
    bool survole = false;
    std::unique_ptr<juce::ParameterAttachment> attache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Interrupteur)
};

// Une pilule d'options côte à côte, liée à un paramètre de choix.
class OndriseEditor::Segments final : public juce::Component,
                                      public juce::SettableTooltipClient
{
public:
    Segments (juce::RangedAudioParameter& parametre, const juce::StringArray& optionsSegments);

    int choix = 0;

    int indiceSurvole() const noexcept  { return indexSurvol; }
    int optionSous (int x) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::StringArray options;
    int indexSurvol = -1;
    std::unique_ptr<juce::ParameterAttachment> attache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segments)
};

// La grille des seize pas : marche/arrêt en haut, note au milieu, effet de bande en bas.
// Elle ne garde aucune copie du motif : elle le relit à chaque dessin et à chaque geste.
class OndriseEditor::Grille final : public juce::Component,
                                    public juce::SettableTooltipClient
{
public:
    static constexpr float largeurEtiquettes = 46.0f;
    static constexpr float opaciteHorsLongueur = 0.28f;
    static constexpr float opaciteSequenceurEteint = 0.55f;

    explicit Grille (OndriseProcessor& p);

    int pasEnCours = -1;
    int nbPas = 16;
    bool sequenceurAllume = false;

    float opaciteColonne (int k) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    float pasColonne() const noexcept;
    float hauteurNotes() const noexcept;
    int colonneSous (float x) const noexcept;
    void noteDepuisY (juce::Point<float> position);

    OndriseProcessor& processeur;
    int modeGlisse = 0;
    bool valeurPeinte = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Grille)
};
