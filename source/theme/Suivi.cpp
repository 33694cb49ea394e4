#include "Suivi.h"

namespace brimela::theme
{
    bool estSombre()
    {
        return juce::Desktop::getInstance().isDarkModeActive();
    }

    Suivi::Suivi (std::function<void (bool)> rappelInitial)
        : rappel (std::move (rappelInitial)),
          sombre (estSombre())
    {
        juce::Desktop::getInstance().addDarkModeSettingListener (this);
    }

    Suivi::~Suivi()
    {
        juce::Desktop::getInstance().removeDarkModeSettingListener (this);
    }

    void Suivi::darkModeSettingChanged()
    {
        const auto d = estSombre();
        if (d == sombre)
            return;

        sombre = d;
        if (rappel)
            rappel (d);
    }
}
