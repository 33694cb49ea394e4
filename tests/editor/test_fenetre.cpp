#include "Outils.h"
#include "shell/Personnages.h"

TEST_F (AvecFenetre, LigneDeRetard)
{
    const auto attendu = [] (int ms) { return "retard " + juce::String (ms) + juce::String::fromUTF8 (" ms, compens\xc3\xa9 par ton logiciel"); };
    EXPECT_EQ (editeur->ligneRetard(), attendu (46)) << "avant toute préparation";

    const auto preparer = [this] (double frequence)
    {
        processeur.setRateAndBufferSizeDetails (frequence, 512);
        processeur.prepareToPlay (frequence, 512);
    };
    preparer (44100.0);
    EXPECT_EQ (editeur->ligneRetard(), attendu (46));
    preparer (48000.0);
    EXPECT_EQ (editeur->ligneRetard(), attendu (43));
    preparer (96000.0);
    EXPECT_EQ (editeur->ligneRetard(), attendu (43)) << "4096 échantillons à 96 kHz";
    preparer (176400.0);
    EXPECT_EQ (editeur->ligneRetard(), attendu (46)) << "8192 échantillons à 176,4 kHz";
    preparer (192000.0);
    EXPECT_EQ (editeur->ligneRetard(), attendu (43)) << "8192 échantillons à 192 kHz";
}

// Dans l'application autonome, rien ne compense : la ligne dit le retard qu'on entend.
TEST (FenetreAutonome, LigneDeRetardSansCompensation)
{
    // Ce que l'enveloppe autonome de JUCE fait avant de créer le processeur.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    OndriseProcessor autonome;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    for (const auto frequence : { 48000.0, 192000.0 })
    {
        autonome.setRateAndBufferSizeDetails (frequence, 512);
        autonome.prepareToPlay (frequence, 512);
        const OndriseEditor fenetre (autonome);
        EXPECT_EQ (fenetre.ligneRetard(), juce::String::fromUTF8 ("ta voix sort avec 43 ms de retard")) << frequence;
    }
}

namespace
{
    // Une tête de lecture d'hôte au tempo donné.
    struct TeteFixe : juce::AudioPlayHead
    {
        double bpm = 120.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            info.setPpqPosition (0.0);
            return info;
        }
    };
}

TEST_F (AvecFenetre, LigneDeTempo)
{
    const auto attendu = [] (const char* t) { return juce::String::fromUTF8 ("cal\xc3\xa9 sur le tempo : ") + t + " BPM"; };
    EXPECT_EQ (editeur->ligneTempo(), attendu ("120"));

    processeur.prepareToPlay (48000.0, 256);
    TeteFixe tete;
    processeur.setPlayHead (&tete);
    juce::AudioBuffer<float> bloc (2, 256);
    juce::MidiBuffer midi;

    for (const auto& [bpm, texte] : { std::pair<double, const char*> { 92.5, "92.5" }, { 120.0, "120" }, { 140.26, "140.3" } })
    {
        tete.bpm = bpm;
        bloc.clear();
        processeur.processBlock (bloc, midi);
        EXPECT_EQ (editeur->ligneTempo(), attendu (texte)) << bpm;
    }
    processeur.setPlayHead (nullptr);
}

TEST_F (AvecFenetre, InstanceNeuveChoisitNormal)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (editeur->pilule (i).choisie, i == 0) << i;
    EXPECT_EQ (editeur->pilule (0).texte(), "Normal");
    EXPECT_EQ (editeur->pilule (11).texte(), "Tape Stop");
}

// La pilule choisie est celle que trouve la correspondance, jamais simplement la dernière cliquée.
TEST_F (AvecFenetre, PiluleChoisieSuitLesReglages)
{
    constexpr int robot = 3;
    cliquer (editeur->pilule (robot), editeur->pilule (robot).getLocalBounds().getCentre().toFloat());
    editeur->timerCallback();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (editeur->pilule (i).choisie, i == robot) << i;

    regler ("pitch", 3.0f);
    editeur->timerCallback();
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE (editeur->pilule (i).choisie) << i;

    // Des réglages faits à la main qui tombent sur un personnage le choisissent.
    regler ("robot", 0.0f);
    regler ("crush", 0.0f);
    regler ("pitch", 8.0f);
    regler ("formant", 6.0f);
    editeur->timerCallback();
    EXPECT_TRUE (editeur->pilule (indicePersonnage ("Minimoys")).choisie);
}

// Séquenceur éteint : Gate, Douceur, Pas à 0,4 ; sélecteur et Ternaire à 0,5 ; tout revient sans attendre.
TEST_F (AvecFenetre, OpacitesDuSequenceur)
{
    const auto dependants = { "gate", "douceur", "longueur" };
    for (const auto i : dependants)
        EXPECT_NEAR (editeur->bouton (i).getAlpha(), 0.4f, 0.003f) << i;
    EXPECT_NEAR (editeur->segments ("vitesse").getAlpha(), 0.5f, 0.003f);
    EXPECT_NEAR (editeur->interrupteur ("ternaire").getAlpha(), 0.5f, 0.003f);
    EXPECT_NEAR (editeur->interrupteur ("sequence").getAlpha(), 1.0f, 0.003f);
    EXPECT_FLOAT_EQ (editeur->grilleMotif().opaciteColonne (0), 0.55f);

    cliquer (editeur->interrupteur ("sequence"), { 10.0f, 10.0f });
    for (const auto i : dependants)
        EXPECT_NEAR (editeur->bouton (i).getAlpha(), 1.0f, 0.003f) << i;
    EXPECT_NEAR (editeur->segments ("vitesse").getAlpha(), 1.0f, 0.003f);
    EXPECT_NEAR (editeur->interrupteur ("ternaire").getAlpha(), 1.0f, 0.003f);
    EXPECT_FLOAT_EQ (editeur->grilleMotif().opaciteColonne (0), 1.0f);
}

// Note et Fréquence ne s'allument que si Robot et Ring Mod sont engagés.
TEST_F (AvecFenetre, BoutonsDependants)
{
    auto& note = editeur->bouton ("noteRobot");
    auto& frequence = editeur->bouton ("freqRing");
    EXPECT_NEAR (note.getAlpha(), 0.4f, 0.003f);
    EXPECT_NEAR (frequence.getAlpha(), 0.4f, 0.003f);

    regler ("robot", 1.0f);
    editeur->timerCallback();
    EXPECT_NEAR (note.getAlpha(), 1.0f, 0.003f);
    EXPECT_NEAR (frequence.getAlpha(), 0.4f, 0.003f);

    regler ("ring", 1.0f);
    regler ("robot", 0.0f);
    editeur->timerCallback();
    EXPECT_NEAR (note.getAlpha(), 0.4f, 0.003f);
    EXPECT_NEAR (frequence.getAlpha(), 1.0f, 0.003f);
}

// Le pas joué et la longueur arrivent dans la grille au tic suivant ; la surbrillance suit l'interrupteur.
TEST_F (AvecFenetre, TicMetLaGrilleAJour)
{
    processeur.prepareToPlay (48000.0, 256);
    regler ("sequence", 1.0f);
    regler ("longueur", 6.0f);

    juce::AudioBuffer<float> bloc (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20 && processeur.moteurVoix().pasCourant() < 1; ++i)
        processeur.processBlock (bloc, midi);
    ASSERT_GE (processeur.moteurVoix().pasCourant(), 0);

    editeur->timerCallback();
    EXPECT_EQ (editeur->grilleMotif().pasEnCours, processeur.moteurVoix().pasCourant());
    EXPECT_EQ (editeur->grilleMotif().nbPas, 6);
}

namespace
{
    // Posé sur la fenêtre comme image en cache, il voit chaque demande de repeinture qui remonte
    // jusqu'à elle (celles de ses contrôles comprises) et la laisse passer ; ce que le système de
    // fenêtres peint de lui-même (exposition) n'en est pas une.
    struct CompteurRepeintures : juce::CachedComponentImage
    {
        explicit CompteurRepeintures (juce::Component& c) : composant (c) {}

        void paint (juce::Graphics& g) override        { composant.paintEntireComponent (g, false); }
        bool invalidateAll() override                  { ++demandes; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++demandes; return true; }
        void releaseResources() override               {}

        juce::Component& composant;
        int demandes = 0;
    };
}

// Sans changement, le minuteur ne demande aucune repeinture ; un vrai changement, si.
TEST_F (AvecFenetre, MinuteurSansChangementNeRepeintRien)
{
    auto* compteur = new CompteurRepeintures (*editeur);
    editeur->setCachedComponentImage (compteur);
    compteur->demandes = 0;   // la pose elle-même invalide tout

    for (int i = 0; i < 2 * OndriseEditor::ticksParSondage; ++i)
        editeur->timerCallback();
    EXPECT_EQ (compteur->demandes, 0);

    regler ("longueur", 8.0f);
    editeur->timerCallback();
    EXPECT_GT (compteur->demandes, 0);
    editeur->setCachedComponentImage (nullptr);
}
