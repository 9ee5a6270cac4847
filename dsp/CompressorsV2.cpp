/*
 * Compresses one sample at a time, alone or as a stereo pair, and runs a linked or externally
 * keyed pair over blocks. Single samples, pairs and blocks all end in processLanes, which reads
 * the key, detects, smooths, blends and applies the gain in successive loops. Modes 0 and 1 feed
 * the previous gain and output back into the detector, mode 2 smooths the static curve's reduction
 * directly, and other modes pass the input. The follower envelopes are levels in mode 0 but dB in
 * mode 1, so a mode change or a loaded state has to convert them. A key must be stored in the
 * compressor before the sample it belongs to.
 */
#include "dsp/CompressorsV2.h"

#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/LinearRampStep.h"
#include "dsp/PairRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    constexpr int signedDetector = -1; // any value other than 0, 1, 2: the follower takes its input as is

    // levelToDb and dbToGain through the natural log and exp: the per-sample conversions of the detector,
    // a few times faster than log10 and pow and within a few float steps of them.
    inline float levelToDbFast (float v) noexcept { return v > 0.0f ? std::max (8.685889638f * std::log (v), -100.0f) : -100.0f; }
    // The factor is ln(10) / 20: -6.02 dB becomes exp(-0.693), about 0.5.
    inline float dbToGainFast (float dB) noexcept { return dB > -100.0f ? std::exp (dB * 0.1151292546f) : 0.0f; }

    // Exact matches only: 1.5 gives -1, which tells the caller to keep the numerator it has.
    int shapeIndex (float shape) noexcept
    {
        return shape == 0.0f ? 0 : (shape == 1.0f ? 1 : (shape == 2.0f ? 2 : -1));
    }
} // namespace

AnalogCompressorV2::AnalogCompressorV2()
{
    // The ramp length is set first, then the value is placed at 1, so a new compressor starts
    // fully wet without a fade.
    mix.reset (44100.0, 0.02);
    mix.setCurrentAndTarget (1.0f);
    // One-pole coefficients, exp(-1 / (rate x seconds)). At 44.1 kHz the attack's 0.00001 s is
    // 0.441 samples and gives about 0.104; the release's 0.2 s is 8820 samples and gives about
    // 0.9999.
    meterAttack = std::exp (-1.0f / (44100.0f * 1.0e-5f));
    meterRelease = std::exp (-1.0f / (44100.0f * 0.2f));

    // K is assigned before the times because the time setters derive their coefficients from it.
    follower1.detector = 2;
    follower1.K = CompressorCore::shapeK[2];
    follower1.setAttackMs (0.1f);
    follower1.setReleaseMs (50.0f);
    follower1.setHoldMs (0.0f);

    follower2.detector = 0;
    follower2.K = CompressorCore::shapeK[0];
    follower2.setAttackMs (0.0f);
    follower2.setReleaseMs (0.0f);
    if (core.mode == 1)
        envelopesToDb();
}

// The followers are prepared before the envelopes are restarted, so that in mode 1 the 0 dB start
// is what remains, whatever their own prepare leaves behind.
void AnalogCompressorV2::prepare (float sampleRate)
{
    core.prepare (sampleRate);
    follower1.prepare (sampleRate);
    follower2.prepare (sampleRate);
    mix.reset ((double) sampleRate, 0.02); // the mix lands on its target
    meterAttack = std::exp (-1.0f / (sampleRate * 1.0e-5f));
    meterRelease = std::exp (-1.0f / (sampleRate * 0.2f));
    // The meter state and the feedback taps (previous gain and output) carry on.
    startWithoutReduction();
}

void AnalogCompressorV2::startWithoutReduction() noexcept
{
    // In the gain domain (mode 1) the followers hold a gain (in dB): a cleared envelope would mean full
    // reduction and mute the output until it released. Restart them at unity (0 dB) instead.
    if (core.mode == 1)
        follower1.envelope = follower2.envelope = 0.0f;
}

// The state's envelopes are levels, so the mode has to be set before loading: mode 1 converts them
// to dB here. A later change to mode 1 would overwrite them with 0 dB. The one stored gain serves
// both the detector's feedback and the release modulation.
void AnalogCompressorV2::loadRunningState (const RunningState& state) noexcept
{
    previousGain = lastClampedGain = state.lastGain;
    previousOutput = state.lastFeedback;
    heldReduction = state.lastReduction;
    follower1.envelope = state.envelope1;
    follower2.envelope = state.envelope2;
    if (core.mode == 1)
        envelopesToDb();
}

// An envelope of 0.5 becomes -6.02 dB and an empty one the -100 dB floor, so no infinity enters
// the follower.
void AnalogCompressorV2::envelopesToDb() noexcept
{
    for (auto* f : { &follower1, &follower2 })
        f->envelope = levelToDb (f->envelope);
}

// The inverse of envelopesToDb: the -100 dB floor returns as exactly 0, so silence survives the
// round trip.
void AnalogCompressorV2::envelopesToLevel() noexcept
{
    for (auto* f : { &follower1, &follower2 })
        f->envelope = dbToGain (f->envelope);
}

// An index outside the enum changes nothing. Most on/off entries need exactly 1 to switch on,
// while releaseModulationOn and adaptiveBlendOn accept any non-zero value. Integer entries are
// truncated, so 1.9 selects mode 1.
void AnalogCompressorV2::setNumberedParameter (int index, float value)
{
    switch (static_cast<CompressorV2Param> (index))
    {
        case CompressorV2Param::threshold: core.threshold = value; break;
        case CompressorV2Param::ratio:
        {
            // The slope is 1 / r - 1: a magnitude below 1 (0 would give an infinite slope) is taken as 1.
            const float magnitude = std::max (std::abs (value), 1.0f);
            core.setRatio (magnitude, value < 0.0f); // a negative entry gets the steeper top segment
            // Keeps the magnitude before the core limits it: an entry of 30 leaves 30 here and 24
            // in core.ratio, which is what the getter returns.
            ratioCopy = magnitude;
            break;
        }
        case CompressorV2Param::attack: core.setAttack (follower1, value); break;
        case CompressorV2Param::release: core.setRelease (follower1, value); break;
        case CompressorV2Param::hold: follower1.setHoldMs (value); break;
        case CompressorV2Param::kneeWidth: core.setKneeWidth (value); break;
        case CompressorV2Param::mode:
        {
            const int previousMode = core.mode;
            core.mode = (int) value;
            // Setting the current mode again must not touch the envelopes, or repeated parameter
            // updates would restart the gain each time.
            if (core.mode != previousMode)
            {
                // Leaving mode 1, the envelopes go back to levels; otherwise -6 dB would be taken
                // for a level of -6.
                if (previousMode == 1)
                    envelopesToLevel();
                else if (core.mode == 1)
                    envelopesToDb();
                startWithoutReduction();
            }
            break;
        }
        case CompressorV2Param::timeShape: core.setTimeShape (follower1, value); break;
        case CompressorV2Param::detector: follower1.detector = (int) value; break;
        case CompressorV2Param::sideChain: core.sideChainValue = value; break;
        case CompressorV2Param::follower1Exponent: follower1Exponent = value; break;
        case CompressorV2Param::mix: mix.setTarget (value); break;
        case CompressorV2Param::linearRelease: follower1.linearRelease = value == 1.0f; break;
        case CompressorV2Param::secondStageOn: secondStageOn = value == 1.0f; break;
        case CompressorV2Param::attack2: follower2.setAttackMs (value); break;
        case CompressorV2Param::release2: follower2.setReleaseMs (value); break;
        case CompressorV2Param::shape2:
        {
            // The entry is stored even when it names no shape, so it reads back as given while K
            // stays as it was.
            follower2Shape = value;
            const int i = shapeIndex (value);
            if (i >= 0)
                follower2.K = CompressorCore::shapeK[i];
            // Entering the unchanged times again recomputes both coefficients with the new K.
            follower2.setAttackMs (follower2.attackMs);
            follower2.setReleaseMs (follower2.releaseMs);
            break;
        }
        case CompressorV2Param::detector2: follower2.detector = (int) value; break;
        case CompressorV2Param::fixedBlendWeight: fixedBlendWeight = value; break;
        case CompressorV2Param::follower2Exponent: follower2Exponent = value; break;
        case CompressorV2Param::gainExponent: gainExponent = value; break;
        case CompressorV2Param::feedbackAmount: feedbackAmount = value; break;
        case CompressorV2Param::stored22: stored22 = value; break;
        case CompressorV2Param::releaseModulationOn: releaseModulationOn = value != 0.0f; break;
        case CompressorV2Param::releaseModulationScale: releaseModulationScale = value; break;
        case CompressorV2Param::adaptiveBlendOn: adaptiveBlendOn = value != 0.0f; break;
        case CompressorV2Param::blendScale: blendScale = value; break;
        case CompressorV2Param::detectorOffset: detectorOffset = value; break;
        case CompressorV2Param::stored28: stored28 = value; break;
        case CompressorV2Param::keyGainShaping: keyGainShaping = value; break;
        case CompressorV2Param::stage2TimesStage1: stage2TimesStage1 = value == 1.0f; break;
        case CompressorV2Param::programReleaseOn: programReleaseOn = value == 1.0f; break;
        case CompressorV2Param::programLowDb:
            programLowDb = value;
            // The bound is converted once here, so the per-sample test can compare it directly
            // with the key's linear level.
            programLow = dbToGain (value);
            break;
        case CompressorV2Param::programHighDb:
            programHighDb = value;
            programHigh = dbToGain (value);
            break;
        case CompressorV2Param::programCurve: programCurve = value; break;
        case CompressorV2Param::programTimeMs: programTimeMs = value; break;
        default: break;
    }
}

// Reads back what the stages hold, which can differ from what was entered: the ratio has lost its
// sign and is limited, and the mix is the ramp's target rather than its present value. An unknown
// index gives 0.
float AnalogCompressorV2::getNumberedParameter (int index) const
{
    switch (static_cast<CompressorV2Param> (index))
    {
        case CompressorV2Param::threshold: return core.threshold;
        case CompressorV2Param::ratio: return core.ratio;
        case CompressorV2Param::attack: return follower1.attackMs;
        case CompressorV2Param::release: return follower1.releaseMs;
        case CompressorV2Param::hold: return follower1.holdMs;
        case CompressorV2Param::kneeWidth: return core.kneeWidth;
        case CompressorV2Param::mode: return (float) core.mode;
        case CompressorV2Param::timeShape: return core.timeShape;
        case CompressorV2Param::detector: return (float) follower1.detector;
        case CompressorV2Param::sideChain: return core.sideChainValue;
        case CompressorV2Param::follower1Exponent: return follower1Exponent;
        case CompressorV2Param::mix: return mix.getTarget();
        case CompressorV2Param::linearRelease: return follower1.linearRelease ? 1.0f : 0.0f;
        case CompressorV2Param::secondStageOn: return secondStageOn ? 1.0f : 0.0f;
        case CompressorV2Param::attack2: return follower2.attackMs;
        case CompressorV2Param::release2: return follower2.releaseMs;
        case CompressorV2Param::shape2: return follower2Shape;
        case CompressorV2Param::detector2: return (float) follower2.detector;
        case CompressorV2Param::fixedBlendWeight: return fixedBlendWeight;
        case CompressorV2Param::follower2Exponent: return follower2Exponent;
        case CompressorV2Param::gainExponent: return gainExponent;
        case CompressorV2Param::feedbackAmount: return feedbackAmount;
        case CompressorV2Param::stored22: return stored22;
        case CompressorV2Param::releaseModulationOn: return releaseModulationOn ? 1.0f : 0.0f;
        case CompressorV2Param::releaseModulationScale: return releaseModulationScale;
        case CompressorV2Param::adaptiveBlendOn: return adaptiveBlendOn ? 1.0f : 0.0f;
        case CompressorV2Param::blendScale: return blendScale;
        case CompressorV2Param::detectorOffset: return detectorOffset;
        case CompressorV2Param::stored28: return stored28;
        case CompressorV2Param::keyGainShaping: return keyGainShaping;
        case CompressorV2Param::stage2TimesStage1: return stage2TimesStage1 ? 1.0f : 0.0f;
        case CompressorV2Param::programReleaseOn: return programReleaseOn ? 1.0f : 0.0f;
        case CompressorV2Param::programLowDb: return programLowDb;
        case CompressorV2Param::programHighDb: return programHighDb;
        case CompressorV2Param::programCurve: return programCurve;
        case CompressorV2Param::programTimeMs: return programTimeMs;
        default: return 0.0f;
    }
}

// Smooths a gain that is given in dB and returns it as a linear factor; only the result is
// converted, never the stored envelope.
float AnalogCompressorV2::stepInDb (EnvelopeFollower& follower, float inputDb, float exponent, float a, float b) noexcept
{
    // The envelope stays in dB from step to step (no round trip through the level per sample).
    const int detector = follower.detector;
    // The input is a reduction, so it is 0 or negative, and an absolute or RMS detector would turn
    // -12 into a positive value. The follower's own choice is put back afterwards so that mode 0
    // and the getter still see it.
    follower.detector = signedDetector;
    const float result = follower.process (inputDb, exponent, a, b);
    follower.detector = detector;
    return dbToGainFast (result);
}

// Lengthens the release as the key gets louder, from follower1's own time at or below programLow
// to that time plus programTimeMs at or above programHigh. With a range of 0.25 to 0.75, a key of
// 0.5 gives t = 0.5; a curve of 2 bends it to 0.707, and 200 ms on top of a 50 ms release makes
// about 191 ms.
float AnalogCompressorV2::programReleaseCoefficient (float keyLevel) noexcept
{
    // Position of the key inside the program range; an empty range is a step at its top.
    float t = 0.0f;
    if (keyLevel >= programHigh)
        t = 1.0f;
    else if (keyLevel >= programLow && programHigh > programLow)
        t = (keyLevel - programLow) / (programHigh - programLow);

    const float u = programCurve == 1.0f ? t : std::pow (t, 1.0f / programCurve);
    const float releaseMs = programTimeMs * u + follower1.releaseMs;
    // The key often sits at either end of the range for long stretches: the last exponent is remembered.
    const float exponent = follower1.K / (releaseMs * core.sampleRate * 0.001f);
    // The exponent contains K, the time and the rate, so a change in any of them refreshes the
    // coefficient. The two remembered values must be updated together.
    if (exponent != programExponent)
    {
        programExponent = exponent;
        programCoefficient = std::exp (exponent);
    }
    return programCoefficient;
}

// Takes the gain before it is clamped, and the input before it is overwritten. Between the
// samplings the meter keeps gliding towards the held reduction, with the fast coefficient while
// rising and the slow one while falling.
[[gnu::always_inline]] inline void AnalogCompressorV2::updateMeter (float x, float gain) noexcept
{
    // The reduction is sampled every 2 ms (while the input is not silent) and the meter follows it.
    if (++holdCounter > core.sampleRate * 0.002f)
    {
        // At 44.1 kHz the limit is 88.2, so the counter triggers on its 89th step.
        holdCounter = 0;
        heldReduction = std::abs (x) >= 1.0e-5f ? 1.0f - gain : 0.0f;
    }

    // A shaped gain above 1 makes the reduction negative; the magnitude keeps the meter at 0 or
    // above.
    const double target = std::abs (heldReduction);
    meterAttacking = target > meterState;
    const double c = meterAttacking ? meterAttack : meterRelease;
    meterState = c * meterState + (1.0 - c) * target;
    meterValue = (float) meterState;
}

float AnalogCompressorV2::processSample (float x)
{
    AnalogCompressorV2* self[] = { this };
    processLanes<1> (self, &x);
    return x;
}

// Advances N compressors by one sample, reading and replacing x in place. Each lane uses only its
// own state, so lanes may be in different modes; feedbackModel then decides which of the later
// loops a lane takes part in. The loops pass k, fb, a, d and g1 forward and must stay in this
// order.
template <int N>
[[gnu::always_inline]] inline void AnalogCompressorV2::processLanes (AnalogCompressorV2* const* c, float* x) noexcept
{
    // Every statement runs for each lane in turn: the lanes' serial chains (and their library calls)
    // overlap, while each lane's arithmetic is the single step's, in its order.
    float m[N], s[N];
    int mode[N];
    for (int j = 0; j < N; ++j)
    {
        auto& t = *c[j];
        // The mix ramp advances in every mode, so it does not stall while the compressor passes
        // its input.
        m[j] = t.mix.next();
        s[j] = t.core.sideChain (t.useExternalKey ? t.externalKey : x[j]);
        mode[j] = t.core.mode;
    }

    bool feedbackModel[N];
    for (int j = 0; j < N; ++j)
    {
        auto& t = *c[j];
        // Lanes in other modes are finished inside this loop and skipped by the ones after it.
        feedbackModel[j] = mode[j] == 0 || mode[j] == 1;
        if (feedbackModel[j])
            continue;

        // This also runs for a mode that passes the signal, which keeps the detector's RMS state
        // moving.
        const float gr = t.core.staticCurve (levelToDbFast (CompressorCore::detectLevel (t.follower1, s[j])));
        if (mode[j] != 2)
        {
            t.meterValue = 0.0f;
            continue;
        }

        // A smoothed reduction of -6 dB gives a gain of about 0.501 and a meter value of 0.499.
        const float gain = (float) dbToGain (t.core.smoothDecoupled (gr));
        t.meterValue = 1.0f - gain;
        const float wet = gain * x[j];
        x[j] = m[j] * wet + (1.0f - m[j]) * x[j];
    }

    float k[N], a[N], d[N], fb[N], g1[N];
    for (int j = 0; j < N; ++j)
    {
        if (! feedbackModel[j])
            continue;
        auto& t = *c[j];
        // Written on each sample, so switching the program release off brings the plain
        // coefficient back at once.
        t.follower1.releaseOverride = t.programReleaseOn ? t.programReleaseCoefficient (std::abs (s[j])) : t.follower1.releaseCoefficient;

        // Rates above 44.1 kHz see proportionally less feedback and release modulation per sample.
        const float rateScale = 44100.0f / t.core.sampleRate;
        // At 88.2 kHz the scale is 0.5, so an amount of 0.2 acts as 0.1.
        fb[j] = t.feedbackAmount * rateScale;
        const float g = t.previousGain;
        // The key moves from s at a gain of 0 to keyGainShaping x s at a gain of 1. With s = 0.8,
        // a gain of 0.25 and shaping 1 it is 0.6 + 0.1 = 0.7. The square root needs a gain that is
        // not negative: the clamp at the end ensures it, and a loaded state has to bring it.
        k[j] = s[j] * (1.0f - g) + g * t.keyGainShaping * s[j] * std::sqrt (g);
        a[j] = t.releaseModulationOn ? t.lastClampedGain * rateScale : 0.0f;
        // A crossfade towards the last wet output: k = 0.5, no offset, fb = 0.1 and a previous
        // output of 0.3 give 0.45 + 0.03 = 0.48.
        d[j] = (k[j] + t.detectorOffset) * (1.0f - fb[j]) + fb[j] * t.previousOutput;
        t.lastDetectorInput = d[j];
        // In mode 1 the envelope falls as reduction grows, the reverse of a level in mode 0, and
        // the mode can change between samples.
        t.follower1.inverted = t.follower2.inverted = (mode[j] == 1);
    }

    for (int j = 0; j < N; ++j)
    {
        if (! feedbackModel[j])
            continue;
        auto& t = *c[j];
        // Mode 1 applies the static curve first and smooths its dB result, so g1 is already a
        // gain. Mode 0 smooths the level, and its curve waits until the last loop.
        if (mode[j] == 1)
            g1[j] = stepInDb (t.follower1, t.core.staticCurve (levelToDbFast (std::abs (d[j]))), t.follower1Exponent, a[j], t.releaseModulationScale);
        else
            g1[j] = t.follower1.process (std::abs (d[j]), t.follower1Exponent, a[j], t.releaseModulationScale);
    }

    for (int j = 0; j < N; ++j)
    {
        auto& t = *c[j];
        if (! feedbackModel[j] || ! t.secondStageOn)
            continue;

        // Here the feedback is added on top of the full key instead of being crossfaded with it,
        // and the sum keeps its sign.
        const float d2 = k[j] + t.detectorOffset + fb[j] * t.previousOutput;
        float g2;
        if (mode[j] == 1)
        {
            g2 = stepInDb (t.follower2, t.core.staticCurve (levelToDbFast (d2)), t.follower2Exponent, 0.0f, 1.0f);
            // Stacks the stages: gains of 0.8 and 0.5 give 0.4. The product is also what the
            // adaptive weight compares on the next sample.
            if (t.stage2TimesStage1)
                g2 *= g1[j];
        }
        else
        {
            g2 = t.follower2.process (d2, t.follower2Exponent, 0.0f, 1.0f);
        }

        // The adaptive weight rests at half of blendScale and rises while the second stage's value
        // falls. With a scale of 1, a drop from 0.9 to 0.8 gives 0.7; with the program release on
        // and a key of 0.5, the change counts 1.5 times and gives 0.8. The weight itself is not
        // limited.
        const float w = t.adaptiveBlendOn
                            ? t.blendScale * (0.5f + 2.0f * (t.previousStage2Gain - g2) * (t.programReleaseOn ? std::abs (k[j]) + 1.0f : 1.0f))
                            : t.fixedBlendWeight;
        // Stored only after the weight has used the old value; earlier, the difference would be
        // zero.
        t.previousStage2Gain = g2;
        // A weight of 0.25 between 0.8 and 0.4 gives 0.7. Mode 0 blends levels here, mode 1 gains.
        g1[j] = g1[j] * (1.0f - w) + g2 * w;
    }

    for (int j = 0; j < N; ++j)
    {
        if (! feedbackModel[j])
            continue;
        auto& t = *c[j];
        const float gain = mode[j] == 0 ? dbToGainFast (t.core.staticCurve (levelToDbFast (g1[j]))) : g1[j];
        // An exponent of 2 turns a gain of 0.5 into 0.25; an exponent of 1 skips the log and exp.
        const float shaped = t.gainExponent == 1.0f ? gain : std::exp (t.gainExponent * std::log (gain));
        const float clamped = juce::jlimit (0.0f, 1.0f, shaped);
        t.lastClampedGain = clamped;

        t.updateMeter (x[j], shaped);

        t.previousGain = clamped;
        const float wet = clamped * x[j];
        // The feedback tap takes the wet signal before the dry part is mixed in, so turning the
        // mix down does not change the detection.
        t.previousOutput = wet;
        x[j] = m[j] * wet + (1.0f - m[j]) * x[j];
    }
}

// Each compressor uses the key stored in it beforehand and ends in the state that its own
// processSample would leave.
void AnalogCompressorV2::processPair (AnalogCompressorV2& left, AnalogCompressorV2& right, float& xLeft, float& xRight) noexcept
{
    AnalogCompressorV2* pair[] = { &left, &right };
    float x[] = { xLeft, xRight };
    processLanes<2> (pair, x);
    xLeft = x[0];
    xRight = x[1];
}

//==============================================================================
StereoSidechainCompressor::StereoSidechainCompressor()
{
    compressors.add (new AnalogCompressorV2());
    compressors.add (new AnalogCompressorV2());
}

// The key is the side-chain block if there is one, else the mean of the inputs when linked, else
// each channel's own input. Channels beyond the second are not touched.
void StereoSidechainCompressor::process (const juce::dsp::AudioBlock<float>& block,
                                         const juce::dsp::AudioBlock<const float>* sideChain) noexcept
{
    const auto numChannels = block.getNumChannels();
    if (numChannels == 0)
        return;

    auto& c1 = *compressors.getFirst();
    auto& c2 = *compressors.getLast();
    const bool stereo = numChannels >= 2;
    // A side-chain block without channels still counts as keyed; both key pointers then stay null
    // and the inputs' mean is used.
    const bool keyed = sideChain != nullptr || linked;
    c1.useExternalKey = c2.useExternalKey = keyed;

    auto* left = block.getChannelPointer (0);
    auto* right = stereo ? block.getChannelPointer (1) : nullptr;
    const float* keyLeft = nullptr;
    const float* keyRight = nullptr;
    if (sideChain != nullptr && sideChain->getNumChannels() > 0)
    {
        keyLeft = sideChain->getChannelPointer (0);
        // A mono key serves both sides, since the index is limited to the last channel.
        keyRight = sideChain->getChannelPointer (std::min<size_t> (1, sideChain->getNumChannels() - 1));
    }

    // One signal (and one key) on both sides through compressors in step runs the left one alone.
    const size_t n = block.getNumSamples();
    // Tested from cheapest to dearest: the samples are compared only when the two keys are
    // separate buffers. Without a key block the keys come from the inputs, so they cannot differ
    // by themselves.
    const bool sameKeys = keyLeft == nullptr || ! stereo || keyRight == keyLeft
                          || std::memcmp (keyLeft, keyRight, n * sizeof (float)) == 0;
    // A true result means the whole block is done; otherwise the pair loop below processes it from
    // the first sample.
    if (stereo && sameKeys
        && runInStep (c1, c2, left, right, n, [&] (AnalogCompressorV2& c, float* samples)
                      {
                          for (size_t i = 0; i < n; ++i)
                          {
                              // The pair's key and meter, each the mean of two equal values.
                              if (keyLeft != nullptr || keyed)
                                  c.externalKey = keyLeft != nullptr ? keyLeft[i] : (samples[i] + samples[i]) * 0.5f;
                              samples[i] = c.processSample (samples[i]);
                              meter.store ((c.getMeterValue() + c.getMeterValue()) * 0.5f, std::memory_order_release);
                          }
                      }))
        return;

    AnalogCompressorV2* const pair[] = { &c1, &c2 };
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        if (keyLeft != nullptr)
        {
            c1.externalKey = keyLeft[i];
            if (stereo)
                c2.externalKey = keyRight[i];
        }
        else if (keyed)
        {
            // Taken before either channel is overwritten. Inputs of 0.2 and 0.6 give both sides
            // 0.4, while 0.5 and -0.5 cancel to a key of 0.
            const float key = stereo ? (left[i] + right[i]) * 0.5f : left[i];
            c1.externalKey = c2.externalKey = key;
        }

        float m;
        if (stereo)
        {
            // processPair's step inline in this loop, through local samples.
            float x[] = { left[i], right[i] };
            AnalogCompressorV2::processLanes<2> (pair, x);
            left[i] = x[0];
            right[i] = x[1];
            m = (c1.getMeterValue() + c2.getMeterValue()) * 0.5f;
        }
        else
        {
            // A mono block advances only the first compressor; the second keeps its state until
            // stereo returns.
            left[i] = c1.processSample (left[i]);
            m = c1.getMeterValue();
        }
        // Published per sample, so after the block a reader finds the last sample's value.
        meter.store (m, std::memory_order_release);
    }
}
} // namespace ModellingDSP::BrastokDSP
