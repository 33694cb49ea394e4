#pragma once

#include "engine/Reglages.h"
#include "shell/BlocEtat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// La classe de l'hôte, la lecture par bloc et la nature annoncée au réseau.
enum class Genre { continu, interrupteur, choix, entier };

// Ce qu'un personnage fait d'un paramètre : rien, le régler, ou le régler et le comparer.
enum class DansPersonnage { non, regle, compare };

// Où la fenêtre et la console rangent un paramètre, dans l'ordre où elles les montrent.
enum class Panneau { voix, texture, sequence, pied };
inline constexpr std::array<Panneau, 4> panneaux { Panneau::voix, Panneau::texture, Panneau::sequence, Panneau::pied };

// Textes des valeurs : virgule décimale, signe moins U+2212.
juce::String texteDemiTons (float v, int longueurMax = 0);
juce::String texteNote (float v, int longueurMax = 0);
juce::String texteHertz (float v, int longueurMax = 0);
juce::String texteDecibels (float v, int longueurMax = 0);

// Un paramètre, déclaré une seule fois : l'arbre de l'hôte, la lecture par bloc, la liste
// d'ondrise-render, les entrées du réseau, les personnages, les contrôles de la fenêtre et ceux
// de la console en sont tirés.
struct DescriptionParametre
{
    static constexpr int choixMax = 4;

    const char* id = nullptr;
    const char* nom = nullptr;                    // UTF-8, vu par l'hôte
    Genre genre = Genre::continu;
    float min = 0.0f, max = 1.0f, pas = 1.0f, defaut = 0.0f;
    float centre = 0.0f;                          // la valeur au milieu de la course ; 0 : course linéaire
    const char* unite = "";                       // le label de l'hôte
    juce::String (*texte) (float, int) = nullptr; // nullptr : le texte du framework
    std::array<const char*, choixMax> choix {};   // les textes d'un choix, dans l'ordre des indices

    // Le champ de Reglages rempli à chaque bloc : un seul des trois, selon le genre.
    float Reglages::* champFlottant = nullptr;
    bool Reglages::* champBooleen = nullptr;
    int32_t Reglages::* champEntier = nullptr;

    DansPersonnage personnage = DansPersonnage::non;
    // Ce paramètre ne compte que quand celui-ci est engagé (au-dessus de 0,5) : la fenêtre et la
    // console l'éteignent sinon, et un personnage ne le compare que s'il engage celui-ci.
    const char* allumePar = nullptr;

    Panneau panneau = Panneau::voix;
    int rang = 0;                                 // la place dans son panneau
    const char* libelle = nullptr;                // UTF-8, dans la fenêtre ; aucun pour un choix, dont les segments se lisent seuls
    const char* aide = nullptr;                   // UTF-8, bulle d'aide
    bool depuisZero = false;                      // l'arc du bouton part de zéro

    // Les colonnes facultatives d'une ligne de la table. La plage de l'hôte est celle où le moteur
    // borne le champ, sauf quand l'hôte n'en montre qu'une partie.
    constexpr DescriptionParametre bornesHote (float bas, float haut) const noexcept { auto d = *this; d.min = bas; d.max = haut; return d; }
    constexpr DescriptionParametre avecUnite (const char* u) const noexcept        { auto d = *this; d.unite = u; return d; }
    constexpr DescriptionParametre avecTexte (juce::String (*t) (float, int)) const noexcept { auto d = *this; d.texte = t; return d; }
    constexpr DescriptionParametre centreSur (float c) const noexcept              { auto d = *this; d.centre = c; return d; }
    constexpr DescriptionParametre dansPersonnage (DansPersonnage p) const noexcept { auto d = *this; d.personnage = p; return d; }
    constexpr DescriptionParametre seulementAvec (const char* autre) const noexcept { auto d = *this; d.allumePar = autre; return d; }
    constexpr DescriptionParametre controle (Panneau p, int r, const char* l, const char* a, bool zero = false) const noexcept
    {
        auto d = *this;
        d.panneau = p;
        d.rang = r;
        d.libelle = l;
        d.aide = a;
        d.depuisZero = zero;
        return d;
    }

    constexpr int nombreChoix() const noexcept
    {
        int n = 0;
        while (n < choixMax && choix[(size_t) n] != nullptr)
            ++n;
        return n;
    }

    // Le nombre de valeurs annoncé au réseau : 2, les choix, max − min + 1, ou « continu ».
    int nombreValeurs() const noexcept;
    bool enPas() const noexcept { return genre != Genre::continu; }
    juce::NormalisableRange<float> plage() const;
    juce::StringArray textesChoix() const;
    void remplir (Reglages& reglages, float brut) const noexcept;
};

// Les lignes de la table : le défaut de chaque paramètre est celui de son champ dans Reglages, sa
// plage celle où le moteur borne ce champ.
namespace lignesTable
{
    inline constexpr Reglages defauts {};

    constexpr DescriptionParametre ligne (const char* id, const char* nom, Genre genre, float min, float max, float defaut) noexcept
    {
        DescriptionParametre d;
        d.id = id;
        d.nom = nom;
        d.genre = genre;
        d.min = min;
        d.max = max;
        d.defaut = defaut;
        return d;
    }

    constexpr DescriptionParametre flottant (const char* id, const char* nom, float Reglages::* champ, float pas) noexcept
    {
        auto d = ligne (id, nom, Genre::continu, bornesReglages.min.*champ, bornesReglages.max.*champ, defauts.*champ);
        d.pas = pas;
        d.champFlottant = champ;
        return d;
    }

    constexpr DescriptionParametre entier (const char* id, const char* nom, int32_t Reglages::* champ) noexcept
    {
        auto d = ligne (id, nom, Genre::entier, (float) (bornesReglages.min.*champ), (float) (bornesReglages.max.*champ),
                        (float) (defauts.*champ));
        d.champEntier = champ;
        return d;
    }

    constexpr DescriptionParametre interrupteur (const char* id, const char* nom, bool Reglages::* champ) noexcept
    {
        auto d = ligne (id, nom, Genre::interrupteur, 0.0f, 1.0f, defauts.*champ ? 1.0f : 0.0f);
        d.champBooleen = champ;
        return d;
    }

    // Un choix par texte : autant de valeurs que le moteur en accepte (vérifié à la compilation).
    constexpr DescriptionParametre choix (const char* id, const char* nom, int32_t Reglages::* champ,
                                          std::array<const char*, DescriptionParametre::choixMax> textes) noexcept
    {
        auto d = entier (id, nom, champ);
        d.genre = Genre::choix;
        d.choix = textes;
        return d;
    }
}

// Les paramètres, dans l'ordre de l'hôte : la seule déclaration de chacun.
inline constexpr std::array tableDesParametres {
    lignesTable::flottant ("pitch", "Pitch", &Reglages::pitch, 0.01f).bornesHote (-24.0f, 24.0f)
        .avecTexte (texteDemiTons).dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::voix, 0, "Pitch", "La note de la voix, en demi-tons (st), sans changer son timbre. +12 = une octave plus haut. Double-clic = 0.", true),
    lignesTable::flottant ("formant", "Formant", &Reglages::formant, 0.01f).bornesHote (-12.0f, 12.0f)
        .avecTexte (texteDemiTons).dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::voix, 1, "Formant", "Le timbre, sans changer la note : vers le haut, une petite créature ; vers le bas, un géant. Double-clic = 0.", true),
    lignesTable::flottant ("robot", "Robot", &Reglages::robot, 1.0f)
        .avecUnite ("%").dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::voix, 2, "Robot", "La voix parle sur une seule note (réglée à côté), comme une machine. Les notes du séquenceur la font changer."),
    lignesTable::flottant ("noteRobot", "Note du robot", &Reglages::noteRobot, 1.0f).bornesHote (24.0f, 72.0f)
        .avecTexte (texteNote).dansPersonnage (DansPersonnage::compare).seulementAvec ("robot")
        .controle (Panneau::voix, 3, "Note", "La note du robot (C3 = do du milieu du clavier, comme dans Logic)."),
    lignesTable::flottant ("ring", "Ring Mod", &Reglages::ring, 1.0f)
        .avecUnite ("%").dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::texture, 0, "Ring Mod", "La voix multipliée par une onde : métallique, extraterrestre."),
    lignesTable::flottant ("freqRing", "Ring Mod : fréquence", &Reglages::freqRing, 1.0f).bornesHote (20.0f, 2000.0f)
        .centreSur (lignesTable::defauts.freqRing).avecTexte (texteHertz).dansPersonnage (DansPersonnage::compare).seulementAvec ("ring")
        .controle (Panneau::texture, 1, "Fréquence", "La fréquence du Ring Mod : grave = tremblement, aigu = cloche."),
    lignesTable::flottant ("drive", "Drive", &Reglages::drive, 1.0f)
        .avecUnite ("%").dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::texture, 2, "Drive", "Saturation : la voix chauffe puis se déchire."),
    lignesTable::flottant ("crush", "Bitcrush", &Reglages::crush, 1.0f)
        .avecUnite ("%").dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::texture, 3, "Bitcrush", "Moins de bits, moins d'échantillons : un son numérique abîmé, de vieille console."),
    lignesTable::flottant ("eau", "Sous l'eau", &Reglages::eau, 1.0f)
        .avecUnite ("%").dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::texture, 4, "Sous l'eau", "La voix étouffée, qui ondule et glougloute, comme sous l'eau."),
    lignesTable::interrupteur ("sequence", "Séquenceur", &Reglages::sequence)
        .dansPersonnage (DansPersonnage::compare)
        .controle (Panneau::sequence, 0, "Séquenceur", "Allume le séquenceur : la voix se coupe en rythme et suit les notes et les effets de chaque pas, calés sur le tempo du morceau."),
    lignesTable::choix ("vitesse", "Vitesse des pas", &Reglages::vitesse, { "1/4", "1/8", "1/16", "1/32" })
        .dansPersonnage (DansPersonnage::compare).seulementAvec ("sequence")
        .controle (Panneau::sequence, 1, nullptr, "La longueur d'un pas : 1/4 = une noire, 1/16 = une double-croche\xe2\x80\xa6"),
    lignesTable::interrupteur ("ternaire", "Ternaire", &Reglages::ternaire)
        .dansPersonnage (DansPersonnage::compare).seulementAvec ("sequence")
        .controle (Panneau::sequence, 2, "Ternaire", "En triolets : trois pas là où il y en avait deux"),
    lignesTable::entier ("longueur", "Pas", &Reglages::longueur)
        .avecUnite ("pas").dansPersonnage (DansPersonnage::regle).seulementAvec ("sequence")
        .controle (Panneau::sequence, 5, "Pas", "Combien de pas avant de recommencer (16 = toute la grille)."),
    lignesTable::flottant ("gate", "Gate", &Reglages::gate, 1.0f)
        .avecUnite ("%").dansPersonnage (DansPersonnage::regle).seulementAvec ("sequence")
        .controle (Panneau::sequence, 3, "Gate", "La part de chaque pas où la voix passe : court = haché, long = presque continu."),
    lignesTable::flottant ("douceur", "Douceur", &Reglages::douceur, 1.0f)
        .avecUnite ("%").dansPersonnage (DansPersonnage::regle).seulementAvec ("sequence")
        .controle (Panneau::sequence, 4, "Douceur", "La forme des coupures : 0 = coupe sèche, plus haut = coupures arrondies."),
    lignesTable::flottant ("mix", "Mix", &Reglages::mix, 1.0f)
        .avecUnite ("%")
        .controle (Panneau::pied, 0, "Mix", "La voix transformée mélangée à la voix d'origine."),
    lignesTable::flottant ("sortie", "Sortie", &Reglages::sortie, 0.1f)
        .avecUnite ("dB").avecTexte (texteDecibels)
        .controle (Panneau::pied, 1, "Sortie", "Le volume en sortie de Ondrise. Double-clic = 0 dB.", true),
};

inline constexpr int nombreParametres = (int) tableDesParametres.size();

// Dans l'ordre de l'hôte.
constexpr const std::array<DescriptionParametre, nombreParametres>& tableParametres() noexcept { return tableDesParametres; }

// L'indice d'un identifiant dans la table, ou −1.
constexpr int indiceDansLaTable (std::string_view id) noexcept
{
    for (int k = 0; k < nombreParametres; ++k)
        if (id == tableDesParametres[(size_t) k].id)
            return k;
    return -1;
}

int indiceParametre (const juce::String& id);
const DescriptionParametre& descriptionParametre (const char* id);

// Les paramètres d'un panneau, dans l'ordre où la fenêtre et la console les montrent.
std::vector<const DescriptionParametre*> parametresDuPanneau (Panneau panneau);

// Le signe moins des textes affichés (U+2212).
juce::String signeMoins();

// Le texte de la valeur courante, suivi de l'unité quand il ne la porte pas déjà (« 75 % », « +3,5 dB »).
juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre);
