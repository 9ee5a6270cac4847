#pragma once

#include "dsp/CompressorsV2.h"
#include "dsp/ConsoleEQ.h"

#include <iterator>

namespace ModellingDSP::BrastokDSP
{
// The compressor model of the mixing compressors and the rack compressors: a four-band console equaliser
// (B1, B2, B3 bells, HS shelf), a stereo pair of feedback compressors, and a second equaliser behind them
// whose band gains mirror the first (every gain set with the opposite sign), so the equalisers change what
// the compressor reacts to rather than the plain response.
//
// Block flow: inputEQ, compressor (keyed by the side chain when one is given, else by the mean of both
// channels when linked), outputEQ. With `enabled` cleared only the compressor runs. A mono block runs the
// left filters and the left compressor only; channels beyond the second are left alone.
//
// Settings: one table of 49 names (settingNames, in the order of Setting). Owners voice the chain by name
// in their constructors; on the audio thread (parameter changes, knob laws) they set it by Setting, which
// builds and compares no string. Routes:
//   - "B1Freq", "B1Q", "B1Gain", ... "HSGain": the band's Filter parameter 0 (Hz), 1 (Q) or 3 (dB) on both
//     channels of both equalisers; a gain goes to outputEQ negated. Band gains apply at once (no ramp).
//   - "linked": the pair's linked flag, on for exactly 1.
//   - every other name: one AnalogCompressorV2 parameter index on both compressors (left, then right);
//     "env2Enabled", "isAuto", "isDumb" and "isDistressor" pass 1 for exactly 1, else 0.
// The values live in the blocks; prepare keeps them (the blocks recompute their coefficients).
//
// [audio thread] prepare, process and both setters are allocation-free and must not overlap each other;
// getMeter may be read from any thread.
class CompressorChain
{
public:
    enum class Setting
    {
        B1Freq, B1Q, B1Gain,
        B2Freq, B2Q, B2Gain,
        B3Freq, B3Q, B3Gain,
        HSFreq, HSQ, HSGain,
        threshold,       // dB
        ratio,           // magnitude; negative selects the steeper top segment from 23.9 on
        attack,          // ms
        release,         // ms
        hold,            // ms
        knee,            // dB
        model,           // 0 level domain, 1 gain domain, 2 feed-forward, other: pass
        tcm,             // time-constant mode 0..2
        pdm,             // detector: 0/1 absolute value, 2 RMS, other signed
        filter,          // detector shelf gain, dB; above 22 the detector is filtered
        attackcurve,
        isLin,
        env2Enabled,
        env2Attack,      // ms
        env2Release,     // ms
        env2TCM,
        env2PDM,
        env2Mix,
        env2Curve,
        gainCurve,
        fgain,
        fgaincurve,
        isRelcast,
        relcastAmount,
        isAuto,
        autoMax,
        mix,             // compressor wet proportion 0..1, ramped 0.02 s
        linked,
        badBias,
        classicFeedback,
        cfbgain,
        isDumb,
        isDistressor,
        dLowLimitdB,
        dHighLimitdB,
        dCurve,
        dAmount,         // ms
    };

    static constexpr const char* settingNames[] = {
        "B1Freq", "B1Q", "B1Gain", "B2Freq", "B2Q", "B2Gain", "B3Freq", "B3Q", "B3Gain", "HSFreq", "HSQ", "HSGain",
        "threshold", "ratio", "attack", "release", "hold", "knee", "model", "tcm", "pdm", "filter", "attackcurve",
        "isLin", "env2Enabled", "env2Attack", "env2Release", "env2TCM", "env2PDM", "env2Mix", "env2Curve",
        "gainCurve", "fgain", "fgaincurve", "isRelcast", "relcastAmount", "isAuto", "autoMax", "mix", "linked",
        "badBias", "classicFeedback", "cfbgain", "isDumb", "isDistressor", "dLowLimitdB", "dHighLimitdB",
        "dCurve", "dAmount",
    };
    static constexpr int numSettings = (int) std::size (settingNames);
    static_assert (numSettings == (int) Setting::dAmount + 1);

    // Enabled, both equalisers flat at 20 kHz, the compressors at their defaults; prepared at 44100 Hz.
    CompressorChain();

    // Every band filter of inputEQ, then of outputEQ, then both compressors, at the prepared rate (the only
    // field used).
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // In place. `sideChain`, when given, keys the compressors (channel 0 the left, channel 1 the right) and
    // has at least as many channels and samples as the block.
    void process (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<const float>* sideChain = nullptr) noexcept;

    // By name: an exact, case-sensitive match in settingNames; any other name changes nothing.
    void setParameter (const juce::String& name, float value) noexcept;
    // By setting, for the audio thread.
    void setParameter (Setting setting, float value) noexcept;

    // [any thread] Gain reduction (1 - linear gain) with the compressors' meter ballistics: the left
    // compressor's for a mono block, else the mean of both.
    float getMeter() const noexcept { return compressor.getMeter(); }

    bool enabled = true;
    ConsoleEQ inputEQ, outputEQ;
    StereoSidechainCompressor compressor;
};
} // namespace ModellingDSP::BrastokDSP
