#pragma once

#include "MiseEnPage.h"
#include "shell/Parametres.h"
#include "theme/Suivi.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

    static constexpr int largeur = 980;
    static constexpr int hauteur = 624;
    static constexpr int periodeMs = 33;
    static constexpr int ticksParSondage = 30;

    explicit OndriseEditor (OndriseProcessor&);
    ~OndriseEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void appliquerTheme (bool sombre);
    void rafraichir();
    // Éteint chaque contrôle dont le paramètre qui l'allume (la table) n'est pas engagé.
    void rafraichirAllumages();
    void dessinerPanneau (juce::Graphics&, juce::Rectangle<int> zone, const juce::String& titre) const;

    // Accès en lecture pour les tests et l'outil de captures.
    const MiseEnPage& miseEnPage() const noexcept      { return miseEnPageCourante; }
    // Le contrôle d'un paramètre, par son identifiant.
    Bouton& bouton (const juce::String& id) const;
    Interrupteur& interrupteur (const juce::String& id) const;
    Segments& segments (const juce::String& id) const;
    juce::Component& controle (const juce::String& id) const;
    Pilule& pilule (int indice) const                   { return *pilules[(size_t) indice]; }
    Grille& grilleMotif() const                         { return *grille; }
    brimela::theme::Suivi& suiviTheme() noexcept        { return suivi; }
    juce::LookAndFeel_V4& apparence() noexcept          { return apparenceV4; }
    juce::String ligneRetard() const;
    juce::String ligneTempo() const;

private:
    // Un contrôle éteint tant que le paramètre qui l'allume n'est pas engagé.
    struct Allumage
    {
        juce::Component* controle;
        Bouton* bouton;                              // nullptr : un interrupteur ou des segments
        const juce::RangedAudioParameter* source;
    };

    void creerControle (const DescriptionParametre& d);
    void appliquerPersonnage (int indice);

    OndriseProcessor& processeur;

    // Chaque contrôle avec l'identifiant de son paramètre, dans l'ordre des panneaux puis des rangs
    // de la table.
    template <class Controle>
    using Controles = std::vector<std::pair<const char*, std::unique_ptr<Controle>>>;

    Controles<Bouton> boutons;
    std::vector<std::unique_ptr<Pilule>> pilules;
    Controles<Interrupteur> interrupteurs;
    Controles<Segments> lesSegments;
    std::unique_ptr<Grille> grille;
    // Les interrupteurs et segments de la rangée du séquenceur.
    std::vector<juce::Component*> controlesRangee;
    std::vector<Allumage> allumages;

    juce::LookAndFeel_V4 apparenceV4;
    juce::TooltipWindow infobulles;

    int dernierPersonnage = -2;
    MiseEnPage miseEnPageCourante;   // recalculée par resized, lue par paint

    brimela::theme::Suivi suivi;
    int compteurTicks = 0;

    const juce::RangedAudioParameter* sequence = nullptr;
    std::atomic<float>* longueurBrut = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndriseEditor)
};
