/*
 * Runs a three-tap echo on a ring buffer that is written backwards. Each sample advances the
 * parameter ramps, stores the input plus scaled feedback at the new head, reads the taps, then
 * applies tone and the dry/wet gains. The feedback comes from the tap sum of the sample before,
 * kept in lastOut. Changes of line length go through resizeLine, which keeps the ring within the
 * reserved storage.
 */
#include "dsp/SimpleDelay.h"
#include "dsp/LinearRampStep.h"
#include "dsp/ResidentZeros.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    constexpr float halfPi = 1.5707964f;
    constexpr int minimumRing = 4; // room for the two samples a tap interpolates between, at any length
} // namespace

// Four zeroed floats match the initial ringSize, so the ring is valid before prepare.
SimpleDelay::SimpleDelay()
    : storage (new float[(size_t) minimumRing] {}), storageFloats ((size_t) minimumRing)
{
    ramps[7].setCurrentAndTarget (0.5f);
}

void SimpleDelay::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;

    // For 1500 ms at 44.1 kHz this reserves 66150 + 2 floats; the two extra leave room for
    // interpolation at the longest delay.
    const float reserveMs = std::max (storageMs, maxDelayMs);
    const auto reserve = (size_t) std::max (0.0f, reserveMs * sampleRate / 1000.0f);
    if (const auto floats = std::max ((size_t) minimumRing, reserve + 2); floats != storageFloats)
    {
        storage.reset (new float[floats]);
        storageFloats = floats;
    }
    fillZerosResident (storage.get(), storageFloats);
    resizeLine (maxDelayMs);

    for (auto& ramp : ramps)
        ramp.reset ((double) sampleRate, 0.2);
    toneControl.prepare (sampleRate);
}

void SimpleDelay::resizeLine (float ms) noexcept
{
    const float samples = ms * sampleRate / 1000.0f;
    const int room = (int) storageFloats - 2;
    // The limit is tested in float before the cast, so an oversized length never reaches int;
    // negative lengths and NaN end at 0. At 44.1 kHz, 10 ms gives 441 samples and a ring of 443.
    lineSamples = samples >= (float) room ? room : (samples > 0.0f ? (int) samples : 0);
    ringSize = std::max (minimumRing, lineSamples + 2);
    std::fill (storage.get(), storage.get() + ringSize, 0.0f);
    // The ring may have shrunk, and the old head could lie outside it.
    head = 0;
}

float SimpleDelay::read (float delaySamples) const noexcept
{
    const float d = juce::jlimit (0.0f, (float) getLineSamples(), delaySamples);
    const int whole = (int) d;
    const float fraction = d - (float) whole;

    // One subtraction is enough to wrap, as head is below ringSize and whole is at most ringSize -
    // 2. With ringSize 443, head 440 and a delay of 5.25, the neighbours are slots 2 and 3, and
    // the second weighs 0.25.
    int first = head + whole;
    if (first >= ringSize)
        first -= ringSize;
    int second = first + 1;
    if (second >= ringSize)
        second -= ringSize;

    const float a = storage[(size_t) first];
    return a + fraction * (storage[(size_t) second] - a);
}

void SimpleDelay::updateMixGains (float mix) noexcept
{
    // Skips both sines once the mix has settled. The gains' squares add up to 1: at mix 0.5 each
    // is about 0.707.
    if (mix == gainsMix)
        return;
    gainsMix = mix;
    dryGain = std::sin ((1.0f - mix) * halfPi);
    wetGain = std::sin (mix * halfPi);
}

float SimpleDelay::processSample (float x)
{
    const float delay1 = ramps[0].next(), delay2 = ramps[1].next(), delay3 = ramps[2].next();
    const float level2 = ramps[3].next(), level3 = ramps[4].next();
    const float offset = ramps[5].next(), feedback = ramps[6].next(), mix = ramps[7].next();

    head = head == 0 ? ringSize - 1 : head - 1;
    // Dividing by the summed tap gains keeps extra taps from raising the loop gain: with feedback
    // 0.8 and both gains 0.5 the factor is 0.4, and three equal taps summing to 2 return 0.8.
    storage[(size_t) head] = x + lastOut * feedback / (1.0f + level2 + level3);

    const float times[3] = { delay1 + offset, delay2 + offset, delay3 + offset };
    // Later taps are tested against the grown maximum: from 1500 ms, times of 2000, 2500 and 1800
    // resize once, to 3000.
    for (float t : times)
        if (t > maxDelayMs)
        {
            // Grows in the sample that needs it; the echoes restart from silence.
            maxDelayMs = 1.5f * t;
            resizeLine (maxDelayMs);
        }

    const float samplesPerMs = sampleRate / 1000.0f;
    float sum = read (samplesPerMs * times[0]);
    // The tap's own time decides, without the offset: at 0 the tap stays silent whatever the
    // offset is.
    if (delay2 > 0.0f)
        sum += level2 * read (samplesPerMs * times[1]);
    if (delay3 > 0.0f)
        sum += level3 * read (samplesPerMs * times[2]);
    lastOut = sum;

    // The feedback takes the taps before the tone stage.
    const float y = toneControl.processSample (lastOut);
    updateMixGains (mix);
    return x * dryGain + y * wetGain;
}

void SimpleDelay::setNumberedParameter (int index, float value)
{
    // These indices are also positions in ramps, in the order processSample reads them, so both
    // must change together.
    if (index >= 0 && index <= 7)
        ramps[(size_t) index].setTarget (value);
    else if (static_cast<SimpleDelayParam> (index) == SimpleDelayParam::maximumDelay)
    {
        maxDelayMs = value;
        resizeLine (2.0f * value);
    }
    else if (static_cast<SimpleDelayParam> (index) == SimpleDelayParam::tone)
        toneControl.setParameter (ToneControlParam::tone, value);
}

float SimpleDelay::getNumberedParameter (int index) const
{
    if (index >= 0 && index <= 7)
        return ramps[(size_t) index].getTarget();
    // After a growth this is the enlarged value, such as 3000 for a tap at 2000 ms.
    if (static_cast<SimpleDelayParam> (index) == SimpleDelayParam::maximumDelay)
        return maxDelayMs;
    if (static_cast<SimpleDelayParam> (index) == SimpleDelayParam::tone)
        return toneControl.getParameter (ToneControlParam::tone);
    return 0.0f;
}
} // namespace ModellingDSP::BrastokDSP
