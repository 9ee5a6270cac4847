/*
 * Defines a three-channel amp mostly as constant data, plus a small processor that adds two filter
 * banks of its own. Compile-time tables feed shared(), which completes each channel's record, and
 * the constructor hands the three records and the model to FixedChainUnit. On each block the audio
 * passes the EL34 bank if that is selected, then the input shelf, then the base class with its
 * channels. Parameter changes come through routeParameter, which sets the flag processChannels
 * reads and holds back six ids. prepareChannels has to run before audio, since the banks get their
 * sample rate there.
 */
#include "gear/amps/fixed_chain/Statvak.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

namespace FixedChain
{
namespace statvak
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // The default of 3 is also what openingKnobs gives "master"; change both together so that
        // the table and the channels start out alike.
        constexpr GearTexts::ParameterRow masterRow (const char* id) { return { id, 0.0f, 10.0f, 3.0f, false, GearTexts::commonLabel }; }

        // Ten ids under each of three prefixes, the six unread ones, and power, channel, el34 and
        // impedance make 40 rows. A new per-channel control needs a row for each prefix here and
        // its bare name in prefixedIds.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("channel", 0.0f, 2.0f), switchRow ("el34", 0.0f, 2.0f),
            knobRow ("_LD_gain"), knobRow ("_LD_presence"), knobRow ("_LD_depth"), masterRow ("_LD_master"),
            knobRow ("_LD_bass"), knobRow ("_LD_mid"), knobRow ("_LD_treble"),
            knobRow ("_CR_gain"), knobRow ("_CR_presence"), knobRow ("_CR_depth"), masterRow ("_CR_master"),
            knobRow ("_CR_bass"), knobRow ("_CR_mid"), knobRow ("_CR_treble"),
            knobRow ("_CL_gain"), knobRow ("_CL_presence"), knobRow ("_CL_depth"), masterRow ("_CL_master"),
            knobRow ("_CL_bass"), knobRow ("_CL_mid"), knobRow ("_CL_treble"),
            knobRow ("_LD_low"), knobRow ("_LD_high"), knobRow ("_CR_low"), knobRow ("_CR_high"), knobRow ("_CL_low"), knobRow ("_CL_high"),
            knobRow ("_LD_focus"), knobRow ("_CR_focus"), knobRow ("_CL_focus"),
            switchRow ("_LD_prepost", 0.0f), switchRow ("_CR_prepost", 0.0f), switchRow ("_CL_prepost", 0.0f),
            switchRow ("_LD_tight", 0.0f), switchRow ("_CR_tight", 0.0f), switchRow ("_CL_tight", 0.0f),
            { "impedance", 0.0f, 200.0f, 100.0f, false, GearTexts::commonLabel },
        };

        // Bare names: "gain" stands for "_LD_gain", "_CR_gain" and "_CL_gain", so each needs a row
        // in parameters under all three prefixes, spelled the same.
        constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "depth", "presence", "master", "tight", "prepost", "focus" };

        // Declared and stored, read by nothing: the unit keeps them from the channels.
        constexpr const char* unreadIds[] = { "_LD_low", "_LD_high", "_CR_low", "_CR_high", "_CL_low", "_CL_high" };

        constexpr IndexedValue<TubeParam> leadTubes[] = {
            { TubeParam::inputGainA, 1.5f }, { TubeParam::drive, 1.12898f }, { TubeParam::bias, 1.12451f }, { TubeParam::shiftDepth, 0.3f }, { TubeParam::shelfFrequency, 80.0f },
            { TubeParam::lowPassFrequency, 18000.0f }, { TubeParam::filterPlacement, 2.0f }, { TubeParam::outputDcTimeFactor, 3.5f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::ceiling, 4.0f },
        };
        constexpr IndexedValue<TubeParam> crunchTubes[] = {
            { TubeParam::inputGainA, 1.5f }, { TubeParam::drive, 1.12898f }, { TubeParam::bias, 0.03f }, { TubeParam::shiftDepth, 0.336523f }, { TubeParam::shelfFrequency, 100.0f },
            { TubeParam::lowPassFrequency, 18000.0f }, { TubeParam::filterPlacement, 2.0f }, { TubeParam::outputDcTimeFactor, 10.0f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::ceiling, 4.0f },
        };
        // Clean alone uses placement 0. In lead and crunch, placement 2 runs the shelf and
        // low-pass after the shaper.
        constexpr IndexedValue<TubeParam> cleanTubes[] = {
            { TubeParam::inputGainA, 1.5f }, { TubeParam::drive, 0.879766f }, { TubeParam::bias, 1.20635f }, { TubeParam::shiftDepth, 1.52939f }, { TubeParam::shelfFrequency, 20.0f },
            { TubeParam::lowPassFrequency, 13893.2f }, { TubeParam::filterPlacement, 0.0f }, { TubeParam::outputDcTimeFactor, 3.5f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::ceiling, 4.0f },
        };

        constexpr IndexedValue<ToneStackParam> leadToneStack[] = {
            { ToneStackParam::lowPathWeight, 0.15f }, { ToneStackParam::trebleWeight, 0.51f }, { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::trebleFrequency, 1549.0f }, { ToneStackParam::bassFrequency, 28.472f },
            { ToneStackParam::midFrequency, 312.402f }, { ToneStackParam::lowFrequency, 197.894f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        constexpr IndexedValue<ToneStackParam> crunchToneStack[] = {
            { ToneStackParam::lowPathWeight, 0.46f }, { ToneStackParam::trebleWeight, 0.38f }, { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::trebleFrequency, 1141.77f }, { ToneStackParam::bassFrequency, 8.949f },
            { ToneStackParam::midFrequency, 226.002f }, { ToneStackParam::lowFrequency, 244.378f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        // Equal to the crunch stack except for bassFrequency, 20.949 against 8.949, so a
        // correction to one usually concerns the other.
        constexpr IndexedValue<ToneStackParam> cleanToneStack[] = {
            { ToneStackParam::lowPathWeight, 0.46f }, { ToneStackParam::trebleWeight, 0.38f }, { ToneStackParam::midWeight, 0.4f }, { ToneStackParam::trebleFrequency, 1141.77f }, { ToneStackParam::bassFrequency, 20.949f },
            { ToneStackParam::midFrequency, 226.002f }, { ToneStackParam::lowFrequency, 244.378f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceFrequency, 8750.0f }, { PowerAmpParam::presenceQ, 0.35f }, { PowerAmpParam::depthFrequency, 204.0f }, { PowerAmpParam::depthQ, 0.35f },
        };
        // Off: the stage applies only its smoothed input gain.
        constexpr IndexedValue<InputCapParam> inputCap[] = {
            { InputCapParam::capOn, 0.0f }, { InputCapParam::lowerGain, 35.0f }, { InputCapParam::upperGain, 6.0f }, { InputCapParam::q, 0.6f }, { InputCapParam::mode, 3.0f }, { InputCapParam::capFrequency, 100.04f }, { InputCapParam::brightWeight, 1.0f },
        };

        // Type, Hz, q, gain (dB), enabled.
        constexpr float focusBands[] = { 6, 923.5f, 0.68f, 2.52f, 1 };
        // Two bands laid end to end, five floats each: +12.57 dB at 1130 Hz, then -9.73 dB at 95.7
        // Hz. Leaving out one number would shift each field after it.
        constexpr float tightBands[] = { 6, 1130.0f, 0.21f, 12.57f, 1, 7, 95.7f, 0.62f, -9.73f, 1 };
        constexpr float inputShelfBands[] = { 7, 224.344f, 0.7f, 1.76f, 1 };
        constexpr float el34Bands[] = { 8, 1810.0f, 0.46f, -2.2f, 1, 6, 100.185f, 1.25f, -2.9f, 1, 6, 154.881f, 0.69f, 1.14f, 1 };

        // These are knob positions on the 0..10 scale, not the values the ranges turn them into.
        // The ids carry no prefix, so one list serves the three channels.
        constexpr KnobCall openingKnobs[] = { { "gain", 5.0f },   { "bass", 5.0f },     { "mid", 5.0f },
                                              { "treble", 5.0f }, { "presence", 5.0f }, { "master", 3.0f } };

        // Takes the record by value and returns the completed copy. What is assigned here wins
        // over the caller: a levelThreshold written in lead, say, would be replaced by 0.5. To let
        // one channel differ, move the field out of here and into all three records.
        constexpr StandardChannelData shared (StandardChannelData d)
        {
            d.powerAmpConstants = powerAmp;
            d.inputCapConstants = inputCap;
            d.bassRange = { 0.0f, 1.0f, 1.0f };
            d.trebleRange = { 0.0f, 1.0f, 1.0f };
            d.levelThreshold = 0.5f;
            d.toneDryAmount = 0.2f;
            d.tightBands = tightBands;
            d.toneStackSwitch = true;
            d.toneAheadGain = 3.44f;
            d.toneAwayGain = 0.57f;
            // Focus 0..10 gives the peak its gain x -1 .. +1.
            d.knobBank = { "focus", focusBands, 2.0f, -1.0f };
            d.openingKnobs = openingKnobs;
            return d;
        }
    } // namespace

    // The third number of a range bends the knob's travel: value = min + (max - min) * p^(1 /
    // skew), with p the knob over 10. With these skews the middle lands on a round value: presence
    // gives -8 + 20 * 0.4 = 0, depth -11 + 16.5 * 0.667 = 0, mid 0.19 + 0.81 * 0.383 = 0.5.
    // Changing one end alone moves the middle, so recompute the skew as ln 0.5 / ln((middle - min)
    // / (max - min)).
    constexpr StandardChannelData lead = shared ({
        .name = "StatvakLead",
        .table = vandrel::impulse_tables::StatvakLead,
        .irALength = 1024,
        .stageCount = 7,
        .inputGain = -0.015f,
        .outputGain = 0.015f,
        .gainRange = { 0.0f, 5198.44f, 0.32082918f },
        .tubeConstants = leadTubes,
        .toneStackConstants = leadToneStack,
        .midRange = { 0.19f, 1.0f, 0.72168106f },
        .presenceRange = { -8.0f, 12.0f, 0.7564708f },
        .depthRange = { -11.0f, 5.5f, 1.7095115f },
        .driveRange = { 0.0f, 0.07f, 0.2724906f },
        .levelBoostDb = 2.0f,
    });

    // Designated initialisers must keep the declaration order of StandardChannelData. Presence
    // tops out at 10 here instead of 12, hence the other skew: the middle now has to fall at 8 /
    // 18 = 0.444 of the span to stay at 0.
    constexpr StandardChannelData crunch = shared ({
        .name = "StatvakCrunch",
        .table = vandrel::impulse_tables::StatvakCrunch,
        .irALength = 1024,
        .stageCount = 6,
        .inputGain = -0.006f,
        .outputGain = 0.014f,
        .gainRange = { 0.0f, 11198.44f, 0.37909588f },
        .tubeConstants = crunchTubes,
        .toneStackConstants = crunchToneStack,
        .midRange = { 0.2f, 1.0f, 0.7066951f },
        .presenceRange = { -8.0f, 10.0f, 0.8547557f },
        .depthRange = { -11.0f, 5.5f, 1.7095115f },
        .driveRange = { 0.0f, 0.07f, 0.2724906f },
        .levelBoostDb = 4.0f,
    });

    // Drive reaches 0.5 against 0.07 in the other two, yet the smaller skew keeps the middle
    // equal: 0.5 * 0.011 and 0.07 * 0.0786 both give 0.0055. Clean pulls ahead only past the
    // middle.
    constexpr StandardChannelData clean = shared ({
        .name = "StatvakClean",
        .table = vandrel::impulse_tables::StatvakClean,
        .irALength = 1024,
        .stageCount = 2,
        .inputGain = -0.008f,
        .outputGain = 0.026f,
        .gainRange = { 0.0f, 20886.13f, 0.35371268f },
        .tubeConstants = cleanTubes,
        .toneStackConstants = cleanToneStack,
        .midRange = { 0.2f, 1.0f, 0.7066951f },
        .presenceRange = { -8.0f, 9.0f, 0.9195717f },
        .depthRange = { -11.0f, 5.6f, 1.6844097f },
        .driveRange = { 0.0f, 0.5f, 0.15369594f },
        .levelBoostDb = 8.0f,
    });

    // The extern declaration in the header gives this constexpr object external linkage; without
    // it the name would be local to this source.
    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Statvak",
                  .displayName = "Statvak",
                  .packName = "STATVAK",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
        .prefixes = leadCrunchCleanPrefixes,
        .prefixedIds = prefixedIds,
    };
} // namespace statvak

// List position is the channel number, so the order must match the prefixes: lead 0, crunch 1,
// clean 2. std::size counts floats, not bands: 5 for the single shelf, 15 for the three EL34
// bands.
StatvakProcessor::StatvakProcessor()
    : FixedChainUnit (statvak::model, standardChannels ({ &statvak::lead, &statvak::crunch, &statvak::clean })),
      inputShelf (statvak::inputShelfBands, (int) std::size (statvak::inputShelfBands)),
      el34Bank (statvak::el34Bands, (int) std::size (statvak::el34Bands))
{
}

juce::Array<ModuleSettings> StatvakProcessor::getModuleSettings()
{
    // Option order carries the value: "6L6" is 0 and "EL34" is 1, the number routeParameter tests
    // for.
    return { settingsItem ("Tube Settings", "Label"), settingsItem ("Power Tube", "Option", "el34", { "6L6", "EL34" }) };
}

void StatvakProcessor::processChannels (const Context& context) noexcept
{
    const auto& block = context.getOutputBlock();
    if (el34)
        el34Bank.process (block);
    // Both banks filter in place ahead of the channels, so they shape what drives the tube stages
    // whichever channel is selected. Run afterwards, they would only colour the finished sound.
    inputShelf.process (block);
    FixedChainUnit::processChannels (context);
}

void StatvakProcessor::routeParameter (const juce::String& id, float value)
{
    // No return here: the id also goes on to the base class. Any value but exactly 1, such as 0 or
    // 2, selects the 6L6 path.
    if (id == "el34")
        el34 = value == 1.0f;

    for (const char* unread : statvak::unreadIds)
        if (id == unread)
            return;

    FixedChainUnit::routeParameter (id, value);
}

void StatvakProcessor::prepareChannels (const juce::dsp::ProcessSpec& spec)
{
    // Both banks are prepared whatever el34 holds, so the switch can flip between blocks without
    // another prepare.
    for (auto* bank : { &inputShelf, &el34Bank })
    {
        bank->reset();
        bank->prepare ((float) spec.sampleRate);
    }
    FixedChainUnit::prepareChannels (spec);
}
} // namespace FixedChain
