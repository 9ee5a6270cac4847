#include "dsp/Chorus.h"

#include "dsp/LinearRampStep.h"
#include "dsp/OnePoleCoefficients.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// The wet sample fed back: unchanged up to full scale, then bent smoothly (slope 1 at 1, slope 0 at 3)
// to a ceiling of 2. The taps and the tone stage can gain up to voices x 2, so with voices x feedback
// of 1 or more the loop would grow without end; through this the line's input never exceeds
// |x| + 2 |feedback|, and every later stage stays finite.
float limitFeedback (float y) noexcept
{
    const float magnitude = std::abs (y);
    if (magnitude <= 1.0f)
        return y;
    const float over = magnitude - 1.0f < 2.0f ? magnitude - 1.0f : 2.0f;  // inf gives 2
    return std::copysign (1.0f + over - 0.25f * over * over, y);
}
} // namespace

Chorus::Chorus()
{
    rate.setCurrentAndTarget (0.01f);
    depth.setCurrentAndTarget (0.5f);
    baseDelay.setCurrentAndTarget (0.5f);
    tone.setCurrentAndTarget (0.5f);
    lfoOffset.setCurrentAndTarget (0.0f);
    lfoShape.setCurrentAndTarget (0.0f);
    prepare (44100.0f);
}

void Chorus::prepare (float fs)
{
    const int steps = (int) std::floor (0.02 * (double) fs);
    for (auto* r : { &rate, &depth, &baseDelay, &tone, &lfoOffset, &lfoShape })
        r->reset (steps);

    sampleRate = fs;

    // The constructor's call is the first; an owner prepares again before the first sample.
    const bool fromConstructor = maxDelaySamples == 0;
    maxDelaySamples = std::max (1, juce::roundToInt (std::floor (fs)));
    line.setMaximumDelayInSamples (maxDelaySamples);
    line.prepare ({ (double) fs, 512, 1 });
    // A larger line comes from a zeroing allocation that leaves its pages untouched, and the line then
    // counts as clear, so the audio thread would fault each page in as its writes reach it. One written
    // sample makes reset() clear the line here instead; the constructor's line is left untouched (it reads
    // as zero, and the owner's prepare clears the line that plays).
    if (! fromConstructor)
    {
        line.pushSample (0, 0.0f);
        line.reset();
    }

    toneW = 3769.9114f;
    const auto k = onePoleCoefficients (toneW, fs);
    toneInv = k.inv;
    toneA = k.a;
    toneB = k.b;
}

void Chorus::setNumberedParameter (int index, float value)
{
    switch (static_cast<ChorusParam> (index))
    {
        case ChorusParam::baseDelay: baseDelay.setTarget (value); break;
        case ChorusParam::rate: rate.setTarget (value); break;
        case ChorusParam::depth: depth.setTarget (value); break;
        case ChorusParam::mix: mix = value; break;
        case ChorusParam::feedback: feedback = value; break;
        case ChorusParam::width: width = value; break;
        case ChorusParam::tone: tone.setTarget (value); break;
        case ChorusParam::lfoOffset: lfoOffset.setTarget (value); break;
        case ChorusParam::lfoShape: lfoShape.setTarget (value); break;
        case ChorusParam::voices: voices = (int) value; break;
        default: break;
    }
}

float Chorus::getNumberedParameter (int index) const
{
    switch (static_cast<ChorusParam> (index))
    {
        case ChorusParam::baseDelay: return baseDelay.getCurrent();
        case ChorusParam::rate: return rate.getCurrent();
        case ChorusParam::depth: return depth.getCurrent();
        case ChorusParam::mix: return mix;
        case ChorusParam::feedback: return feedback;
        case ChorusParam::width: return width;
        case ChorusParam::tone: return tone.getCurrent();
        case ChorusParam::lfoOffset: return lfoOffset.getCurrent();
        case ChorusParam::lfoShape: return lfoShape.getCurrent();
        case ChorusParam::voices: return (float) voices;
        default: return 0.0f;
    }
}

float Chorus::processSample (float x)
{
    const float r = rate.next(), d = depth.next(), b = baseDelay.next();
    const float t = tone.next(), o = lfoOffset.next(), h = lfoShape.next();

    sinePhase += r / sampleRate;
    trianglePhase += r / sampleRate;
    sinePhase -= std::floor (sinePhase);
    trianglePhase -= std::floor (trianglePhase);

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float sine = 0.5f + 0.5f * std::sin (twoPi * (o + sinePhase));
    const float triangle = 0.5f * (2.0f * std::abs (2.0f * trianglePhase - 1.0f) - (o + 1.0f)) + 0.5f;
    const float lfo = triangle * (1.0f - h) + sine * h;

    line.pushSample (0, x - feedback * limitFeedback (lastOutput));

    const float base = b * sampleRate / 1000.0f;
    const float delay = width * lfo * d + base;

    // The line's read position moves on once per sample, with the last tap. Delays are limited to the line
    // (a negative one keeps the tap's previous delay, as the line does).
    const float limit = (float) (line.getMaximumDelayInSamples() - 1);
    auto tap = [this, limit] (float samples, bool last)
    {
        return line.popSample (0, samples < 0.0f ? samples : std::min (samples, limit), last);
    };

    float wet;
    if (voices >= 3)
        wet = tap (delay, false) + tap (1.6f * delay + 0.6f * base, false) + tap (2.2f * delay + 0.3f * base, true);
    else if (voices == 2)
        wet = tap (delay, false) + tap (1.6f * delay + 0.6f * base, true);
    else
        wet = tap (delay, true);

    const float lp = toneA * toneState + toneB * (2.0f * wet);
    toneState = lp;
    const float k = 2.0f * (t - 0.5f);
    const float y = wet + k * (wet - 2.0f * lp);
    lastOutput = y;

    const float m = mix > 0.5f ? 0.5f + (mix - 0.5f) * 0.5f : mix;
    const float angle = m * juce::MathConstants<float>::halfPi;
    return x * std::cos (angle) + y * std::sin (angle);
}
} // namespace ModellingDSP::BrastokDSP
