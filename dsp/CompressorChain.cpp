#include "dsp/CompressorChain.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    using Setting = CompressorChain::Setting;

    constexpr int bandSettings = (int) Setting::threshold; // three per band: Hz, Q, dB
    constexpr int bandFilterParameter[] = { 0, 1, 3 };
    constexpr int gainFilterParameter = 3;

    // AnalogCompressorV2 parameter index of each setting from "threshold" on; switches pass 0 or 1.
    struct CompressorRoute
    {
        int index = 0;  // -1: the linked flag
        bool isSwitch = false;
    };

    constexpr CompressorRoute compressorRoutes[] = {
        { 0 },  { 1 },  { 2 },  { 3 },  { 4 },  { 5 },  { 6 },  { 7 },  { 8 },  { 9 },  // threshold .. filter
        { 10 },                                                                      // attackcurve
        { 12 },                                                                      // isLin
        { 13, true },                                                                // env2Enabled
        { 14 }, { 15 }, { 16 }, { 17 }, { 18 }, { 19 },                              // env2Attack .. env2Curve
        { 20 }, { 21 }, { 22 }, { 23 }, { 24 },                                      // gainCurve .. relcastAmount
        { 25, true },                                                                // isAuto
        { 26 },                                                                      // autoMax
        { 11 },                                                                      // mix
        { -1 },                                                                      // linked
        { 27 }, { 28 }, { 29 },                                                      // badBias .. cfbgain
        { 30, true }, { 31, true },                                                  // isDumb, isDistressor
        { 32 }, { 33 }, { 34 }, { 35 },                                              // dLowLimitdB .. dAmount
    };
    static_assert (std::size (compressorRoutes) == (size_t) (CompressorChain::numSettings - bandSettings));
} // namespace

CompressorChain::CompressorChain()
{
    prepare ({ 44100.0, 512, 1 });
}

void CompressorChain::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    const auto rate = (float) spec.sampleRate;
    inputEQ.prepare (rate);
    outputEQ.prepare (rate);
    for (auto* c : compressor.compressors)
        c->prepare (rate);
}

void CompressorChain::process (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<const float>* sideChain) noexcept
{
    if (enabled)
        inputEQ.process (block);

    compressor.process (block, sideChain);

    if (enabled)
        outputEQ.process (block);
}

void CompressorChain::setParameter (const juce::String& name, float value) noexcept
{
    for (int i = 0; i < numSettings; ++i)
        if (name == settingNames[i])
            setParameter ((Setting) i, value);
}

void CompressorChain::setParameter (Setting setting, float value) noexcept
{
    const int index = (int) setting;
    if (index < 0 || index >= numSettings)
        return;

    if (index < bandSettings)
    {
        const auto band = (ConsoleEQ::Band) (index / 3);
        const int parameter = bandFilterParameter[index % 3];
        inputEQ.setBandParameter (band, parameter, value);
        outputEQ.setBandParameter (band, parameter, parameter == gainFilterParameter ? -value : value);
        return;
    }

    const auto route = compressorRoutes[index - bandSettings];
    if (route.index < 0)
    {
        compressor.linked = value == 1.0f;
        return;
    }

    const float passed = route.isSwitch ? (value == 1.0f ? 1.0f : 0.0f) : value;
    for (auto* c : compressor.compressors)
        c->setNumberedParameter (route.index, passed);
}
} // namespace ModellingDSP::BrastokDSP
