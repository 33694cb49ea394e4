/*
 * Builds the messages exchanged as JSON objects and reads their fields back leniently: a missing
 * or mistyped field gives an empty text or 0 rather than an error. Builders all go through
 * objet(), and lireReglage() relies on lireNombre() for its value. The functions hold no state.
 */
#include "Messages.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace brimela::reseau
{
    namespace
    {
        double nombreDuTexte (const juce::String& texte)
        {
            // The copy must stay alive while p, fin and lu.ptr point into it.
            const auto utf8 = texte.trimStart().toStdString();
            const auto* p = utf8.data();
            const auto* fin = p + utf8.size();
            // std::from_chars accepts a leading minus but not a plus.
            if (p != fin && *p == '+')
                ++p;

            double valeur = 0.0;
            const auto lu = std::from_chars (p, fin, valeur);
            // from_chars leaves the value untouched here, so the result is rebuilt from the sign
            // and the exponent: "1e999" gives infinity, "-1e999" minus infinity, "1e-999" 0.
            if (lu.ec == std::errc::result_out_of_range)
            {
                // Trop grand ou trop petit pour un double : le sens de l'exposant le dit.
                const auto* e = std::find_if (p, lu.ptr, [] (char c) { return c == 'e' || c == 'E'; });
                const auto negatif = *p == '-';
                if (e != lu.ptr && e + 1 != lu.ptr && e[1] == '-')
                    return negatif ? -0.0 : 0.0;
                return negatif ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            }
            return lu.ec == std::errc() ? valeur : 0.0;
        }
    }

    juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> membres)
    {
        // The returned var takes a counted reference to the object, which frees it with the last
        // copy. A key given twice keeps its first place and its last value.
        auto* o = new juce::DynamicObject();
        for (const auto& [cle, valeur] : membres)
            o->setProperty (cle, valeur);
        return o;
    }

    juce::String typeMessage (const juce::var& message)
    {
        return message.isObject() ? message.getProperty (messages::type, {}).toString() : juce::String();
    }

    juce::var messageBienvenue()
    {
        return objet ({ { messages::type, messages::bienvenue } });
    }

    juce::var messagePiste (const juce::String& nom)
    {
        return objet ({ { messages::type, messages::piste }, { messages::piste, nom } });
    }

    juce::var messageParametres (const juce::var& liste)
    {
        return objet ({ { messages::type, messages::parametres }, { messages::parametres, liste } });
    }

    juce::var messageRegler (const juce::String& parametre, bool brut, double valeur)
    {
        return objet ({ { messages::type, messages::regler }, { messages::parametre, parametre },
                        { brut ? messages::brut : messages::valeur, valeur } });
    }

    double lireNombre (const juce::var& valeur)
    {
        if (valeur.isString())
            return nombreDuTexte (valeur.toString());
        // A boolean counts as 1 or 0, and a void value gives 0.
        return static_cast<double> (valeur);
    }

    Reglage lireReglage (const juce::var& message)
    {
        Reglage r;
        r.parametre = message.getProperty (messages::parametre, {}).toString();
        const auto* o = message.getDynamicObject();
        // The presence of the key decides, not its content: with brut 3 and valeur 0.5 the result
        // is 3, and a null brut gives 0 without falling back to valeur.
        r.brut = o != nullptr && o->hasProperty (messages::brut) && ! o->getProperty (messages::brut).isMethod();
        r.valeur = lireNombre (message.getProperty (r.brut ? messages::brut : messages::valeur, 0.0));
        return r;
    }

    juce::var bornerParametres (const juce::var& liste)
    {
        const auto* tableau = liste.getArray();
        // A value that is not an array comes back unchanged, as does a list of exactly 256; from
        // 257 on, only the first 256 entries are kept.
        if (tableau == nullptr || tableau->size() <= parametresMax)
            return liste;

        juce::Array<juce::var> debut;
        debut.addArray (*tableau, 0, parametresMax);
        return debut;
    }

    const juce::var* entreeParametre (const juce::var& liste, const juce::String& id)
    {
        // The first match wins if an id is repeated. The pointer aims inside the list, so it is
        // valid only while that array lives and is not modified.
        if (const auto* tableau = liste.getArray())
            for (const auto& p : *tableau)
                if (p.getProperty (messages::id, {}).toString() == id)
                    return &p;
        return nullptr;
    }
}
