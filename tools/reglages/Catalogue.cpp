#include "Catalogue.h"

#include "Erreur.h"

#include "shell/Personnages.h"
#include "shell/Saisie.h"

#include <iostream>

namespace reglages
{
    namespace
    {
        juce::String texteValeur (const juce::RangedAudioParameter& p, float reel)
        {
            auto texte = p.getText (p.convertTo0to1 (reel), 64);
            if (p.getLabel().isNotEmpty())
                texte << " " << p.getLabel();
            return texte;
        }

        // « Géant », « geant » et « GEANT » désignent le même personnage.
        juce::String sansAccents (const juce::String& texte)
        {
            static const juce::String avec = juce::String::fromUTF8 ("àâäáãåçéèêëíìîïñóòôöõúùûüýÿœæ");
            static const char* const sans[] = { "a", "a", "a", "a", "a", "a", "c", "e", "e", "e", "e", "i", "i", "i", "i", "n",
                                                "o", "o", "o", "o", "o", "u", "u", "u", "u", "y", "y", "oe", "ae" };
            juce::String resultat;
            for (const auto c : texte.toLowerCase())
            {
                const auto index = avec.indexOfChar (c);
                resultat += index >= 0 ? juce::String (sans[index]) : juce::String::charToString (c);
            }
            return resultat;
        }
    }

    void listerParametres (OndriseProcessor& processeur)
    {
        for (auto* base : processeur.getParameters())
        {
            const auto& p = *dynamic_cast<juce::RangedAudioParameter*> (base);
            const auto& plage = p.getNormalisableRange();
            const auto defaut = plage.convertFrom0to1 (p.getDefaultValue());
            std::cout << p.getParameterID() << "\t" << p.getName (64) << "\t"
                      << plage.start << " .. " << plage.end << "\t"
                      << "défaut " << defaut << " (" << texteValeur (p, defaut) << ")\n";
        }
    }

    void listerPersonnages (const OndriseProcessor& processeur)
    {
        for (int i = 0; i < nombrePersonnages; ++i)
            std::cout << i << "\t" << processeur.nomPersonnage (i) << "\t" << processeur.descriptionPersonnage (i) << "\n";
    }

    int trouverPersonnage (const juce::String& nom)
    {
        const auto nomPersonnage = [] (int i) { return juce::String::fromUTF8 (personnages()[(size_t) i].nom); };
        const auto texte = nom.trim();
        if (texte.containsOnly ("0123456789") && texte.isNotEmpty())
        {
            const auto index = texte.getIntValue();
            if (index >= 0 && index < nombrePersonnages && texte.length() <= 2)
                return index;
        }
        for (int i = 0; i < nombrePersonnages; ++i)
            if (sansAccents (nomPersonnage (i)) == sansAccents (texte))
                return i;

        juce::StringArray noms;
        for (int i = 0; i < nombrePersonnages; ++i)
            noms.add (nomPersonnage (i));
        throw Erreur { "personnage inconnu : « "_u + nom + " » ; au choix : "_u + noms.joinIntoString (", ") };
    }

    void appliquerReglage (OndriseProcessor& processeur, const juce::String& reglage)
    {
        const auto id = reglage.upToFirstOccurrenceOf ("=", false, false).trim();
        if (! reglage.contains ("=") || id.isEmpty())
            throw Erreur { "--param : ID=VALEUR attendu, pas « "_u + reglage + " »"_u };

        auto* p = processeur.parametres().getParameter (id);
        if (p == nullptr)
            throw Erreur { "paramètre inconnu : "_u + id + " (voir --list-params)" };

        const auto saisie = lireSaisie (descriptionParametre (id.toRawUTF8()), reglage.fromFirstOccurrenceOf ("=", false, false));
        if (! saisie.valide)
            throw Erreur { id + " : " + saisie.erreur };
        p->setValueNotifyingHost (saisie.normalisee ? (float) saisie.valeur : p->convertTo0to1 ((float) saisie.valeur));
    }
}
