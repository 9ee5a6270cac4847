/*
 * Implements a ten-band graphic and a five-band parametric equaliser as stereo filter bands run
 * one after another. The constructors set what makes each band itself, its centre frequency or its
 * type, and applyParameter later finds the band by the knob's id. Both units share the helpers
 * that prepare the bands and run them in place. Bands are matched to ids by array index, so the id
 * tables and the band arrays must keep the same order and length.
 */
#include "gear/effects/RackEqualisers.h"

#include "dsp/FilterMatchedStep.h"
#include "dsp/PairRuns.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/effects/RackParameters.h"

using FilterMatchedParam = ModellingDSP::BrastokDSP::FilterMatchedParam;
using ProportionalQMatchedParam = ModellingDSP::BrastokDSP::ProportionalQMatchedParam;

namespace Effects
{
namespace
{
    using GearTexts::ParameterRow;

    // Trutdor: its gain ids in band order.
    constexpr const char* trutdorIds[] = { "31", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };

    constexpr ParameterRow trutdorSlider (const char* id) { return { id, -12.0f, 12.0f, 0.0f, false, GearTexts::commonLabel }; }

    // Ten gains, the power switch and "q" make twelve rows. "q" starts at 1, which means a fixed
    // Q.
    constexpr auto trutdorParameters = withRackParameters (std::array<ParameterRow, 12> {
        trutdorSlider ("31"), trutdorSlider ("63"), trutdorSlider ("125"), trutdorSlider ("250"), trutdorSlider ("500"),
        trutdorSlider ("1k"), trutdorSlider ("2k"), trutdorSlider ("4k"), trutdorSlider ("8k"), trutdorSlider ("16k"),
        powerParameter, GearTexts::switchRow ("q", 1.0f) });

    constexpr GearModel trutdorModel { .catalogueName = "Trutdor", .displayName = "Trutdor", .parameters = trutdorParameters,
                                       .layouts = &RackEffectLayouts::texts };

    // Lomren: band prefixes in processing order, with each band's filter type and first frequency.
    struct LomrenBand
    {
        const char* frequencyId;
        const char* qId;
        const char* gainId;
        int type;
        float frequency;
    };

    // Type 6 is a peaking band, 7 the low shelf and 8 the high shelf. The frequencies repeat the
    // defaults in lomrenParameters and should be changed together with them.
    constexpr LomrenBand lomrenBands[] = {
        { "b1freq", "b1q", "b1gain", 6, 4000.0f }, { "b2freq", "b2q", "b2gain", 6, 1000.0f }, { "b3freq", "b3q", "b3gain", 6, 400.0f },
        { "lsfreq", "lsq", "lsgain", 7, 100.0f },  { "hsfreq", "hsq", "hsgain", 8, 7000.0f },
    };

    // The band rows carry no label: the id is shown.
    constexpr ParameterRow frequency (const char* id, float defaultValue) { return { id, 22.0f, 22000.0f, defaultValue, false, nullptr, {}, 500.0f }; }
    constexpr ParameterRow q (const char* id, const char* defaultText = nullptr)
    {
        // The default is 0.7 for every band; only the shelves pass a text of their own for it.
        return { id, 0.1f, 4.0f, 0.7f, false, nullptr, {}, 0.7f, false, defaultText };
    }
    constexpr ParameterRow gain (const char* id) { return { id, -16.0f, 16.0f, 0.0f, false, nullptr, {}, 0.0f }; }

    // The shelves' Q defaults are written ".7.", which the parameter reader takes as 0.7.
    constexpr auto lomrenParameters = withRackParameters (std::array<ParameterRow, 16> {
        powerParameter, frequency ("b1freq", 4000.0f), frequency ("b2freq", 1000.0f), frequency ("b3freq", 400.0f),
        frequency ("lsfreq", 100.0f), frequency ("hsfreq", 7000.0f), q ("b1q"), q ("b2q"), q ("b3q"), q ("lsq", ".7."), q ("hsq", ".7."),
        gain ("b1gain"), gain ("b2gain"), gain ("b3gain"), gain ("lsgain"), gain ("hsgain") });

    constexpr GearModel lomrenModel { .catalogueName = "Lomren", .displayName = "Lomren", .parameters = lomrenParameters,
                                      .layouts = &RackEffectLayouts::texts };

    // Each band of a pair runs over the block in place, in order.
    template <typename Bands>
    void runInSeries (Bands& bands, const juce::dsp::AudioBlock<float>& block) noexcept
    {
        // The bands are taken by reference because each filter must keep its state from one block
        // to the next; copies would lose it. Each band filters the result of the one before.
        for (auto& band : bands)
            band.process (block);
    }

    template <typename Bands>
    void prepareAll (Bands& bands, double sampleRate)
    {
        for (auto& band : bands)
            band.prepare ((float) sampleRate);
    }
} // namespace

//==============================================================================
TrutdorProcessor::TrutdorProcessor()
    : EffectUnit (trutdorModel)
{
    // No parameter moves these frequencies later. centres and trutdorIds share the index: entry 5
    // is 1000 Hz and "1k".
    for (size_t i = 0; i < bands.size(); ++i)
        bands[i].setParameter (ProportionalQMatchedParam::frequency, centres[i]);
}

void TrutdorProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    prepareAll (bands, spec.sampleRate);
}

void TrutdorProcessor::processChain (const Context& context) noexcept
{
    // Only the output block is read and written, so the input signal must already be in it when
    // this is called.
    runInSeries (bands, context.getOutputBlock());
}

void TrutdorProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "q")
    {
        // The comparison is exact: 1 fixes the Q, and any other value, even 0.99, lets it follow
        // the gain. The switch goes to all ten bands at once.
        for (auto& band : bands)
            band.setParameter (ProportionalQMatchedParam::fixedQ, value == 1.0f ? 1.0f : 0.0f);
        return;
    }

    for (size_t i = 0; i < bands.size(); ++i)
        if (id == trutdorIds[i])
        {
            bands[i].setParameter (ProportionalQMatchedParam::gain, value);
            return;
        }
}

//==============================================================================
LomrenProcessor::LomrenProcessor()
    : EffectUnit (lomrenModel)
{
    for (size_t i = 0; i < bands.size(); ++i)
    {
        // The type is set only here, since no id leads to it. Frequency is given a first value
        // that its knob can replace later.
        bands[i].setParameter (FilterMatchedParam::type, (float) lomrenBands[i].type);
        bands[i].setParameter (FilterMatchedParam::frequency, lomrenBands[i].frequency);
    }
}

void LomrenProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    prepareAll (bands, spec.sampleRate);
}

void LomrenProcessor::processChain (const Context& context) noexcept
{
    runInSeries (bands, context.getOutputBlock());
}

void LomrenProcessor::applyParameter (const juce::String& id, float value)
{
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& band = lomrenBands[i];
        // Pairs each of the band's three ids with the setting it drives. For "b3gain" the outer
        // loop reaches index 2 and the third pair matches, so bands[2] gets the gain. An id that
        // belongs to no band, such as "power", runs through all fifteen pairs and changes nothing.
        for (auto [bandId, index] : { std::pair { band.frequencyId, FilterMatchedParam::frequency }, { band.qId, FilterMatchedParam::q },
                                      { band.gainId, FilterMatchedParam::gain } })
        {
            if (id == bandId)
            {
                bands[i].setParameter (index, value);
                return;
            }
        }
    }
}
} // namespace Effects
