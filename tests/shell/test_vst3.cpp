#include "Vst3.h"
#include "commun/Signaux.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

TEST (HoteVst3, ChargeLeModuleConstruit)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, cheminVst3());
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Ondrise");
    EXPECT_EQ (types[0]->manufacturerName, "Brimela");
    EXPECT_EQ (types[0]->version, JucePlugin_VersionString) << "la version du fichier VERSION";
    EXPECT_FALSE (types[0]->isInstrument);
    EXPECT_TRUE (types[0]->category.contains ("Pitch Shift")) << types[0]->category;
    EXPECT_TRUE (types[0]->category.contains ("Modulation")) << types[0]->category;
}

TEST (HoteVst3, ParametresLatenceEtRetardExact)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);

    const char* noms[] = { "Pitch", "Formant", "Robot", "Note du robot", "Ring Mod", "Ring Mod : fréquence",
                           "Drive", "Bitcrush", "Sous l'eau", "Séquenceur", "Vitesse des pas", "Ternaire",
                           "Pas", "Gate", "Douceur", "Mix", "Sortie" };
    const auto& parametres = instance->getParameters();
    ASSERT_GE (parametres.size(), (int) std::size (noms));
    for (size_t i = 0; i < std::size (noms); ++i)
        EXPECT_EQ (parametres[(int) i]->getName (100), juce::String::fromUTF8 (noms[i])) << i;

    instance->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (attendreLHote ([&] { return instance->getLatencySamples() == 2048; }));
    const auto latence = instance->getLatencySamples();
    ASSERT_EQ (latence, 2048);

    const auto longueur = 512 * 12;
    juce::AudioBuffer<float> buffer (2, longueur);
    buffer.clear();
    buffer.setSample (0, 100, 1.0f);
    buffer.setSample (1, 100, -0.5f);
    juce::MidiBuffer midi;
    for (int debut = 0; debut < longueur; debut += 512)
    {
        juce::AudioBuffer<float> bloc (buffer.getArrayOfWritePointers(), 2, debut, 512);
        instance->processBlock (bloc, midi);
    }
    for (int i = 0; i < longueur; ++i)
    {
        const auto attendu = i == 100 + latence ? 1.0f : 0.0f;
        ASSERT_EQ (buffer.getSample (0, i), attendu) << i;
        ASSERT_EQ (buffer.getSample (1, i), -0.5f * attendu) << i;
    }
}

// À chaque fréquence, l'hôte apprend la latence de la trame (qui garde sa durée : 2048 à 44,1 kHz,
// 8192 à 192 kHz) et le module, au repos, rend l'entrée retardée d'exactement celle-là, bit pour bit.
TEST (HoteVst3, RetardAnnonceExactATouteFrequence)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    const std::pair<double, int> cas[] = { { 48000.0, 2048 }, { 176400.0, 8192 }, { 88200.0, 4096 },
                                           { 192000.0, 8192 }, { 96000.0, 4096 }, { 44100.0, 2048 } };
    for (const auto& [frequence, attendue] : cas)
    {
        instance->releaseResources();
        instance->prepareToPlay (frequence, 512);
        EXPECT_TRUE (attendreLHote ([&, attendue = attendue] { return instance->getLatencySamples() == attendue; })) << frequence;
        const auto latence = instance->getLatencySamples();

        const auto longueur = 512 * (2 * latence / 512 + 4);
        const auto gauche = signaux::bruit (longueur, 11u), droite = signaux::bruit (longueur, 12u);
        juce::AudioBuffer<float> buffer (2, longueur);
        buffer.copyFrom (0, 0, gauche.data(), longueur);
        buffer.copyFrom (1, 0, droite.data(), longueur);
        juce::MidiBuffer midi;
        for (int debut = 0; debut < longueur; debut += 512)
        {
            juce::AudioBuffer<float> bloc (buffer.getArrayOfWritePointers(), 2, debut, 512);
            instance->processBlock (bloc, midi);
        }
        for (int i = 0; i < longueur; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), i < latence ? 0.0f : gauche[(size_t) (i - latence)]) << frequence << " Hz, " << i;
            ASSERT_EQ (buffer.getSample (1, i), i < latence ? 0.0f : droite[(size_t) (i - latence)]) << frequence << " Hz, " << i;
        }
    }
}

TEST (HoteVst3, EtatLuEtRelu)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock etat;
    instance->getStateInformation (etat);
    EXPECT_GT (etat.getSize(), 8u);
    instance->setStateInformation (etat.getData(), (int) etat.getSize());
    instance->setStateInformation ("VC2!", 4);
    instance->setStateInformation (nullptr, 0);
}

// Un personnage réglé par l'hôte, sauvé, puis rechargé dans une autre instance hébergée : mêmes
// paramètres, même son.
TEST (HoteVst3, EtatPasseDUneInstanceALAutre)
{
    OndriseProcessor local;
    local.appliquerPersonnage (indicePersonnage ("Extraterrestre"));

    auto a = chargerVst3(), b = chargerVst3();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    for (int i = 0; i < local.getParameters().size(); ++i)
        a->getParameters()[i]->setValueNotifyingHost (local.getParameters()[i]->getValue());

    juce::MemoryBlock etatA;
    a->getStateInformation (etatA);
    b->setStateInformation (etatA.getData(), (int) etatA.getSize());
    const auto& pa = a->getParameters();
    const auto& pb = b->getParameters();
    const auto& pl = local.getParameters();
    EXPECT_TRUE (attendreLHote ([&]
    {
        for (int i = 0; i < pl.size(); ++i)
            if (std::abs (pb[i]->getValue() - pl[i]->getValue()) > 1e-6f)
                return false;
        return true;
    }));
    for (int i = 0; i < pl.size(); ++i)
    {
        EXPECT_FLOAT_EQ (pa[i]->getValue(), pl[i]->getValue()) << i;
        EXPECT_FLOAT_EQ (pb[i]->getValue(), pl[i]->getValue()) << i;
    }

    const auto longueur = 512 * 40;
    const auto bruit = signaux::bruit (longueur, 3u);
    std::vector<juce::AudioBuffer<float>> sorties;
    for (auto* instance : { a.get(), b.get() })
    {
        instance->prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, longueur);
        buffer.copyFrom (0, 0, bruit.data(), longueur);
        buffer.copyFrom (1, 0, bruit.data(), longueur);
        juce::MidiBuffer midi;
        for (int debut = 0; debut < longueur; debut += 512)
        {
            juce::AudioBuffer<float> bloc (buffer.getArrayOfWritePointers(), 2, debut, 512);
            instance->processBlock (bloc, midi);
        }
        sorties.push_back (buffer);
    }
    for (int i = 0; i < longueur; ++i)
        ASSERT_EQ (sorties[0].getSample (0, i), sorties[1].getSample (0, i)) << i;
    EXPECT_GT (sorties[0].getRMSLevel (0, 4096, longueur - 4096), 0.01f);
}

namespace
{
    // La position légale la plus proche d'un paramètre en pas de la table.
    float pasLePlusProche (const DescriptionParametre& d, float v)
    {
        const auto n = (float) (d.nombreValeurs() - 1);
        return std::floor (v * n + 0.5f) / n;
    }

    // Une position tirée entre deux pas, loin de chacun et du milieu, pour que le pas attendu soit sûr.
    float entreDeuxPas (const DescriptionParametre& d, juce::Random& hasard)
    {
        const auto n = (float) (d.nombreValeurs() - 1);
        for (;;)
        {
            const auto v = hasard.nextFloat();
            const auto reste = v * n - std::floor (v * n);
            if (reste > 0.05f && reste < 0.95f && std::abs (reste - 0.5f) > 0.05f)
                return v;
        }
    }

    // L'hôte lit ses valeurs dans son cache, que le module met à jour de façon asynchrone.
    bool lireQuandStable (juce::AudioPluginInstance& instance, const std::function<bool (int, float)>& accepte)
    {
        return attendreLHote ([&]
        {
            const auto& liste = instance.getParameters();
            for (int i = 0; i < nombreParametres; ++i)
                if (! accepte (i, liste[i]->getValue()))
                    return false;
            return true;
        });
    }
}

// Le texte tapé dans l'hôte passe par le module (getParamValueByString) et y est lu comme le
// module l'affiche (getParamStringByValue), sur toute la course de chaque paramètre.
TEST (HoteVst3, TexteTapeLuParLeModule)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    OndriseProcessor local;
    const auto& hote = instance->getParameters();

    for (int i = 0; i < nombreParametres; ++i)
    {
        const auto& d = tableParametres()[(size_t) i];
        auto& p = *local.parametres().getParameter (d.id);
        for (int k = 0; k <= 40; ++k)
        {
            const auto v = p.convertTo0to1 (p.convertFrom0to1 ((float) k / 40.0f));
            const auto texte = hote[i]->getText (v, 128);
            SCOPED_TRACE (juce::String (d.id) + " = " + texte);
            EXPECT_EQ (texte, p.getText (v, 128));
            EXPECT_NEAR (p.convertFrom0to1 (hote[i]->getValueForText (texte)), p.convertFrom0to1 (v),
                         0.05f + 1e-4f * (d.max - d.min));
        }
    }

    struct Cas { const char* id; const char* texte; float attendu; };
    const Cas cas[] = {
        { "pitch", "\xe2\x88\x92" "3,5 st", -3.5f }, { "pitch", "-3.5", -3.5f }, { "mix", "50 %", 50.0f },
        { "noteRobot", "A2", 57.0f }, { "vitesse", "1/32", 3.0f }, { "longueur", "4 pas", 4.0f },
        { "sequence", "oui", 1.0f }, { "ternaire", "off", 0.0f }, { "freqRing", "440 Hz", 440.0f },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String::fromUTF8 (c.texte));
        auto& p = *local.parametres().getParameter (c.id);
        const auto i = indiceParametre (c.id);
        EXPECT_NEAR (p.convertFrom0to1 (hote[i]->getValueForText (juce::String::fromUTF8 (c.texte))), c.attendu, 1e-3f);
    }
}

// L'hôte apprend quels paramètres sont en pas et combien : « Pas » (1 à 16) en a seize.
TEST (HoteVst3, PasAnnoncesAuxHotes)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    const auto& hote = instance->getParameters();
    for (int i = 0; i < nombreParametres; ++i)
    {
        const auto& d = tableParametres()[(size_t) i];
        EXPECT_EQ (hote[i]->isDiscrete(), d.enPas()) << d.id;
        if (d.enPas())
        {
            EXPECT_EQ (hote[i]->getNumSteps(), d.nombreValeurs()) << d.id;
        }
    }
    EXPECT_EQ (hote[indiceParametre ("longueur")]->getNumSteps(), 16);
}

// Chaque paramètre en pas, réglé entre deux pas : l'hôte lit le pas gardé, et l'état sauvé puis
// rendu après un autre réglage lui fait relire la même valeur.
TEST (HoteVst3, EntreDeuxPasLHoteLitCeQueLEtatRend)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    const auto& hote = instance->getParameters();
    const auto graine = (juce::int64) 190001;
    juce::Random hasard (graine);

    for (int tour = 0; tour < 3; ++tour)
        for (int i = 0; i < nombreParametres; ++i)
        {
            const auto& d = tableParametres()[(size_t) i];
            if (! d.enPas())
                continue;
            const auto v = entreDeuxPas (d, hasard);
            SCOPED_TRACE (juce::String (d.id) + " à " + juce::String (v) + ", graine " + juce::String (graine));

            hote[i]->setValueNotifyingHost (v);
            ASSERT_TRUE (attendreLHote ([&] { return std::abs (hote[i]->getValue() - pasLePlusProche (d, v)) < 1e-6f; }))
                << "l'hôte lit " << hote[i]->getValue();
            const auto lu = hote[i]->getValue();

            juce::MemoryBlock etat;
            instance->getStateInformation (etat);
            hote[i]->setValueNotifyingHost (entreDeuxPas (d, hasard));
            instance->setStateInformation (etat.getData(), (int) etat.getSize());
            EXPECT_TRUE (attendreLHote ([&] { return hote[i]->getValue() == lu; })) << "l'hôte lit " << hote[i]->getValue();
        }
}

// L'état entier, aller et retour, des valeurs tirées pour tous les paramètres dans un ordre
// tiré, plusieurs fois : un paramètre en pas se relit exactement, un continu au demi-pas près.
TEST (HoteVst3, EtatAllerRetourAuHasard)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    const auto& hote = instance->getParameters();

    for (const auto graine : { 1, 2, 3, 4, 5, 6 })
    {
        SCOPED_TRACE ("graine " + juce::String (graine));
        juce::Random hasard (graine);
        const auto reglerTout = [&]
        {
            std::vector<int> ordre ((size_t) nombreParametres);
            std::iota (ordre.begin(), ordre.end(), 0);
            for (int k = nombreParametres - 1; k > 0; --k)
                std::swap (ordre[(size_t) k], ordre[(size_t) hasard.nextInt (k + 1)]);
            std::vector<float> voulues ((size_t) nombreParametres);
            for (const auto i : ordre)
            {
                voulues[(size_t) i] = hasard.nextFloat();
                hote[i]->setValueNotifyingHost (voulues[(size_t) i]);
            }
            return voulues;
        };
        // En unités : un continu est gardé au pas de sa plage, l'hôte garde ce qu'il a envoyé.
        const auto proches = [&] (int i, float a, float b)
        {
            const auto& d = tableParametres()[(size_t) i];
            const auto plage = d.plage();
            return d.enPas() ? std::abs (a - b) < 1e-6f
                             : std::abs (plage.convertFrom0to1 (a) - plage.convertFrom0to1 (b)) <= 0.501f * d.pas;
        };

        const auto voulues = reglerTout();
        ASSERT_TRUE (lireQuandStable (*instance, [&] (int i, float lu)
        {
            const auto& d = tableParametres()[(size_t) i];
            return ! d.enPas() || std::abs (lu - pasLePlusProche (d, voulues[(size_t) i])) < 1e-6f;
        }));
        std::vector<float> lues;
        for (int i = 0; i < nombreParametres; ++i)
            lues.push_back (hote[i]->getValue());

        juce::MemoryBlock etat;
        instance->getStateInformation (etat);
        reglerTout();
        instance->setStateInformation (etat.getData(), (int) etat.getSize());

        EXPECT_TRUE (lireQuandStable (*instance, [&] (int i, float lu) { return proches (i, lu, lues[(size_t) i]); }));
        for (int i = 0; i < nombreParametres; ++i)
            EXPECT_TRUE (proches (i, hote[i]->getValue(), lues[(size_t) i]))
                << tableParametres()[(size_t) i].id << " : " << hote[i]->getValue() << " au lieu de " << lues[(size_t) i];
    }
}
