#include "Saisie.h"

#include <cmath>
#include <optional>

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
}

Saisie lireSaisie (const DescriptionParametre& parametre, const juce::String& saisie)
{
    const auto texte = saisie.trim();

    if (texte.endsWithChar ('%'))
    {
        const auto pourcent = lireNombre (texte.dropLastCharacters (1));
        if (! pourcent || *pourcent < 0.0 || *pourcent > 100.0)
            return refus ("pourcentage " + guillemets (texte) + juce::String::fromUTF8 (" illisible : de 0% à 100%"));
        return accepte (*pourcent / 100.0, true);
    }

    if (texte.equalsIgnoreCase ("on") || texte.equalsIgnoreCase ("off"))
    {
        if (parametre.genre != Genre::interrupteur)
            return refus (guillemets (parametre.id) + " n'est pas un interrupteur : donnez un nombre ou un pourcentage");
        return accepte (texte.equalsIgnoreCase ("on") ? 1.0 : 0.0, false);
    }

    if (const auto indice = parametre.textesChoix().indexOf (texte); indice >= 0)
        return accepte (indice, false);

    const auto v = lireNombre (texte);
    if (! v)
    {
        auto formes = juce::String::fromUTF8 ("un nombre dans les unités du paramètre (-3.5), un pourcentage (50%)");
        if (parametre.genre == Genre::interrupteur)
            formes << " ou on/off";
        else if (parametre.genre == Genre::choix)
            formes << " ou un choix (" << parametre.textesChoix().joinIntoString (", ") << ")";
        return refus ("valeur " + guillemets (texte) + juce::String::fromUTF8 (" illisible : ") + formes);
    }

    if (*v < parametre.min || *v > parametre.max)
        return refus (texte + " hors plage, " + texteBorne (parametre.min) + " .. " + texteBorne (parametre.max));
    return accepte (*v, false);
}
