#include "OndriseProcessor.h"

#include "BlocEtat.h"
#include "Personnages.h"
#include "TexteMotif.h"
#include "editor/OndriseEditor.h"

#include <charconv>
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
      lienReseau (arbre)
{
    for (size_t k = 0; k < valeursBrutes.size(); ++k)
        valeursBrutes[k] = arbre.getRawParameterValue (tableParametres()[k].id);

    ecrireProprietePas();
    if (reseau == Reseau::membre)
        lienReseau.rejoindre();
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
        lienReseau.membre().changerPiste (properties.name);
}

// --- État ---

// Lecture seule : un hôte peut sauver depuis son propre fil pendant que la grille écrit le motif.
void OndriseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copie;
    {
        const juce::ScopedLock verrou (verrouMotif);
        copie = arbre.copyState();
    }

    if (const auto xml = copie.createXml())
        copyXmlToBinary (*xml, destData);
}

void OndriseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = lireBlocEtat (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Une valeur qui n'est pas un nombre fini garde ce paramètre tel qu'il est : sa valeur actuelle,
    // écrite au plus court sans rien perdre, se relit à l'identique.
    garderValeursIllisibles (*xml, [this] (const juce::String& id)
    {
        const auto* valeur = arbre.getRawParameterValue (id);
        if (valeur == nullptr)
            return juce::String();
        char texte[32];
        const auto fin = std::to_chars (texte, texte + sizeof (texte), (double) valeur->load()).ptr;
        return juce::String (texte, (size_t) (fin - texte));
    });

    const juce::ScopedLock verrou (verrouMotif);
    arbre.replaceState (juce::ValueTree::fromXml (*xml));

    Motif motif = moteur.lireMotif();
    if (texteEnMotif (arbre.state.getProperty (proprietePas).toString().toStdString(), motif))
        moteur.ecrireMotif (motif);
    // Absente, illisible ou hors bornes : la propriété redit le motif joué.
    ecrireProprietePas();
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

// --- Personnages ---

namespace
{
    constexpr float toleranceNormalisee = 0.002f;

    bool horsTable (int index) { return static_cast<unsigned> (index) >= (unsigned) nombrePersonnages; }
}

void OndriseProcessor::appliquerPersonnage (int index)
{
    if (horsTable (index))
        return;

    const auto& personnage = personnages()[(size_t) index];
    for (const auto& d : tableParametres())
    {
        if (d.personnage == DansPersonnage::non)
            continue;
        auto* parametre = arbre.getParameter (d.id);
        parametre->beginChangeGesture();
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (personnage.valeur (d)));
        parametre->endChangeGesture();
    }

    Motif motif {};
    if (personnage.motif != nullptr && texteEnMotif (personnage.motif, motif))
        reglerMotif (motif);
}

int OndriseProcessor::personnageActuel() const
{
    const auto texteCourant = motifEnTexte (moteur.lireMotif());

    const auto correspond = [this, &texteCourant] (const Personnage& p)
    {
        for (const auto& d : tableParametres())
        {
            if (d.personnage != DansPersonnage::compare
                || (d.allumePar != nullptr && p.valeur (descriptionParametre (d.allumePar)) <= 0.0f))
                continue;
            const auto* parametre = arbre.getParameter (d.id);
            if (std::abs (parametre->getValue() - parametre->convertTo0to1 (p.valeur (d))) >= toleranceNormalisee)
                return false;
        }
        // Le motif ne compte que pour un personnage qui allume le séquenceur.
        return p.valeur (descriptionParametre ("sequence")) <= 0.5f || (p.motif != nullptr && texteCourant == p.motif);
    };

    for (int index = 0; index < nombrePersonnages; ++index)
        if (correspond (personnages()[(size_t) index]))
            return index;
    return -1;
}

juce::String OndriseProcessor::nomPersonnage (int index) const
{
    return horsTable (index) ? juce::String() : juce::String::fromUTF8 (personnages()[(size_t) index].nom);
}

juce::String OndriseProcessor::descriptionPersonnage (int index) const
{
    return horsTable (index) ? juce::String() : juce::String::fromUTF8 (personnages()[(size_t) index].description);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndriseProcessor (OndriseProcessor::Reseau::membre);
}
