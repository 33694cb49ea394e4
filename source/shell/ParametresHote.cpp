#include "ParametresHote.h"

#include "shell/Saisie.h"

#include <atomic>
#include <cmath>

namespace
{
    constexpr int versionIds = 1;

    juce::ParameterID id (const DescriptionParametre& d) { return { d.id, versionIds }; }
    juce::String nom (const DescriptionParametre& d)     { return juce::String::fromUTF8 (d.nom); }

    // Un paramètre en pas (interrupteur, choix, entier) : une valeur normalisée entre deux pas est
    // ramenée au pas le plus proche, et l'hôte qui l'a envoyée apprend la valeur gardée, pour lire
    // ce que l'état sauvera. La demande peut venir de tout fil (l'automation, du fil audio) et
    // l'hôte n'écoute pas le module pendant qu'il lui parle : le renvoi est marqué sans verrou et
    // part du fil des messages, au tic suivant.
    template <class Base>
    class EnPas : public Base,
                  private juce::AudioProcessorParameter::Listener,
                  private juce::Timer
    {
    public:
        template <class... Arguments>
        explicit EnPas (Arguments&&... arguments) : Base (std::forward<Arguments> (arguments)...)
        {
            this->addListener (this);
            startTimer (periodeRenvoiMs);
        }

        ~EnPas() override
        {
            stopTimer();
            this->removeListener (this);
        }

        // Le client LV2 de JUCE écrit les pas d'un choix ou d'un entier en valeurs normalisées sur une
        // plage en unités : annoncés en pas, ils y seraient faux ; l'interrupteur (0 et 1) n'en souffre pas.
        bool isDiscrete() const override
        {
            return juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_LV2 || parametre().isBoolean();
        }

    protected:
        const juce::AudioProcessorParameter& parametre() const noexcept { return *this; }

    private:
        static constexpr int periodeRenvoiMs = 50;

        void parameterValueChanged (int, float demandee) override
        {
            if (demandee != parametre().getValue())
                renvoi.store (true, std::memory_order_release);
        }

        void parameterGestureChanged (int, bool) override {}

        void timerCallback() override
        {
            if (renvoi.exchange (false, std::memory_order_acquire))
                this->sendValueChangedMessageToListeners (parametre().getValue());
        }

        std::atomic<bool> renvoi { false };
    };

    // Le texte tapé : illisible, la valeur ne change pas.
    class Continu final : public juce::AudioParameterFloat
    {
    public:
        explicit Continu (const DescriptionParametre& d)
            : AudioParameterFloat (id (d), nom (d), d.plage(), d.defaut, attributs (d)
                                       .withValueFromStringFunction ([this, &d] (const juce::String& texte)
                                                                     { return valeurPourHote (d, texte).value_or (get()); }))
        {
        }

    private:
        static juce::AudioParameterFloatAttributes attributs (const DescriptionParametre& d)
        {
            const auto a = juce::AudioParameterFloatAttributes().withLabel (d.unite);
            return d.texte != nullptr ? a.withStringFromValueFunction (d.texte) : a;
        }
    };

    // JUCE garde la valeur brute d'un interrupteur : elle est ramenée ici à 0 ou 1.
    class Interrupteur final : public EnPas<juce::AudioParameterBool>
    {
    public:
        explicit Interrupteur (const DescriptionParametre& d)
            : EnPas (id (d), nom (d), d.defaut > 0.5f,
                     juce::AudioParameterBoolAttributes().withValueFromStringFunction ([this, &d] (const juce::String& texte)
                     {
                         const auto v = valeurPourHote (d, texte);
                         return v ? *v > 0.5f : get();
                     }))
        {
        }

    private:
        void valueChanged (bool allume) override
        {
            const auto pas = allume ? 1.0f : 0.0f;
            if (parametre().getValue() != pas)
                static_cast<juce::AudioProcessorParameter&> (*this).setValue (pas);
        }
    };

    class Choix final : public EnPas<juce::AudioParameterChoice>
    {
    public:
        explicit Choix (const DescriptionParametre& d)
            : EnPas (id (d), nom (d), d.textesChoix(), (int) d.defaut,
                     juce::AudioParameterChoiceAttributes().withValueFromStringFunction ([this, &d] (const juce::String& texte)
                     {
                         const auto v = valeurPourHote (d, texte);
                         return v ? (int) std::lround (*v) : getIndex();
                     }))
        {
        }
    };

    class Entier final : public EnPas<juce::AudioParameterInt>
    {
    public:
        explicit Entier (const DescriptionParametre& d)
            : EnPas (id (d), nom (d), (int) d.min, (int) d.max, (int) d.defaut,
                     juce::AudioParameterIntAttributes().withLabel (d.unite).withValueFromStringFunction ([this, &d] (const juce::String& texte)
                     {
                         const auto v = valeurPourHote (d, texte);
                         return v ? (int) std::lround (*v) : get();
                     }))
        {
        }
    };

    std::unique_ptr<juce::RangedAudioParameter> creer (const DescriptionParametre& d)
    {
        switch (d.genre)
        {
            case Genre::interrupteur: return std::make_unique<Interrupteur> (d);
            case Genre::choix:        return std::make_unique<Choix> (d);
            case Genre::entier:       return std::make_unique<Entier> (d);
            case Genre::continu:      break;
        }
        return std::make_unique<Continu> (d);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout creerParametres()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& d : tableParametres())
        layout.add (creer (d));
    return layout;
}
