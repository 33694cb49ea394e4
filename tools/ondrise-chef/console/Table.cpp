#include "Table.h"

#include "editor/Textes.h"
#include "network/Json.h"
#include "shell/Parametres.h"
#include "shell/Personnages.h"

#include <map>

namespace console
{
    namespace
    {
        // Juste de quoi porter l'arbre des paramètres pour en lire les plages : pas un
        // OndriseProcessor, dont le membre réseau viendrait se présenter au chef.
        class Gabarit : public juce::AudioProcessor
        {
        public:
            Gabarit() : arbre (*this, nullptr, typeArbre, creerParametres()) {}

            const juce::String getName() const override { return "Ondrise"; }
            void prepareToPlay (double, int) override {}
            void releaseResources() override {}
            void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
            using AudioProcessor::processBlock;
            double getTailLengthSeconds() const override { return 0.0; }
            bool acceptsMidi() const override { return false; }
            bool producesMidi() const override { return false; }
            juce::AudioProcessorEditor* createEditor() override { return nullptr; }
            bool hasEditor() const override { return false; }
            int getNumPrograms() override { return 1; }
            int getCurrentProgram() override { return 0; }
            void setCurrentProgram (int) override {}
            const juce::String getProgramName (int) override { return {}; }
            void changeProgramName (int, const juce::String&) override {}
            void getStateInformation (juce::MemoryBlock&) override {}
            void setStateInformation (const void*, int) override {}

            juce::AudioProcessorValueTreeState arbre;
        };

        struct Libelle
        {
            juce::String libelle, aide;
        };

        const std::map<juce::String, Libelle>& libelles()
        {
            static const std::map<juce::String, Libelle> table {
                { ids::pitch,     { textes::libellePitch(),     textes::aidePitch() } },
                { ids::formant,   { textes::libelleFormant(),   textes::aideFormant() } },
                { ids::robot,     { textes::libelleRobot(),     textes::aideRobot() } },
                { ids::noteRobot, { textes::libelleNoteRobot(), textes::aideNoteRobot() } },
                { ids::ring,      { textes::libelleRing(),      textes::aideRing() } },
                { ids::freqRing,  { textes::libelleFreqRing(),  textes::aideFreqRing() } },
                { ids::drive,     { textes::libelleDrive(),     textes::aideDrive() } },
                { ids::crush,     { textes::libelleCrush(),     textes::aideCrush() } },
                { ids::eau,       { textes::libelleEau(),       textes::aideEau() } },
                { ids::sequence,  { textes::libelleSequence(),  textes::aideSequence() } },
                { ids::vitesse,   { {},                         textes::aideVitesse() } },
                { ids::ternaire,  { textes::libelleTernaire(),  textes::aideTernaire() } },
                { ids::longueur,  { textes::libelleLongueur(),  textes::aideLongueur() } },
                { ids::gate,      { textes::libelleGate(),      textes::aideGate() } },
                { ids::douceur,   { textes::libelleDouceur(),   textes::aideDouceur() } },
                { ids::mix,       { textes::libelleMix(),       textes::aideMix() } },
                { ids::sortie,    { textes::libelleSortie(),    textes::aideSortie() } },
            };
            return table;
        }

        juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> membres)
        {
            auto* o = new juce::DynamicObject();
            for (const auto& [cle, valeur] : membres)
                o->setProperty (cle, valeur);
            return o;
        }

        juce::var liste (std::initializer_list<const char*> elements)
        {
            juce::Array<juce::var> l;
            for (const auto* e : elements)
                l.add (e);
            return l;
        }

        juce::String u (const char* utf8) { return juce::String::fromUTF8 (utf8); }

        // Les bornes et pas sont des float : 0,01 s'écrit 0.01 et non 0.009999999776483.
        double decimal (float v) { return juce::String (v).getDoubleValue(); }

        juce::var parametre (const juce::RangedAudioParameter& p)
        {
            const auto& plage = p.getNormalisableRange();
            const char* genre = "reel";
            juce::Array<juce::var> choix;
            if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
                genre = "interrupteur";
            else if (const auto* c = dynamic_cast<const juce::AudioParameterChoice*> (&p))
            {
                genre = "choix";
                for (const auto& nom : c->choices)
                    choix.add (nom);
            }
            else if (dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr)
                genre = "entier";

            const auto& l = libelles().at (p.getParameterID());
            return objet ({ { "id", p.getParameterID() }, { "nom", p.getName (40) }, { "genre", genre },
                            { "min", decimal (plage.start) }, { "max", decimal (plage.end) }, { "pas", decimal (plage.interval) },
                            { "biais", (double) plage.skew }, { "defaut", decimal (plage.convertFrom0to1 (p.getDefaultValue())) }, { "unite", p.getLabel() },
                            { "choix", choix }, { "libelle", l.libelle }, { "aide", l.aide } });
        }

    }

    std::vector<std::pair<const char*, double>> valeursPersonnage (const Personnage& p)
    {
        return { { ids::pitch, p.pitch }, { ids::formant, p.formant }, { ids::robot, p.robot },
                 { ids::noteRobot, p.noteRobot }, { ids::ring, p.ring }, { ids::freqRing, p.freqRing },
                 { ids::drive, p.drive }, { ids::crush, p.crush }, { ids::eau, p.eau },
                 { ids::sequence, p.sequence ? 1.0 : 0.0 }, { ids::vitesse, p.vitesse },
                 { ids::ternaire, p.ternaire ? 1.0 : 0.0 }, { ids::longueur, p.longueur },
                 { ids::gate, p.gate }, { ids::douceur, p.douceur } };
    }

    std::string tableJson()
    {
        Gabarit gabarit;
        juce::Array<juce::var> parametres;
        for (auto* p : gabarit.getParameters())
            if (const auto* r = dynamic_cast<const juce::RangedAudioParameter*> (p))
                parametres.add (parametre (*r));

        juce::Array<juce::var> lesPersonnages;
        for (const auto& p : personnages())
        {
            auto* valeurs = new juce::DynamicObject();
            for (const auto& [id, v] : valeursPersonnage (p))
                valeurs->setProperty (id, v);
            lesPersonnages.add (objet ({ { "nom", u (p.nom) }, { "description", u (p.description) },
                                         { "sequenceur", p.motif != nullptr }, { "valeurs", juce::var (valeurs) } }));
        }

        const juce::var groupes = juce::Array<juce::var> {
            objet ({ { "titre", textes::titreVoix() }, { "ids", liste ({ ids::pitch, ids::formant, ids::robot, ids::noteRobot }) } }),
            objet ({ { "titre", textes::titreTexture() }, { "ids", liste ({ ids::ring, ids::freqRing, ids::drive, ids::crush, ids::eau }) } }),
            objet ({ { "titre", textes::titreSequence() },
                     { "ids", liste ({ ids::sequence, ids::vitesse, ids::ternaire, ids::gate, ids::douceur, ids::longueur }) } }),
            objet ({ { "titre", "" }, { "ids", liste ({ ids::mix, ids::sortie }) } }),
        };

        const auto racine = objet ({ { "parametres", parametres }, { "groupes", groupes }, { "personnages", lesPersonnages },
                                     { "titrePersonnages", textes::titrePersonnages() },
                                     { "sousTitrePersonnages", textes::sousTitrePersonnages() },
                                     { "description", textes::description() } });
        return brimela::reseau::ecrireJson (racine).toStdString();
    }
}
