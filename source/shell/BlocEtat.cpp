#include "BlocEtat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr uint32_t magieEtat = 0x21324356;   // « VC2! »
    constexpr int tailleEntete = 8;
    constexpr int chiffresExposantMax = 4;
    // Au-delà, le lecteur du framework rend l'infini ou zéro sans regarder la mantisse (« 0e400 »).
    constexpr int exposantMax = 300;

    // Les noms que l'arbre des paramètres du framework écrit pour chaque paramètre.
    constexpr const char* elementParametre = "PARAM";
    constexpr const char* attributId = "id";
    constexpr const char* attributValeur = "value";

    bool chiffre (char c) noexcept { return c >= '0' && c <= '9'; }
    bool chiffreHexa (char c) noexcept { return chiffre (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // Les cinq entités du XML et les références numériques à un caractère Unicode ; rien d'autre ne
    // se développe (sans déclaration de type, le parseur irait chercher une entité « externe »).
    bool entiteSure (const char* t, int n) noexcept
    {
        for (const auto* nom : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        {
            const auto longueur = (int) std::strlen (nom);
            if (n >= longueur && std::memcmp (t, nom, (size_t) longueur) == 0)
                return true;
        }
        if (n < 4 || t[1] != '#')
            return false;

        const auto hexa = t[2] == 'x' || t[2] == 'X';
        const auto base = hexa ? 16 : 10;
        long code = 0;
        auto i = hexa ? 3 : 2;
        const auto debut = i;
        for (; i < n && i - debut < 8 && (hexa ? chiffreHexa (t[i]) : chiffre (t[i])); ++i)
            code = code * base + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) t[i]);
        return i > debut && i < n && t[i] == ';' && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    }

    // Un passage, sans rien allouer : les balises comptées, la profondeur suivie, les guillemets
    // respectés. Un « < » dans une balise ou entre guillemets est refusé : un état n'en écrit pas, et
    // il pourrait cacher au décompte une balise que le parseur verrait.
    bool texteSur (const char* t, int n) noexcept
    {
        auto profondeur = 0, balises = 0;
        auto dansBalise = false, ouvrante = false, racineOuverte = false;
        auto guillemet = '\0';

        for (int i = 0; i < n; ++i)
        {
            const auto c = t[i];
            if (c == '&')
            {
                if (! entiteSure (t + i, n - i))
                    return false;
            }
            else if (c == '<')
            {
                if (dansBalise || ++balises > etat::balisesMax)
                    return false;
                const auto suivant = i + 1 < n ? t[i + 1] : '\0';
                // Déclaration de type, commentaire, CDATA : un état n'en a pas. Une instruction de
                // traitement dans un élément suivie de texte fait tourner le parseur sans fin : seule
                // seules celles d'avant la racine (la déclaration XML) sont admises.
                if (suivant == '!' || (suivant == '?' && racineOuverte))
                    return false;
                racineOuverte = racineOuverte || (suivant != '/' && suivant != '?');
                dansBalise = true;
                ouvrante = suivant != '/' && suivant != '?';
                if (suivant == '/')
                    profondeur = std::max (0, profondeur - 1);
                else if (ouvrante && ++profondeur > etat::profondeurMax)
                    return false;
            }
            else if (dansBalise)
            {
                if (guillemet != '\0')
                {
                    if (c == guillemet)
                        guillemet = '\0';
                }
                else if (c == '"' || c == '\'')
                    guillemet = c;
                else if (c == '>')
                {
                    if (ouvrante && t[i - 1] == '/')
                        --profondeur;
                    dansBalise = false;
                }
            }
        }
        return true;
    }
}

std::unique_ptr<juce::XmlElement> lireBlocEtat (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= tailleEntete || juce::ByteOrder::littleEndianInt (data) != magieEtat)
        return {};

    const auto longueur = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (longueur <= 0)
        return {};

    const auto* texte = static_cast<const char*> (data) + tailleEntete;
    const auto taille = juce::jmin (sizeInBytes - tailleEntete, longueur);
    if (taille > etat::tailleTexteMax || ! juce::CharPointer_UTF8::isValidString (texte, taille) || ! texteSur (texte, taille))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (texte, taille));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (typeArbre))
        return {};
    return xml;
}

bool lireNombreFini (const juce::String& texte, double& sortie)
{
    const auto utf8 = texte.trim().toStdString();
    const auto* debut = utf8.data();
    const auto* fin = debut + utf8.size();

    // La grammaire d'abord : from_chars ne lit pas le « + » de tête, et un exposant borné laisse
    // aussi sûr le lecteur de nombres du framework qui relira ce texte.
    const auto* p = debut;
    if (p != fin && (*p == '+' || *p == '-'))
        ++p;
    const auto* mantisse = p;
    auto chiffres = 0;
    for (; p != fin && chiffre (*p); ++p)
        ++chiffres;
    if (p != fin && *p == '.')
        for (++p; p != fin && chiffre (*p); ++p)
            ++chiffres;
    if (chiffres == 0)
        return false;
    if (p != fin && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p != fin && (*p == '+' || *p == '-'))
            ++p;
        auto longueur = 0, exposant = 0;
        for (; p != fin && chiffre (*p) && longueur <= chiffresExposantMax; ++p, ++longueur)
            exposant = exposant * 10 + (*p - '0');
        if (longueur == 0 || longueur > chiffresExposantMax || exposant > exposantMax)
            return false;
    }
    if (p != fin)
        return false;

    double valeur = 0.0;
    const auto lu = std::from_chars (mantisse, fin, valeur);
    if (lu.ec != std::errc() || lu.ptr != fin || ! std::isfinite (valeur)
        || std::abs (valeur) > (double) std::numeric_limits<float>::max())
        return false;

    sortie = *debut == '-' ? -valeur : valeur;
    return true;
}

void garderValeursIllisibles (juce::XmlElement& xml, const std::function<juce::String (const juce::String& id)>& actuelle)
{
    for (auto* element : xml.getChildWithTagNameIterator (elementParametre))
    {
        double valeur = 0.0;
        if (element->hasAttribute (attributValeur) && ! lireNombreFini (element->getStringAttribute (attributValeur), valeur))
            element->setAttribute (attributValeur, actuelle (element->getStringAttribute (attributId)));
    }
}
