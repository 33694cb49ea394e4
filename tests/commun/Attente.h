#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Fait tourner le fil des messages jusqu'à ce que la condition tienne, au plus delaiMs : les tests
// attendent un fait, jamais une durée fixe.
inline bool attendreCondition (const std::function<bool()>& condition, int delaiMs)
{
    const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) delaiMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= fin)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
