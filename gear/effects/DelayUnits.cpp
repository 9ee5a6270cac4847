/*
 * Drives a three-tap delay whose tap values are read in one of two ways: as milliseconds in the
 * plain units, as indices into a table of note lengths in the synchronised ones. The synchronised
 * path keeps the indices in divisions and works the milliseconds out from tempo, so prepare and
 * setTempo can renew the times without a knob being touched. Both call setBar before setTapTime,
 * because the lines have to be sized before the new times go in. The other values pass through a
 * table of laws to both blocks, except width, which goes to the last block.
 */
#include "gear/effects/DelayUnits.h"

#include "dsp/PairRuns.h"
#include "gear/effects/DrivePedal.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/effects/RackParameters.h"

using SimpleDelayParam = ModellingDSP::BrastokDSP::SimpleDelayParam;

namespace Effects
{
namespace delays
{
    namespace
    {
        using GearTexts::ParameterRow;

        // Tap times and percentages carry no label, except "tone" and "mix".
        constexpr ParameterRow milliseconds (const char* id, float defaultValue) { return { id, 0.0f, 1000.0f, defaultValue }; }
        // The range 0..15 matches the sixteen entries of beats; a longer table needs a wider range
        // here.
        constexpr ParameterRow division (const char* id, float defaultValue) { return { id, 0.0f, 15.0f, defaultValue, true }; }
        constexpr ParameterRow percent (const char* id, float defaultValue, const char* label = nullptr)
        {
            return { id, 0.0f, 100.0f, defaultValue, false, label };
        }

        constexpr std::array<ParameterRow, 10> list (ParameterRow delay, ParameterRow delay2, ParameterRow delay3)
        {
            return { powerParameter, delay, percent ("feedback", 20.0f), percent ("width", 0.0f), delay2, percent ("level2", 0.0f),
                     delay3, percent ("level3", 0.0f), percent ("tone", 50.0f, GearTexts::commonLabel),
                     percent ("mix", 50.0f, GearTexts::commonLabel) };
        }

        constexpr auto plainParameters = list (milliseconds ("delay", 190.0f), milliseconds ("delay2", 50.0f), milliseconds ("delay3", 300.0f));
        constexpr auto syncedParameters = list (division ("delay", 0.0f), division ("delay2", 2.0f), division ("delay3", 4.0f));
        constexpr auto plainRackParameters = withRackParameters (plainParameters);
        constexpr auto syncedRackParameters = withRackParameters (syncedParameters);

        // Five groups of a plain, a dotted (x 1.5) and a triplet (x 2/3) length, each group half
        // the one before, then a lone 0.125. The longest is index 1 with 6 beats, which fits in
        // the two bars (8 beats) of the lines.
        constexpr float beats[] = { 4.0f, 6.0f, 2.6666667f, 2.0f, 3.0f, 1.3333334f, 1.0f, 1.5f,
                                    0.6666667f, 0.5f, 0.75f, 0.33333334f, 0.25f, 0.375f, 0.16666667f, 0.125f };

        constexpr float percentOf (float v) { return v / 100.0f; }
        // Full feedback stops at 0.99, just below unity; the default of 20 gives 0.198.
        constexpr float feedbackLaw (float v) { return v / 100.0f * 0.99f; }

        // Where each parameter but the tap times and "width" goes: the blocks' index and the value's law.
        struct DelayBinding
        {
            const char* id;
            SimpleDelayParam index;
            float (*law) (float);
        };

        constexpr DelayBinding delayBindings[] = {
            { "level2", SimpleDelayParam::tap2Gain, percentOf }, { "level3", SimpleDelayParam::tap3Gain, percentOf },
            { "feedback", SimpleDelayParam::feedback, feedbackLaw }, { "tone", SimpleDelayParam::tone, percentOf },
            { "mix", SimpleDelayParam::mix, mixLaw },
        };

        // Parallel to tapTimes and to divisions: the position of an id here is the tap number used
        // for all three.
        constexpr const char* tapIds[] = { "delay", "delay2", "delay3" };
        constexpr SimpleDelayParam tapTimes[] = { SimpleDelayParam::tap1Time, SimpleDelayParam::tap2Time, SimpleDelayParam::tap3Time };

        // Where the constructor leaves the blocks: every parameter's default, in this order.
        constexpr StartValue plainStart[] = { { "delay", 190.0f }, { "delay2", 50.0f }, { "delay3", 300.0f }, { "level2", 0.0f },
                                              { "level3", 0.0f },  { "feedback", 20.0f }, { "width", 0.0f },  { "mix", 50.0f },
                                              { "tone", 50.0f } };
        // The first three values are division indices, the same as the initial divisions: 4, 2.67
        // and 3 beats, or 2000, 1333 and 1500 ms at 120 bpm.
        constexpr StartValue syncedStart[] = { { "delay", 0.0f },  { "delay2", 2.0f },    { "delay3", 4.0f }, { "level2", 0.0f },
                                               { "level3", 0.0f }, { "feedback", 20.0f }, { "width", 0.0f },  { "mix", 50.0f },
                                               { "tone", 50.0f } };

        constexpr GearModel delayUnit (const char* catalogueName, const char* displayName, std::span<const ParameterRow> parameters,
                                  GearLayouts::Lookup layouts)
        {
            return { .catalogueName = catalogueName, .displayName = displayName, .parameters = parameters, .layouts = layouts };
        }
    } // namespace

    float divisionBeats (int index) noexcept
    {
        return index >= 0 && index < (int) std::size (beats) ? beats[index] : 1.0f;
    }

    float mixLaw (float value) noexcept
    {
        // The framework range from 0 to 0.5 with its centre at 0.06: skew ln 0.5 / ln 0.12.
        constexpr SkewedRange belowHalf { 0.0f, 0.5f, 0.32691556f };
        // A value of 25 gives m = 0.25 and proportion 0.5, which the skew turns into 0.12 of the
        // range, so 0.06. Just below 50 the curve reaches 0.5, where the straight half takes over
        // without a jump.
        const float m = value / 100.0f;
        return m < 0.5f ? belowHalf.fromProportion (2.0f * m) : m;
    }

    // The extern declarations in the header give these constants external linkage, and their
    // static storage keeps the reference held by each DelayUnit valid.
    constexpr DelayModel grilen { delayUnit ("Grilen", "Grilen", plainParameters, &RackEffectLayouts::texts) };
    constexpr DelayModel grilenTS { delayUnit ("GrilenTS", "Grilen (TS)", syncedParameters, &RackEffectLayouts::texts), true };
    constexpr DelayModel rack { delayUnit ("Delay", "Delay", plainRackParameters, &RackEffectLayouts::texts) };
    constexpr DelayModel rackTS { delayUnit ("DelayTS", "Delay (TS)", syncedRackParameters, &RackEffectLayouts::texts), true };
} // namespace delays

//==============================================================================
DelayUnit::DelayUnit (const DelayModel& model)
    : EffectUnit (model.unit),
      delayModel (model)
{
    // The storage depends on the kind of unit: 1500 ms for the plain ones, 27,015 ms for the
    // synchronised ones, which covers two bars at the slowest tempo (24,000 ms at 20 bpm).
    for (auto* block : pair.processors)
        block->setStorageMs (model.tempoSynced ? delays::syncedStorageMs : delays::plainStorageMs);

    applyStartValues (model.tempoSynced ? std::span<const StartValue> (delays::syncedStart)
                                        : std::span<const StartValue> (delays::plainStart));
}

void DelayUnit::prepare (juce::dsp::ProcessSpec spec)
{
    sampleRate = (float) spec.sampleRate;
    pair.prepare (sampleRate);

    if (delayModel.tempoSynced)
    {
        setBar();
        for (int tap = 0; tap < 3; ++tap)
            setTapTime (tap, (float) divisions[(size_t) tap]);
    }
}

void DelayUnit::setTempo (int bpm)
{
    if (! delayModel.tempoSynced)
    {
        GearProcessor::setTempo (bpm);
        return;
    }

    if (bpm <= 0)
        return;

    // Limited before the comparison, so a host that stays at 10 bpm counts as 20 each time and
    // changes nothing after the first call. Without the early return the lines would be resized,
    // and so cleared, in every block.
    bpm = juce::jlimit (delays::slowestTempo, delays::fastestTempo, bpm);
    if (bpm == tempo)
        return;

    // Stored first, since setBar and setTapTime both read it.
    tempo = bpm;
    setBar();
    for (int tap = 0; tap < 3; ++tap)
        setTapTime (tap, (float) divisions[(size_t) tap]);
}

void DelayUnit::setBar() noexcept
{
    // The lines hold two bars (index 8 sizes them for twice the time it is given).
    const float bar = sampleRate * 60.0f / (float) tempo * 4.0f / (sampleRate / 1000.0f);
    // The sample rate cancels out of bar: at 120 bpm it is 2000 ms at any rate. The lines then
    // hold 4000 ms, enough for the longest division of 3000 ms.
    pair.setParameter (SimpleDelayParam::maximumDelay, bar);
}

void DelayUnit::setTapTime (int tap, float value) noexcept
{
    float ms = value;
    if (delayModel.tempoSynced)
    {
        // The fraction is cut off, so 2.9 selects division 2. The index is stored as it comes; one
        // outside the table counts as one beat in divisionBeats.
        const int index = (int) value;
        divisions[(size_t) tap] = index;
        const float samplesPerBeat = sampleRate * 60.0f / (float) tempo;
        // At 120 bpm and 48 kHz a beat is 24,000 samples; index 4 makes it 3 beats or 72,000
        // samples, and dividing by 48 gives 1500 ms.
        ms = samplesPerBeat * delays::divisionBeats (index) / (sampleRate / 1000.0f);
    }
    pair.setParameter (delays::tapTimes[tap], ms);
}

void DelayUnit::processChain (const Context& context) noexcept
{
    pair.process (context);
}

void DelayUnit::applyParameter (const juce::String& id, float value)
{
    for (int tap = 0; tap < 3; ++tap)
        if (id == delays::tapIds[tap])
        {
            setTapTime (tap, value);
            return;
        }

    // The knob's 0..100 becomes an offset of 0..10 ms, so 50 sets the second channel 5 ms apart
    // from the first.
    if (id == "width")
    {
        // Channel 1 only: the first block's offset stays 0.
        if (pair.processors.size() >= 2)
            pair.processors.getLast()->setParameter (SimpleDelayParam::timeOffset, value / 100.0f * 10.0f);
        return;
    }

    // An id that matches no row ends here without touching the blocks.
    for (const auto& binding : delays::delayBindings)
        if (id == binding.id)
        {
            pair.setParameter (binding.index, binding.law (value));
            return;
        }
}
} // namespace Effects
