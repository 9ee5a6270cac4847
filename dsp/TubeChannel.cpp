/*
 * Runs a signal through an equaliser, a two-half triode model per channel and a second equaliser
 * with opposite band gains. Each sample is multiplied by a ramped drive, shaped by both halves,
 * freed of DC, limited by tanh, then divided by that same drive value. The single-sample path and
 * the block path take the same steps, the latter as passes over chunks for one or two lanes, so a
 * change to one must be made in the other. Settings are written into both stages, and the rate
 * from prepare is kept for later grid-filter redesigns.
 */
#include "dsp/TubeChannel.h"

#include "dsp/LinearRampStep.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/Saturation.h"
#include "dsp/simd/VectorTanh.h"

#include <algorithm>
#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    // Dividing by this maps a limiter input of 1 to 1; the ceiling before the drive is divided out
    // is 1 / 0.7615942, about 1.313.
    constexpr float tanhOfOne = 0.7615942f;
    constexpr int initialRampLength = 881; // floor (44100 x 0.02f)

    // Ramp length of the drive, grid and bias: floor (rate x 0.02f widened to double).
    int rampLengthFor (float rate) noexcept
    {
        // 0.02f lies slightly below 0.02, so 44100 gives about 881.99998 and floors to 881. A
        // float product would round up to 882, one step longer.
        return (int) std::floor ((double) rate * (double) 0.02f);
    }
} // namespace

// The initialiser may read tubegain because the struct declares it before tanhOfTubegain; members
// are initialised in declaration order.
TubeStage::TubeStage()
    : tanhOfTubegain (std::tanh (tubegain))
{
    gridRamp.setCurrentAndTarget (grid);
    biasRamp.setCurrentAndTarget (bias);
    gainRamp.setCurrentAndTarget (1.0f);
    for (auto* ramp : { &gridRamp, &biasRamp, &gainRamp })
        ramp->reset (initialRampLength);

    gridFilter1.setup (dcOff1Cutoff, sampleRate);
    gridFilter2.setup (dcOff2Cutoff, sampleRate);
    dcBlocker.prepare (sampleRate); // the time factor 3 at 44100 Hz
}

// The cutoffs come from the stored fields, so a dcOff1 or dcOff2 set earlier survives a change of
// rate.
void TubeStage::prepare (float rate) noexcept
{
    dcBlocker.prepare (rate);
    gridFilter1.setup (dcOff1Cutoff, rate);
    gridFilter2.setup (dcOff2Cutoff, rate);
    sampleRate = rate;

    // A glide still under way ends here: the ramp jumps to its target.
    for (auto* ramp : { &gridRamp, &biasRamp, &gainRamp })
        ramp->reset (rampLengthFor (rate));
}

float TubeStage::triode (int half, float x) noexcept
{
    float gridV = grid, biasV = bias;

    if (smoothBias)
    {
        gridV = gridRamp.next();
        biasV = biasRamp.next();
    }

    return triodeHalf (x, gridV, biasV, half == 0 ? gridFilter1 : gridFilter2, clippos, clipneg, tubegain, tanhOfTubegain);
}

// Hands back the ramp value it used because next() advances the ramp: asking again for the
// division would step it twice per sample. At a drive of 1, an input of 1 reaches the first half
// as about 0.000705; the factor 1000 restores level between the halves.
float TubeStage::drive (float x, float& gain) noexcept
{
    const float g = gainRamp.next();
    const float d = g * x * 0.0007161f;
    const float h = triode (0, d * 0.82f * 1.2f);
    const float y = triode (1, h * 1000.0f);
    gain = g;
    return dcBlocker.processSample (y);
}

float TubeStage::output (float gain, float saturated) noexcept
{
    // For example, a drive of 10 and a saturated value of 0.5 give 0.6565 / 10, about 0.0657.
    const float z = saturated / tanhOfOne;

    // A drive of 0 (-100 dB or below) is silence: nothing to divide out.
    return gain != 0.0f ? (1.0f / gain) * z : 0.0f;
}

float TubeStage::processSample (float x) noexcept
{
    float g = 0.0f;
    const float w = drive (x, g);
    return output (g, std::tanh (w));
}

template <int N>
void TubeStage::halfPass (TubeStage* const* stages, int half, float (*v)[chunk], int n, const float (*grids)[2][chunk],
                          const float (*shifts)[2][chunk]) noexcept
{
    // triodeHalf in passes: only the grid filter carries state from sample to sample (the lanes' filters
    // held in local copies and stepped side by side, so their chains overlap in registers); the compression's
    // exp and the clip's tanh of one sample need not wait for the previous sample's. The clip's tanh is
    // tanhFloat (inline; within 1.5 float steps of std::tanh).
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < n; ++i)
            v[j][i] = triodeGridInput (v[j][i], grids[j][half][i]);

    OnePoleSection filters[N];
    for (int j = 0; j < N; ++j)
        filters[j] = half == 0 ? stages[j]->gridFilter1 : stages[j]->gridFilter2;
    // The filter reads the sample before the shift is added, and only a negative output moves it:
    // -0.5 with a shift of 0.02 adds -0.01.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < N; ++j)
            v[j][i] += shifts[j][half][i] * std::min (filters[j].process (v[j][i]), 0.0f);
    // Without this write-back the next chunk would start from stale filter state.
    for (int j = 0; j < N; ++j)
        (half == 0 ? stages[j]->gridFilter1 : stages[j]->gridFilter2) = filters[j];

    for (int j = 0; j < N; ++j)
    {
        // The clip takes the same per-sample grid as the input pass above. The negative factor
        // inverts, so the two halves together restore the polarity.
        const auto& s = *stages[j];
        for (int i = 0; i < n; ++i)
            v[j][i] = triodeClipWith (v[j][i], grids[j][half][i], s.clippos, s.clipneg, s.tubegain, s.tanhOfTubegain, tanhFloat) * -0.38f;
    }
}

template <int N>
void TubeStage::processLanes (TubeStage* const* stages, float* const* samples, int length) noexcept
{
    // drive () over a chunk as passes, each lane's steps in the order processSample takes them (the clip's
    // tanh aside, see halfPass); the lanes share nothing.
    float gains[N][chunk], v[N][chunk], grids[N][2][chunk], shifts[N][2][chunk];

    // A length of 150 runs as chunks of 64, 64 and 22; a length of 0 does nothing.
    for (int start = 0; start < length; start += chunk)
    {
        const int n = std::min (chunk, length - start);

        for (int j = 0; j < N; ++j)
        {
            auto& s = *stages[j];
            const float* x = samples[j] + start;
            for (int i = 0; i < n; ++i)
            {
                const float g = s.gainRamp.next();
                const float d = g * x[i] * 0.0007161f;
                gains[j][i] = g;
                v[j][i] = d * 0.82f * 1.2f;
            }

            // Grid and bias per triode half: with smoothBias on their ramps advance once per half.
            for (int i = 0; i < n; ++i)
                for (int half = 0; half < 2; ++half)
                {
                    // The half loop must stay innermost: sample 0 takes ramp steps 1 and 2, sample
                    // 1 takes 3 and 4, as successive triode calls do.
                    grids[j][half][i] = s.smoothBias ? s.gridRamp.next() : s.grid;
                    shifts[j][half][i] = s.smoothBias ? s.biasRamp.next() : s.bias;
                }
        }

        halfPass<N> (stages, 0, v, n, grids, shifts);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < n; ++i)
                v[j][i] *= 1000.0f;
        halfPass<N> (stages, 1, v, n, grids, shifts);

        if constexpr (N == 2)
            DCBlocker::processPair (stages[0]->dcBlocker, v[0], stages[1]->dcBlocker, v[1], n);
        else
            for (int j = 0; j < N; ++j)
                stages[j]->dcBlocker.process (v[j], n);

        // The drive ramp has already run to the chunk's end, so each sample is divided by its
        // saved gain.
        for (int j = 0; j < N; ++j)
        {
            tanhFloatBlock (v[j], v[j], n);
            float* x = samples[j] + start;
            for (int i = 0; i < n; ++i)
                x[i] = output (gains[j][i], v[j][i]);
        }
    }
}

void TubeStage::process (float* samples, int length) noexcept
{
    TubeStage* self[] = { this };
    processLanes<1> (self, &samples, length);
}

// The stages must be two distinct objects: both lanes' filters are copied out and written back, so
// with one stage passed twice the second copy would overwrite the first.
void TubeStage::processPair (TubeStage& left, float* leftSamples, TubeStage& right, float* rightSamples, int length) noexcept
{
    TubeStage* pair[] = { &left, &right };
    float* samples[] = { leftSamples, rightSamples };
    processLanes<2> (pair, samples, length);
}

//==============================================================================
TubeChannel::TubeChannel() = default;

void TubeChannel::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    const auto fs = (float) spec.sampleRate;

    inputEQ.prepare (fs);
    outputEQ.prepare (fs);

    for (auto& stage : stages)
        stage.prepare (fs);

    sampleRate = fs;
}

void TubeChannel::setParameter (const juce::String& name, float value) noexcept
{
    // The index found becomes the Setting, so settingNames must keep the enum's order; the
    // static_assert checks only the count.
    for (size_t i = 0; i < std::size (settingNames); ++i)
        if (name == settingNames[i])
            setParameter ((Setting) i, value);
}

void TubeChannel::setParameter (Setting setting, float value) noexcept
{
    const auto index = (int) setting;

    // The first twelve settings are three runs of four bands: frequency, Q, gain. B3Gain is 10, so
    // 10 % 4 picks the third band and 10 / 4 the gain. Reordering the enum breaks this arithmetic.
    if (setting <= Setting::HSGain)
    {
        const auto band = (ConsoleEQ::Band) (index % ConsoleEQ::numBands);
        constexpr FilterParam filterParameter[] = { FilterParam::frequency, FilterParam::q, FilterParam::gain };
        const FilterParam parameter = filterParameter[index / ConsoleEQ::numBands];
        const bool mirrored = parameter == FilterParam::gain;

        inputEQ.setBandParameter (band, parameter, value);
        outputEQ.setBandParameter (band, parameter, mirrored ? -value : value);
        return;
    }

    for (auto& s : stages)
    {
        switch (setting)
        {
            case Setting::bias:
                // Both the plain value and the ramp target are set, so either smoothBias mode ends
                // on the same value.
                s.bias = value;
                s.biasRamp.setTarget (value);
                break;
            case Setting::grid:
                s.grid = value;
                s.gridRamp.setTarget (value);
                break;
            case Setting::tubegain:
                s.tubegain = value;
                // The clip takes this cached value along with tubegain, so code that writes the
                // field directly must refresh it too.
                s.tanhOfTubegain = std::tanh (value);
                break;
            case Setting::clippos: s.clippos = value; break;
            case Setting::clipneg: s.clipneg = value; break;
            // While this is off the grid and bias ramps stand still though their targets move, so
            // switching it on glides from where they stopped.
            case Setting::smoothBias: s.smoothBias = value == 1.0f; break;
            case Setting::dcOff1:
                s.dcOff1Cutoff = value;
                s.gridFilter1.setup (value, sampleRate);
                break;
            case Setting::dcOff2:
                s.dcOff2Cutoff = value;
                s.gridFilter2.setup (value, sampleRate);
                break;
            case Setting::dcBlock: s.dcBlocker.setParameter (DCBlockerParam::timeFactor, value); break;
            case Setting::gain:
                // -20 dB gives a target of 0.1. At -100 dB and below the target is exactly 0, the
                // value output() tests for before dividing.
                s.gainRamp.setTarget (value > -100.0f ? std::pow (10.0f, value * 0.05f) : 0.0f);
                break;
            default: break;
        }
    }
}

void TubeChannel::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    inputEQ.process (block);

    // The two channels' tubes share nothing: a stereo block steps them side by side.
    const auto numChannels = std::min<size_t> (block.getNumChannels(), stages.size());
    // Channels past the second bypass the tubes, and a block without channels takes neither
    // branch.
    const int length = (int) block.getNumSamples();
    if (numChannels == 2)
        TubeStage::processPair (stages[0], block.getChannelPointer (0), stages[1], block.getChannelPointer (1), length);
    else if (numChannels == 1)
        stages[0].process (block.getChannelPointer (0), length);

    outputEQ.process (block);
}
} // namespace ModellingDSP::BrastokDSP
