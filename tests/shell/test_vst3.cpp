#include "Vst3.h"
#include "commun/Signaux.h"
#include "shell/OndriseProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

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
    local.appliquerPersonnage (4);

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
