#include "Transformee.h"

void Transformee::preparer (int ordre)
{
    fft = std::make_unique<juce::dsp::FFT> (ordre);
}
