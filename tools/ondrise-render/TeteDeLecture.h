/*
 * Serves as the host transport for a processor: each query rebuilds the position from a fixed
 * tempo, a stopped flag and the sample counter, which moves only when the caller writes it.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace rendu
{
    // Un hôte qui joue depuis le temps 0, ou qui reste à l'arrêt.
    class TeteDeLecture : public juce::AudioPlayHead
    {
    public:
        TeteDeLecture (double tempoVoulu, bool arreteVoulu) : tempo (tempoVoulu), arrete (arreteVoulu) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (tempo);
            info.setIsPlaying (! arrete);
            info.setTimeInSamples (echantillon);
            // Quarter notes elapsed: 22050 samples at 44100 Hz and 120 bpm give 0.5 * 120 / 60 =
            // 1.
            info.setPpqPosition (echantillon / sampleRate * tempo / 60.0);
            return info;
        }

        double sampleRate = 44100.0;
        juce::int64 echantillon = 0;

    private:
        double tempo;
        bool arrete;
    };
}
