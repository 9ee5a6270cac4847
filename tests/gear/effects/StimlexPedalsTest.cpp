// The "STIMLEX" pedals as their slots play them: the compressor's knob laws and start state, the delay's
// quantiser, times, blend and feedback, and the spectrum's flat and boosted band.

#include "gear/effects/StimlexPedals.h"
#include "gear/effects/StompPedals.h"
#include "tests/gear/effects/UnitLaws.h"

#include <cmath>

using CompressorParam = ModellingDSP::BrastokDSP::CompressorParam;
using FilterParam = ModellingDSP::BrastokDSP::FilterParam;

using namespace vandrel::test;
using Effects::StimlexCompProcessor;
using Effects::StimlexDelayProcessor;
using Effects::StimlexSpectrumProcessor;
using ModellingDSP::BrastokDSP::StimlexDelayChannel;

namespace
{
struct StimlexPedals : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Index of the first sample of channel 0 whose magnitude is above `floor`, from `start`; -1 if none.
int firstAbove (const juce::AudioBuffer<float>& buffer, float floor, int start = 0)
{
    for (int i = start; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > floor)
            return i;
    return -1;
}

juce::AudioBuffer<float> impulse (int length, float height)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, 0, height);
    buffer.setSample (1, 0, height);
    return buffer;
}
} // namespace

TEST_F (StimlexPedals, CompressorLawsAndStartState)
{
    using Probe = std::function<float (const StimlexCompProcessor&)>;
    // Both blocks' value; NaN when they differ.
    const auto block = [] (CompressorParam index) -> Probe
    {
        return [index] (const StimlexCompProcessor& u)
        {
            const float left = u.getBlock (0).getParameter (index), right = u.getBlock (1).getParameter (index);
            return left == right ? left : std::nanf ("");
        };
    };
    const auto ramp = [] (int index) -> Probe { return [index] (const StimlexCompProcessor& u) { return u.getRamp (index).getTarget(); }; };
    const auto makeUp = ramp (Effects::stomp::makeUp), output = ramp (Effects::stomp::output);
    const UnitLaw<StimlexCompProcessor> cases[] = {
        { "sensitivity", 0.0f, block (CompressorParam::threshold), 0.0f, 0.0f, "threshold, dB" },
        { "sensitivity", 0.0f, makeUp, 1.0f, 0.0f, "no make-up, exactly" },
        { "sensitivity", 10.0f, block (CompressorParam::threshold), -27.75f, 1e-5f, "threshold, dB" },
        { "sensitivity", 10.0f, makeUp, std::pow (10.0f, 0.75f), 1e-5f, "+15 dB make-up" },
        { "attack", 1.0f, block (CompressorParam::attack), 1.0f, 1e-4f, "attack, ms" },
        { "attack", 250.0f, block (CompressorParam::attack), 250.0f, 1e-2f, "attack, ms" },
        { "output", 0.0f, output, 0.0f, 0.0f, "silence" },
        { "output", 5.0f, output, 0.5f, 0.0f, "linear" },
    };
    checkUnitLaws<StimlexCompProcessor> ("StimlexComp", cases);

    // A new unit: threshold -13.875 dB, make-up +7.5 dB, attack 10 ms, the limiter's fixed voicing (its ratio
    // of 100 held as 24, where the slope reaches -1).
    auto unit = makeUnit<StimlexCompProcessor> ("StimlexComp");
    struct Fixed { CompressorParam index; float value; };
    for (int ch = 0; ch < 2; ++ch)
        for (const auto f : { Fixed { CompressorParam::threshold, -13.875f }, Fixed { CompressorParam::ratio, 24.0f },
                              Fixed { CompressorParam::attack, 10.0f }, Fixed { CompressorParam::release, 23.61f },
                              Fixed { CompressorParam::hold, 0.0f }, Fixed { CompressorParam::kneeWidth, 3.11f },
                              Fixed { CompressorParam::sideChain, 24.0f } })
            EXPECT_NEAR (unit->getBlock (ch).getParameter (f.index), f.value, 1e-5f)
                << "index " << static_cast<int> (f.index) << ", channel " << ch;
    EXPECT_NEAR (decibels (makeUp (*unit)), 7.5f, 1e-5f);
    EXPECT_EQ (output (*unit), 1.0f);

    // "output" 0 mutes once its 20 ms glide is over.
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 512);
    rig.set ("output", 0.0f);
    rig.playNoise (2);
    EXPECT_EQ (peakOf (rig.playNoise (1)), 0.0f);
}

TEST_F (StimlexPedals, DelayQuantiserTakesTwelveBitStepsAboveMinus50dB)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { -0.01f, -21.0f / 2048.0f },  { 0.5f, 0.5f },           { -0.0001f, -0.0001f },       { 0.0031622776f, 0.0031622776f },
        { -0.0031622776f, -0.0031622776f }, { 0.004f, 8.0f / 2048.0f }, { -0.004f, -9.0f / 2048.0f }, { 0.3f, 614.0f / 2048.0f },
        { 1.5f, 1.0f },                { -3.0f, -1.0f },         { 0.0f, 0.0f },
    };
    for (const auto c : cases)
        EXPECT_EQ (StimlexDelayChannel::quantise (c.in), c.out) << c.in;
}

// "delay" means milliseconds at every rate: the first echo of an impulse stands that many samples late, and
// the line holds 1.8 s of the rate. The feedback takes the line's previous output, so the second echo comes
// one sample later than twice the time.
TEST_F (StimlexPedals, DelayTimeFollowsTheRate)
{
    struct Case { double rate; float ms; int samples, line; };
    for (const auto c : { Case { 44100.0, 500.0f, 22050, 79380 }, Case { 48000.0, 500.0f, 24000, 86400 }, Case { 48000.0, 20.0f, 960, 86400 },
                          Case { 96000.0, 1000.0f, 96000, 172800 } })
    {
        auto unit = makeUnit<StimlexDelayProcessor> ("StimlexDelay");
        GearUnitRig rig (*unit);
        unit->parameterChanged ("delay", c.ms); // as delivered (the knob's own steps need not land on it)
        rig.set ("blend", 10.0f);
        rig.set ("feedback", 10.0f);
        unit->deliverPendingParameterChanges();
        rig.prepare (c.rate, 512); // after the change: the time is kept in ms
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (unit->getChannel (ch).getDelaySamples(), (float) c.samples) << c.rate;
            EXPECT_EQ (unit->getChannel (ch).getMaximumDelaySamples(), c.line) << c.rate;
            EXPECT_EQ (unit->getChannel (ch).getWorkingRate(), c.rate);
        }
        if (c.samples > 30000)
            continue; // the long line is only sized

        auto buffer = impulse (2 * c.samples + 64, 0.5f);
        rig.runInBlocks (buffer, { 512 });
        EXPECT_EQ (firstAbove (buffer, 0.0f), c.samples) << c.rate << " Hz, " << c.ms << " ms";
        EXPECT_EQ (firstAbove (buffer, 1e-3f, c.samples + c.samples / 2), 2 * c.samples + 1) << c.rate << " Hz, " << c.ms << " ms";
        EXPECT_EQ (buffer.getSample (1, c.samples), buffer.getSample (0, c.samples));
    }
}

TEST_F (StimlexPedals, DelayBlendAndFeedbackLaws)
{
    const auto channel = [] (int ch, float (StimlexDelayChannel::*get)() const noexcept)
    { return [ch, get] (const StimlexDelayProcessor& u) { return (u.getChannel (ch).*get)(); }; };
    const UnitLaw<StimlexDelayProcessor> cases[] = {
        { "feedback", 10.0f, channel (0, &StimlexDelayChannel::getFeedback), 0.95f, 1e-7f, "feedback, never 1" },
        { "feedback", 10.0f, channel (1, &StimlexDelayChannel::getFeedback), 0.95f, 1e-7f, "feedback, never 1" },
        { "feedback", 5.0f, channel (0, &StimlexDelayChannel::getFeedback), 0.475f, 1e-7f, "feedback" },
        { "blend", 0.0f, channel (1, &StimlexDelayChannel::getDryLevel), 1.0f, 0.0f, "dry level" },
        { "blend", 0.0f, channel (1, &StimlexDelayChannel::getWetLevel), 0.0f, 0.0f, "wet level" },
        { "blend", 10.0f, channel (0, &StimlexDelayChannel::getDryLevel), 0.0f, 0.0f, "dry level" },
        { "blend", 2.5f, channel (0, &StimlexDelayChannel::getWetLevel), 0.25f, 0.0f, "wet level" },
        { "channel", 0.0f, channel (0, &StimlexDelayChannel::getWetLevel), 0.5f, 0.0f, "nothing" },
    };
    checkUnitLaws<StimlexDelayProcessor> ("StimlexDelay", cases);

    // "blend" 0: the input exactly, whatever the repeats do.
    auto unit = makeUnit<StimlexDelayProcessor> ("StimlexDelay");
    GearUnitRig rig (*unit);
    rig.prepare (44100.0, 256);
    rig.set ("delay", 7.3f);
    rig.set ("feedback", 8.0f);
    rig.set ("blend", 0.0f);
    auto noise = noiseBuffer (2, 4096, 0.9f, 3);
    const auto input = noise;
    rig.runInBlocks (noise, { 256 });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (noise.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;

    // "delay" 0: the repeat plays at once, through the low pass and the soft clip, beside the dry half.
    auto now = makeUnit<StimlexDelayProcessor> ("StimlexDelay");
    GearUnitRig nowRig (*now);
    nowRig.prepare (44100.0, 256);
    auto click = impulse (256, 0.5f);
    nowRig.run (click);
    const double b0 = now->getChannel (0).getLowPass().b0;
    EXPECT_NEAR (click.getSample (0, 0), 0.5 * std::tanh (3.0 * b0 * 0.5) / 3.0 + 0.25, 1e-6);
    EXPECT_GT (b0, 0.0);
}

// "balance" 0 passes every sample unchanged at any "spectrum"; +-24 dB moves a sine at the centre by that much.
TEST_F (StimlexPedals, SpectrumBandIsFlatAtZeroAndBoostsAtItsCentre)
{
    for (double rate : { 44100.0, 48000.0, 32000.0 })
        for (float centre : { 40.0f, 1000.0f, 14000.0f })
        {
            auto unit = makeUnit<StimlexSpectrumProcessor> ("StimlexSpectrum");
            GearUnitRig rig (*unit);
            rig.prepare (rate, 512);
            rig.set ("spectrum", centre);
            rig.set ("balance", 6.0f);
            rig.set ("balance", 0.0f); // redesigned flat before a sample passes
            auto noise = noiseBuffer (2, 1024, 0.8f, 7);
            const auto input = noise;
            rig.runInBlocks (noise, { 512 });
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (noise.getSample (1, i), input.getSample (1, i)) << rate << " Hz, centre " << centre << ", sample " << i;
        }

    // Also below 44.1 kHz, where the band is designed for the rate it runs at.
    struct Case { double rate; float balance, centre; };
    for (const auto c : { Case { 48000.0, 24.0f, 1000.0f }, Case { 48000.0, 24.0f, 200.0f }, Case { 48000.0, 24.0f, 6000.0f },
                          Case { 48000.0, -24.0f, 1000.0f }, Case { 32000.0, 24.0f, 3000.0f } })
    {
        auto unit = makeUnit<StimlexSpectrumProcessor> ("StimlexSpectrum");
        GearUnitRig rig (*unit);
        rig.prepare (c.rate, 512);
        rig.set ("balance", c.balance);
        rig.set ("spectrum", c.centre);
        auto sine = sineBuffer (c.rate, c.centre, 16384, 0.01f);
        const auto input = sine;
        rig.runInBlocks (sine, { 512 });
        EXPECT_NEAR (decibels (rmsOf (sine, 0, 8192, 8192) / rmsOf (input, 0, 8192, 8192)), c.balance, 0.05f)
            << c.balance << " dB at " << c.centre << " Hz, " << c.rate << " Hz";
        EXPECT_EQ (unit->getBlock (0).getParameter (FilterParam::q), 0.24321f);
    }
}
