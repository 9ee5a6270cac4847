/*
 * Runs stereo audio in place through chains of filters, one chain per channel. A flat list of
 * numbers becomes matching left and right filters plus a copy of the listed gains, from which
 * every later factor is worked out. A signed knob amount drives two such banks in series, scaling
 * one while the other is held at zero. A lighter path chains biquads whose coefficients and state
 * sit directly in each list entry. Construction designs everything for 44100 Hz, so prepare with
 * the real rate has to come before audio at another rate.
 */
#include "dsp/FilterBank.h"

#include "dsp/BiquadStep.h"

#include "dsp/FilterLoop.h"

namespace ModellingDSP::BrastokDSP
{
FilterBank::FilterBank (const juce::Array<float>& bandList)
    : FilterBank (bandList.getRawDataPointer(), bandList.size())
{
}

// The values are read only during construction and the pointer is not kept, so the caller's list
// may go away afterwards.
FilterBank::FilterBank (const float* bandList, int numValues)
{
    // Null or a negative count gives an empty bank; 12 values give 12 / 5 = 2 bands.
    const int numBands = bandList != nullptr ? std::max (numValues, 0) / 5 : 0;
    left.ensureStorageAllocated (numBands);
    right.ensureStorageAllocated (numBands);

    for (int band = 0; band < numBands; ++band)
    {
        const float* v = bandList + band * 5;
        const bool on = v[4] == 1.0f;

        // Each side gets its own Filter with the same settings, because the two channels need
        // separate state.
        for (auto* list : { &left, &right })
        {
            auto* f = list->add (new Filter());
            f->setParameter (FilterParam::type, v[0]);
            f->setParameter (FilterParam::frequency, v[1]);
            f->setParameter (FilterParam::q, v[2]);
            f->setParameter (FilterParam::gain, v[3]);
            f->setEnabled (on);
            f->prepare (44100.0f);
        }

        gains.add (v[3]);
        enabled.add (on);
    }
}

// Defined here because the header only forward-declares Filter, and deleting the owned filters
// needs the complete type.
FilterBank::~FilterBank()
{
    enabled.clear();
    gains.clear();

    for (int i = right.size(); --i >= 0;)
        right.remove (i);
    for (int i = left.size(); --i >= 0;)
        left.remove (i);
}

void FilterBank::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto* f : left)
        f->prepare (newSampleRate);
    for (auto* f : right)
        f->prepare (newSampleRate);
}

void FilterBank::reset() noexcept
{
    for (auto* f : left)
        f->reset();
    for (auto* f : right)
        f->reset();
}

void FilterBank::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // Leaves before channel 0 is asked for, which an empty block does not have.
    if (numChannels == 0 || numSamples == 0)
        return;

    // Filter by filter over the whole block (each filter's output depends only on its own input), the two
    // sides of a band in one loop, up to FilterLoop::maxSeries bands that run on both sides in one loop (their
    // recursions overlap; every output is that of the bands one after the other, to the bit). A filter that
    // passes its input unchanged (a band at 0 dB that never moved) is left out.
    float* l = block.getChannelPointer (0);
    float* r = numChannels >= 2 ? block.getChannelPointer (1) : nullptr;
    const int n = (int) numSamples;

    FilterSeries series;
    const auto runSeries = [&]
    {
        if (series.size() > 0)
            FilterLoop::run (l, r, series.stages(), n);
        series.clear();
    };

    for (int k = 0; k < std::max (left.size(), right.size()); ++k)
    {
        const auto active = [] (Filter* f) { return f->enabled && ! f->passesUnchanged() ? f : nullptr; };
        Filter* a = k < left.size() ? active (left.getUnchecked (k)) : nullptr;
        // With a mono block b stays null for each band, so the right filters neither run nor
        // advance their state.
        Filter* b = r != nullptr && k < right.size() ? active (right.getUnchecked (k)) : nullptr;

        if (a != nullptr && b != nullptr)
        {
            // The last field is the index of the stage whose output feeds this one: -1 for the
            // first in the series, 0 for the second, and so on.
            series.add ({ a, b, l, r, series.size() - 1 });
            // Running as soon as the series is full leaves room for the next add.
            if (series.full())
                runSeries();
            continue;
        }
        // Bands already collected must run before a one-sided band, or the list order would break
        // on that channel.
        runSeries();
        if (a != nullptr || b != nullptr)
        {
            float* data = a != nullptr ? l : r;
            const FilterStage alone[] = { { a != nullptr ? a : b, nullptr, data } };
            FilterLoop::run (data, nullptr, alone, n);
        }
    }
    // Runs the bands still waiting when the list ends before the series is full.
    runSeries();
}

void FilterBank::applyFactor (float newFactor)
{
    factor = newFactor;

    for (int i = 0; i < left.size(); ++i)
    {
        // Starts from the listed gain, not the filter's current one, so repeated calls do not
        // compound: 6 dB at factor 0.5 gives 3 dB, then factor 1 gives 6 dB again.
        const float g = gains.getUnchecked (i) * factor;
        left.getUnchecked (i)->setParameter (FilterParam::gain, g);
        right.getUnchecked (i)->setParameter (FilterParam::gain, g);
    }
}

//==============================================================================
FilterGroup::FilterGroup (const float* bank1List, int bank1Count, const juce::Array<float>& bank2List)
    : bank1 (bank1List, bank1Count), bank2 (bank2List)
{
    // Starts flat.
    bank1.applyFactor (0.0f);
    bank2.applyFactor (0.0f);
}

// An infinite value also lands on the centre rather than at an end, since the finite test comes
// before the clamp.
void FilterGroup::setAmount (float knobValue)
{
    // NaN counts as the centre (flat).
    const float v = std::isfinite (knobValue) ? juce::jlimit (0.0f, 1.0f, knobValue) : 0.5f;
    // Knob 0.75 gives amount 0.5, so bank 1 gets 0.5 and bank 2 gets 0; knob 0.25 gives -0.5 and
    // swaps them.
    amount = rangeStart + (rangeEnd - rangeStart) * v;
    bank1.applyFactor (amount > 0.0f ? amount : 0.0f);
    bank2.applyFactor (amount < 0.0f ? -amount : 0.0f);
}

void FilterGroup::prepare (float sampleRate)
{
    bank1.prepare (sampleRate);
    bank2.prepare (sampleRate);
}

void FilterGroup::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    bank1.process (block);
    bank2.process (block);
}

//==============================================================================
void StereoBiquad::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    designBiquad (left, type, frequency, sampleRate, q, gain);
    designBiquad (right, type, frequency, sampleRate, q, gain);
}

BiquadList makeBiquadList (const juce::Array<BiquadBand>& bands)
{
    BiquadList list;
    list.ensureStorageAllocated (bands.size());

    for (const auto& band : bands)
    {
        auto* entry = list.add (new StereoBiquad());
        entry->type = band.type;
        entry->frequency = (float) band.frequency;
        entry->q = (float) band.q;
        entry->gain = (float) band.gain;
        // Comes after the fields are set, since the design reads them.
        entry->prepare (44100.0f);
    }

    return list;
}

void prepareBiquadList (BiquadList& list, float sampleRate) noexcept
{
    for (auto* entry : list)
        entry->prepare (sampleRate);
}

namespace
{
// Up to `size` consecutive entries of a list chained inside one sample loop, their sections copied out (state
// in registers): each entry still sees the samples of the one before in order, so the result is that of
// one entry after another, while the entries' recurrences overlap.
template <int size>
void runBiquadGroup (StereoBiquad* const* entries, float* l, float* r, size_t numSamples) noexcept
{
    // These are working copies, so the new state is lost unless it is written back after the loop.
    BiquadSection left[size], right[size];
    for (int k = 0; k < size; ++k)
    {
        left[k] = entries[k]->left;
        right[k] = entries[k]->right;
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        float x = l[i];
        for (int k = 0; k < size; ++k)
            x = left[k].processSample (x);
        l[i] = x;

        if (r != nullptr)
        {
            float y = r[i];
            for (int k = 0; k < size; ++k)
                y = right[k].processSample (y);
            r[i] = y;
        }
    }

    for (int k = 0; k < size; ++k)
    {
        entries[k]->left = left[k];
        // For mono the right sections were never stepped, so their entries keep the state of the
        // last stereo block.
        if (r != nullptr)
            entries[k]->right = right[k];
    }
}
} // namespace

void processBiquadList (StereoBiquad* const* entries, int numEntries, const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    const auto numChannels = block.getNumChannels();

    if (numSamples == 0 || numChannels == 0 || entries == nullptr || numEntries <= 0)
        return;

    float* l = block.getChannelPointer (0);
    float* r = numChannels >= 2 ? block.getChannelPointer (1) : nullptr;

    for (int e = 0; e < numEntries;)
    {
        // Six entries run as a group of 4 then one of 2; the loop condition keeps at least one
        // entry left, so default means exactly one.
        switch (std::min (numEntries - e, 4))
        {
            case 4: runBiquadGroup<4> (entries + e, l, r, numSamples); e += 4; break;
            case 3: runBiquadGroup<3> (entries + e, l, r, numSamples); e += 3; break;
            case 2: runBiquadGroup<2> (entries + e, l, r, numSamples); e += 2; break;
            default: runBiquadGroup<1> (entries + e, l, r, numSamples); e += 1; break;
        }
    }
}

void processBiquadList (const BiquadList& list, const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    processBiquadList (list.data(), list.size(), context);
}
} // namespace ModellingDSP::BrastokDSP
