/*
 * Feeds a block through an equaliser, a pair of compressors and a second equaliser with opposite
 * band gains, and routes numbered settings to them. Setting by name finds the position in
 * settingNames and hands it to the overload that takes a Setting, so both ways share one routing
 * path. Positions below threshold address the bands by arithmetic; the rest index a table of
 * compressor parameters. The setters keep no copy of a value: it goes straight to the blocks.
 */
#include "dsp/CompressorChain.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    using Setting = CompressorChain::Setting;

    // Twelve settings come before threshold, so its enum value doubles as their count; a band
    // setting placed after threshold would break this split.
    constexpr int bandSettings = (int) Setting::threshold; // three per band: Hz, Q, dB
    constexpr FilterParam bandFilterParameter[] = { FilterParam::frequency, FilterParam::q, FilterParam::gain };

    // The AnalogCompressorV2 parameter of each setting from "threshold" on; switches pass 0 or 1.
    struct CompressorRoute
    {
        CompressorV2Param parameter {};
        bool isSwitch = false;
        bool isLinkedFlag = false; // the pair's linked flag, not a compressor parameter
    };
    constexpr CompressorRoute linkedFlag { .isLinkedFlag = true };

    // A row is found by position alone: ratio is setting 13, and 13 - 12 gives row 1. Moving a
    // name in Setting without moving its row sends the value to another parameter, and the size
    // check below does not notice.
    constexpr CompressorRoute compressorRoutes[] = { // in the order of the settings from "threshold" on
        { CompressorV2Param::threshold },               // threshold
        { CompressorV2Param::ratio },                   // ratio
        { CompressorV2Param::attack },                  // attack
        { CompressorV2Param::release },                 // release
        { CompressorV2Param::hold },                    // hold
        { CompressorV2Param::kneeWidth },               // knee
        { CompressorV2Param::mode },                    // model
        { CompressorV2Param::timeShape },               // tcm
        { CompressorV2Param::detector },                // pdm
        { CompressorV2Param::sideChain },               // filter
        { CompressorV2Param::follower1Exponent },       // attackcurve
        { CompressorV2Param::linearRelease },           // isLin
        { CompressorV2Param::secondStageOn, true },     // env2Enabled
        { CompressorV2Param::attack2 },                 // env2Attack
        { CompressorV2Param::release2 },                // env2Release
        { CompressorV2Param::shape2 },                  // env2TCM
        { CompressorV2Param::detector2 },               // env2PDM
        { CompressorV2Param::fixedBlendWeight },        // env2Mix
        { CompressorV2Param::follower2Exponent },       // env2Curve
        { CompressorV2Param::gainExponent },            // gainCurve
        { CompressorV2Param::feedbackAmount },          // fgain
        { CompressorV2Param::stored22 },                // fgaincurve
        { CompressorV2Param::releaseModulationOn },     // isRelcast
        { CompressorV2Param::releaseModulationScale },  // relcastAmount
        { CompressorV2Param::adaptiveBlendOn, true },   // isAuto
        { CompressorV2Param::blendScale },              // autoMax
        { CompressorV2Param::mix },                     // mix
        linkedFlag,                                     // linked
        { CompressorV2Param::detectorOffset },          // badBias
        { CompressorV2Param::stored28 },                // classicFeedback
        { CompressorV2Param::keyGainShaping },          // cfbgain
        { CompressorV2Param::stage2TimesStage1, true }, // isDumb
        { CompressorV2Param::programReleaseOn, true },  // isDistressor
        { CompressorV2Param::programLowDb },            // dLowLimitdB
        { CompressorV2Param::programHighDb },           // dHighLimitdB
        { CompressorV2Param::programCurve },            // dCurve
        { CompressorV2Param::programTimeMs },           // dAmount
    };
    // 49 settings less the 12 band ones need 37 rows; with fewer, the setter would read past the
    // table.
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
    // Both equalisers hang on the same flag, since one without the other would leave its band
    // gains in the output.
    if (enabled)
        inputEQ.process (block);

    compressor.process (block, sideChain);

    if (enabled)
        outputEQ.process (block);
}

void CompressorChain::setParameter (const juce::String& name, float value) noexcept
{
    // The index counts through settingNames and is then cast to Setting, so the two must keep the
    // same order.
    for (int i = 0; i < numSettings; ++i)
        if (name == settingNames[i])
            setParameter ((Setting) i, value);
}

void CompressorChain::setParameter (Setting setting, float value) noexcept
{
    const int index = (int) setting;
    // Catches a number cast to Setting from outside the enum before it can index a table.
    if (index < 0 || index >= numSettings)
        return;

    if (index < bandSettings)
    {
        // B2Gain is setting 5: 5 / 3 picks band 1 and 5 % 3 picks gain. This needs ConsoleEQ::Band
        // to number the bands in the order of Setting.
        const auto band = (ConsoleEQ::Band) (index / 3);
        const FilterParam parameter = bandFilterParameter[index % 3];
        inputEQ.setBandParameter (band, parameter, value);
        outputEQ.setBandParameter (band, parameter, parameter == FilterParam::gain ? -value : value);
        return;
    }

    const auto route = compressorRoutes[index - bandSettings];
    if (route.isLinkedFlag)
    {
        compressor.linked = value == 1.0f;
        return;
    }

    // A switch given 0.5 passes 0, since it counts as on at exactly 1; other values pass
    // unchanged, a negative ratio with its sign.
    const float passed = route.isSwitch ? (value == 1.0f ? 1.0f : 0.0f) : value;
    for (auto* c : compressor.compressors)
        c->setParameter (route.parameter, passed);
}
} // namespace ModellingDSP::BrastokDSP
