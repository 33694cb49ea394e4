#include "PresetVst3.h"

namespace presetVst3
{
    namespace
    {
        void ecrireId (juce::MemoryOutputStream& sortie, const char* id) { sortie.write (id, 4); }
    }

    // Celui que déclare l'enveloppe VST3 de JUCE pour le composant : 0xABCDEF01, 0x9182FAEB, puis
    // les codes du fabricant et du plug-in.
    juce::String identifiantClasse()
    {
        juce::String texte;
        for (const auto mot : { 0xABCDEF01u, 0x9182FAEBu, (juce::uint32) JucePlugin_ManufacturerCode,
                                (juce::uint32) JucePlugin_PluginCode })
            texte << juce::String::toHexString ((juce::int64) mot).paddedLeft ('0', 8).toUpperCase();
        return texte;
    }

    // En-tête (« VST3 », version 1, classe, position de la liste), les données du composant, puis
    // la liste des morceaux ; entiers en petit-boutiste.
    juce::MemoryBlock fichier (const juce::MemoryBlock& etatComposant)
    {
        constexpr juce::int64 tailleEntete = 4 + 4 + 32 + 8;
        const auto positionListe = tailleEntete + (juce::int64) etatComposant.getSize();

        juce::MemoryBlock bloc;
        juce::MemoryOutputStream sortie (bloc, false);
        ecrireId (sortie, "VST3");
        sortie.writeInt (1);
        sortie.write (identifiantClasse().toRawUTF8(), 32);
        sortie.writeInt64 (positionListe);
        sortie.write (etatComposant.getData(), etatComposant.getSize());

        ecrireId (sortie, "List");
        sortie.writeInt (1);
        ecrireId (sortie, "Comp");
        sortie.writeInt64 (tailleEntete);
        sortie.writeInt64 ((juce::int64) etatComposant.getSize());
        sortie.flush();
        return bloc;
    }
}
