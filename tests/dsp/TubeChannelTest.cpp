// The console equaliser and the tube channel: named settings, ramps, the mirrored equalisers, the triode
// halves' small-signal shape, the zero drive, mono blocks and prepare.
#include "dsp/TubeChannel.h"
#include "dsp/SimpleBlockSteps.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
using Setting = TubeChannel::Setting;

// A buffer of the channel count filled with the signal of each sample index.
juce::AudioBuffer<float> filled (int numChannels, int length, const std::function<float (int)>& signal)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    // The signal is called again from index 0 for each channel, so it has to depend on the index
    // alone; a generator with its own state would give the channels different samples.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, signal (i));
    return buffer;
}

void run (TubeChannel& channel, juce::AudioBuffer<float>& buffer)
{
    // The block only refers to the buffer's memory, so the result replaces the input; tests that
    // need the input later copy it first.
    channel.process (juce::dsp::AudioBlock<float> (buffer));
}

void prepareAt (TubeChannel& channel, double rate)
{
    // Prepared for two channels even where a test then runs a mono block.
    channel.prepare ({ rate, 512, 2 });
}

float bandParameter (const ConsoleEQ& eq, ConsoleEQ::Band band, int filter, int index)
{
    // Index 0 is the frequency, 1 the Q, 2 the type and 3 the gain in dB. Each band holds two
    // filters, one for each channel.
    return eq.band (band)[filter].getNumberedParameter (index);
}
} // namespace

TEST (ConsoleEQ, ThreeBellsAndAHighShelfAtTheFilterDefaults)
{
    const ConsoleEQ eq;
    struct Case { ConsoleEQ::Band band; float type; };
    for (const auto c : { Case { ConsoleEQ::bell1, 6.0f }, Case { ConsoleEQ::bell2, 6.0f }, Case { ConsoleEQ::bell3, 6.0f }, Case { ConsoleEQ::highShelf, 8.0f } })
        for (int filter = 0; filter < 2; ++filter)
        {
            EXPECT_EQ (bandParameter (eq, c.band, filter, 2), c.type) << c.band;
            EXPECT_EQ (bandParameter (eq, c.band, filter, 0), 20000.0f) << c.band;
            EXPECT_EQ (bandParameter (eq, c.band, filter, 1), 0.7f) << c.band;
            EXPECT_EQ (bandParameter (eq, c.band, filter, 3), 0.0f) << c.band;
        }
}

// The one-pass run of the bands (bands at 0 dB with empty state left out) against each band's own filters
// run one after the other: the same samples to the bit, also for a band set back to 0 dB with state left
// in it and for a band whose gain glides (smooth gain) in the middle of the run.
TEST (ConsoleEQ, OnePassMatchesTheBandsInTurn)
{
    struct Case
    {
        const char* name;
        // In the order of the Band enum, because the loops below cast the array index to a Band.
        float gains[ConsoleEQ::numBands];
        // With backToZero every band starts at 5 dB and drops to its listed gain after 200
        // samples, which leaves three of them at 0 dB with state still in them. With glide each
        // gain moves up by 1 dB at the same point.
        bool backToZero, glide;
    };
    for (const auto& c : { Case { "flat", { 0, 0, 0, 0 }, false, false }, Case { "two bands", { 2.5f, 0, 0, -8 }, false, false },
                           Case { "all four", { -3, 6, -6, 4 }, false, false }, Case { "back to 0 dB", { 0, 5, 0, 0 }, true, false },
                           Case { "glide", { 4, 0, -2, 0 }, false, true } })
    {
        SCOPED_TRACE (c.name);
        ConsoleEQ eq, reference;
        for (auto* e : { &eq, &reference })
        {
            const float frequencies[] = { 80.0f, 600.0f, 4000.0f, 9000.0f };
            for (int b = 0; b < ConsoleEQ::numBands; ++b)
            {
                e->setBandParameter ((ConsoleEQ::Band) b, FilterParam::frequency, frequencies[b]);
                e->setBandParameter ((ConsoleEQ::Band) b, FilterParam::gain, c.backToZero ? 5.0f : c.gains[b]);
                for (int f = 0; f < 2; ++f)
                    e->band ((ConsoleEQ::Band) b)[f].setSmoothGain (c.glide);
            }
            e->prepare (96000.0f);
        }

        juce::AudioBuffer<float> a (2, 600), b (2, 600);
        for (int ch = 0; ch < 2; ++ch)
        {
            // A different seed for each channel, so samples or state mixed up between the channels
            // would show.
            const auto noise = vandrel::test::uniformNoise (600, 7u + (unsigned) ch, 0.5f);
            a.copyFrom (ch, 0, noise.data(), 600);
        }
        b.makeCopyOf (a);

        // Three blocks of 200: one before the gain change, one that begins with it and one after
        // it, so the state must also carry over block borders.
        for (int start = 0; start < 600; start += 200)
        {
            // Both equalisers get the change at the same sample. Cases with neither flag set just
            // receive the gains they already have.
            if (start == 200)
                for (auto* e : { &eq, &reference })
                    for (int band = 0; band < ConsoleEQ::numBands; ++band)
                        e->setBandParameter ((ConsoleEQ::Band) band, FilterParam::gain, c.gains[band] + (c.glide ? 1.0f : 0.0f));
            eq.process (juce::dsp::AudioBlock<float> (a).getSubBlock ((size_t) start, 200));
            // Bands form the outer loop because they are in series: each one filters what the
            // previous band left in b. Filter ch sees only channel ch, so its state follows a
            // single signal.
            for (int band = 0; band < ConsoleEQ::numBands; ++band)
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& filter = reference.band ((ConsoleEQ::Band) band)[ch];
                    float* x = b.getWritePointer (ch, start);
                    for (int i = 0; i < 200; ++i)
                        x[i] = filter.processSample (x[i]);
                }
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 600; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
    }
}

TEST (TubeChannel, NamedSettings)
{
    struct Case
    {
        const char* name;
        float value;
        std::function<void (const TubeChannel&)> check;
    };
    // Turns a check of one stage into a check of the whole channel that runs on both stages. The
    // inner lambda captures by value because the expectation passed in is a temporary, gone by the
    // time the table is used.
    const auto bothStages = [] (auto&& expectation) { return [=] (const TubeChannel& c) { for (const auto& s : c.stages) expectation (s); }; };

    // For the gain rows the drive is 10^(dB x 0.05): -60 gives 10^-3 = 0.001. At -100 the formula
    // would still give 0.00001, but the target must be exactly 0.
    const Case cases[] = {
        { "B2Gain", 6.0f, [] (const TubeChannel& c) {
              for (int f = 0; f < 2; ++f)
              {
                  // The output equaliser takes the negated gain so that it undoes the input
                  // equaliser; the neighbouring band must stay flat.
                  EXPECT_EQ (bandParameter (c.inputEQ, ConsoleEQ::bell2, f, 3), 6.0f);
                  EXPECT_EQ (bandParameter (c.outputEQ, ConsoleEQ::bell2, f, 3), -6.0f);
                  EXPECT_EQ (bandParameter (c.inputEQ, ConsoleEQ::bell1, f, 3), 0.0f);
              } } },
        { "B2Freq", 1234.0f, [] (const TubeChannel& c) {
              // Only the gain is mirrored. Frequency and Q have to be the same on both sides, or
              // the two curves would not cancel.
              for (int f = 0; f < 2; ++f)
                  for (const auto* eq : { &c.inputEQ, &c.outputEQ })
                      EXPECT_EQ (bandParameter (*eq, ConsoleEQ::bell2, f, 0), 1234.0f);
          } },
        { "B2Q", 2.5f, [] (const TubeChannel& c) {
              for (int f = 0; f < 2; ++f)
                  for (const auto* eq : { &c.inputEQ, &c.outputEQ })
                      EXPECT_EQ (bandParameter (*eq, ConsoleEQ::bell2, f, 1), 2.5f);
          } },
        { "HSGain", -8.75f, [] (const TubeChannel& c) {
              // The mirror on the shelf, read from the second channel's filter.
              EXPECT_EQ (bandParameter (c.inputEQ, ConsoleEQ::highShelf, 1, 3), -8.75f);
              EXPECT_EQ (bandParameter (c.outputEQ, ConsoleEQ::highShelf, 1, 3), 8.75f);
          } },
        // Not names of the channel: nothing changes (the drive stays 1, the bands flat).
        { "Gain", 12.0f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.gainRamp.getTarget(), 1.0f); }) },
        { "GainDB", 12.0f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.gainRamp.getTarget(), 1.0f); }) },
        { "smoothBias", 0.5f, bothStages ([] (const TubeStage& s) { EXPECT_FALSE (s.smoothBias); }) },
        { "smoothBias", 1.0f, bothStages ([] (const TubeStage& s) { EXPECT_TRUE (s.smoothBias); }) },
        { "dcOff1", 30000.0f, bothStages ([] (const TubeStage& s) {
              // The cutoff is limited to 20000, and the second grid filter keeps its own 5.
              EXPECT_EQ (s.gridFilter1.cutoff, 20000.0f);
              EXPECT_EQ (s.gridFilter2.cutoff, 5.0f);
          }) },
        { "dcOff2", 3.0f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.gridFilter2.cutoff, 3.0f); }) },
        { "bias", 0.5f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.bias, 0.5f); EXPECT_EQ (s.biasRamp.getTarget(), 0.5f); }) },
        { "grid", 0.2f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.grid, 0.2f); EXPECT_EQ (s.gridRamp.getTarget(), 0.2f); }) },
        { "clippos", 4.0f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.clippos, 4.0f); }) },
        { "clipneg", -3.8f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.clipneg, -3.8f); }) },
        { "tubegain", 2.0f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.tanhOfTubegain, std::tanh (2.0f)); }) },
        { "gain", -60.0f, bothStages ([] (const TubeStage& s) { EXPECT_NEAR (s.gainRamp.getTarget(), 0.001f, 1e-9f); }) },
        { "gain", -100.0f, bothStages ([] (const TubeStage& s) { EXPECT_EQ (s.gainRamp.getTarget(), 0.0f); }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TubeChannel channel;
        prepareAt (channel, 44100.0);
        // No samples run after this, so ramped values have not moved yet; that is why the checks
        // read a ramp's target and not its current value.
        channel.setParameter (c.name, c.value);
        c.check (channel);

        // The knob path by Setting gives the same state.
        TubeChannel bySetting;
        prepareAt (bySetting, 44100.0);
        // The position in settingNames is cast to a Setting, so the table has to keep the order of
        // the enum. Names are compared with case: "Gain" finds no entry, nothing is set, and the
        // check for unchanged defaults still has to hold.
        for (size_t i = 0; i < std::size (TubeChannel::settingNames); ++i)
            if (juce::String (c.name) == TubeChannel::settingNames[i])
                bySetting.setParameter ((Setting) i, c.value);
        c.check (bySetting);
    }
}

TEST (TubeChannel, DcBlockSettingRecomputesAndClearsTheBlocker)
{
    TubeChannel channel;
    prepareAt (channel, 44100.0);
    auto dc = filled (2, 256, [] (int) { return 0.5f; });
    // Loads the blocker with a constant input, so that the zero output checked below proves a
    // cleared memory and not an unused one.
    run (channel, dc);

    channel.setParameter ("dcBlock", 3.0f);
    for (auto& s : channel.stages)
    {
        // R is 1 - 1 / (rate in kHz x setting x 4.535147): 44.1 x 3 x 4.535147 is about 600, and 1
        // - 1/600 = 0.99833.
        EXPECT_NEAR (s.dcBlocker.getR(), 0.99833, 1e-5);
        EXPECT_EQ (s.dcBlocker.processSample (0.0f), 0.0f); // no memory of the input
    }
}

TEST (TubeChannel, DriveRampLengthFollowsTheRate)
{
    // One step less than 20 ms of samples: 44100 x 0.02 = 882 gives 881, and 48000 gives 959.
    struct Case { double rate; int steps; };
    for (const auto c : { Case { 44100.0, 881 }, Case { 48000.0, 959 }, Case { 96000.0, 1919 } })
    {
        TubeChannel channel;
        prepareAt (channel, c.rate);
        // Set after prepare so that the drive has to glide; prepare puts ramps straight on their
        // targets.
        channel.setParameter (Setting::gain, 12.0f);
        const float target = std::pow (10.0f, 12.0f * 0.05f);

        // One sample short of the whole ramp. The input is silent because the ramp advances with
        // the samples whatever their level.
        auto before = filled (2, c.steps - 1, [] (int) { return 0.0f; });
        run (channel, before);
        for (const auto& s : channel.stages)
        {
            EXPECT_EQ (s.gainRamp.getRemainingSteps(), 1) << c.rate;
            EXPECT_NE (s.gainRamp.getCurrent(), target) << c.rate;
        }
        auto last = filled (2, 1, [] (int) { return 0.0f; });
        run (channel, last);
        // The last step must land on the target itself, without the rounding error of many added
        // increments, so the comparison is exact.
        for (const auto& s : channel.stages)
            EXPECT_EQ (s.gainRamp.getCurrent(), target) << c.rate;
    }

    // With smoothing on, grid and bias take two steps per sample: 441 samples at 44.1 kHz.
    TubeChannel smooth;
    prepareAt (smooth, 44100.0);
    smooth.setParameter ("smoothBias", 1.0f);
    smooth.setParameter ("grid", 0.5f);
    // 440 samples take 880 of the 881 steps, which leaves the ramp running; the single sample that
    // follows finishes it.
    auto part = filled (2, 440, [] (int) { return 0.1f; });
    run (smooth, part);
    EXPECT_TRUE (smooth.stages[0].gridRamp.isRamping());
    auto rest = filled (2, 1, [] (int) { return 0.1f; });
    run (smooth, rest);
    EXPECT_FALSE (smooth.stages[0].gridRamp.isRamping());
    EXPECT_EQ (smooth.stages[0].gridRamp.getCurrent(), 0.5f);
}

TEST (TubeChannel, ZeroDriveIsSilenceNotADivision)
{
    TubeChannel channel;
    prepareAt (channel, 44100.0);
    channel.setParameter (Setting::gain, -100.0f);

    const auto noise = vandrel::test::uniformNoise (2048, 7, 0.5f);
    // Both channels get the same noise, and the block is longer than the drive ramp, so it covers
    // the way down to zero as well as the time at zero.
    auto buffer = filled (2, 2048, [&] (int i) { return noise[(size_t) i]; });
    run (channel, buffer);
    // The whole block is checked, including the samples where the drive is tiny but not yet zero,
    // as a division by it would overflow or give NaN.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << i;
    // From the end of the 881-sample ramp on only the output equaliser's tail is left; the tube adds nothing.
    EXPECT_EQ (channel.stages[0].processSample (0.3f), 0.0f);
    // Samples 1983 to 2046, about 1100 samples after the drive reached zero.
    EXPECT_LT (buffer.getMagnitude (0, 2047 - 64, 64), 1e-3f);
}

TEST (TubeChannel, DirectCurrentDecaysToZero)
{
    TubeChannel channel;
    prepareAt (channel, 44100.0);
    auto dc = filled (2, 44100, [] (int) { return 0.5f; });
    run (channel, dc);
    // The early output must be clearly present; otherwise a silent channel would pass the decay
    // check below.
    EXPECT_GT (std::abs (dc.getSample (0, 10)), 0.1f);
    // The last 512 samples of one second, roughly 12 ms.
    EXPECT_LT (dc.getMagnitude (0, 44100 - 512, 512), 1e-4f);
}

TEST (TubeChannel, TriodeHalvesShapeSmallSignalsAsymmetrically)
{
    // Below the grid threshold a positive value passes with the grid factor 0.9924837; a negative one with
    // about tubegain / tanh (tubegain) (clipneg below -1); both scaled by 2.4 in and -0.38 out.
    TubeStage positive, negative;
    // Two separate stages, so nothing the first call leaves behind can affect the second.
    positive.clipneg = negative.clipneg = -3.8f;
    const float x = 1.0e-3f;
    // In numbers -0.38 x 0.9924837 x 2.4 x 0.001, about -0.000905. The output has the opposite
    // sign to the input.
    EXPECT_NEAR (positive.triode (0, x), -0.38f * 0.9924837f * 2.4f * x, 1e-9f);
    // Here 0.912 x 0.001 / 0.7616 gives about +0.0012, so the negative half is amplified roughly a
    // third more than the positive one.
    EXPECT_NEAR (negative.triode (0, -x), -0.38f * 2.4f * -x / std::tanh (1.0f), 1e-4f * x);
}

TEST (TubeChannel, MirroredEqualisersLeaveSmallSignalsFlat)
{
    // A strong pre-emphasis (+7.88 dB low bell, -8.75 dB shelf) and its mirror: at a level where the tube is
    // linear the channel's response is flat within a fraction of a dB across the bands.
    const auto levelAt = [] (float frequency)
    {
        // A new channel for each frequency, so no tail of the previous sine is measured.
        TubeChannel channel;
        for (auto [name, value] : { std::pair { "B1Freq", 150.0f }, { "B1Q", 1.5f }, { "B1Gain", 7.88f }, { "HSFreq", 4977.75f }, { "HSGain", -8.75f } })
            channel.setParameter (name, value);
        prepareAt (channel, 48000.0);
        // The amplitude of 0.01 keeps the tube in its linear range. At higher levels its
        // distortion would sit between the two equalisers and they would no longer cancel.
        auto sine = filled (1, 48000, [=] (int i) { return 0.01f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0); });
        run (channel, sine);
        // Only the second half of the one-second run is measured, after the filters have settled.
        // Dividing the peak by the input amplitude gives the gain.
        return juce::Decibels::gainToDecibels (sine.getMagnitude (0, 24000, 24000) / 0.01f);
    };

    const float reference = levelAt (1000.0f);
    EXPECT_NEAR (reference, 0.0f, 0.5f);
    // Compared with the level at 1 kHz and not with 0 dB, so a small overall gain of the channel
    // does not count and only the shape of the response does. The points lie at the bell, near the
    // shelf frequency and well above it.
    for (const float f : { 150.0f, 5000.0f, 12000.0f })
        EXPECT_NEAR (levelAt (f), reference, 0.1f) << f;
}

TEST (TubeChannel, MonoBlockRunsTheFirstStageAndFirstFilters)
{
    TubeChannel channel;
    prepareAt (channel, 44100.0);
    channel.setParameter (Setting::gain, 6.0f);
    for (auto name : { "B1Gain", "B2Gain", "B3Gain", "HSGain" }) // a flat band keeps no state
        channel.setParameter (name, 3.0f);
    auto mono = filled (1, 64, [] (int i) { return 0.3f * (float) std::sin (0.2 * i); });
    run (channel, mono);

    // The first stage has moved 64 of its 881 steps and has 817 left. The second has not moved,
    // although the channel was prepared for two channels.
    EXPECT_EQ (channel.stages[0].gainRamp.getRemainingSteps(), 881 - 64);
    EXPECT_EQ (channel.stages[1].gainRamp.getRemainingSteps(), 881);
    for (const auto* eq : { &channel.inputEQ, &channel.outputEQ })
        for (auto band : { ConsoleEQ::bell1, ConsoleEQ::bell2, ConsoleEQ::bell3, ConsoleEQ::highShelf })
        {
            EXPECT_NE (eq->band (band)[0].getIIRSection().s1, 0.0) << band;
            // The right-hand filters got the same gains, so their state is zero because no sample
            // reached them, not because they are flat.
            EXPECT_EQ (eq->band (band)[1].getIIRSection().s1, 0.0) << band;
        }
}

TEST (TubeChannel, StereoBlockMatchesEachSideAsAMonoBlock)
{
    // A stereo block runs the pair's equaliser bands in one pass; each side must be what a mono block
    // (band by band) through a channel of the same settings gives, to the bit (ramps running).
    TubeChannel stereo, left, right;
    for (auto* c : { &stereo, &left, &right })
    {
        prepareAt (*c, 96000.0);
        // Set after prepare so that the drive glides: at 96 kHz the ramp has 1919 steps, far more
        // than the 150 samples, so it runs through the whole block.
        c->setParameter (Setting::gain, 9.0f);
        c->setParameter ("B1Gain", 4.0f);
        c->setParameter ("HSGain", -6.0f);
    }
    auto both = filled (2, 150, [] (int i) { return 0.4f * (float) std::sin (0.07 * i); });
    // The right side gets a different signal from the left, so any leak between the sides breaks
    // the exact match.
    for (int i = 0; i < 150; ++i)
        both.setSample (1, i, 0.2f * (float) std::cos (0.19 * i));
    juce::AudioBuffer<float> l (1, 150), r (1, 150);
    // Both mono copies are taken before the stereo run, which overwrites its input.
    l.copyFrom (0, 0, both, 0, 0, 150);
    r.copyFrom (0, 0, both, 1, 0, 150);

    run (stereo, both);
    run (left, l);
    run (right, r);
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_EQ (both.getSample (0, i), l.getSample (0, i)) << i;
        ASSERT_EQ (both.getSample (1, i), r.getSample (0, i)) << i;
    }
}

TEST (TubeChannel, PrepareKeepsTheSettingsAndClearsOnlyTheBlocker)
{
    TubeChannel channel;
    prepareAt (channel, 44100.0);
    channel.setParameter ("dcOff1", 5.0f);
    channel.setParameter ("dcOff2", 3.0f);
    channel.setParameter ("B1Gain", 4.0f);
    channel.setParameter ("smoothBias", 1.0f);
    channel.setParameter (Setting::gain, 12.0f);
    channel.setParameter (Setting::grid, 0.7f);
    auto signal = filled (2, 100, [] (int) { return 0.5f; });
    // 100 of 881 steps: the drive is still on its way when prepare is called again, so the ramp
    // checks below have something to settle.
    run (channel, signal);

    prepareAt (channel, 96000.0);
    EXPECT_EQ (channel.sampleRate, 96000.0f);
    // Still the negative of the B1Gain set above: the mirrored gain survives the new rate.
    EXPECT_EQ (bandParameter (channel.outputEQ, ConsoleEQ::bell1, 0, 3), -4.0f);
    EXPECT_EQ (channel.inputEQ.B1[1].getSampleRate(), 96000.0f);
    for (auto& s : channel.stages)
    {
        EXPECT_EQ (s.sampleRate, 96000.0f);
        EXPECT_EQ (s.gridFilter1.cutoff, 5.0f);
        EXPECT_EQ (s.gridFilter2.cutoff, 3.0f);
        EXPECT_EQ (s.gridFilter1.sampleRate, 96000.0f);
        EXPECT_NE (s.gridFilter1.state, 0.0f); // grid-filter memory is kept
        EXPECT_TRUE (s.smoothBias);
        for (const auto* ramp : { &s.gainRamp, &s.gridRamp, &s.biasRamp })
        {
            // Prepare ends a running glide on its target and recomputes the length for the new
            // rate: 96000 x 0.02 = 1920, less one.
            EXPECT_FALSE (ramp->isRamping());
            EXPECT_EQ (ramp->getStepsPerRamp(), 1919);
        }
        // 12 dB x 0.05 = 0.6, the full target, although only a part of the glide had run at the
        // old rate.
        EXPECT_EQ (s.gainRamp.getCurrent(), std::pow (10.0f, 0.6f));
        EXPECT_EQ (s.gridRamp.getCurrent(), 0.7f);
        // 96 x 3 x 4.535147 is about 1306, so R is about 0.99923. A higher rate moves R closer to
        // 1, which keeps the blocker's corner at the same frequency.
        EXPECT_NEAR (s.dcBlocker.getR(), 1.0 - 1.0 / (96.0 * 3.0 * 4.535147190093994), 1e-12);
        EXPECT_EQ (s.dcBlocker.processSample (0.0f), 0.0f);
    }
}

TEST (TubeChannel, ProcessAndKnobSettingsDoNotAllocate)
{
    // Without the counter the guarded block below could not fail, so the test is reported as
    // skipped instead of passed.
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    TubeChannel channel;
    prepareAt (channel, 48000.0);
    // The buffer is built outside the guard because its constructor allocates.
    auto buffer = filled (2, 256, [] (int i) { return 0.4f * (float) std::sin (0.05 * i); });
    // The second prepare changes only the rate, not the block size or the channel count, and it
    // too must manage with the memory it already has.
    EXPECT_NO_ALLOCATION ({
        channel.setParameter (Setting::gain, 18.0f);
        channel.setParameter (Setting::bias, 4.0f);
        channel.setParameter (Setting::B1Gain, 3.0f);
        run (channel, buffer);
        channel.prepare ({ 192000.0, 512, 2 });
        run (channel, buffer);
    });
}

TEST (TubeStage, BlockPassesFollowTheSamplePath)
{
    // The block path runs the triode halves as passes over chunks of 64: against one-sample blocks (the
    // same arithmetic, sample by sample) to the bit, and against processSample (library tanh) within a few
    // float steps of the output. Drive, grid and bias ramps run; the signal crosses every clip region.
    auto voiced = []
    {
        TubeChannel channel;
        channel.setParameter ("smoothBias", 1.0f);
        channel.setParameter ("clipneg", -3.8f);
        channel.setParameter ("clippos", 4.0f);
        channel.prepare ({ 48000.0, 512, 1 });
        // Drive, grid and bias are set after prepare, so their ramps are still waiting to run when
        // the stage is copied. 40 dB is a hundredfold drive, enough to reach the clip regions.
        channel.setParameter (Setting::gain, 40.0f);
        channel.setParameter ("grid", 0.8f);
        channel.setParameter ("bias", 0.05f);
        // Returned by value: the caller gets its own stage with settings and pending ramps,
        // independent of the channel that ends here.
        return channel.stages[0];
    };
    TubeStage block = voiced(), single = voiced(), plain = voiced();

    constexpr int length = 300; // four whole chunks and a short one
    std::vector<float> x (length);
    // The sine reaches up to 8, and the factor (i % 7) / 6 steps from 0 to 1 over every seven
    // samples, so neighbouring samples jump between silence, small levels and full level.
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = 8.0f * (float) std::sin (0.05 * i) * (float) (i % 7) / 6.0f;
    // The input stays in x because the other two stages still have to read it.
    auto fromBlock = x;
    block.process (fromBlock.data(), length);

    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        float one = x[(size_t) i];
        single.process (&one, 1);
        ASSERT_EQ (fromBlock[(size_t) i], one) << i;
        // The peak has to be complete before the next loop, where it scales the tolerance.
        peak = std::max (peak, std::abs (one));
    }
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR (fromBlock[(size_t) i], plain.processSample (x[(size_t) i]), 1.0e-5f * peak) << i;
    // Rules out a match between outputs that are all close to zero.
    EXPECT_GT (peak, 0.1f);
    // 300 samples take 600 of the 959 steps, so the grid was changing through every chunk compared
    // above.
    EXPECT_TRUE (block.gridRamp.isRamping()); // two steps a sample over 959: still on its way
}
