/*
 * Runs the two-channel Sitli amp, with a rhythm and a lead channel made from the same class and
 * two data records. Unlike a stack placed after the cores, the tone stack here shapes what goes
 * into them; a switchable five-band equaliser, the power amp and fixed output filters follow. Each
 * record names the parameter ids its channel answers to, so one handler serves both sets of knobs.
 * The starting values in the records and the equaliser table mirror the defaults in the parameter
 * rows, and the two must stay in step. Prepare has to run before process.
 */
#include "gear/amps/core_based/Sitli.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

namespace
{
    // The equaliser's bands in running order: id, Hz, q, dB at construction (the parameters' defaults).
    struct Band
    {
        const char* id;
        // gainDb has to equal the default in the matching bandRow; "midband", for instance, has -4
        // in both places.
        float frequency, q, gainDb;
    };

    // Entry i belongs to bands[i], both when it is set up and when a parameter arrives, so the
    // order here is also the order in which the filters run.
    constexpr Band equaliser[SitliChannel::numBands] = {
        { "lowband", 100.0f, 1.0f, 5.0f },
        { "lowmidband", 173.0f, 1.0f, 2.0f },
        { "midband", 671.7f, 1.0f, -4.0f },
        { "himidband", 3500.0f, 0.5f, 2.0f },
        { "hiband", 7500.0f, 0.5f, -1.0f },
    };

    // 5-value bands: type, Hz, q, dB, enabled.
    constexpr float inputBands[] = { 0.0f, 4804.73f, 0.500741f, 0.0f, 1.0f };
    // Ten floats make two bands. The bank is given the number of floats, not of bands, so a new
    // band must add all five values.
    constexpr float outputBands[] = { 6.0f, 85.82f, 0.635461f, 4.58316f, 1.0f,
                                      8.0f, 813.374f, 0.56636f, 4.84f, 1.0f };
} // namespace

// gainRange stays empty when the record has no gain taper, as in lead; parameterChanged then uses
// the plain knob value.
SitliChannel::SitliChannel (const SitliChannelData& channelData)
    : ToneAndPowerChannel (channelData.voicing),
      data (channelData),
      eqOn (channelData.eqOn),
      midWeightRange (channelData.midWeight.toRange()),
      gainRange (channelData.gain ? std::optional (channelData.gain->toRange()) : std::nullopt),
      inputBank (inputBands, (int) std::size (inputBands)),
      outputBank (outputBands, (int) std::size (outputBands))
{
    for (size_t i = 0; i < bands.size(); ++i)
    {
        bands[i].setParameter (FilterParam::type, 6.0f); // peak
        bands[i].setParameter (FilterParam::frequency, equaliser[i].frequency);
        bands[i].setParameter (FilterParam::q, equaliser[i].q);
        bands[i].setParameter (FilterParam::gain, equaliser[i].gainDb);
    }

    // Uses the handler a knob move uses, so tapers apply from the start. The mid weight has its
    // own starting value because "gain1rhythm" defaults to 3, not 5. Switches are not sent: the
    // voicing and eqOn already hold their starting states.
    parameterChanged (data.gainId, 5.0f);
    parameterChanged (data.midWeightId, data.initialMidWeight);
    for (const char* id : { data.bassId, data.midId, data.trebleId, "depth", "presence", "master" })
        parameterChanged (id, 5.0f);
}

// Band ids are tried first, then the ids from the record, then "master"; what is left goes to
// setPowerKnob. The master stops rising at 7.5, so knob 9 still gives 0.75.
void SitliChannel::parameterChanged (const juce::String& id, float value)
{
    // The null test lets a record leave out a control: an id set to null matches nothing.
    const auto is = [&id] (const char* own) { return own != nullptr && id == own; };
    const bool on = value == 1.0f;
    // Feeds the two tapered controls only. At knob 10 rhythm's gain is 8.79 / 10 = 0.879 and its
    // mid weight 4 / 10 = 0.4, while lead reaches 1 in both.
    const float p = juce::jlimit (0.0f, 1.0f, value / 10.0f);

    // The value is already in dB and is used as it comes, so -4 means -4 dB. Both channels respond
    // to the same five ids.
    for (size_t i = 0; i < bands.size(); ++i)
        if (id == equaliser[i].id)
            return bands[i].setParameter (FilterParam::gain, value);

    if (is (data.eqId))
        eqOn = on;
    else if (is (data.bassId))
        setBass (value);
    else if (is (data.midId))
        setMid (value);
    else if (is (data.trebleId))
        setTreble (value);
    else if (is (data.shiftTrebleId))
        toneStack.setParameter (ToneStackParam::trebleFrequency, on ? 480.0f : 1877.09f); // Hz
    else if (is (data.shiftBassId))
    {
        // Off puts back 55.91 and 0.12, the numbers both voicings start from; if a voicing
        // changes, these need to change with it. The treble shift does the same with 1877.09.
        toneStack.setParameter (ToneStackParam::bassFrequency, on ? 33.1f : 55.91f); // Hz
        toneStack.setParameter (ToneStackParam::bassQ, on ? 0.3f : 0.12f);
    }
    else if (is (data.brightId))
    {
        // The switch works in reverse: 0 turns the cap on, which fits lead's voicing and the
        // "britelead" default of 0. The flag is set first, then the cores are told to apply it.
        settings.capEnabled = value == 0.0f;
        cores.applyCapSettings();
    }
    else if (is (data.midWeightId))
        toneStack.setParameter (ToneStackParam::midWeight, midWeightRange.convertFrom0to1 (p) / 10.0f);
    else if (is (data.gainId))
        cores.setGain (gainRange ? gainRange->convertFrom0to1 (p) / 10.0f : value / 10.0f);
    else if (id == "master")
        setSaggingMaster (std::min (value, 7.5f) / 10.0f);
    else
        setPowerKnob (id, value);
}

void SitliChannel::prepare (double sampleRate, int maximumBlockSize)
{
    prepareToneAndPower (sampleRate, maximumBlockSize);
    for (auto* bank : { &inputBank, &outputBank })
    {
        bank->reset();
        bank->prepare ((float) sampleRate);
    }
    // Prepared even while the equaliser is off, so it can be switched on between blocks without
    // another prepare.
    for (auto& band : bands)
        band.prepare ((float) sampleRate);
}

void SitliChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    // For rhythm this is 0.03 x 0.05 = 0.0015. It comes before the cores, so it changes their
    // drive and not just the loudness.
    if (data.inputLevel != 1.0f)
        block.multiplyBy (data.inputLevel);

    inputBank.process (block);
    toneStack.process (block);
    processCores (context);

    // When off, the bands are skipped altogether, so the cores feed the power amp directly. Gains
    // set meanwhile are still stored in the bands.
    if (eqOn)
        for (auto& band : bands)
            band.process (block);

    powerAmp.process (block);
    // Applied after the power amp, so it does not alter how hard that is driven; rhythm uses 0.14
    // x 2.3 = 0.322.
    block.multiplyBy (data.outputLevel);
    outputBank.process (block);
}

//==============================================================================
namespace sitli
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        constexpr GearTexts::ParameterRow bandRow (const char* id, float defaultDb)
        {
            // The range is in dB, unlike the 0..10 knobs, because the handler writes the value
            // straight into the band's gain.
            return { id, -12.0f, 12.0f, defaultDb, false, GearTexts::commonLabel };
        }

        // "eq" starts at 1 and "eq2" at 0 because each channel has its own equaliser switch: lead
        // listens to the first, rhythm to the second.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("eq", 1.0f), switchRow ("eq2", 0.0f),
            switchRow ("aggr", 0.0f), switchRow ("react", 0.0f), switchRow ("cap", 0.0f),
            switchRow ("britelead", 0.0f), switchRow ("shiftbasslead", 0.0f), switchRow ("shifttreblelead", 0.0f),
            switchRow ("shiftbassrhythm", 0.0f), switchRow ("shifttreblerhythm", 0.0f),
            bandRow ("midband", -4.0f), bandRow ("lowmidband", 2.0f), bandRow ("lowband", 5.0f),
            bandRow ("himidband", 2.0f), bandRow ("hiband", -1.0f),
            switchRow ("channel", 1.0f),
            knobRow ("gain1lead"), knobRow ("gain2lead"), knobRow ("presence"), knobRow ("depth"), knobRow ("master"),
            knobRow ("basslead"), knobRow ("midlead"), knobRow ("treblelead"),
            { "gain1rhythm", 0.0f, 10.0f, 3.0f, false, GearTexts::commonLabel }, knobRow ("gain2rhythm"),
            knobRow ("bassrhythm"), knobRow ("midrhythm"), knobRow ("treblerhythm"),
            { "impedance", 0.0f, 200.0f, 100.0f, false, GearTexts::commonLabel },
        };

        // The tone stack sits in front of the cores and keeps its treble and mid interaction; bass, mid and
        // treble are the knob / 10.
        constexpr ToneAndPowerVoicing voicing (std::array<float, 9> toneStack, bool capEnabled, float gridAmount)
        {
            // Only the stack values, the cap flag and gridAmount vary between the channels; an
            // edit to any other number here changes both.
            return {
                .core = { { .maxGain = 53.0f, .capEnabled = capEnabled, .capFreq = 8000.0f, .inputTrimDB = 17.0f }, { .gridAmount = gridAmount } },
                .toneStack = toneStack,
                .toneInteractionOff = false,
                .masterBoostDb = 60.5f,
                .presenceHz = 6000.0f,
                .depthHz = 300.0f,
                .knobs = { .mid = {}, .masterMovesDry = false },
            };
        }
    } // namespace

    // Names no brightId, so the cap flag given by its voicing, false, is what it runs with.
    constexpr SitliChannelData rhythm {
        .eqId = "eq2",
        .midWeightId = "gain1rhythm",
        .midWeight = { .start = 0.0f, .end = 4.0f, .centre = 0.9f },
        .gainId = "gain2rhythm",
        .gain = Taper { .start = 0.0f, .end = 8.79f, .centre = 6.71f },
        .bassId = "bassrhythm",
        .midId = "midrhythm",
        .trebleId = "treblerhythm",
        .shiftBassId = "shiftbassrhythm",
        .shiftTrebleId = "shifttreblerhythm",
        .inputLevel = 0.03f * 0.05f,
        .outputLevel = 0.14f * 2.3f,
        .initialMidWeight = 3.0f,
        .voicing = voicing ({ 0.35f, 0.5f, 0.5f, 1877.09f, 55.91f, 326.342f, 175.327f, 0.5f, 0.12f }, false, 0.001745f),
    };

    // Sets no gain taper, so "gain2lead" reaches the cores as the knob / 10. eqOn is true to agree
    // with the default of "eq".
    constexpr SitliChannelData lead {
        .eqId = "eq",
        .eqOn = true,
        .midWeightId = "gain1lead",
        .midWeight = { .start = 0.0f, .end = 10.0f, .centre = 2.2f },
        .gainId = "gain2lead",
        .bassId = "basslead",
        .midId = "midlead",
        .trebleId = "treblelead",
        .shiftBassId = "shiftbasslead",
        .shiftTrebleId = "shifttreblelead",
        .brightId = "britelead",
        .voicing = voicing ({ 0.65f, 0.27f, 0.5f, 1877.09f, 55.91f, 326.342f, 175.327f, 0.12f, 0.12f }, true, 0.0745f),
    };

    // defaultChannel is an index into the list built below, so 1 picks lead, in line with the
    // "channel" default of 1.
    constexpr Amps::AmpModel sitli {
        .unit = { .catalogueName = "Sitli", .displayName = "Sitli", .packName = "SITLI", .stateFlag = false,
                  .parameters = parameters, .layouts = &CoreBasedLayouts::texts },
        .defaultChannel = 1,
        .outputLevel = 0.32f,
    };
} // namespace sitli

SitliProcessor::SitliProcessor()
    : AmpUnit (sitli::sitli, []
               {
                   // The order counts: rhythm must be pushed first and lead second, or the default
                   // channel would select the wrong one.
                   Channels list;
                   list.push_back (std::make_unique<SitliChannel> (sitli::rhythm));
                   list.push_back (std::make_unique<SitliChannel> (sitli::lead));
                   return list;
               }())
{
}
} // namespace CoreBased
