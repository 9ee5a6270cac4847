/*
 * Implements three dynamics processors: a sample-by-sample compressor, a two-stage limiter with a
 * hard clip, and a two-channel tanh shaper. The compressor turns a detected level into a gain
 * through a static curve, smoothing either the level or the resulting reduction, with the curve,
 * times and side-chain filter held in a shared core. The shaper splits its work in two: a serial
 * step advances the envelopes and a feedback loop, then the tanh curves and outputs are computed
 * for a whole piece at once. Its single-sample path uses the same two steps, so a change to the
 * arithmetic must suit both.
 */
#include "dsp/Compressors.h"
#include "dsp/CompressorsLanes.h"

#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/LinearRampStep.h"
#include "dsp/OnePoleSectionStep.h"

#include "dsp/AmpFilterSetup.h"
#include "dsp/BlockRamps.h"
#include "dsp/FilterStep.h"
#include "dsp/OnePoleCoefficients.h"
#include "dsp/simd/VectorTanh.h"

#include <cmath>
#include <cstdint>

namespace ModellingDSP::BrastokDSP
{
//==============================================================================
CompressorCore::CompressorCore()
{
    setUpFilter (sideChainFilter, 0, 20000.0f, 0.7f, 0.0f, 44100.0f);
    // The coefficient is the share of the old value kept per sample. It depends on K2, the time
    // and the rate, so a change to one of them has to recompute it, as the setters and prepare do.
    attackCoefficient = std::exp (K2 / (attackSeconds * sampleRateD));
    releaseCoefficient = std::exp (K2 / (releaseSeconds * sampleRateD));
}

void CompressorCore::setRatio (float r, bool negativeEntry) noexcept
{
    // The sign matters from 23.9 on: -24 after 24 is a new slope.
    if (r == ratio && negativeEntry == ratioNegative)
        return;

    ratioNegative = negativeEntry;

    if (r < 23.9f)
    {
        // A ratio of 4 gives 0.25 - 1 = -0.75: each dB over the threshold is reduced by 0.75 dB.
        ratio = r;
        slope = 1.0f / r - 1.0f;
        return;
    }

    // Past 23.9 the curve turns into a limiter and then slightly beyond (over-compression).
    ratio = std::min (r, 24.0f);
    // The segment starts at about -0.958, which is 1 / 23.9 - 1, so the slope has no jump there.
    // At 24 it reaches about -1.05, or -1.092 for a negative entry; below -1 the output level
    // falls as the input rises.
    const float c = negativeEntry ? 0.1338911f : 0.09184098f;
    slope = -((ratio - 23.9f) * c / 0.10000038f + 0.95815897f);
}

void CompressorCore::setKneeWidth (float width) noexcept
{
    if (width == kneeWidth)
        return;

    kneeWidth = width;
    kneeHalfWidth = width / 2.0f;
}

void CompressorCore::setAttack (EnvelopeFollower& follower, float ms) noexcept
{
    // The time goes to two places: the follower smooths in mode 0, the core's own coefficient in
    // modes 1 and 2. Setting both keeps the attack the same when the mode changes.
    follower.setAttackMs (ms);
    const double seconds = (double) ms / 1000.0;
    if (seconds != attackSeconds)
    {
        attackSeconds = seconds;
        attackCoefficient = std::exp (K2 / (seconds * sampleRateD));
    }
}

void CompressorCore::setRelease (EnvelopeFollower& follower, float ms) noexcept
{
    follower.setReleaseMs (ms);
    const double seconds = (double) ms / 1000.0;
    if (seconds != releaseSeconds)
    {
        releaseSeconds = seconds;
        releaseCoefficient = std::exp (K2 / (seconds * sampleRateD));
    }
}

void CompressorCore::setTimeShape (EnvelopeFollower& follower, float shape) noexcept
{
    timeShape = shape;
    // Both numerators come from the same index, K for the follower and K2 for the core. A shape of
    // 1.5 gives -1 and leaves them alone, though timeShape still reports 1.5.
    const int index = shape == 0.0f ? 0 : (shape == 1.0f ? 1 : (shape == 2.0f ? 2 : -1));

    // Other values keep both numerators; everything is still recomputed from the stored times.
    if (index >= 0)
    {
        follower.K = shapeK[index];
        K2 = shapeK2[index];
    }

    follower.setAttackMs (follower.attackMs);
    follower.setReleaseMs (follower.releaseMs);
    attackCoefficient = std::exp (K2 / (attackSeconds * sampleRateD));
    releaseCoefficient = std::exp (K2 / (releaseSeconds * sampleRateD));
}

float CompressorCore::detectLevel (EnvelopeFollower& follower, float s) noexcept
{
    if (follower.detector == 2)
    {
        // A one-pole average of the square: from 0, with a coefficient of 0.1, an input of 1 moves
        // it to 0.1 and the level returned is about 0.316. The state lives in the follower, so it
        // must run once per sample.
        follower.meanSquare += (s * s - follower.meanSquare) * follower.rmsCoefficient;
        return std::sqrt (follower.meanSquare);
    }
    if (follower.detector == 0 || follower.detector == 1)
        return std::abs (s);
    return s;
}

double CompressorCore::smoothAttackRelease (double gr) noexcept
{
    // gr is a gain change in dB, so a lower value means more reduction, and falling towards it
    // uses the attack. With y1 = -2, gr = -6 and c = 0.9 the result is -1.8 - 0.6 = -2.4.
    const double c = y1 > gr ? attackCoefficient : releaseCoefficient;
    y1 = c * y1 + (1.0 - c) * gr;
    return y1;
}

double CompressorCore::smoothDecoupled (double gr) noexcept
{
    // The maximum takes the value nearer to no reduction. From y2 = 0 with a release coefficient
    // of 0.9, gr = -6 gives -0.6, while a return of gr to 0 is followed at once. The attack then
    // smooths y2 into y1, the state smoothAttackRelease also uses.
    y2 = std::max (releaseCoefficient * y2 + (1.0 - releaseCoefficient) * gr, gr);
    y1 = attackCoefficient * y1 + (1.0 - attackCoefficient) * y2;
    return y1;
}

void CompressorCore::prepare (float rate) noexcept
{
    sampleRate = rate;
    sampleRateD = rate;
    attackCoefficient = std::exp (K2 / (attackSeconds * sampleRateD));
    releaseCoefficient = std::exp (K2 / (releaseSeconds * sampleRateD));
    // Clears the smoothing so that old reduction does not carry over. The filter loses its state
    // but keeps its design; the owner has to redesign it for the new rate.
    y1 = y2 = 0.0;
    sideChainFilter.reset();
}

//==============================================================================
AnalogCompressor::AnalogCompressor()
{
    follower.detector = 2;
    // K is set ahead of the times, the order setTimeShape also keeps, because the follower's time
    // coefficients depend on it.
    follower.K = CompressorCore::shapeK[2];
    follower.setAttackMs (0.1f);
    follower.setReleaseMs (50.0f);
    follower.setHoldMs (0.0f);
}

void AnalogCompressor::prepare (float sampleRate)
{
    follower.prepare (sampleRate);
    core.prepare (sampleRate);
    // Comes after core.prepare, since the design reads the rate stored there.
    designSideChainShelf();
}

void AnalogCompressor::designSideChainShelf() noexcept
{
    // Below 22 the detector never reads the filter; above it the filter is an 80 Hz low shelf of the value
    // in dB (Q 0.69), designed at every rate.
    if (core.sideChainValue > 22.0f)
        setUpFilter (core.sideChainFilter, 7, 80.0f, 0.69f, core.sideChainValue, core.sampleRate);
}

void AnalogCompressor::setNumberedParameter (int index, float value)
{
    // An index that matches no case changes nothing. Mode and detector are truncated to whole
    // numbers, so 1.9 selects 1.
    switch (static_cast<CompressorParam> (index))
    {
        case CompressorParam::threshold: core.threshold = value; break;
        // The sign flag is fixed to false here, so ratios from 23.9 on take the gentler of the two
        // top segments.
        case CompressorParam::ratio: core.setRatio (value, false); break;
        case CompressorParam::attack: core.setAttack (follower, value); break;
        case CompressorParam::release: core.setRelease (follower, value); break;
        case CompressorParam::hold: follower.setHoldMs (value); break;
        case CompressorParam::kneeWidth: core.setKneeWidth (value); break;
        case CompressorParam::mode: core.mode = (int) value; break;
        case CompressorParam::timeShape: core.setTimeShape (follower, value); break;
        case CompressorParam::detector: follower.detector = (int) value; break;
        case CompressorParam::sideChain:
            core.sideChainValue = value;
            designSideChainShelf();
            break;
        default: break;
    }
}

float AnalogCompressor::getNumberedParameter (int index) const
{
    switch (static_cast<CompressorParam> (index))
    {
        case CompressorParam::threshold: return core.threshold;
        // Reads back the stored ratio, which setRatio caps: after setting 30 this returns 24.
        case CompressorParam::ratio: return core.ratio;
        case CompressorParam::attack: return follower.attackMs;
        case CompressorParam::release: return follower.releaseMs;
        case CompressorParam::hold: return follower.holdMs;
        case CompressorParam::kneeWidth: return core.kneeWidth;
        case CompressorParam::mode: return (float) core.mode;
        case CompressorParam::timeShape: return core.timeShape;
        case CompressorParam::detector: return (float) follower.detector;
        case CompressorParam::sideChain: return core.sideChainValue;
        default: return 0.0f;
    }
}

float CompressorCore::sideChain (float s) noexcept
{
    // At exactly 22 the input still passes unfiltered. While bypassed the filter is not stepped
    // and keeps its last state.
    return sideChainValue > 22.0f ? sideChainFilter.step (s) : s;
}

float AnalogCompressor::processSample (float x)
{
    // Filtering affects detection alone; the gain below is applied to the unfiltered x.
    const float s = core.sideChain (x);
    float gain;

    if (core.mode == 0)
    {
        // Mode 0 smooths the level first and then applies the curve, so the attack and release act
        // on the envelope rather than on the dB reduction.
        const float e = follower.process (s, 1.0f, 0.0f, 1.0f);
        gain = dbToGain (core.staticCurve (levelToDb (e)));
    }
    else
    {
        const float gr = core.staticCurve (levelToDb (CompressorCore::detectLevel (follower, s)));
        // Stays 0 dB for modes other than 1 and 2, which therefore apply no reduction although the
        // detector still runs.
        double reduction = 0.0;
        if (core.mode == 1)
            reduction = core.smoothAttackRelease (gr);
        else if (core.mode == 2)
            reduction = core.smoothDecoupled (gr);
        gain = (float) dbToGain (reduction);
    }

    gainReduction = 1.0f - gain;
    return gain * x;
}

//==============================================================================
void OutputLimiter::setStage (int stage, const StageSettings& s) noexcept
{
    auto& target = stage == 0 ? stage1 : stage2;
    // Keeps the settings as given, with a ratio below 1 unclamped; the stage itself gets at least
    // 1, which means no compression.
    settings[stage == 0 ? 0 : 1] = s;
    target.setThreshold (s.thresholdDb);
    target.setRatio (juce::jmax (1.0f, s.ratio)); // the framework compressor takes ratios from 1 up
    target.setAttack (s.attackMs);
    target.setRelease (s.releaseMs);
}

void OutputLimiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    stage1.prepare (spec);
    stage2.prepare (spec);
    // Jumps to the target so that the first block does not glide in from an older gain.
    outputGain.setCurrentAndTarget (outputGain.getTarget());
}

void OutputLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed)
        return;

    stage1.process (context);
    stage2.process (context);

    auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // The gain comes after both stages but ahead of the clip, so raising it cannot push the output
    // past full scale.
    applyRamp (outputGain, block);

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        for (size_t i = 0; i < numSamples; ++i)
        {
            // Samples within -1 to 1 are left unwritten. Infinity becomes 1 or -1, and NaN fails
            // both comparisons and becomes 0.
            const auto x = data[i];
            if (! (std::abs (x) <= 1.0f)) // also catches NaN, which the clip would let through
                data[i] = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : 0.0f);
        }
    }
}

//==============================================================================
DynamicsShaper::ChannelState::ChannelState()
{
    // 882 samples are 0.02 s at 44100 Hz, the same glide time that prepare sets for the actual
    // rate.
    altGain.reset (882);
    altGain.setCurrentAndTarget (1.0f);
}

DynamicsShaper::DynamicsShaper()
{
    states.add (new ChannelState());
    states.add (new ChannelState());
}

namespace
{
// exp (-1 / (ms / 1000 x rate)), the time widened to double first.
float shaperTimeCoefficient (float ms, double sampleRate) noexcept
{
    // 10 ms at 44100 Hz gives exp (-1 / 441), about 0.9977. A time of 0 gives exp of minus
    // infinity, which is 0, so the envelope follows at once.
    return (float) std::exp (-1.0 / ((double) ms / 1000.0 * sampleRate));
}
} // namespace

void DynamicsShaper::prepare (double sampleRate) noexcept
{
    const auto fs = (float) sampleRate;
    const auto w = 6.2831855f * 80.0f;

    for (auto* s : states)
    {
        // The rate is stored because later attack and release changes need it. Envelopes and
        // feedback state are not cleared here.
        s->sampleRate = fs;
        s->attack = shaperTimeCoefficient (s->attackMs, fs);
        s->release = shaperTimeCoefficient (s->releaseMs, fs);
        const auto k = onePoleCoefficients (w, fs);
        s->fbA = k.a;
        s->fbB = k.b;
        s->altGain.reset ((double) fs, 0.02);
    }
}

void DynamicsShaper::setParameter (ChannelState& s, Setting setting, float value) noexcept
{
    switch (setting)
    {
        case Setting::attack:
            s.attackMs = value;
            s.attack = shaperTimeCoefficient (value, s.sampleRate);
            break;
        case Setting::release:
            s.releaseMs = value;
            s.release = shaperTimeCoefficient (value, s.sampleRate);
            break;
        case Setting::gain:
            s.gain = value;
            // Cached as the divisor of both curves: it scales tanh (gain x y) so that y = 1 comes
            // out as 1. It must change together with gain.
            s.gainTanh = std::tanh (value);
            break;
        case Setting::bias: s.bias = value; break;
        // Stored as the inverse: a value of 2 gives an exponent of 0.5, which lifts a blend of
        // 0.25 to 0.5.
        case Setting::mixShape: s.blendExponent = 1.0f / value; break;
        case Setting::isTransient: s.transientMode = value == 1.0f; break;
        case Setting::isTransientMultiply: s.transientMultiplier = value; break;
        case Setting::feedbackGain: s.feedbackGain = value; break;
        case Setting::feedbackBiasEnabled: s.feedbackBiasOn = value == 1.0f; break;
        case Setting::feedbackBias: s.feedbackBias = value; break;
        case Setting::altGain: s.altGain.setTarget (value); break;
    }
}

void DynamicsShaper::setParameter (Setting setting, float value) noexcept
{
    for (auto* s : states)
        setParameter (*s, setting, value);
}

void DynamicsShaper::setParameter (ChannelState& s, const juce::String& name, float value) noexcept
{
    // The position found is cast to Setting, so settingNames has to follow the enum's order.
    for (size_t i = 0; i < std::size (settingNames); ++i)
        if (name == settingNames[i])
            setParameter (s, (Setting) i, value);
}

void DynamicsShaper::setParameter (const juce::String& name, float value) noexcept
{
    for (auto* s : states)
        setParameter (*s, name, value);
}

[[gnu::always_inline]] inline DynamicsShaper::Step DynamicsShaper::advance (ChannelState& s, float x) noexcept
{
    const float g = s.altGain.next();
    const float y = g * x;
    // s.feedback still holds the previous sample's result here and in the trigger sum below; it is
    // replaced at the end of the step. That one-sample delay is what lets the loop be computed.
    const float extraBias = s.feedbackBiasOn ? std::abs (s.feedback) * s.feedbackBias : 0.0f;

    const float level = std::abs (y);
    const bool above = level > s.levelEnvelope;
    // The comparison above uses the envelope before this update. From 0, with an attack of 0.99, a
    // level of 1 moves it to 0.01.
    s.levelEnvelope = level + (above ? s.attack : s.release) * (s.levelEnvelope - level);

    float trigger = above ? 1.0f : 0.0f;
    if (s.transientMode)
    {
        const float state = trigger;
        trigger = state != s.lastTrigger ? 1.0f : 0.0f; // only on the sample where above/below flips
        s.lastTrigger = state;
    }
    else
    {
        // Tracked in this mode too, so that switching to transient mode compares with the real
        // last state and does not report a false flip.
        s.lastTrigger = trigger;
    }

    const float v = s.feedback * s.feedbackGain + trigger;
    s.transientEnvelope = v + (v > s.transientEnvelope ? s.attack : s.release) * (s.transientEnvelope - v);

    float blend = s.transientEnvelope;
    if (s.transientMode)
        blend *= s.transientMultiplier;
    // Outside 0 to 1 the blend passes unshaped; a negative one would turn into NaN under a
    // fractional exponent.
    if (blend >= 0.0f && blend <= 1.0f && s.blendExponent != 1.0f)
        blend = std::pow (blend, s.blendExponent);
    s.shapedBlend = blend;

    const float fb = s.fbA * s.fbState + s.fbB * (2.0f * blend);
    s.fbOutput = s.fbState = fb;
    s.feedback = fb;

    return { g, y, s.bias + extraBias, blend };
}

[[gnu::always_inline]] inline float DynamicsShaper::shapeOutput (const ChannelState& s, float x, const Step& step, float biasedCurve, float biasCurve,
                                   float plainCurve) noexcept
{
    const float k = s.gain;

    // With no drive both curves reduce to the plain signal, and g x / g is x (also for g = 0).
    if (k == 0.0f)
        return x;

    const float n = s.gainTanh;
    const float blend = step.blend;

    // altGain 0 would make this 0 / 0: use the curves' slope at the origin, the limit the output
    // approaches as the gain falls to 0.
    if (std::abs (step.g) < 1.0e-6f)
    {
        const double biasedSlope = (double) k * (1.0 - (double) biasCurve * biasCurve) / n;
        const double plainSlope = (double) k / n;
        return (float) (((double) blend * biasedSlope + (1.0 - blend) * plainSlope) * x);
    }

    // Subtracting the curve at the bias alone removes its constant offset, so y = 0 gives 0 for a
    // steady or moving bias.
    const float biased = (biasedCurve - biasCurve) / n;
    const float plain = plainCurve / n;

    // Dividing by g undoes the gain applied before the curves, so altGain changes the drive more
    // than the level. With k = 1, g = 2, x = 0.5 and blend 0, y is 1, plain is 1 and the output is
    // 0.5.
    return (float) (((double) blend * biased + (1.0 - (double) blend) * plain) / (double) step.g);
}

float DynamicsShaper::processSample (ChannelState& s, float x) noexcept
{
    // Advanced even when the gain is 0, so the envelopes are current once the drive returns; the
    // piece versions do the same.
    const auto step = advance (s, x);
    const float k = s.gain;
    if (k == 0.0f)
        return x;
    return shapeOutput (s, x, step, std::tanh (k * (step.y + step.beta)), std::tanh (k * step.beta), std::tanh (k * step.y));
}

void DynamicsShaper::processPiece (ChannelState& s, float* samples, int length) noexcept
{
    // Fixed stack buffers keep this free of allocation, so length must not exceed piece.
    Step steps[piece];
    float curves[3 * piece]; // tanh arguments, then values: biased, bias, plain
    for (int i = 0; i < length; ++i)
        steps[i] = advance (s, samples[i]);
    finishPiece (s, samples, steps, curves, length);
}

void DynamicsShaper::processPiecePair (ChannelState& l, ChannelState& r, float* left, float* right, int length) noexcept
{
    // The two states' serial steps in one loop, so that their chains overlap; each channel's arithmetic
    // is the same as processPiece's.
    Step stepsLeft[piece], stepsRight[piece];
    // One scratch buffer serves both channels because the left piece is finished before the right
    // one fills it again.
    float curves[3 * piece];
    for (int i = 0; i < length; ++i)
    {
        stepsLeft[i] = advance (l, left[i]);
        stepsRight[i] = advance (r, right[i]);
    }
    finishPiece (l, left, stepsLeft, curves, length);
    finishPiece (r, right, stepsRight, curves, length);
}

// The tanh curves of up to 64 steps, then their outputs four samples at a time in SSE2 lanes (each lane
// shapeOutput's arithmetic in its order, so the same floats).
void DynamicsShaper::finishPiece (const ChannelState& s, float* samples, const Step* steps, float* curves, int length) noexcept
{
    const float k = s.gain;
    if (k == 0.0f)
        return; // the block passes as it is

    for (int i = 0; i < length; ++i)
    {
        // The three rows lie piece entries apart whatever the length, so with 64 the bias curve of
        // sample 5 is at 69.
        curves[i] = k * (steps[i].y + steps[i].beta);
        curves[piece + i] = k * steps[i].beta;
        curves[2 * piece + i] = k * steps[i].y;
    }

    for (int c = 0; c < 3; ++c)
        tanhFloatBlock (curves + c * piece, curves + c * piece, length);

    // Four samples at a time in lanes where the path has them (the same floats); a group with a gain near 0
    // takes shapeOutput.
    static_assert (sizeof (Step) == 4 * sizeof (float));
    // Bit n stands for samples 4n to 4n + 3; a full piece of 64 has 16 groups, which fit in 32
    // bits.
    std::uint32_t skipped = 0;
    int i = compressorLanes::outputGroups (reinterpret_cast<const float*> (steps), curves, piece, s.gainTanh, samples, length,
                                           skipped);
    // Redoes the marked groups one sample at a time. shapeOutput takes samples[j] as its input, so
    // a marked group must still hold its original samples.
    for (int group = 0; skipped != 0; ++group, skipped >>= 1)
        if ((skipped & 1) != 0)
            for (int j = 4 * group; j < 4 * group + 4; ++j)
                samples[j] = shapeOutput (s, samples[j], steps[j], curves[j], curves[piece + j], curves[2 * piece + j]);
    // Carries on from where the lanes stopped and so covers the last samples that do not fill a
    // group.
    for (; i < length; ++i)
        samples[i] = shapeOutput (s, samples[i], steps[i], curves[i], curves[piece + i], curves[2 * piece + i]);
}

void DynamicsShaper::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    if (numChannels == 0 || states.isEmpty())
        return;

    // The two channels share no state: each runs its pieces whole.
    const int n = (int) block.getNumSamples();
    if (numChannels >= 2)
    {
        auto& l = *states.getFirst();
        auto& r = *states.getLast();
        // With a single state, first and last are the same object. Interleaving two channels
        // through it would mix their histories sample by sample, so that case goes to the loop
        // below.
        if (&l != &r)
        {
            float* left = block.getChannelPointer (0);
            float* right = block.getChannelPointer (1);
            // 150 samples run as pieces of 64, 64 and 22; the state carries over from one piece to
            // the next.
            for (int start = 0; start < n; start += piece)
                processPiecePair (l, r, left + start, right + start, std::min (piece, n - start));
            return;
        }
    }

    // Handles mono blocks, and channels beyond the second stay untouched.
    for (size_t c = 0; c < std::min<size_t> (numChannels, 2); ++c)
    {
        auto& state = c == 0 ? *states.getFirst() : *states.getLast();
        float* samples = block.getChannelPointer (c);
        for (int start = 0; start < n; start += piece)
            processPiece (state, samples + start, std::min (piece, n - start));
    }
}
} // namespace ModellingDSP::BrastokDSP
