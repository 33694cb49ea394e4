#include "Parametres.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int versionIds = 1;

    juce::ParameterID id (const char* nom) { return { nom, versionIds }; }

    // Arrondi au plus proche, moitiés loin de zéro.
    long arrondi (double v) { return std::lround (v); }

    juce::String avecVirgule (double v, int decimales)
    {
        return juce::String (v, decimales).replaceCharacter ('.', ',');
    }

    // Une ligne de la table, écrite colonne par colonne.
    struct Ligne
    {
        DescriptionParametre d;

        Ligne& unite (const char* u)                              { d.unite = u; return *this; }
        Ligne& texte (juce::String (*t) (float, int))             { d.texte = t; return *this; }
        Ligne& biais (float b)                                    { d.biais = b; return *this; }
        Ligne& personnage (DansPersonnage p, const char* si = nullptr) { d.personnage = p; d.compareSi = si; return *this; }
        Ligne& controle (const char* libelle, const char* aide, bool depuisZero = false)
        {
            d.libelle = libelle;
            d.aide = aide;
            d.depuisZero = depuisZero;
            return *this;
        }
        operator DescriptionParametre() const { return d; }
    };

    Ligne flottant (const char* id, const char* nom, float Reglages::* champ, float min, float max, float pas, float defaut)
    {
        Ligne l;
        l.d.id = id;
        l.d.nom = nom;
        l.d.genre = Genre::continu;
        l.d.min = min;
        l.d.max = max;
        l.d.pas = pas;
        l.d.defaut = defaut;
        l.d.champFlottant = champ;
        return l;
    }

    Ligne interrupteur (const char* id, const char* nom, bool Reglages::* champ)
    {
        Ligne l;
        l.d.id = id;
        l.d.nom = nom;
        l.d.genre = Genre::interrupteur;
        l.d.champBooleen = champ;
        return l;
    }

    Ligne entier (const char* id, const char* nom, int32_t Reglages::* champ, int min, int max, int defaut)
    {
        Ligne l;
        l.d.id = id;
        l.d.nom = nom;
        l.d.genre = Genre::entier;
        l.d.min = (float) min;
        l.d.max = (float) max;
        l.d.defaut = (float) defaut;
        l.d.champEntier = champ;
        return l;
    }

    Ligne choix (const char* id, const char* nom, int32_t Reglages::* champ,
                 std::array<const char*, DescriptionParametre::choixMax> textes, int defaut)
    {
        auto l = entier (id, nom, champ, 0, 0, defaut);
        l.d.genre = Genre::choix;
        l.d.choix = textes;
        l.d.max = (float) (l.d.nombreChoix() - 1);
        return l;
    }

    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }
}

juce::String signeMoins()
{
    return juce::String::fromUTF8 ("\xe2\x88\x92");
}

juce::String texteDemiTons (float v, int)
{
    const auto a = (double) arrondi (std::abs (v) * 10.0f) / 10.0;
    if (a < 0.05)
        return "0 st";

    const auto entier = (double) arrondi (a);
    const auto nombre = std::abs (a - entier) < 0.01 ? juce::String ((long long) entier) : avecVirgule (a, 1);
    return (v > 0.0f ? juce::String ("+") : signeMoins()) + nombre + " st";
}

juce::String texteNote (float v, int)
{
    static const char* const noms[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto n = arrondi (v);
    const auto octave = n / 12 - 2;
    const auto index = ((n - 12 * (n / 12)) + 12) % 12;
    return juce::String (noms[index]) + juce::String (octave);
}

juce::String texteHertz (float v, int)
{
    return juce::String (arrondi (v)) + " Hz";
}

juce::String texteDecibels (float v, int)
{
    if (std::abs (v) < 0.05f)
        return "0";
    return (v > 0.0f ? juce::String ("+") : signeMoins()) + avecVirgule (std::abs (v), 1);
}

juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre)
{
    const auto texte = parametre.getCurrentValueAsText();
    const auto unite = parametre.getLabel();
    return unite.isEmpty() || texte.endsWith (unite) ? texte : texte + " " + unite;
}

float biaisFreqRing()
{
    return (float) (std::log (0.5) / std::log ((300.0 - 20.0) / (2000.0 - 20.0)));
}

const std::array<DescriptionParametre, nombreParametres>& tableParametres()
{
    using P = DansPersonnage;
    static const std::array<DescriptionParametre, nombreParametres> table {{
        flottant (ids::pitch, "Pitch", &Reglages::pitch, -24.0f, 24.0f, 0.01f, 0.0f)
            .texte (texteDemiTons).personnage (P::compare)
            .controle ("Pitch", "La note de la voix, en demi-tons (st), sans changer son timbre. +12 = une octave plus haut. Double-clic = 0.", true),
        flottant (ids::formant, "Formant", &Reglages::formant, -12.0f, 12.0f, 0.01f, 0.0f)
            .texte (texteDemiTons).personnage (P::compare)
            .controle ("Formant", "Le timbre, sans changer la note : vers le haut, une petite créature ; vers le bas, un géant. Double-clic = 0.", true),
        flottant (ids::robot, "Robot", &Reglages::robot, 0.0f, 100.0f, 1.0f, 0.0f)
            .unite ("%").personnage (P::compare)
            .controle ("Robot", "La voix parle sur une seule note (réglée à côté), comme une machine. Les notes du séquenceur la font changer."),
        flottant (ids::noteRobot, "Note du robot", &Reglages::noteRobot, 24.0f, 72.0f, 1.0f, 45.0f)
            .texte (texteNote).personnage (P::compare, ids::robot)
            .controle ("Note", "La note du robot (C3 = do du milieu du clavier, comme dans Logic)."),
        flottant (ids::ring, "Ring Mod", &Reglages::ring, 0.0f, 100.0f, 1.0f, 0.0f)
            .unite ("%").personnage (P::compare)
            .controle ("Ring Mod", "La voix multipliée par une onde : métallique, extraterrestre."),
        flottant (ids::freqRing, "Ring Mod : fréquence", &Reglages::freqRing, 20.0f, 2000.0f, 1.0f, 300.0f)
            .biais (biaisFreqRing()).texte (texteHertz).personnage (P::compare, ids::ring)
            .controle ("Fréquence", "La fréquence du Ring Mod : grave = tremblement, aigu = cloche."),
        flottant (ids::drive, "Drive", &Reglages::drive, 0.0f, 100.0f, 1.0f, 0.0f)
            .unite ("%").personnage (P::compare)
            .controle ("Drive", "Saturation : la voix chauffe puis se déchire."),
        flottant (ids::crush, "Bitcrush", &Reglages::crush, 0.0f, 100.0f, 1.0f, 0.0f)
            .unite ("%").personnage (P::compare)
            .controle ("Bitcrush", "Moins de bits, moins d'échantillons : un son numérique abîmé, de vieille console."),
        flottant (ids::eau, "Sous l'eau", &Reglages::eau, 0.0f, 100.0f, 1.0f, 0.0f)
            .unite ("%").personnage (P::compare)
            .controle ("Sous l'eau", "La voix étouffée, qui ondule et glougloute, comme sous l'eau."),
        interrupteur (ids::sequence, "Séquenceur", &Reglages::sequence)
            .personnage (P::compare)
            .controle ("Séquenceur", "Allume le séquenceur : la voix se coupe en rythme et suit les notes et les effets de chaque pas, calés sur le tempo du morceau."),
        choix (ids::vitesse, "Vitesse des pas", &Reglages::vitesse, { "1/4", "1/8", "1/16", "1/32" }, 2)
            .personnage (P::compare, ids::sequence)
            .controle (nullptr, "La longueur d'un pas : 1/4 = une noire, 1/16 = une double-croche\xe2\x80\xa6"),
        interrupteur (ids::ternaire, "Ternaire", &Reglages::ternaire)
            .personnage (P::compare, ids::sequence)
            .controle ("Ternaire", "En triolets : trois pas là où il y en avait deux"),
        entier (ids::longueur, "Pas", &Reglages::longueur, 1, 16, 16)
            .unite ("pas").personnage (P::regle)
            .controle ("Pas", "Combien de pas avant de recommencer (16 = toute la grille)."),
        flottant (ids::gate, "Gate", &Reglages::gate, 5.0f, 100.0f, 1.0f, 75.0f)
            .unite ("%").personnage (P::regle)
            .controle ("Gate", "La part de chaque pas où la voix passe : court = haché, long = presque continu."),
        flottant (ids::douceur, "Douceur", &Reglages::douceur, 0.0f, 100.0f, 1.0f, 20.0f)
            .unite ("%").personnage (P::regle)
            .controle ("Douceur", "La forme des coupures : 0 = coupe sèche, plus haut = coupures arrondies."),
        flottant (ids::mix, "Mix", &Reglages::mix, 0.0f, 100.0f, 1.0f, 100.0f)
            .unite ("%")
            .controle ("Mix", "La voix transformée mélangée à la voix d'origine."),
        flottant (ids::sortie, "Sortie", &Reglages::sortie, -24.0f, 12.0f, 0.1f, 0.0f)
            .unite ("dB").texte (texteDecibels)
            .controle ("Sortie", "Le volume en sortie de Ondrise. Double-clic = 0 dB.", true),
    }};
    return table;
}

int indiceParametre (const juce::String& id)
{
    const auto& table = tableParametres();
    for (size_t k = 0; k < table.size(); ++k)
        if (id == table[k].id)
            return (int) k;
    return -1;
}

const DescriptionParametre& descriptionParametre (const char* id)
{
    const auto k = indiceParametre (id);
    jassert (k >= 0);
    return tableParametres()[(size_t) juce::jmax (0, k)];
}

int DescriptionParametre::nombreChoix() const noexcept
{
    int n = 0;
    while (n < choixMax && choix[(size_t) n] != nullptr)
        ++n;
    return n;
}

int DescriptionParametre::nombreValeurs() const noexcept
{
    switch (genre)
    {
        case Genre::interrupteur: return 2;
        case Genre::choix:        return nombreChoix();
        case Genre::entier:       return (int) (max - min) + 1;
        case Genre::continu:      break;
    }
    return std::numeric_limits<int>::max();
}

juce::StringArray DescriptionParametre::textesChoix() const
{
    juce::StringArray textes;
    for (int k = 0; k < nombreChoix(); ++k)
        textes.add (utf8 (choix[(size_t) k]));
    return textes;
}

void DescriptionParametre::remplir (Reglages& reglages, float brut) const noexcept
{
    if (champFlottant != nullptr)
        reglages.*champFlottant = brut;
    else if (champBooleen != nullptr)
        reglages.*champBooleen = brut > 0.5f;
    else if (champEntier != nullptr)
        reglages.*champEntier = juce::jlimit ((int) min, (int) max, (int) std::lround (brut));
}

juce::AudioProcessorValueTreeState::ParameterLayout creerParametres()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& d : tableParametres())
    {
        const auto nom = utf8 (d.nom);
        switch (d.genre)
        {
            case Genre::continu:
            {
                auto attributs = juce::AudioParameterFloatAttributes().withLabel (d.unite);
                if (d.texte != nullptr)
                    attributs = attributs.withStringFromValueFunction (d.texte);
                layout.add (std::make_unique<juce::AudioParameterFloat> (id (d.id), nom,
                                                                         juce::NormalisableRange<float> (d.min, d.max, d.pas, d.biais),
                                                                         d.defaut, attributs));
                break;
            }
            case Genre::interrupteur:
                layout.add (std::make_unique<juce::AudioParameterBool> (id (d.id), nom, d.defaut > 0.5f));
                break;
            case Genre::choix:
                layout.add (std::make_unique<juce::AudioParameterChoice> (id (d.id), nom, d.textesChoix(), (int) d.defaut));
                break;
            case Genre::entier:
                layout.add (std::make_unique<juce::AudioParameterInt> (id (d.id), nom, (int) d.min, (int) d.max, (int) d.defaut,
                                                                       juce::AudioParameterIntAttributes().withLabel (d.unite)));
                break;
        }
    }
    return layout;
}
