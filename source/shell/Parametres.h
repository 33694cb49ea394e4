#pragma once

#include "engine/Reglages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Identifiants des dix-sept paramètres : le vocabulaire commun de tous les sous-systèmes.
namespace ids
{
    inline constexpr const char* pitch = "pitch";
    inline constexpr const char* formant = "formant";
    inline constexpr const char* robot = "robot";
    inline constexpr const char* noteRobot = "noteRobot";
    inline constexpr const char* ring = "ring";
    inline constexpr const char* freqRing = "freqRing";
    inline constexpr const char* drive = "drive";
    inline constexpr const char* crush = "crush";
    inline constexpr const char* eau = "eau";
    inline constexpr const char* sequence = "sequence";
    inline constexpr const char* vitesse = "vitesse";
    inline constexpr const char* ternaire = "ternaire";
    inline constexpr const char* longueur = "longueur";
    inline constexpr const char* gate = "gate";
    inline constexpr const char* douceur = "douceur";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* sortie = "sortie";
}

inline constexpr const char* typeArbre = "ONDRISE";
// Le motif, en texte, sur la racine de l'arbre.
inline constexpr const char* proprietePas = "pas";

// La classe de l'hôte, la lecture par bloc et la nature annoncée au réseau.
enum class Genre { continu, interrupteur, choix, entier };

// Ce qu'un personnage fait d'un paramètre : rien, le régler, ou le régler et le comparer.
enum class DansPersonnage { non, regle, compare };

// Un paramètre, déclaré une seule fois : l'arbre de l'hôte, la lecture par bloc, la liste
// d'ondrise-render, les entrées du réseau, les personnages et les contrôles de la fenêtre en sont tirés.
struct DescriptionParametre
{
    static constexpr int choixMax = 4;

    const char* id = nullptr;
    const char* nom = nullptr;                    // UTF-8, vu par l'hôte
    Genre genre = Genre::continu;
    float min = 0.0f, max = 1.0f, pas = 1.0f, defaut = 0.0f;
    float biais = 1.0f;                           // 1 : linéaire
    const char* unite = "";                       // le label de l'hôte
    juce::String (*texte) (float, int) = nullptr; // nullptr : le texte du framework
    std::array<const char*, choixMax> choix {};   // les textes d'un choix, dans l'ordre des indices

    // Le champ de Reglages rempli à chaque bloc : un seul des trois, selon le genre.
    float Reglages::* champFlottant = nullptr;
    bool Reglages::* champBooleen = nullptr;
    int32_t Reglages::* champEntier = nullptr;

    DansPersonnage personnage = DansPersonnage::non;
    const char* compareSi = nullptr;              // comparé seulement quand ce paramètre du personnage est engagé

    const char* libelle = nullptr;                // UTF-8, dans la fenêtre ; aucun pour un choix, dont les segments se lisent seuls
    const char* aide = nullptr;                   // UTF-8, bulle d'aide
    bool depuisZero = false;                      // l'arc du bouton part de zéro

    int nombreChoix() const noexcept;
    // Le nombre de valeurs annoncé au réseau : 2, les choix, max − min + 1, ou « continu ».
    int nombreValeurs() const noexcept;
    juce::StringArray textesChoix() const;
    void remplir (Reglages& reglages, float brut) const noexcept;
};

inline constexpr int nombreParametres = 17;

// Dans l'ordre de l'hôte.
const std::array<DescriptionParametre, nombreParametres>& tableParametres();

// L'indice d'un identifiant dans la table, ou −1.
int indiceParametre (const juce::String& id);
const DescriptionParametre& descriptionParametre (const char* id);

juce::AudioProcessorValueTreeState::ParameterLayout creerParametres();

// Le signe moins des textes affichés (U+2212).
juce::String signeMoins();

// Textes des valeurs : virgule décimale, signe moins U+2212.
juce::String texteDemiTons (float v, int longueurMax = 0);
juce::String texteNote (float v, int longueurMax = 0);
juce::String texteHertz (float v, int longueurMax = 0);
juce::String texteDecibels (float v, int longueurMax = 0);

// Le texte de la valeur courante, suivi de l'unité quand il ne la porte pas déjà (« 75 % », « +3,5 dB »).
juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre);

// Le biais de freqRing : 300 Hz au milieu de la course.
float biaisFreqRing();
