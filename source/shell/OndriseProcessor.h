#pragma once

#include "engine/MoteurVoix.h"
#include "shell/LienReseau.h"
#include "shell/ParametresHote.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class OndriseProcessor : public juce::AudioProcessor
{
public:
    // Les formats du plug-in rejoignent le réseau des instances ; les outils, les bancs et les tests
    // restent isolés, sauf ceux du réseau.
    enum class Reseau { isole, membre };

    explicit OndriseProcessor (Reseau reseau = Reseau::isole);
    ~OndriseProcessor() override;

    const juce::String getName() const override { return "Ondrise"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState& parametres() noexcept { return arbre; }
    const MoteurVoix& moteurVoix() const noexcept             { return moteur; }
    brimela::reseau::Membre& membreReseau() noexcept          { return lienReseau.membre(); }

    Reglages lireReglages() const noexcept;

    // Fréquences d'échantillonnage prises en charge. Hors de cette plage (ou non finie), la
    // préparation le signale dans le journal, annonce une latence nulle, et le son passe intact.
    static constexpr double frequenceMin = 8000.0, frequenceMax = 384000.0;
    static bool frequencePriseEnCharge (double sampleRate) noexcept;
    bool frequenceRefusee() const noexcept { return refusee.load (std::memory_order_relaxed); }

    void reglerPas (int index, const Pas& pas);
    void reglerMotif (const Motif& motif);
    Motif lireMotif() const noexcept { return moteur.lireMotif(); }

    void appliquerPersonnage (int index);
    int personnageActuel() const;
    juce::String nomPersonnage (int index) const;
    juce::String descriptionPersonnage (int index) const;

private:
    static BusesProperties bus();
    void ecrireProprietePas();

    juce::AudioProcessorValueTreeState arbre;
    MoteurVoix moteur;
    // Déclaré après le moteur : détruit le premier, le fil de son membre arrêté avant tout le reste.
    LienReseau lienReseau;

    std::array<std::atomic<float>*, nombreParametres> valeursBrutes {};
    int latenceAnnoncee = 0;
    std::atomic<bool> refusee { false };
    // Le motif et sa propriété « pas » changent ensemble, à l'abri de la copie que fait la
    // sauvegarde et de la préparation qui relit et réécrit le motif ; jamais pris par processBlock,
    // qui lit le motif du moteur sans verrou.
    juce::CriticalSection verrouMotif;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndriseProcessor)
};
