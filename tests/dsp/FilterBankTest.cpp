// Filter banks, filter groups and biquad lists.
#include "dsp/BiquadStep.h"
#include "dsp/Filter.h"
#include "dsp/FilterBank.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ModellingDSP::BrastokDSP;

namespace
{
// Noise between -1 and 1 from a fixed seed. Two buffers with equal sizes and seeds hold identical
// samples, which the comparisons of two banks rely on.
struct Buffer
{
    Buffer (int numChannels, int numSamples, juce::uint32 seed = 42)
        : buffer (numChannels, numSamples)
    {
        // One generator runs through the channels in turn, so the channels differ and a mix-up of
        // left and right shows.
        juce::Random rng ((juce::int64) seed);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, rng.nextFloat() * 2.0f - 1.0f);
    }

    // The block refers to the samples of buffer and owns none, so processing it changes buffer in
    // place and the Buffer must outlive it.
    juce::dsp::AudioBlock<float> block() { return juce::dsp::AudioBlock<float> (buffer); }
    juce::AudioBuffer<float> buffer;
};

// Compares for exact equality, without tolerance. The length comes from a, so b needs at least as
// many samples.
bool sameChannel (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i))
            return false;
    return true;
}

// A peak band at 1 kHz with its listed gain and switch.
juce::Array<float> peakBands (std::initializer_list<std::pair<float, float>> gainAndOn)
{
    juce::Array<float> list;
    // The bands lie one octave apart from 500 Hz up: three pairs give 500, 1000 and 2000 Hz.
    float f = 500.0f;
    for (auto [gain, on] : gainAndOn)
    {
        // Five numbers make a band: type, frequency, q, gain and switch.
        list.addArray ({ 6.0f, f, 1.0f, gain, on });
        f *= 2.0f;
    }
    return list;
}
} // namespace

TEST (FilterBank, BandListLayout)
{
    // Ten numbers with the fifth 0.5: two bands, the first switched off.
    FilterBank two ({ 6.0f, 1000.0f, 1.0f, 3.0f, 0.5f, 0.0f, 200.0f, 0.7f, 0.0f, 1.0f });
    ASSERT_EQ (two.getNumBands(), 2);
    // A switch of 0.5 counts as off and is not rounded up to on; 1.0 is on.
    EXPECT_FALSE (two.left[0]->enabled);
    EXPECT_FALSE (two.right[0]->enabled);
    EXPECT_TRUE (two.left[1]->enabled);
    EXPECT_EQ (two.left[1]->getParameter (FilterParam::type), 0.0f);
    EXPECT_EQ (two.left[1]->getParameter (FilterParam::frequency), 200.0f);
    EXPECT_EQ (two.gains[0], 3.0f);

    // Seven numbers: the incomplete second band is ignored.
    FilterBank one ({ 7.9f, 300.0f, 0.7f, 4.0f, 1.0f, 6.0f, 1000.0f });
    ASSERT_EQ (one.getNumBands(), 1);
    // The type 7.9 is cut to 7, not rounded to 8.
    EXPECT_EQ (one.left[0]->getParameter (FilterParam::type), 7.0f);

    // Three numbers do not fill one band, so the bank is empty and must pass audio through, even
    // without a call to prepare.
    FilterBank none ({ 1.0f, 2.0f, 3.0f });
    EXPECT_EQ (none.getNumBands(), 0);
    Buffer b (2, 64);
    const auto before = b.buffer;
    none.process (b.block());
    EXPECT_TRUE (sameChannel (b.buffer, before, 0) && sameChannel (b.buffer, before, 1));
}

TEST (FilterBank, MonoUsesLeftListOnlyAndExtraChannelsAreUntouched)
{
    FilterBank bank (peakBands ({ { 6.0f, 1.0f }, { -4.0f, 1.0f } }));
    bank.prepare (48000.0f);
    bank.right[0]->setParameter (FilterParam::gain, 12.0f); // the right list differs

    Buffer mono (1, 512);
    // Copies taken before the bank runs, so they start from the same state and coefficients as the
    // left filters.
    Filter reference0 = *bank.left[0], reference1 = *bank.left[1];
    const auto rightBefore0 = bank.right[0]->getIIRSection();
    const auto input = mono.buffer;
    bank.process (mono.block());
    // The bank is a series: band 0 feeds band 1. Had the right list been used, its gain of 12
    // would give other samples.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (mono.buffer.getSample (0, i), reference1.processSample (reference0.processSample (input.getSample (0, i))));
    // Unchanged state variables show that the right filter was not run at all for a mono block.
    EXPECT_EQ (bank.right[0]->getIIRSection().s1, rightBefore0.s1);
    EXPECT_EQ (bank.right[0]->getIIRSection().s2, rightBefore0.s2);

    Buffer three (3, 256);
    const auto before = three.buffer;
    // The left filters still carry state from the mono block, so this part only checks which
    // channels change.
    bank.process (three.block());
    EXPECT_FALSE (sameChannel (three.buffer, before, 0));
    EXPECT_FALSE (sameChannel (three.buffer, before, 1));
    EXPECT_TRUE (sameChannel (three.buffer, before, 2));
}

TEST (FilterBank, AllDisabledReturnsBlockUnchanged)
{
    // Both gains are far from flat, so only the switches can keep the block unchanged. A switch of
    // 2.0 counts as off, just like 0.0.
    FilterBank bank (peakBands ({ { 6.0f, 0.0f }, { -4.0f, 2.0f } }));
    bank.prepare (44100.0f);
    Buffer b (2, 256);
    const auto before = b.buffer;
    bank.process (b.block());
    EXPECT_TRUE (sameChannel (b.buffer, before, 0));
    EXPECT_TRUE (sameChannel (b.buffer, before, 1));
}

TEST (FilterBank, UnevenSplitEqualsOneBlockAndDoesNotAllocate)
{
    const auto list = peakBands ({ { 6.0f, 1.0f }, { -3.0f, 1.0f }, { 2.0f, 1.0f } });
    FilterBank whole (list), split (list);
    whole.prepare (44100.0f);
    split.prepare (44100.0f);
    // Both buffers use the default seed and therefore hold the same noise.
    Buffer a (2, 1000), b (2, 1000);
    whole.process (a.block());
    // Made before the guarded part so that only the processing is watched for allocations.
    auto block = b.block();
    // The pieces of 1, 333 and 666 samples add up to 1000. Each must pick up the filter state
    // where the last one stopped, or the result differs from the whole block.
    EXPECT_NO_ALLOCATION ({
        split.process (block.getSubBlock (0, 1));
        split.process (block.getSubBlock (1, 333));
        split.process (block.getSubBlock (334, 666));
    });
    EXPECT_TRUE (sameChannel (a.buffer, b.buffer, 0) && sameChannel (a.buffer, b.buffer, 1));
}

TEST (FilterGroup, AmountScalesTheBanks)
{
    const auto bank1 = peakBands ({ { 8.0f, 1.0f }, { -6.0f, 1.0f } });
    FilterGroup group (bank1.getRawDataPointer(), bank1.size(), peakBands ({ { 4.0f, 1.0f } }));
    EXPECT_EQ (group.bank1.left[0]->getParameter (FilterParam::gain), 0.0f); // starts flat
    EXPECT_EQ (group.bank2.left[0]->getParameter (FilterParam::gain), 0.0f);

    struct Case { float knob, bank1Factor, bank2Factor; };
    // The knob is limited to 0..1 and mapped to 2 * knob - 1. A positive amount scales bank1, a
    // negative one bank2, and the other bank goes flat. Thus 0.75 gives 0.5 and bank1 gains of 4
    // and -3; 0.25 gives -0.5 and a bank2 gain of 2; 1.7 acts as 1 and -3 as 0.
    for (auto c : { Case { 0.75f, 0.5f, 0.0f }, Case { 0.25f, 0.0f, 0.5f }, Case { 1.7f, 1.0f, 0.0f },
                    Case { -3.0f, 0.0f, 1.0f }, Case { 0.5f, 0.0f, 0.0f } })
    {
        EXPECT_NO_ALLOCATION (group.setAmount (c.knob));
        EXPECT_FLOAT_EQ (group.bank1.left[0]->getParameter (FilterParam::gain), 8.0f * c.bank1Factor) << c.knob;
        EXPECT_FLOAT_EQ (group.bank1.right[1]->getParameter (FilterParam::gain), -6.0f * c.bank1Factor) << c.knob;
        EXPECT_FLOAT_EQ (group.bank2.right[0]->getParameter (FilterParam::gain), 4.0f * c.bank2Factor) << c.knob;
        // getAmount returns the mapped value in -1..1, not the knob position.
        EXPECT_FLOAT_EQ (group.getAmount(), 2.0f * juce::jlimit (0.0f, 1.0f, c.knob) - 1.0f) << c.knob;
    }
}

// The group left flat, moved and brought back to flat, block by block, against each filter run over the
// block in turn: a filter the bank leaves out (at 0 dB with an empty state) would have given out its input,
// and one at 0 dB that still rings after the move runs. To the bit, shelves (both forms) and peaks alike.
TEST (FilterGroup, FlatFiltersLeftOutPlayAsRunning)
{
    // Three bands of five numbers: a peak at 800 Hz, type 8 at 5000 Hz and type 7 at 120 Hz.
    const float bank1[] = { 6.0f, 800.0f, 0.7f, 9.0f, 1.0f, 8.0f, 5000.0f, 0.5f, -6.0f, 1.0f, 7.0f, 120.0f, 0.6f, 4.0f, 1.0f };
    // A low, narrow peak still rings well after its gain ramp has ended.
    const juce::Array<float> bank2 ({ 6.0f, 30.0f, 2.0f, -12.0f, 1.0f });
    // Both groups get the same settings and input. Only group runs through process; the filters of
    // reference are run by hand below.
    FilterGroup group (bank1, 15, bank2), reference (bank1, 15, bank2);
    group.prepare (96000.0f);
    reference.prepare (96000.0f);

    int flatFiltersLeftOut = 0;
    for (const float knob : { 0.5f, 0.5f, 0.9f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f })
    {
        group.setAmount (knob);
        reference.setAmount (knob);
        // Counted after the knob is set and before processing, so it sees the state in which
        // process meets the filters. Only the left lists are counted.
        for (auto* bank : { &group.bank1, &group.bank2 })
            for (auto* f : bank->left)
                flatFiltersLeftOut += f->passesUnchanged() ? 1 : 0;

        // Longer than the filters' gain ramp (8820 samples), during which they never count as flat.
        constexpr int length = 9000;
        // The seed follows the knob, so each block at 0.5 gets the same noise and differs only in
        // the state left by the blocks before.
        Buffer in (2, length, (juce::uint32) (knob * 100.0f));
        // A copy: group processes out, while reference works in place on in.
        auto out = in.buffer;
        group.process (juce::dsp::AudioBlock<float> (out));
        for (auto* bank : { &reference.bank1, &reference.bank2 })
            for (int k = 0; k < bank->getNumBands(); ++k)
                for (int c = 0; c < 2; ++c)
                {
                    auto* f = (c == 0 ? bank->left : bank->right)[k];
                    float* x = in.buffer.getWritePointer (c);
                    // Each filter runs over the whole block before the next one starts. In a
                    // series this gives the same samples as passing each sample through all
                    // filters in turn.
                    for (int i = 0; i < length; ++i)
                        x[i] = f->processSample (x[i]);
                }
        EXPECT_TRUE (sameChannel (out, in.buffer, 0)) << knob;
        EXPECT_TRUE (sameChannel (out, in.buffer, 1)) << knob;
    }
    EXPECT_GT (flatFiltersLeftOut, 2); // the first blocks, before any move, and the bank that stayed flat
}

TEST (BiquadList, SeriesOverTheWholeBlockAndMonoKeepsRightState)
{
    // A band lists type, frequency, q and gain, as the designBiquad calls below show.
    juce::Array<BiquadBand> bands;
    bands.add ({ 6, 1000.0, 1.0, 6.0 });
    bands.add ({ 0, 3000.0, 0.7, 0.0 });
    auto list = makeBiquadList (bands);
    ASSERT_EQ (list.size(), 2);
    prepareBiquadList (list, 48000.0f);
    EXPECT_EQ (list[0]->sampleRate, 48000.0f);

    BiquadSection first, second;
    designBiquad (first, 6, 1000.0, 48000.0, 1.0, 6.0);
    designBiquad (second, 0, 3000.0, 48000.0, (double) 0.7f, 0.0); // the entry stores q as float
    // Exact equality holds only because the q of 0.7 went through float on both sides.
    EXPECT_EQ (list[1]->left.b0, second.b0);

    Buffer mono (1, 300);
    const auto input = mono.buffer;
    // The context takes its block by reference, so the block needs a name and must live through
    // the call.
    auto block = mono.block();
    EXPECT_NO_ALLOCATION (processBiquadList (list, juce::dsp::ProcessContextReplacing<float> (block)));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (mono.buffer.getSample (0, i), second.processSample (first.processSample (input.getSample (0, i))));
    // The right sections were never run, so their histories are still zero.
    for (auto* e : list)
        EXPECT_TRUE (e->right.x1 == 0.0 && e->right.y1 == 0.0 && e->right.x2 == 0.0 && e->right.y2 == 0.0);

    // An empty list changes nothing.
    const auto filtered = mono.buffer;
    // A null pointer is accepted here because the count is 0.
    processBiquadList (nullptr, 0, juce::dsp::ProcessContextReplacing<float> (block));
    EXPECT_TRUE (sameChannel (mono.buffer, filtered, 0));
}
