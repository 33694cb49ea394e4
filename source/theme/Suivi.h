#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brimela::theme
{
    // Vrai quand le système est en mode sombre, selon le bureau du framework.
    bool estSombre();

    // Suit le mode sombre du système et transmet chaque changement, une seule fois, à `rappel`.
    class Suivi : public juce::DarkModeSettingListener
    {
    public:
        explicit Suivi (std::function<void (bool)> rappelInitial);
        ~Suivi() override;

        void darkModeSettingChanged() override;

        std::function<void (bool)> rappel;
        bool sombre = false;

    private:
        JUCE_DECLARE_NON_COPYABLE (Suivi)
    };
}
