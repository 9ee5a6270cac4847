/*
 * Checks a mono amp head from its knobs to its output. Knob changes arrive as an id and a value
 * and are turned into gains and tone settings on the head's members; the tests read those members
 * directly or play noise through two heads that should agree. Hooks in specialProcesses are run
 * before or after the head's own stages, depending on isPost, and are told of ids that contain
 * "special". prepare retunes the filters for a new rate while their states carry on. The last test
 * holds processBlock to the exact output of processSample, so a change to one path has to be made
 * in the other.
 */
#include "dsp/heads/AmpHeadMono.h"

#include "tests/support/AllocGuard.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace ModellingDSP::BrastokDSP;
using vandrel::test::processEachSample;
using vandrel::test::uniformNoise;

namespace
{

// Records every change that reaches it.
struct RecordingHook : SpecialProcess
{
    explicit RecordingHook (const juce::String& id) : SpecialProcess (id) {}
    void parameterChanged (const juce::String& id, float value) override
    {
        ++calls;
        lastValue = value;
        juce::ignoreUnused (id);
    }
    int calls = 0;
    // Starts at a value the tests do not send, so an untouched hook can be told from one that
    // received 0 or 1.
    float lastValue = -1.0f;
};

// A gain without memory, placed at the front or the end of the head by isPost, so its effect on
// the output can be predicted exactly.
struct ScaleHook : SpecialProcess
{
    ScaleHook (float g, bool post) : SpecialProcess ("special1"), gain (g) { isPost = post; }
    float processSample (float x) override { return x * gain; }
    float gain;
};
} // namespace

TEST (AmpHeadMono, GainLaw)
{
    struct Case
    {
        const char* name;
        float knee, topDb, kneeDb, rangeStart, rangeEnd, skew, knob;
        float preampGain, brightGain;
    };
    // The knob is divided by 10 and mapped through gainRange to a position. At the knee the gain
    // is kneeDb, at position 1 it is topDb, and at position 0 the third case gives 0.001, or -60
    // dB. brightGain undoes the rise above the knee and stays 1 up to it: at 10 in the first
    // voicing the gain is +32 dB (39.81) and brightGain -32 dB (0.0251).
    const Case cases[] = {
        { "head defaults at the knee", 0.5f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 5.0f, 1.0f, 1.0f },
        { "knee dB reached exactly", 0.5f, 32.0f, -7.5f, 0.0f, 1.0f, 1.0f, 5.0f, std::pow (10.0f, -7.5f / 20.0f), 1.0f },
        { "gain 0", 0.5f, 32.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.001f, 1.0f },
        { "first voicing at 10", 0.5f, 32.0f, 0.0f, 0.0f, 1.0f, 1.0f, 10.0f, 39.8107f, 0.025119f },
        { "second voicing at 5", 0.100759f, 26.0178f, -12.7619f, 0.03f, 0.65f, 0.53569514f, 5.0f, 0.37661f, 0.61096f },
    };

    for (const auto& c : cases)
    {
        AmpHeadMono head;
        head.gainKnee = c.knee;
        head.gainTopDb = c.topDb;
        head.gainKneeDb = c.kneeDb;
        head.gainRange.range = juce::NormalisableRange<float> (c.rangeStart, c.rangeEnd, 0.0f, c.skew);
        // Sent last, because the law is worked out when the knob changes and uses the knee, dB
        // values and range set above.
        head.parameterChanged ("gain", c.knob);
        // The tolerance is relative, since the expected gains run from 0.001 to about 39.8.
        EXPECT_NEAR (head.preampGain, c.preampGain, 1e-4f * c.preampGain) << c.name;
        EXPECT_NEAR (head.brightGain, c.brightGain, 1e-4f * c.brightGain) << c.name;
    }

    AmpHeadMono sitvik;
    sitvik.gainKnee = 0.100759f;
    sitvik.gainTopDb = 26.0178f;
    sitvik.gainKneeDb = -12.7619f;
    sitvik.gainRange.range = juce::NormalisableRange<float> (0.03f, 0.65f, 0.0f, 0.53569514f);
    // Knob 5 gives 0.03 + 0.62 x 0.5^(1 / 0.5357), about 0.2. That lies (0.2 - 0.1008) / (1 -
    // 0.1008) = 0.1104 of the way from the knee to the top, so the gain is -12.7619 + 0.1104 x
    // 38.7797 = -8.482 dB.
    sitvik.parameterChanged ("gain", 5.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (sitvik.preampGain), -8.4821f, 1e-3f);
}

TEST (AmpHeadMono, KnobsReachTheirMembersAndCaseMatters)
{
    AmpHeadMono head;
    // Bass gets a range of its own so that a full knob gives 0.5; mid and treble keep theirs and
    // come out as knob / 10.
    head.bassRange.range = juce::NormalisableRange<float> (0.0f, 0.5f, 0.0f, 1.0f);
    head.powerAmp.masterRangeDb = 20.0f;
    head.powerAmp.dryScale = 0.8f;
    head.powerAmp.dryCurve = 0.5f;

    head.parameterChanged ("bass", 10.0f);
    head.parameterChanged ("mid", 2.0f);
    head.parameterChanged ("treble", 7.0f);
    head.parameterChanged ("depth", 2.5f);
    head.parameterChanged ("presence", 10.0f);
    head.parameterChanged ("master", 7.5f);
    EXPECT_FLOAT_EQ (head.toneStack.bass, 0.5f);
    EXPECT_FLOAT_EQ (head.toneStack.mid, 0.2f);
    EXPECT_FLOAT_EQ (head.toneStack.treble, 0.7f);
    EXPECT_FLOAT_EQ (head.powerAmp.depthGain, 0.5f);
    EXPECT_NEAR (head.powerAmp.presenceGain, std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
    EXPECT_FLOAT_EQ (head.powerAmp.masterOverKnee, 0.5f);
    // The master knob also writes the tone stack's dry level, so a later master change replaces a
    // dry value set by hand.
    EXPECT_NEAR (head.toneStack.dry, 0.8f * 0.25f, 1e-6f); // 0.8 x 0.5^(1 / 0.5)

    const float before = head.preampGain;
    // Ids are matched exactly: another case, a trailing space or an empty id must change nothing.
    // No valid gain change was sent before, so gainPosition is still at its initial 0.5.
    for (const char* id : { "Gain", "GAIN", "gain ", "" })
        head.parameterChanged (id, 10.0f);
    EXPECT_EQ (head.preampGain, before);
    EXPECT_EQ (head.gainPosition, 0.5f);
}

// brightGain matters only with the bright split on, and above 1 the treble factor is 2 x min(gainPosition, 0.5)
// whatever its value: heads that agree on the factor play the same.
TEST (AmpHeadMono, BrightSplitFactor)
{
    struct Setting { bool split; float preampGain, brightGain, gainPosition; };
    const std::pair<Setting, Setting> equal[] = {
        { { false, 0.3f, 1.0f, 0.5f }, { false, 0.3f, 0.02f, 0.5f } },  // split off: brightGain ignored
        { { true, 1.0f, 1.5f, 0.3f }, { true, 1.0f, 40.0f, 0.3f } },    // above 1: value ignored
        { { true, 1.0f, 1.5f, 0.3f }, { true, 1.0f, 0.6f, 0.3f } },     // 2 x 0.3 = 0.6 x 1
        { { true, 1.0f, 3.0f, 0.8f }, { true, 1.0f, 1.0f, 0.8f } },     // 2 x min(0.8, 0.5) = 1
    };

    const auto input = uniformNoise (3000, 21, 0.01f);
    const auto play = [&] (const Setting& s)
    {
        AmpHeadMono head;
        head.brightSplit = s.split;
        head.brightFrequency = 1200.0f;
        head.prepare (44100.0f);
        // Written straight to the members after prepare, so the pairs may hold combinations that
        // the gain law would not produce, such as a brightGain of 40.
        head.preampGain = s.preampGain;
        head.brightGain = s.brightGain;
        head.gainPosition = s.gainPosition;
        return processEachSample (head, input);
    };

    // Compared to the bit: heads with the same factor must do the same arithmetic on the same
    // input.
    for (const auto& [a, b] : equal)
        EXPECT_EQ (play (a), play (b)) << a.brightGain << " vs " << b.brightGain;

    // At or below 1 brightGain itself is the factor, so 0.5 and 0.9 must differ. Without this
    // check the test would also pass if the split had no effect at all.
    EXPECT_NE (play ({ true, 1.0f, 0.5f, 0.3f }), play ({ true, 1.0f, 0.9f, 0.3f }));
}

TEST (AmpHeadMono, TriodeStageLimits)
{
    struct Case { float ceiling, floor, input, expected; };
    // Inputs far past a limit land on it, then the stage inverts and scales by 0.38: a ceiling of
    // 8 gives -3.04, and a floor of -1.5 gives +0.57.
    const Case cases[] = { { 8.0f, -1.5f, 100.0f, -0.38f * 8.0f },
                           { 1.42401f, -0.385973f, 5.0f, -0.38f * 1.42401f },
                           { 8.0f, -1.5f, -100.0f, -0.38f * -1.5f },
                           { 2.5f, -0.88f, -3.0f, -0.38f * -0.88f } };

    for (const auto& c : cases)
        for (int stage : { 0, 1 })
        {
            // A new head for every input and stage, so no earlier call can influence the result.
            AmpHeadMono head;
            head.triodeCeiling = c.ceiling;
            head.triodeFloor = c.floor;
            EXPECT_FLOAT_EQ (head.triodeStage (c.input, stage), c.expected) << c.input << " stage " << stage;
        }
}

// A drive of 0 in the triode's negative region and in the limiter takes the linear limit instead of 0 / 0.
TEST (AmpHeadMono, ZeroDrivesTakeTheLinearLimit)
{
    AmpHeadMono zero, small;
    zero.triodeNegativeDrive = 0.0f;
    // A tiny drive comes close to the value the formula tends to at 0, which gives the zero-drive
    // head something to be measured against.
    small.triodeNegativeDrive = 1e-4f;
    // All inputs are negative because the drive under test shapes the negative region.
    for (float x : { -0.1f, -0.3f, -0.01f })
        EXPECT_NEAR (zero.triodeStage (x, 0), small.triodeStage (x, 0), 1e-5f) << x;

    AmpHeadMono zeroLimiter, smallLimiter;
    zeroLimiter.limiterDrive = 0.0f;
    smallLimiter.limiterDrive = 1e-4f;
    const auto input = uniformNoise (2000, 4, 0.5f);
    const auto a = processEachSample (zeroLimiter, input);
    const auto b = processEachSample (smallLimiter, input);
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (a[i])) << i;
        ASSERT_NEAR (a[i], b[i], 1e-4f) << i;
    }
}

// The head with three bands at unity plays as the head whose tone stack passes its input (the passive
// model with only its dry term, 2 x 0.5).
TEST (AmpHeadMono, ThreeBandSplitAtUnitySumsBackToItsInput)
{
    AmpHeadMono threeBands, passing;
    threeBands.toneStack.threeBand = true;
    threeBands.toneStack.bass = threeBands.toneStack.mid = threeBands.toneStack.treble = 1.0f;
    // With the three bands and the low-mid weight at 0, just the dry term is left; a weight that
    // stayed above 0 would add filtered signal to the reference.
    passing.toneStack.bass = passing.toneStack.mid = passing.toneStack.treble = 0.0f;
    passing.toneStack.lowMidWeight = 0.0f;
    passing.toneStack.dry = 0.5f;
    threeBands.prepare (48000.0f);
    passing.prepare (48000.0f);

    const auto input = uniformNoise (4000, 8, 1.0f);
    const auto got = processEachSample (threeBands, input);
    const auto want = processEachSample (passing, input);
    // Compared within a tolerance, as splitting into bands and adding them again rounds
    // differently from passing the input through.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (got[i], want[i], 1e-6f) << i;
}

TEST (AmpHeadMono, SpecialIdsReachEveryHookAndNoOtherIdDoes)
{
    AmpHeadMono head;
    // The pointers are kept to read the counters later; the test does not delete the hooks it
    // hands to the list.
    auto* watching = new RecordingHook ("special3");
    auto* other = new RecordingHook ("special1");
    head.specialProcesses.add (watching);
    head.specialProcesses.add (other);

    // Finding "special" anywhere in the id is enough, and a hook is called even when the id is not
    // its own: special7 belongs to neither hook, yet both count it. A hook that should answer to
    // one id has to compare it itself.
    for (const char* id : { "special3", "special7", "xspecialx" })
        head.parameterChanged (id, 1.0f);
    EXPECT_EQ (watching->calls, 3);
    EXPECT_EQ (other->calls, 3);

    // Near misses such as another case or a cut-off word must not get through. They carry 0, so
    // lastValue still being 1 below confirms that none did.
    for (const char* id : { "gain", "Special3", "power", "master", "specia" })
        head.parameterChanged (id, 0.0f);
    EXPECT_EQ (watching->calls, 3);
    EXPECT_EQ (other->calls, 3);
    EXPECT_EQ (watching->lastValue, 1.0f);
}

// Front hooks see the input before the head, end hooks its output before the output level.
TEST (AmpHeadMono, HooksRunAtTheFrontAndTheEnd)
{
    const auto input = uniformNoise (2000, 13, 0.2f);

    AmpHeadMono plain, doubled, silenced;
    // A factor of 2 is exact in floating point, so the outputs can be compared with ASSERT_EQ.
    // Doubling at the front instead would drive the clipping stages harder and would not give
    // exactly twice the output.
    doubled.specialProcesses.add (new ScaleHook (2.0f, true));
    // A front gain of 0 feeds the head silence, and a freshly prepared head must answer with
    // exactly 0, with no offset of its own.
    silenced.specialProcesses.add (new ScaleHook (0.0f, false));
    for (auto* h : { &plain, &doubled, &silenced })
    {
        h->outputLevel = 0.5f;
        h->prepare (44100.0f);
    }

    const auto reference = processEachSample (plain, input);
    const auto twice = processEachSample (doubled, input);
    const auto none = processEachSample (silenced, input);
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (twice[i], 2.0f * reference[i]) << i;
        ASSERT_EQ (none[i], 0.0f) << i;
    }
}

// prepare redesigns every list and hook for the new rate and clears only the DC blockers.
TEST (AmpHeadMono, PrepareRedesignsAndKeepsFilterStates)
{
    AmpHeadMono head;
    head.preFilters.add (new HeadBiquad (HeadBiquad::designed (7, 59.795f, 0.6145f, -30.7589f)));
    head.postFilters.add (new HeadBiquad (HeadBiquad::designed (6, 943.067f, 0.504242f, 17.019f)));
    auto* hook = new FilterProcessStatic ("special4", 6, 80.0f, 0.5f, 5.0f);
    hook->isPost = true;
    head.specialProcesses.add (hook);
    head.prepare (44100.0f);
    // The hook has to be switched on before the noise runs, or its filter would gather no state to
    // keep.
    head.parameterChanged ("special4", 1.0f);
    processEachSample (head, uniformNoise (500, 2, 0.3f));

    // The noise has left values in the filters; these copies are what must survive the second
    // prepare. The two checks below make sure that a state kept and a state cleared can be told
    // apart.
    const float preState = head.preFilters[0]->y1, postState = head.postFilters[0]->y1;
    const float toneState = head.toneStack.lowFilter.y1, hookState = hook->filter.y1;
    ASSERT_NE (preState, 0.0f);
    ASSERT_NE (head.dcBlocker.y1, 0.0);

    head.prepare (96000.0f);
    EXPECT_EQ (head.preFilters[0]->y1, preState);
    EXPECT_EQ (head.postFilters[0]->y1, postState);
    EXPECT_EQ (head.toneStack.lowFilter.y1, toneState);
    EXPECT_EQ (hook->filter.y1, hookState);
    EXPECT_EQ (head.dcBlocker.y1, 0.0);
    EXPECT_EQ (head.hookSampleRate, 96000.0f);
    // Compared with a direct design from the same type, frequency, Q and dB at 96000, which shows
    // that the coefficients follow the new rate and are not left from 44100.
    EXPECT_EQ (head.postFilters[0]->b0, designHeadBiquad (6, 943.067f, 0.504242f, 17.019f, 96000.0f).b0);
    EXPECT_EQ (hook->filter.sampleRate, 96000.0f);
    EXPECT_EQ (head.toneStack.trebleFilter.sampleRate, 96000.0f);
    EXPECT_EQ (head.powerAmp.sampleRate, 96000.0f);
}

TEST (AmpHeadMono, ProcessAndParameterChangesDoNotAllocate)
{
    AmpHeadMono head;
    // Both bright switches are on so that their code runs under the guard as well.
    head.brightSplit = head.brightCut = true;
    head.specialProcesses.add (new FilterProcessStatic ("special1", 1, 114.347f, 0.5f, 0.0f));
    head.prepare (88200.0f);

    // The strings exist before the guarded block, because building them there would itself
    // allocate. "Gain" matches no knob and covers the path of an unknown id.
    const juce::String ids[] = { "gain", "bass", "mid", "treble", "depth", "presence", "master", "special1", "Gain" };
    const auto input = uniformNoise (2048, 3, 0.5f);
    float sum = 0.0f;

    // Covers knob changes, both settings of triodeMode and a second prepare at another rate, so
    // retuning must manage without new memory too.
    EXPECT_NO_ALLOCATION ({
        for (const auto& id : ids)
            head.parameterChanged (id, 7.0f);
        for (float x : input)
            sum += std::abs (head.processSample (x));
        head.triodeMode = false;
        for (float x : input)
            sum += std::abs (head.processSample (x));
        head.prepare (44100.0f);
    });
    // One NaN or infinity anywhere in the output would carry through the sum of absolute values,
    // so a single check covers both runs.
    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_GT (sum, 0.0f);
}

// The block path against processSample, to the bit, over every power-amp arrangement and the head's
// switches, in uneven blocks; a loud input reaches every clip and knee.
TEST (AmpHeadMono, BlockPathMatchesTheSamplePath)
{
    struct Case
    {
        const char* name;
        std::function<void (AmpHeadMono&)> set;
    };
    std::vector<Case> cases;
    // These ten cases share a name; the trace below appends the case index, which for them equals
    // the mode.
    for (int mode = 0; mode <= 9; ++mode) // 9: no arrangement
        cases.push_back ({ "power amp mode", [mode] (AmpHeadMono& h) { h.powerAmp.mode = mode; } });
    cases.push_back ({ "bright split and cut, clipper, power amp first", [] (AmpHeadMono& h)
                       {
                           h.brightSplit = h.brightCut = true;
                           h.triodeMode = false;
                           h.powerAmpFirst = true;
                           h.applyGainLaw (0.9f);
                       } });
    cases.push_back ({ "single triode, linear limiter, three bands", [] (AmpHeadMono& h)
                       {
                           h.singleTriode = true;
                           h.limiterDrive = 0.0f;
                           h.toneStack.threeBand = true;
                       } });
    cases.push_back ({ "boost split and smoothing, presence and depth", [] (AmpHeadMono& h)
                       {
                           h.powerAmp.boostSplit = h.powerAmp.boostSmooth = true;
                           h.powerAmp.boostHighMix = 0.3f;
                           h.powerAmp.presenceDepth = true;
                           h.powerAmp.mode = 5;
                           h.applyMasterPosition (0.95f);
                       } });
    cases.push_back ({ "hooks, no limiter, no compensation", [] (AmpHeadMono& h)
                       {
                           h.specialProcesses.add (new ScaleHook (1.5f, false));
                           h.specialProcesses.add (new ScaleHook (0.7f, true));
                           h.specialProcesses.add (new FilterProcessStatic ("special2", 6, 90.0f, 0.7f, 4.0f));
                           auto* post = h.specialProcesses.add (new FilterProcessStatic ("special3", 8, 4000.0f, 0.5f, -6.0f));
                           post->isPost = true;
                           h.specialProcesses.add (new FilterProcessStatic ("special4", 1, 200.0f, 0.5f, 0.0f)); // stays off
                           // The modifier holds a pointer into the head it is added to, so each
                           // head needs its own, and the head must stay where it is while the hook
                           // lives.
                           h.specialProcesses.add (new PreampModifier ("special2", &h.preampLevel, 0.8f, 1));
                           // One change reaches both hooks built with special2, the filter and the
                           // preamp modifier.
                           h.parameterChanged ("special2", 1.0f);
                           h.parameterChanged ("special3", 1.0f);
                           h.preFilters.add (new HeadBiquad (HeadBiquad::designed (7, 59.795f, 0.6145f, -30.7589f)));
                           h.postFilters.add (new HeadBiquad (HeadBiquad::designed (6, 943.067f, 0.504242f, 17.019f)));
                           h.limiter = false;
                           h.powerAmp.noCompensation = true;
                           h.powerAmp.mode = 8;
                       } });

    const auto input = uniformNoise (3000, 21, 0.8f);
    for (size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE (std::string (cases[c].name) + " " + std::to_string (c));
        AmpHeadMono plain, blocks;
        // The setup runs once per head, which gives each its own hooks and filters; shared ones
        // would carry state from one path into the other.
        for (auto* h : { &plain, &blocks })
        {
            cases[c].set (*h);
            h->prepare (96000.0f);
        }

        const auto expected = processEachSample (plain, input);
        auto got = input;
        // Block sizes run 1, 4, 13, 40, 121, 364, then 364 x 3 % 517 + 1 = 59, and so on, never 0
        // and at most 517. start has to advance by the old n before n is replaced, or samples
        // would be skipped. std::min shortens the last block to what is left of the input.
        for (size_t start = 0, n = 1; start < got.size(); start += n, n = n * 3 % 517 + 1)
            blocks.processBlock (got.data() + start, (int) std::min (n, got.size() - start));

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (got[i], expected[i]) << i;
    }
}
