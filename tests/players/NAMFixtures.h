#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace vandrel::test
{
// A small Linear model file: y[n] = sum taps[j] x[n - j]. `rateAndMetadata` goes after the weights
// (such as ", \"sample_rate\": 48000").
inline juce::String linearModel (std::initializer_list<float> taps, const juce::String& rateAndMetadata)
{
    juce::String weights;
    for (float t : taps)
        weights << (weights.isEmpty() ? "" : ", ") << juce::String (t, 6);
    return "{ \"version\": \"0.5.4\", \"architecture\": \"Linear\", \"config\": { \"receptive_field\": "
           + juce::String ((int) taps.size()) + ", \"bias\": false }, \"weights\": [" + weights + "]"
           + rateAndMetadata + " }";
}
} // namespace vandrel::test
