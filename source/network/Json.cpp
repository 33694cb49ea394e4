/*
 * Writes a juce::var as JSON text and reads received bytes back into one. Writing walks the value
 * recursively and appends everything to a single memory stream. Reading passes the bytes through a
 * size test, a UTF-8 test and one flat scan, and only then hands them to the JUCE parser. No state
 * is kept between calls.
 */
#include "Json.h"

#include <cmath>

namespace brimela::reseau
{
    namespace
    {
        constexpr int decimalesMax = 15;
        constexpr int profondeurMax = 32;
        // Eighteen nines still fit in a signed 64-bit integer, whose maximum is about 9.22e18;
        // nineteen digits might not.
        constexpr int chiffresEntiersMax = 18;
        constexpr int chiffresExposantMax = 4;

        // Goes through the text by code point, not by byte, so an accented letter is written
        // whole. Property names pass through here too and get the same escapes as values.
        void ecrireTexte (juce::MemoryOutputStream& sortie, const juce::String& texte)
        {
            sortie << '"';
            for (auto c = texte.getCharPointer(); ! c.isEmpty();)
            {
                const auto car = c.getAndAdvance();
                switch (car)
                {
                    case '"':  sortie << "\\\""; break;
                    case '\\': sortie << "\\\\"; break;
                    case '\b': sortie << "\\b"; break;
                    case '\f': sortie << "\\f"; break;
                    case '\n': sortie << "\\n"; break;
                    case '\r': sortie << "\\r"; break;
                    case '\t': sortie << "\\t"; break;
                    default:
                        if (car < 0x20)
                            sortie << "\\u" << juce::String::toHexString ((int) car).paddedLeft ('0', 4);
                        else
                            sortie.appendUTF8Char (car);
                }
            }
            sortie << '"';
        }

        // Keeps a decimal point in every result, so that a whole double is not read back as an
        // integer: 2.0 is first "2.000000000000000", then "2.", then "2.0", while 0.5 ends as
        // "0.5". A magnitude well under 1e-15 comes out as zero.
        juce::String texteDouble (double d)
        {
            auto texte = juce::String (d, decimalesMax);
            if (! texte.containsChar ('.'))
                return texte + ".0";
            texte = texte.trimCharactersAtEnd ("0");
            return texte.endsWithChar ('.') ? texte + "0" : texte;
        }

        void ecrire (juce::MemoryOutputStream& sortie, const juce::var& v)
        {
            if (v.isString())
                ecrireTexte (sortie, v.toString());
            else if (v.isBool())
                sortie << (static_cast<bool> (v) ? "true" : "false");
            else if (v.isInt() || v.isInt64())
                sortie << v.toString();
            else if (v.isDouble())
                sortie << (std::isfinite (static_cast<double> (v)) ? texteDouble (v) : juce::String ("null"));
            else if (const auto* tableau = v.getArray())
            {
                sortie << '[';
                for (int i = 0; i < tableau->size(); ++i)
                {
                    if (i > 0)
                        sortie << ", ";
                    ecrire (sortie, tableau->getReference (i));
                }
                sortie << ']';
            }
            else if (auto* objet = v.getDynamicObject())
            {
                sortie << '{';
                const auto& proprietes = objet->getProperties();
                for (int i = 0; i < proprietes.size(); ++i)
                {
                    if (i > 0)
                        sortie << ", ";
                    ecrireTexte (sortie, proprietes.getName (i).toString());
                    sortie << ": ";
                    ecrire (sortie, proprietes.getValueAt (i));
                }
                sortie << '}';
            }
            else
                sortie << "null";
        }

        // L'analyseur de JUCE descend récursivement, accumule la partie entière d'un nombre et son
        // exposant sans borne (un exposant de dix chiffres déborde un int) : on refuse avant lui.
        bool surPourAnalyseur (const char* octets, size_t taille)
        {
            // A single pass without recursion, so the scan itself costs no stack whatever the
            // nesting. It does not check the grammar: unbalanced brackets or misplaced signs are
            // left to the parser.
            auto profondeur = 0;
            auto guillemet = '\0';
            auto echappe = false;
            auto chiffres = 0, limite = 0;
            auto precedent = ' ', avantPrecedent = ' ';

            for (size_t i = 0; i < taille; ++i)
            {
                const auto c = octets[i];
                if (guillemet != '\0')
                {
                    // Inside a string only its end matters: brackets and digits there are not
                    // counted. An escaped quote does not close it, and neither does the other kind
                    // of quote.
                    if (echappe)            echappe = false;
                    else if (c == '\\')     echappe = true;
                    else if (c == guillemet) guillemet = '\0';
                    continue;
                }

                if (c >= '0' && c <= '9')
                {
                    if (chiffres == 0)
                    {
                        // The limit is chosen at the first digit of a run, from the one or two
                        // characters before it. In 1.5e+10, "1" starts an integer part (18
                        // digits), "5" follows a point (no limit) and "10" follows "e+" (4
                        // digits).
                        const auto exposant = precedent == 'e' || precedent == 'E'
                                           || ((precedent == '+' || precedent == '-') && (avantPrecedent == 'e' || avantPrecedent == 'E'));
                        limite = exposant ? chiffresExposantMax : precedent == '.' ? -1 : chiffresEntiersMax;
                    }
                    if (++chiffres > limite && limite >= 0)
                        return false;
                }
                else
                {
                    chiffres = 0;
                    if (c == '"' || c == '\'')
                        guillemet = c;
                    else if (c == '[' || c == '{')
                    {
                        // Thirty-two nested levels pass; the thirty-third opening bracket refuses
                        // the whole text.
                        if (++profondeur > profondeurMax)
                            return false;
                    }
                    else if (c == ']' || c == '}')
                        --profondeur;
                }
                avantPrecedent = precedent;
                precedent = c;
            }
            return true;
        }
    }

    juce::String ecrireJson (const juce::var& valeur)
    {
        juce::MemoryOutputStream sortie;
        ecrire (sortie, valeur);
        return sortie.toUTF8();
    }

    juce::var lireJson (const void* octets, size_t taille)
    {
        const auto* texte = static_cast<const char*> (octets);
        // The order matters: the size is bounded before it is cast to int, and the text is known
        // to be valid UTF-8 before a String is built from it. A size of 0 returns before any byte
        // is read.
        if (taille == 0 || taille > (size_t) std::numeric_limits<int>::max()
            || ! juce::CharPointer_UTF8::isValidString (texte, (int) taille)
            || ! surPourAnalyseur (texte, taille))
            return {};

        return juce::JSON::parse (juce::String::fromUTF8 (texte, (int) taille));
    }
}
