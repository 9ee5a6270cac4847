#include "dsp/BarlumBand.h"
#include "dsp/BiquadStep.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ModellingDSP::BrastokDSP;
using vandrel::test::uniformNoise;

namespace
{
// The table's cascade designed at 44.1 kHz, its filters run one after the other: what the model must
// reproduce.
struct ReferenceCascade
{
    std::vector<MatchedBiquad> filters;

    float processSample (float x) noexcept
    {
        for (auto& f : filters)
            x = f.processSample (x);
        return x;
    }
};

ReferenceCascade reference (const BandResponseTable& table, int bandwidthStep, int gainStep)
{
    const FilterChain designed (table[(size_t) bandwidthStep - 1][(size_t) gainStep - 1]);
    ReferenceCascade cascade;
    for (int i = 0; i < designed.size(); ++i)
        cascade.filters.push_back (designed.record (i));
    return cascade;
}

template <typename Run>
std::vector<float> run (const std::vector<float>& input, Run&& process)
{
    std::vector<float> out;
    for (float x : input)
        out.push_back (process (x));
    return out;
}

void expectClose (const std::vector<float>& a, const std::vector<float>& b, float tolerance, const std::string& what)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], tolerance) << what << ", sample " << i;
}
} // namespace

TEST (BarlumBand, RecordCountsOfTheThreeFamilies)
{
    EXPECT_EQ (BandShape (barlumTables::lowShelf).recordCount(), 32);
    EXPECT_EQ (BandShape (barlumTables::highShelf).recordCount(), 27);
    EXPECT_EQ (BandShape (barlumTables::bell).recordCount(), 12);
}

// The gain amount crossfades the five chains of a set; the position crossfades the three sets.
TEST (BarlumBand, AmountAndPositionSelectAndMixTheStoredResponses)
{
    const auto input = uniformNoise (2048, 3, 0.5f);
    const auto& table = barlumTables::lowShelf;

    struct Case { float amount; float flat; int step; float stepWeight; const char* what; };
    for (const auto c : { Case { 0.0f, 1.0f, 1, 0.0f, "amount 0 is the input" }, Case { 1.0f, 0.0f, 4, 1.0f, "amount 1 is step 4" },
                          Case { 0.125f, 0.5f, 1, 0.5f, "flat and step 1 half and half" } })
    {
        FilterChainSet set (table[0]);
        set.amount = c.amount;
        auto ref = reference (table, 1, c.step);
        const auto got = run (input, [&] (float x) { return set.processSample (x); });
        const auto want = run (input, [&] (float x) { return c.flat * x + c.stepWeight * ref.processSample (x); });
        expectClose (got, want, 1e-6f, c.what);
        if (c.amount == 0.0f)
            EXPECT_EQ (got, input);
    }

    // Position 0.25: bandwidth steps 1 and 2 at gain step 4, half and half; 1 or more: step 3 alone.
    struct Mix { float position, weight2; bool step3; };
    for (const auto m : { Mix { 0.25f, 0.5f, false }, Mix { 1.0f, 0.0f, true }, Mix { 1.5f, 0.0f, true } })
    {
        const float position = m.position, weight2 = m.weight2;
        const bool step3Alone = m.step3;
        BandShape shape (table);
        shape.setGain (1.0f);
        shape.position = position;
        auto step1 = reference (table, 1, 4), step2 = reference (table, 2, 4), step3 = reference (table, 3, 4);
        const auto got = run (input, [&] (float x) { return shape.processSample (x); });
        const auto want = run (input, [&] (float x)
                               {
                                   const float a = step1.processSample (x), b = step2.processSample (x), c = step3.processSample (x);
                                   return step3Alone ? c : (1.0f - weight2) * a + weight2 * b;
                               });
        expectClose (got, want, 1e-5f, "position " + std::to_string (position));
    }
}

// A negative gain mirrors every stored gain; going back to a positive one restores them all (the stored
// gains never change).
TEST (BarlumBand, NegativeGainMirrorsAndPositiveGainRestores)
{
    BandShape shape (barlumTables::highShelf);
    shape.setGain (-1.0f);
    for (const auto& set : shape.sets)
        for (const auto& chain : set.chains)
            for (int i = 0; i < chain.size(); ++i)
                ASSERT_EQ (chain.record (i).gain, -chain.getStoredGain (i));
    shape.setGain (1.0f);
    for (size_t s = 0; s < shape.sets.size(); ++s)
        for (size_t k = 0; k < 4; ++k)
        {
            const auto& cascade = barlumTables::highShelf[s][k];
            const auto& chain = shape.sets[s].chains[k + 1];
            ASSERT_EQ (chain.size(), cascade.count);
            for (int i = 0; i < chain.size(); ++i)
                ASSERT_EQ ((float) chain.record (i).gain, cascade.filters[(size_t) i].gain) << s << ", " << k << ", " << i;
        }
}

// Rescaled frequencies stay within 3 Hz and the maximum, and always start from the stored ones.
TEST (BarlumBand, FrequencyFactorIsHeldAndNeverAccumulates)
{
    BandShape shape (barlumTables::lowShelf);
    const auto frequencies = [&shape]
    {
        std::vector<double> f;
        for (const auto& set : shape.sets)
            for (const auto& chain : set.chains)
                for (int i = 0; i < chain.size(); ++i)
                    f.push_back (chain.record (i).frequency);
        return f;
    };
    const auto stored = frequencies();

    const auto lowest = [&] { const auto f = frequencies(); return *std::min_element (f.begin(), f.end()); };
    const auto highest = [&] { const auto f = frequencies(); return *std::max_element (f.begin(), f.end()); };

    shape.setFrequencyFactor (0.01f, 12000.0f);
    EXPECT_EQ (lowest(), 3.0); // 14.199 x 0.01 and more are held at 3 Hz

    shape.setFrequencyFactor (20.0f, 12000.0f);
    EXPECT_EQ (highest(), 12000.0);
    shape.setFrequencyFactor (20.0f, 22000.0f);
    EXPECT_EQ (highest(), 22000.0);

    for (float factor : { 3.0f, 0.2f, 7.0f, 0.5f })
        shape.setFrequencyFactor (factor, 22000.0f);
    shape.setFrequencyFactor (1.0f, 22000.0f);
    EXPECT_EQ (frequencies(), stored);
}

// A band whose "in" flag is clear adds nothing and runs none of its filters; set again, it resumes from the
// state it had.
TEST (BarlumBand, BandsOutResumeFromTheirState)
{
    const auto input = uniformNoise (1500, 9, 0.5f);
    BarlumEqualiser paused, plain;
    for (auto* eq : { &paused, &plain })
    {
        for (auto& band : eq->bands)
        {
            band.shelfShape.setGain (0.7f);
            band.bellShape.setGain (0.7f);
        }
        for (size_t b : { 0u, 1u, 2u })
            eq->in[b] = false;
    }

    // `paused` hears 500 samples with band 4 in, then 500 with it out, then 500 with it in again;
    // `plain` hears only the first and the last 500 with band 4 in.
    std::vector<float> a, b;
    for (size_t i = 0; i < 500; ++i)
    {
        a.push_back (paused.processSample (input[i]));
        b.push_back (plain.processSample (input[i]));
    }
    paused.in[3] = false;
    for (size_t i = 500; i < 1000; ++i)
        ASSERT_EQ (paused.processSample (input[i]), input[i]);
    paused.in[3] = true;
    for (size_t i = 1000; i < 1500; ++i)
        ASSERT_EQ (paused.processSample (input[i]), plain.processSample (input[i])) << i;
}
