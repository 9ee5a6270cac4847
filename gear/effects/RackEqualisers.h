#pragma once

#include "dsp/FilterMatched.h"
#include "gear/effects/EffectUnit.h"

#include <array>

namespace Effects
{
// Trutdor: a ten-band graphic equaliser of matched peaking bands from 31 Hz to 16 kHz, in series. With "q"
// at 1 every band has Q 0.7; at 0 each band's Q follows its own gain (narrower at larger boosts and cuts).
class TrutdorProcessor final : public EffectUnit
{
public:
    using Band = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::ProportionalQMatchedCompat>;
    static constexpr std::array<float, 10> centres { 31.0f, 63.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };

    TrutdorProcessor();

    void prepare (juce::dsp::ProcessSpec spec) override;

    const Band& getBand (int index) const { return bands[(size_t) index]; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    std::array<Band, 10> bands;
};

// Lomren: a five-band parametric equaliser: three matched peaking bands, a low shelf and a high shelf, in
// series in that order. Frequency, Q and gain of each band go to its filters unchanged.
class LomrenProcessor final : public EffectUnit
{
public:
    using Band = ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::BrastokDSP::FilterMatched>;

    LomrenProcessor();

    void prepare (juce::dsp::ProcessSpec spec) override;

    const Band& getBand (int index) const { return bands[(size_t) index]; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    std::array<Band, 5> bands;
};
} // namespace Effects
