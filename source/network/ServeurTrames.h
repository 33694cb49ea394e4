#pragma once

#include "network/ConnexionTrames.h"

namespace brimela::reseau
{
    // L'écoute du réseau, à l'interface de juce::InterprocessConnectionServer, pour des ConnexionTrames.
    class ServeurTrames : private juce::Thread
    {
    public:
        ServeurTrames();
        ~ServeurTrames() override;

        bool beginWaitingForSocket (int port, const juce::String& adresse);
        void stop();
        int getBoundPort() const noexcept;

    protected:
        // Appelée par le fil d'écoute pour chaque socket accepté ; la connexion rendue reste à l'appelant.
        virtual ConnexionTrames* createConnectionObject() = 0;

    private:
        void run() override;

        std::unique_ptr<juce::StreamingSocket> socket;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServeurTrames)
    };
}
