#include "OndriseProcessor.h"

#include "editor/OndriseEditor.h"
#include "network/EntreeParametre.h"
#include "shell/TexteMotif.h"

#include <cmath>

juce::AudioProcessor::BusesProperties OndriseProcessor::bus()
{
    return BusesProperties()
        .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true);
}

OndriseProcessor::OndriseProcessor (Reseau reseau)
    : AudioProcessor (bus()),
      arbre (*this, nullptr, typeArbre, creerParametres()),
      membre ("Ondrise", "plugin", JucePlugin_VersionString)
{
    for (size_t k = 0; k < valeursBrutes.size(); ++k)
        valeursBrutes[k] = arbre.getRawParameterValue (tableParametres()[k].id);

    ecrireProprietePas();
    brancherMembre (reseau);
}

OndriseProcessor::~OndriseProcessor() = default;

// Après un arrêt ou un saut de l'hôte, rien de ce que gardent les lignes et les anneaux ne rejoue ;
// le motif, le tempo et la graine du hasard restent, comme à la préparation. Sans allocation.
void OndriseProcessor::reset()
{
    moteur.reinitialiser();
}

bool OndriseProcessor::frequencePriseEnCharge (double sampleRate) noexcept
{
    return sampleRate >= frequenceMin && sampleRate <= frequenceMax;
}

void OndriseProcessor::prepareToPlay (double sampleRate, int)
{
    // Une fréquence absurde ferait allouer sans borne (bande de 4 s) ou diviser par presque rien :
    // on laisse passer le son plutôt que de le transformer mal.
    refusee = ! frequencePriseEnCharge (sampleRate);
    if (refusee)
    {
        juce::Logger::writeToLog ("Ondrise : " + juce::String (sampleRate) + juce::String::fromUTF8 (" Hz hors de la plage prise en charge (")
                                  + juce::String (frequenceMin) + juce::String::fromUTF8 (" à ") + juce::String (frequenceMax)
                                  + " Hz) : le son passe sans effet.");
        if (latenceAnnoncee != 0)
        {
            latenceAnnoncee = 0;
            setLatencySamples (0);
        }
        return;
    }

    // Un pas écrit entre la lecture et la réécriture du motif serait perdu.
    const juce::ScopedLock verrou (verrouMotif);
    const auto motif = moteur.lireMotif();

    auto canaux = 1;
    if (auto* entree = getBus (true, 0))
        canaux = juce::jlimit (1, 2, entree->getNumberOfChannels());

    moteur.preparer (sampleRate, canaux);
    moteur.ecrireMotif (motif);

    if (moteur.latence() != latenceAnnoncee)
    {
        latenceAnnoncee = moteur.latence();
        setLatencySamples (latenceAnnoncee);
    }
}

Reglages OndriseProcessor::lireReglages() const noexcept
{
    const auto& table = tableParametres();
    Reglages r;
    for (size_t k = 0; k < table.size(); ++k)
        table[k].remplir (r, valeursBrutes[k]->load (std::memory_order_relaxed));
    return r;
}

void OndriseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals sansDenormaux;

    const auto n = juce::jlimit (1, 2, buffer.getNumChannels());
    for (int c = n; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    if (buffer.getNumChannels() < 1 || refusee.load (std::memory_order_relaxed))
        return;

    Transport transport;
    if (auto* tete = getPlayHead())
    {
        if (const auto position = tete->getPosition())
        {
            transport.valide = true;
            transport.enLecture = position->getIsPlaying();
            if (const auto bpm = position->getBpm())
                transport.tempo = *bpm;
            if (const auto noires = position->getPpqPosition())
                transport.position = *noires;
        }
    }

    float* canaux[MoteurVoix::canauxMax] { buffer.getWritePointer (0), n == 2 ? buffer.getWritePointer (1) : nullptr };
    moteur.traiter (canaux, n, buffer.getNumSamples(), lireReglages(), transport);
}

juce::AudioProcessorEditor* OndriseProcessor::createEditor()
{
    return new OndriseEditor (*this);
}

bool OndriseProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto entree = layouts.getMainInputChannelSet();
    return entree == layouts.getMainOutputChannelSet()
        && entree.size() > 0
        && (entree == juce::AudioChannelSet::mono() || entree == juce::AudioChannelSet::stereo());
}

void OndriseProcessor::updateTrackProperties (const TrackProperties& properties)
{
    if (properties.name.isNotEmpty())
        membre.changerPiste (properties.name);
}

// --- Réseau des instances ---

void OndriseProcessor::brancherMembre (Reseau reseau)
{
    membre.logiciel = juce::PluginHostType().getHostDescription();
    membre.obtenirParametres = [this] { return entreesReseau(); };
    membre.reglerValeur = [this] (const juce::String& id, float valeur) { reglerValeurReseau (id, valeur); };
    membre.reglerBrut = [this] (const juce::String& id, float brut) { reglerBrutReseau (id, brut); };

    if (reseau == Reseau::membre && ! membre.isThreadRunning())
        membre.startThread (juce::Thread::Priority::low);
}

juce::var OndriseProcessor::entreesReseau() const
{
    juce::Array<juce::var> entrees;
    for (const auto& d : tableParametres())
    {
        const auto& p = *arbre.getParameter (d.id);
        const auto& plage = p.getNormalisableRange();
        const auto valeur = p.getValue();

        brimela::reseau::EntreeParametre e;
        e.id = d.id;
        e.nom = juce::String::fromUTF8 (d.nom);
        e.texte = texteAvecUnite (p);
        e.valeur = valeur;
        e.brut = plage.snapToLegalValue (plage.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, valeur)));
        e.pas = d.nombreValeurs();
        entrees.add (brimela::reseau::versMessage (e));
    }
    return entrees;
}

// Un geste complet par réglage, pour que l'hôte l'enregistre comme un geste de l'utilisateur.
// Une valeur NaN ne se borne pas : elle ne change rien.
void OndriseProcessor::reglerValeurReseau (const juce::String& id, float valeur)
{
    auto* p = arbre.getParameter (id);
    if (p == nullptr || std::isnan (valeur))
        return;

    p->beginChangeGesture();
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, valeur));
    p->endChangeGesture();
}

void OndriseProcessor::reglerBrutReseau (const juce::String& id, float brut)
{
    auto* p = arbre.getParameter (id);
    if (p == nullptr || std::isnan (brut))
        return;

    const auto& plage = p->getNormalisableRange();
    const auto borne = plage.snapToLegalValue (juce::jlimit (plage.start, plage.end, brut));
    p->beginChangeGesture();
    p->setValueNotifyingHost (plage.convertTo0to1 (borne));
    p->endChangeGesture();
}

// --- Motif ---

void OndriseProcessor::ecrireProprietePas()
{
    const juce::ScopedLock verrou (verrouMotif);
    arbre.state.setProperty (proprietePas, juce::String (motifEnTexte (moteur.lireMotif())), nullptr);
}

void OndriseProcessor::reglerPas (int index, const Pas& pas)
{
    const juce::ScopedLock verrou (verrouMotif);
    moteur.ecrirePas (index, pas);
    ecrireProprietePas();
}

void OndriseProcessor::reglerMotif (const Motif& motif)
{
    const juce::ScopedLock verrou (verrouMotif);
    moteur.ecrireMotif (motif);
    ecrireProprietePas();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndriseProcessor (OndriseProcessor::Reseau::membre);
}
