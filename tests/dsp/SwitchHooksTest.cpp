/*
 * These tests drive the switch hooks through parameterChanged, which each hook filters by
 * parameter id. Two kinds write a constant through a pointer to a float that the test owns, and
 * the third turns a biquad on or off. The first two tests check which ids and values act and what
 * is written. The others feed noise through the filter hook to show when its state moves, stays or
 * gets new coefficients, so prepare has to come before any samples whose output is checked.
 */
#include "dsp/heads/SwitchHooks.h"

#include "dsp/heads/HeadBiquadStep.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ModellingDSP::BrastokDSP;
using vandrel::test::uniformNoise;

// Switch values truncate toward zero after clamping to the int range: 0.5 is off, 1.9 on, 2 neither.
TEST (SpecialProcess, SwitchPositionsForEveryHookKind)
{
    struct Case { float value; bool on, off; };
    // Far outside the int range: converting such a float directly is undefined in C++, so the
    // clamp has to come before the conversion.
    const float huge = std::numeric_limits<float>::max();
    // Both signs truncate toward zero: -0.9 becomes 0 and counts as off, while -1 matches neither
    // position. NaN is expected to act like 0.
    const Case cases[] = { { 0.0f, false, true },  { 0.5f, false, true }, { -0.9f, false, true },
                           { 1.0f, true, false },  { 1.9f, true, false }, { 2.0f, false, false },
                           { -1.0f, false, false }, { huge, false, false }, { -huge, false, false },
                           { std::numeric_limits<float>::quiet_NaN(), false, true } };

    for (const auto& c : cases)
    {
        // No hook here writes -7, so a member that still holds it was not touched.
        float member = -7.0f, stackMember = -7.0f;
        // Both modifiers share one target but answer to different positions, 0 and 1, so a value
        // triggers at most one of them and their call order does not matter.
        PreampModifier off ("special3", &member, 8.0f, 0), on ("special3", &member, 2.5f, 1);
        TonestackModifier stack ("special2", &stackMember, 0.28f, 0.48f);
        FilterProcessStatic filter ("special1", 1, 114.347f, 0.5f, 0.0f);
        // Starts enabled so that the off cases need a real write; 2 and the huge values must
        // disable it too.
        filter.isEnabled = true;

        off.parameterChanged ("special3", c.value);
        on.parameterChanged ("special3", c.value);
        stack.parameterChanged ("special2", c.value);
        filter.parameterChanged ("special1", c.value);

        EXPECT_EQ (member, c.on ? 2.5f : c.off ? 8.0f : -7.0f) << c.value;
        // Unlike the preamp hook this one has no neutral position: whatever is not on writes 0.28,
        // so the -7 never survives.
        EXPECT_EQ (stackMember, c.on ? 0.48f : 0.28f) << c.value;
        EXPECT_EQ (filter.isEnabled, c.on) << c.value;
    }
}

TEST (SpecialProcess, OtherIdsAndRepeatsChangeNothing)
{
    float member = 3.0f, stackMember = 3.0f;
    PreampModifier modifier ("special3", &member, 8.0f, 0);
    TonestackModifier stack ("special2", &stackMember, 0.28f, 0.48f);
    FilterProcessStatic filter ("special1", 1, 114.347f, 0.5f, 0.0f);

    // Near misses of the real ids: another digit, another case, a prefix and a longer name. Only
    // an exact match may act.
    for (const char* id : { "special4", "Special3", "special", "special30", "gain" })
    {
        // Each hook gets the value that would change its target if the id matched: 0 here, 1 for
        // the other two.
        modifier.parameterChanged (id, 0.0f);
        stack.parameterChanged (id, 1.0f);
        filter.parameterChanged (id, 1.0f);
    }
    EXPECT_EQ (member, 3.0f);
    EXPECT_EQ (stackMember, 3.0f);
    EXPECT_FALSE (filter.isEnabled);

    // The same value twice writes the same constant again.
    for (int i = 0; i < 2; ++i)
    {
        stack.parameterChanged ("special2", 1.0f);
        stack.parameterChanged ("special2", 0.0f);
        EXPECT_EQ (stackMember, 0.28f);
    }

    PreampModifier unbound ("special3", nullptr, 8.0f, 0);
    unbound.parameterChanged ("special3", 0.0f); // no target: nothing to write
}

// A disabled filter passes the signal and freezes its state; enabled again it resumes from that state.
TEST (SpecialProcess, DisabledFilterKeepsItsState)
{
    FilterProcessStatic switched ("special4", 6, 80.0f, 0.5f, 5.0f), continuous ("special4", 6, 80.0f, 0.5f, 5.0f);
    for (auto* f : { &switched, &continuous })
    {
        f->prepare (44100.0f);
        f->parameterChanged ("special4", 1.0f);
    }

    const auto first = uniformNoise (300, 1), gap = uniformNoise (200, 2), second = uniformNoise (300, 3);
    for (float x : first)
        ASSERT_EQ (switched.processSample (x), continuous.processSample (x));

    switched.parameterChanged ("special4", 0.0f);
    for (float x : gap)
        ASSERT_EQ (switched.processSample (x), x);

    // The continuous filter never saw the gap, so exact equality from here on needs a state that
    // was neither advanced nor cleared while the switch was off.
    switched.parameterChanged ("special4", 1.0f);
    for (float x : second)
        ASSERT_EQ (switched.processSample (x), continuous.processSample (x));
}

TEST (SpecialProcess, PrepareRedesignsWithoutClearingState)
{
    FilterProcessStatic filter ("special4", 6, 456.46f, 0.7f, -4.59632f);
    EXPECT_EQ (filter.filter.b0, 0.0f); // silent until prepared
    EXPECT_EQ (filter.filter.sampleRate, 44100.0f);

    filter.prepare (44100.0f);
    filter.isEnabled = true;
    for (float x : uniformNoise (100, 4))
        filter.processSample (x);
    filter.isEnabled = false;

    const float x1 = filter.filter.x1, y1 = filter.filter.y1, y2 = filter.filter.y2;
    // Only the coefficients may follow the new rate; the three saved state values are compared
    // exactly below.
    filter.prepare (192000.0f);
    const auto want = designHeadBiquad (6, 456.46f, 0.7f, -4.59632f, 192000.0f);
    EXPECT_EQ (filter.filter.sampleRate, 192000.0f);
    EXPECT_EQ (filter.filter.b0, want.b0);
    EXPECT_EQ (filter.filter.a2, want.a2);
    EXPECT_EQ (filter.filter.x1, x1);
    EXPECT_EQ (filter.filter.y1, y1);
    EXPECT_EQ (filter.filter.y2, y2);
}

TEST (SpecialProcess, FlatPeakingHookPassesTheSignalWhileEnabled)
{
    FilterProcessStatic filter ("special1", 6, 1000.0f, 0.5f, 0.0f);
    filter.prepare (48000.0f);
    filter.parameterChanged ("special1", 1.0f);
    ASSERT_TRUE (filter.isEnabled);

    // At 0 dB a peaking section's numerator and denominator are equal, so it cancels to unity
    // except for rounding in the recursion, hence the tolerance.
    for (float x : uniformNoise (2000, 6))
        ASSERT_NEAR (filter.processSample (x), x, 1e-5f);
}
