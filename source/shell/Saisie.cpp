#include "Saisie.h"

#include <cmath>

namespace
{
    juce::String guillemets (const juce::String& t)
    {
        return juce::String::fromUTF8 ("« ") + t + juce::String::fromUTF8 (" »");
    }

    // Le texte entier doit être un nombre : « 1x » n'est pas lu comme 1, « inf » ni « nan » non plus.
    std::optional<double> lireNombre (const juce::String& texte)
    {
        const auto brut = texte.trim().replace (signeMoins(), "-").replaceCharacter (',', '.').toStdString();
        if (brut.empty() || brut.find_first_not_of ("0123456789+-.eE") != std::string::npos
            || brut.find_first_of ("0123456789") == std::string::npos)
            return std::nullopt;
        char* fin = nullptr;
        const auto v = std::strtod (brut.c_str(), &fin);
        if (fin != brut.c_str() + brut.size() || ! std::isfinite (v))
            return std::nullopt;
        return v;
    }

    // « A1 » = 45 (C3 = 60), dièse « # » ; l'octave peut être négative.
    std::optional<double> lireNote (const juce::String& texte)
    {
        static const juce::String lettres = "CDEFGAB";
        constexpr int demiTons[] = { 0, 2, 4, 5, 7, 9, 11 };
        const auto t = texte.trim().toUpperCase().replace (signeMoins(), "-");
        const auto lettre = lettres.indexOfChar (t[0]);
        if (t.length() < 2 || lettre < 0)
            return std::nullopt;
        const auto diese = t[1] == '#';
        const auto octave = t.substring (diese ? 2 : 1);
        if (octave.isEmpty() || ! octave.trimCharactersAtStart ("-").containsOnly ("0123456789") || octave == "-")
            return std::nullopt;
        return (octave.getIntValue() + 2) * 12 + demiTons[lettre] + (diese ? 1 : 0);
    }

    // Les mots d'unité qu'un texte peut porter : le label de l'hôte et le dernier mot du texte affiché
    // (« st », « Hz »).
    juce::StringArray unites (const DescriptionParametre& d)
    {
        juce::StringArray u;
        if (juce::String (d.unite).isNotEmpty())
            u.add (d.unite);
        if (d.texte != nullptr)
        {
            const auto affiche = d.texte (d.defaut, 0);
            if (affiche.containsChar (' '))
                u.add (affiche.fromLastOccurrenceOf (" ", false, false));
        }
        return u;
    }

    juce::String sansUnite (const DescriptionParametre& d, const juce::String& texte)
    {
        for (const auto& u : unites (d))
            if (texte.endsWithIgnoreCase (u))
                return texte.dropLastCharacters (u.length()).trimEnd();
        return texte;
    }

    juce::String texteBorne (float v)
    {
        return v == std::round (v) ? juce::String ((int) v) : juce::String (v);
    }

    Saisie refus (const juce::String& erreur)
    {
        Saisie s;
        s.erreur = erreur;
        return s;
    }

    Saisie accepte (double valeur, bool normalisee)
    {
        Saisie s;
        s.valide = true;
        s.normalisee = normalisee;
        s.valeur = valeur;
        return s;
    }

    Saisie dansLaPlage (const DescriptionParametre& parametre, const juce::String& texte, double v)
    {
        if (v >= parametre.min && v <= parametre.max)
            return accepte (v, false);
        auto s = refus (texte + " hors plage, " + texteBorne (parametre.min) + " .. " + texteBorne (parametre.max));
        s.horsPlage = true;
        s.valeur = v;
        return s;
    }

    bool estUnPourcentDeLaCourse (const DescriptionParametre& parametre)
    {
        return juce::String (parametre.unite) != "%";
    }
}

Saisie lireSaisie (const DescriptionParametre& parametre, const juce::String& saisie)
{
    const auto texte = saisie.trim();

    // Le pourcent d'un paramètre en pourcent est son unité ; ailleurs, une position dans la course.
    if (texte.endsWithChar ('%') && estUnPourcentDeLaCourse (parametre))
    {
        const auto pourcent = lireNombre (texte.dropLastCharacters (1));
        if (! pourcent || *pourcent < 0.0 || *pourcent > 100.0)
            return refus ("pourcentage " + guillemets (texte) + juce::String::fromUTF8 (" illisible : de 0% à 100%"));
        return accepte (*pourcent / 100.0, true);
    }

    static const juce::StringArray motsAllume { "on", "oui", "yes", "true" }, motsEteint { "off", "non", "no", "false" };
    if (motsAllume.contains (texte, true) || motsEteint.contains (texte, true))
    {
        if (parametre.genre != Genre::interrupteur)
            return refus (guillemets (parametre.id) + " n'est pas un interrupteur : donnez un nombre ou un pourcentage");
        return accepte (motsAllume.contains (texte, true) ? 1.0 : 0.0, false);
    }

    if (const auto indice = parametre.textesChoix().indexOf (texte); indice >= 0)
        return accepte (indice, false);

    if (parametre.texte == texteNote)
        if (const auto note = lireNote (texte))
            return dansLaPlage (parametre, texte, *note);

    const auto v = lireNombre (sansUnite (parametre, texte));
    if (! v)
    {
        auto formes = juce::String::fromUTF8 ("un nombre dans les unités du paramètre (-3.5), un pourcentage (50%)");
        if (parametre.genre == Genre::interrupteur)
            formes << " ou on/off";
        else if (parametre.genre == Genre::choix)
            formes << " ou un choix (" << parametre.textesChoix().joinIntoString (", ") << ")";
        else if (parametre.texte == texteNote)
            formes << " ou une note (A1, C#3)";
        return refus ("valeur " + guillemets (texte) + juce::String::fromUTF8 (" illisible : ") + formes);
    }
    return dansLaPlage (parametre, texte, *v);
}

std::optional<float> valeurPourHote (const DescriptionParametre& parametre, const juce::String& texte)
{
    const auto s = lireSaisie (parametre, texte);
    if (! s.valide && ! s.horsPlage)
        return std::nullopt;
    const auto reel = s.normalisee ? parametre.plage().convertFrom0to1 ((float) s.valeur) : (float) s.valeur;
    return juce::jlimit (parametre.min, parametre.max, reel);
}
