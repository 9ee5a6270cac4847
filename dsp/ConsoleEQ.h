#pragma once

#include "dsp/Filter.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
// Four stereo bands of the console equaliser: three peaking bells (B1, B2, B3) and a high shelf (HS), run
// in that order, each over the whole block before the next. Bands start at 20000 Hz, Q 0.7 and 0 dB; owners set them per band by FilterParam
// (0 frequency Hz, 1 Q, 3 gain dB). The bands do not smooth their gain: a change applies at once.
//
// Mono blocks run each band's first filter only; channels beyond the second are left alone.
// [audio thread] prepare, process and the setters are allocation-free; owners call them in turn.
class ConsoleEQ
{
public:
    enum Band
    {
        bell1,
        bell2,
        bell3,
        highShelf,
        numBands
    };

    ConsoleEQ();

    // Every filter of every band at the rate (Hz); the filters' states are kept.
    void prepare (float sampleRate) noexcept;

    // B1, B2, B3, HS in order over the block.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // Filter parameter `index` (0 Hz, 1 Q, 3 dB) on both filters of the band.
    void setBandParameter (Band band, FilterParam index, float value) noexcept;

    StereoProcessor<Filter>& band (Band b) noexcept { return *bands[(size_t) b]; }
    const StereoProcessor<Filter>& band (Band b) const noexcept { return *bands[(size_t) b]; }

    StereoProcessor<Filter> B1, B2, B3, HS;

private:
    const std::array<StereoProcessor<Filter>*, numBands> bands { &B1, &B2, &B3, &HS };
};
} // namespace ModellingDSP::BrastokDSP
