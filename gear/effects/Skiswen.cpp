/*
 * Harmonises channel 0 by writing it into three delay rings and reading each back through a
 * moving, windowed tap. applyParameter stores the settings, and processChain turns them into an
 * interval at the start of a block, asking the pitch detector first when the harmony depends on
 * the key. setInterval then converts the interval into the sweep rate and window speed that the
 * sample loop uses. prepare sizes the rings for the host rate and has to run again when that rate
 * changes.
 */
#include "gear/effects/Skiswen.h"

#include "gear/effects/EffectPedalLayouts.h"

#include <algorithm>
#include <cmath>

namespace Effects
{
namespace
{
    constexpr GearTexts::ParameterRow skiswenParameters[] = {
        { "tone", 0.0f, 11.0f, 0.0f, true, GearTexts::commonLabel },
        { "scale", 0.0f, 1.0f, 0.0f, true, GearTexts::commonLabel },
        { "shift", -12.0f, 12.0f, 3.0f, true, GearTexts::commonLabel },
        powerParameter,
    };

    constexpr GearModel skiswenModel { "Skiswen", "Skiswen", "MUTZEL AMP", false, skiswenParameters, &EffectPedalLayouts::texts };

    // The third above each degree, by semitones above the key's root.
    constexpr int majorThirds[12] = { 4, 3, 3, 4, 3, 4, 3, 4, 3, 3, 4, 3 };
    // Both tables are indexed by distance from the root. In C, D is index 2 and gets 3 in either
    // scale, which is F.
    constexpr int minorThirds[12] = { 3, 4, 3, 4, 3, 3, 4, 3, 4, 3, 4, 3 };

    constexpr int bufferLength = 96000;        // per voice, at most: a 0.1 s sweep up to 960 kHz
    constexpr float fadeSpeed = 0.05f;         // the fade-in's step per sample
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float startPhase = 1.5f * juce::MathConstants<float>::pi; // the window's zero

    // A fifth of seven semitones splits into 3 + 4, so swapping them turns the third above into
    // the one below.
    constexpr int swapThirds (int t) { return t == 3 ? 4 : t == 4 ? 3 : t; }

    // A voice's ring: the tap reads at most the window plus one sample back. Only that much is ever
    // written and made resident (at 48 kHz 19 KB a voice instead of 375 KB).
    int ringLength (float windowSamples) noexcept
    {
        // Written as a negated range test so that NaN also fails it and gets the full length.
        if (! (windowSamples >= 0.0f && windowSamples < (float) bufferLength))
            return bufferLength;
        return std::min (bufferLength, (int) std::ceil (windowSamples) + 4);
    }
} // namespace

int skiswen::harmonyInterval (int noteClass, int key, bool minor, int shift) noexcept
{
    // The second modulo keeps the index in 0..11: note 0 in key 11 gives -11, then 1.
    const int third = (minor ? minorThirds : majorThirds)[((noteClass - key) % 12 + 12) % 12];
    switch (shift)
    {
        case 3: return third;
        case -3: return -swapThirds (third);
        // For C in C major the third is 4. The settings 3, -3, 6 and -6 give 4, -3, 9 and -8: E,
        // A, A and E.
        case 6: return 12 - swapThirds (third);
        case -6: return third - 12;
        default: return 0;
    }
}

SkiswenProcessor::SkiswenProcessor()
    : EffectUnit (skiswenModel)
{
    detector.setWakeRequest ([this] { workerWake.request(); });
    for (size_t v = 0; v < voices.size(); ++v)
    {
        voices[v].buffer.assign ((size_t) ringLength (voices[v].windowSamples), 0.0f);
        // The voices start a third of a turn apart. A start above two pi is brought back by the
        // wrap in the sample loop.
        voices[v].phase = startPhase + (float) v * twoPi / 3.0f;
    }
}

void SkiswenProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    const double rate = spec.sampleRate;
    // The taps stay inside the buffer at any rate.
    const float window = (float) std::min (0.1 * rate, (double) bufferLength - 4.0);
    const float startDelay[] = { 2.0f, window / 4.0f, window / 2.0f };
    for (size_t v = 0; v < voices.size(); ++v)
    {
        auto& voice = voices[v];
        voice.sampleRate = rate;
        voice.windowSamples = window;
        // At 48 kHz the window is 4800 samples and the delays start at 2, 1200 and 2400.
        voice.delay = startDelay[v];
        voice.buffer.assign ((size_t) ringLength (window), 0.0f);
        voice.writeIndex = 0;
    }
    // At least 2, so the division by controlWindow - 1 below never meets zero.
    controlWindow = std::max (2, (int) window);
    phaseIncrement = twoPi * voices[0].rate / (float) (controlWindow - 1);
    detector.prepare (rate);
}

void SkiswenProcessor::setInterval (int semitones) noexcept
{
    const float r = std::exp2 ((float) semitones / 12.0f);
    for (auto& voice : voices)
    {
        voice.interval = (float) semitones;
        voice.ratio = r;
        // An octave up has r = 2 and rate -1: the delay shrinks by one sample per sample and the
        // tap reads at double speed. An octave down has rate 0.5.
        voice.rate = 1.0f - r;
    }
    phaseIncrement = twoPi * (1.0f - r) / (float) (controlWindow - 1);
}

void SkiswenProcessor::processChain (const Context& context) noexcept
{
    // Leaves the block dry and the rings as they are.
    if (shift == 0)
        return;

    int interval = shift;
    if (std::abs (shift) == 3 || std::abs (shift) == 6)
    {
        detector.ReadPitch (context);
        const int note = detector.getNote();
        interval = note < 0 ? 0 : skiswen::harmonyInterval (note % 12, key, minor, shift);
    }

    // The power of two is worked out when the interval differs from the last one, not in each
    // block.
    if (interval != previousInterval)
    {
        // 0: no pitch found, the last harmony holds.
        if (interval != 0)
            setInterval (interval);
        previousInterval = interval;
    }

    auto& block = context.getOutputBlock();
    if (block.getNumChannels() == 0)
        return;
    float* samples = block.getChannelPointer (0);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const float written = samples[i] * fadeGain;
        // Starts the fade on the first sample, which is written as silence. The gain reaches 1
        // after about 20 samples, then the step returns to 0 and neither branch runs.
        if (fadeStep == 0.0f && fadeGain == 0.0f)
        {
            fadeStep = fadeSpeed;
            fadeGain += fadeStep;
        }
        else if (fadeStep > 0.0f)
        {
            fadeGain += fadeStep;
            if (fadeGain >= 1.0f)
            {
                fadeGain = 1.0f;
                fadeStep = 0.0f;
            }
        }

        float sum = 0.0f;
        for (auto& voice : voices)
        {
            const int ring = (int) voice.buffer.size();
            voice.buffer[(size_t) voice.writeIndex] = written;
            if (++voice.writeIndex >= ring)
                voice.writeIndex = 0;

            voice.delay += voice.rate;
            // Upward intervals shorten the delay, so the tap jumps back to the far end before it
            // can overtake the writer. The phase restarts where the window is zero, so the new
            // position fades in.
            if (voice.rate <= 0.0f && voice.delay < 2.0f)
            {
                voice.delay = voice.windowSamples;
                voice.phase = startPhase;
            }
            if (voice.rate > 0.0f && voice.delay > voice.windowSamples)
            {
                voice.delay = 2.0f;
                voice.phase = startPhase;
            }

            const int n = (int) std::floor (voice.delay);
            const float f = voice.delay - (float) n;
            // writeIndex is already one past the newest sample. With a ring of 4804, writeIndex 1
            // and n = 3, a is -2 and wraps to 4802; b is the next older sample, 4801.
            int a = voice.writeIndex - n;
            if (a < 0)
                a += ring;
            const int b = a == 0 ? ring - 1 : a - 1;
            const float tap = (1.0f - f) * voice.buffer[(size_t) a] + f * voice.buffer[(size_t) b];

            sum += (0.5f + 0.5f * std::sin (voice.phase)) * tap;
            voice.phase += phaseIncrement;
            if (voice.phase > twoPi)
                voice.phase -= twoPi;
            else if (voice.phase < 0.0f)
                voice.phase += twoPi;
        }
        // Three raised sines a third of a turn apart add up to 1.5, which the factor 2/3 brings
        // back to 1.
        samples[i] = (2.0f / 3.0f) * fadeGain * sum;
    }
}

void SkiswenProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "tone")
        key = (int) value;
    else if (id == "scale")
        minor = (int) value == 1;
    else if (id == "shift")
        shift = (int) value;
}
} // namespace Effects
