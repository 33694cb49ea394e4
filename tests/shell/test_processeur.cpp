#include "commun/CompteurAllocations.h"
#include "commun/Signaux.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    juce::AudioProcessor::BusesLayout disposition (juce::AudioChannelSet entree, juce::AudioChannelSet sortie)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (entree);
        layout.outputBuses.add (sortie);
        return layout;
    }

    struct EcouteurLatence : juce::AudioProcessorListener
    {
        int changements = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++changements;
        }
    };
}

TEST (Processeur, Identite)
{
    OndriseProcessor p;
    EXPECT_EQ (p.getName(), "Ondrise");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (3);
    p.changeProgramName (0, "x");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Sortie");
}

TEST (Processeur, DispositionsDeBus)
{
    using S = juce::AudioChannelSet;
    OndriseProcessor p;
    EXPECT_TRUE (p.checkBusesLayoutSupported (disposition (S::mono(), S::mono())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (disposition (S::stereo(), S::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (disposition (S::mono(), S::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (disposition (S::stereo(), S::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (disposition (S::create5point1(), S::create5point1())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (disposition (S::quadraphonic(), S::quadraphonic())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (disposition (S::disabled(), S::disabled())));
}

TEST (Processeur, LatenceAnnonceeSeulementQuandElleChange)
{
    OndriseProcessor p;
    EcouteurLatence ecouteur;
    p.addListener (&ecouteur);
    EXPECT_EQ (p.getLatencySamples(), 0);

    const std::tuple<double, int, int> cas[] = {
        { 44100.0, 2048, 1 }, { 48000.0, 2048, 1 }, { 51200.0, 2048, 1 },
        { 51201.0, 4096, 2 }, { 96000.0, 4096, 2 }, { 176400.0, 8192, 3 }, { 192000.0, 8192, 3 },
        { 384000.0, 16384, 4 }, { 88200.0, 4096, 5 }, { 44100.0, 2048, 6 },
    };
    for (const auto& [frequence, latence, annonces] : cas)
    {
        p.prepareToPlay (frequence, 512);
        EXPECT_EQ (p.getLatencySamples(), latence) << frequence;
        EXPECT_EQ (ecouteur.changements, annonces) << frequence;
    }
    p.removeListener (&ecouteur);
}

TEST (Processeur, LeMotifSurvitALaPreparation)
{
    OndriseProcessor p;
    p.reglerPas (7, { false, -4, 1 });
    p.prepareToPlay (48000.0, 256);
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.lireMotif()[7], (Pas { false, -4, 1 }));
}

TEST (Processeur, CanauxEnTropReduitsAuSilence)
{
    OndriseProcessor p;
    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (4, 4096);
    for (int c = 0; c < 4; ++c)
    {
        const auto bruit = signaux::bruit (4096, (unsigned) c + 1);
        buffer.copyFrom (c, 0, bruit.data(), 4096);
    }
    const auto premier = signaux::bruit (4096, 1u);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (2, 0, 4096), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, 4096), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 3000), premier[3000 - 2048]);
    EXPECT_GT (buffer.getMagnitude (1, 2048, 2048), 0.0f);
}

TEST (Processeur, ReglagesDepuisLesParametres)
{
    OndriseProcessor p;
    auto regler = [&p] (const char* id, float reel)
    {
        auto* parametre = p.parametres().getParameter (id);
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (reel));
    };
    regler ("pitch", -3.5f);
    regler ("freqRing", 1234.0f);
    regler ("sequence", 1.0f);
    regler ("vitesse", 3.0f);
    regler ("longueur", 5.0f);
    regler ("sortie", -7.2f);

    const auto r = p.lireReglages();
    EXPECT_FLOAT_EQ (r.pitch, -3.5f);
    EXPECT_FLOAT_EQ (r.freqRing, 1234.0f);
    EXPECT_TRUE (r.sequence);
    EXPECT_FALSE (r.ternaire);
    EXPECT_EQ (r.vitesse, 3);
    EXPECT_EQ (r.longueur, 5);
    EXPECT_NEAR (r.sortie, -7.2f, 1e-5f);
    EXPECT_FLOAT_EQ (r.gate, 75.0f);
    EXPECT_FLOAT_EQ (r.noteRobot, 45.0f);
}

TEST (Processeur, ProcessBlockNAlloueRien)
{
    if (! CompteurAllocations::disponible())
        GTEST_SKIP() << "compteur indisponible sous sanitizer";

    OndriseProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto bruit = signaux::bruit (512 * 200, 9u);
    const CompteurAllocations compteur;
    for (int bloc = 0; bloc < 200; ++bloc)
    {
        buffer.copyFrom (0, 0, bruit.data() + bloc * 512, 512);
        buffer.copyFrom (1, 0, bruit.data() + bloc * 512, 512);
        p.processBlock (buffer, midi);
    }
    EXPECT_EQ (compteur.nombre(), 0u);
}

namespace
{
    struct TeteEssai : juce::AudioPlayHead
    {
        bool repond = true;
        std::optional<double> bpm, noires;
        bool joue = false;

        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! repond)
                return {};
            PositionInfo info;
            info.setIsPlaying (joue);
            if (bpm)
                info.setBpm (*bpm);
            if (noires)
                info.setPpqPosition (*noires);
            return info;
        }
    };
}

// Ce que l'hôte ne donne pas garde ses valeurs par défaut : 120 BPM, position 0.
TEST (Processeur, TransportDeLHote)
{
    OndriseProcessor p;
    auto* sequence = p.parametres().getParameter ("sequence");
    sequence->setValueNotifyingHost (1.0f);
    p.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    const auto bloc = [&] { buffer.clear(); p.processBlock (buffer, midi); };

    bloc();
    EXPECT_DOUBLE_EQ (p.moteurVoix().tempoCourant(), 120.0) << "sans tête de lecture";

    TeteEssai tete;
    p.setPlayHead (&tete);
    tete.bpm = 97.0;
    bloc();
    EXPECT_DOUBLE_EQ (p.moteurVoix().tempoCourant(), 97.0);

    tete.bpm.reset();
    tete.noires = 3.0;
    bloc();
    EXPECT_DOUBLE_EQ (p.moteurVoix().tempoCourant(), 120.0) << "une position sans tempo ramène 120";

    // en lecture, la position de l'hôte fixe le pas : noire 3 = pas 12 en doubles-croches ; la sortie
    // entendue a 2048 échantillons de retard, soit 0,085 noire à 120 BPM
    tete.joue = true;
    tete.noires = 3.0 + 2048.0 / 48000.0 * 2.0;
    bloc();
    EXPECT_EQ (p.moteurVoix().pasCourant(), 12);

    tete.repond = false;
    tete.bpm = 200.0;
    bloc();
    EXPECT_DOUBLE_EQ (p.moteurVoix().tempoCourant(), 120.0) << "une tête muette laisse le tempo";
    p.setPlayHead (nullptr);
}
