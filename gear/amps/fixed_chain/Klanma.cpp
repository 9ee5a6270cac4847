/*
 * Runs an amp with a red path and a second path that is either orange or green, each with its own
 * tube cascade, tone filters and power amp. parameterChanged turns knob values into drives, filter
 * weights and flags, and process picks one path per block from redFlag first and green second.
 * Both paths follow one plan: input gain, first convolution, cascade, tone groups, master section,
 * second convolution, output gain. They share the impedance bank and gain, and red and orange also
 * share the main convolver, so a change there reaches more than one channel. prepare sets up both
 * paths, so a channel switch needs no new call to it.
 */
#include "gear/amps/fixed_chain/Klanma.h"

#include "dsp/SimpleBlockSteps.h"
#include "dsp/PairRuns.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "gear/amps/fixed_chain/StandardChannel.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace FixedChain
{
using namespace ModellingDSP::BrastokDSP;

namespace
{
    using GearTexts::commonLabel;
    using GearTexts::ParameterRow;

    constexpr ParameterRow knob (const char* id, float defaultValue = 5.0f) { return { id, 0.0f, 10.0f, defaultValue, false, commonLabel }; }
    constexpr ParameterRow toggle (const char* id, float defaultValue) { return GearTexts::switchRow (id, defaultValue); }
    // Names its fields so that it can set the interval and skip the flag that knob passes as
    // false; a skipped field keeps its default.
    constexpr ParameterRow fine (const char* id, float minimum, float maximum, float defaultValue, float interval)
    {
        return { .id = id, .minimum = minimum, .maximum = maximum, .defaultValue = defaultValue, .label = commonLabel, .interval = interval };
    }

    // "test2" and "clean" keep their defaults outside their ranges, as the list has always carried them.
    constexpr ParameterRow klanmaParameters[] = {
        knob ("redGain"), knob ("redPresence"), knob ("redBass"), knob ("redMid"), knob ("redTreble"), knob ("redMaster", 3.0f),
        knob ("orangeGain"), knob ("orangePresence"), knob ("orangeBass"), knob ("orangeMid"), knob ("orangeTreble"),
        knob ("orangeMaster", 3.0f),
        { "impedance", 0.0f, 200.0f, 100.0f, false, commonLabel },
        toggle ("orangeRedChannel", 1.0f), toggle ("greenChannel", 0.0f), toggle ("power", 1.0f),
        toggle ("orangeVintage", 0.0f), toggle ("redVintage", 0.0f), toggle ("diode", 0.0f), toggle ("spongy", 0.0f),
        { "redLevel", -24.0f, 24.0f, 0.0f, false, commonLabel }, { "orangeLevel", -24.0f, 24.0f, 0.0f, false, commonLabel },
        fine ("test1", 0.0f, 5.0f, 1.0f, 0.000001f), fine ("test2", 0.0f, 1.0f, 3.02f, 0.000001f),
        toggle ("6l6", 0.0f),
        fine ("funkgain", 1.0f, 60.0f, 5.14f, 0.0001f), fine ("clean", 1.0f, 830.0f, 0.06f, 0.0001f),
    };

    constexpr GearModel klanmaModel { .catalogueName = "Klanma", .displayName = "Klanma", .packName = "KLANMA",
                                      .stateFlag = false, .parameters = klanmaParameters, .layouts = &FixedChainLayouts::texts };

    // Filter specs: type, Hz, q, gain (dB, the band's weight), enabled.
    constexpr float impedanceBands[] = { 8, 6561.664f, 0.4427325f, 9.037886f, 1, 6, 108.511f, 3.109156f, 4.992508f, 1,
                                         6, 837.111f, 0.304814f, -1.711259f, 1 };
    constexpr float redVintageBands[] = { 7, 26.17f, 0.6236836f, 9.410316f, 1, 8, 2114.768f, 0.6859608f, -2.430437f, 1,
                                          6, 64.09f, 0.8733267f, -4.404966f, 1, 8, 14581.82f, 0.6851589f, 4.404966f, 1 };
    constexpr float redGainBands[] = { 6, 10341.61f, 0.1818635f, -13.36901f, 1 };
    constexpr float redPostCascadeBands[] = { 6, 583.118f, 0.4373868f, -10.41845f, 1, 6, 47.724f, 0.2885097f, 5.499786f, 1,
                                              0, 15010.26f, 0.6036373f, 0, 1 };
    // Both master banks are built from this one band, but each has its own filter object and
    // factor, so the two master knobs stay independent.
    constexpr float masterBands[] = { 7, 77.363f, 1, -32.26477f, 1 };
    constexpr float orangeVintageBands[] = { 7, 26.17f, 0.6236836f, 11.75728f, 1, 8, 2297.159f, 0.5932133f, -3.730736f, 1,
                                             6, 64.09f, 0.8733267f, -5.287885f, 1, 8, 20120.12f, 0.7f, 1.894264f, 1 };
    constexpr float greenGainBands[] = { 8, 16231.72f, 0.5670195f, -19.45312f, 1, 6, 28.689f, 0.2286382f, 4.006849f, 1 };
    constexpr float orangePostCascadeBands[] = { 7, 14.25f, 0.632504f, -13.68365f, 1, 6, 655.197f, 0.2770165f, -17.11259f, 1,
                                                 6, 101.143f, 0.7f, 2.8125f, 1, 8, 3088.064f, 0.4598387f, -10.01391f, 1,
                                                 8, 15398.58f, 0.6533521f, -9.824487f, 1 };

    // Groups: bank 1 takes a positive amount, bank 2 a negative one.
    constexpr float redPresence1[] = { 8, 8343.482f, 0.4419665f, 3.491438f, 1 };
    constexpr float redPresence2[] = { 8, 1348.896f, 0.4900417f, -6.690925f, 1 };
    constexpr float redMid1[] = { 8, 253.193f, 0.4740047f, 2.610231f, 1, 8, 1789.416f, 0.1743795f, -2.122217f, 1,
                                  6, 502.102f, 0.7f, 0.7577055f, 1 };
    constexpr float redMid2[] = { 8, 327.195f, 0.6477392f, -5.310359f, 1, 8, 5532.022f, 0.5034059f, 3.952269f, 1,
                                  6, 593.7f, 0.8695847f, -1.14619f, 1, 6, 1986.937f, 0.2949246f, 2.096533f, 1 };
    constexpr float redBass1[] = { 7, 44.512f, 0.4729356f, 8.48887f, 1, 6, 397.924f, 0.7f, -1.961687f, 1 };
    constexpr float redBass2[] = { 7, 167.436f, 0.425359f, -11.39127f, 1 };
    constexpr float redTreble1[] = { 8, 1951.024f, 0.4820232f, 7.275257f, 1, 6, 241.999f, 0.5106226f, -2.456122f, 1 };
    constexpr float redTreble2[] = { 8, 1162.452f, 0.5007331f, -7.644478f, 1, 7, 124.315f, 0.168232f, -4.395334f, 1,
                                     6, 354.562f, 0.4069165f, 2.407962f, 1 };
    constexpr float orangeTreble1[] = { 8, 3630.923f, 0.5106226f, 10.29966f, 1, 6, 346.329f, 0.68997f, -2.549229f, 1 };
    constexpr float orangeTreble2[] = { 7, 181.027f, 0.5301343f, -4.128853f, 1, 8, 1439.623f, 0.5392219f, -3.881635f, 1 };
    constexpr float orangeMid1[] = { 6, 937.433f, 0.3114961f, 1.236087f, 1, 6, 47.724f, 0.5162355f, -1.361301f, 1 };
    constexpr float orangeMid2[] = { 7, 2754.534f, 0.2064536f, -4.295805f, 1, 7, 269.831f, 0.5229176f, 4.539812f, 1,
                                     6, 705.208f, 0.9478989f, -2.29238f, 1 };
    constexpr float orangeBass1[] = { 7, 38.211f, 0.4667881f, 8.254495f, 1, 6, 374.477f, 1.090094f, -1.065925f, 1 };
    constexpr float orangeBass2[] = { 7, 125.78f, 0.4462072f, -10.60467f, 1, 6, 597.207f, 1.090896f, 1.464041f, 1 };
    // Same frequencies and q as the red presence bands, with the weight doubled here (3.49 to 6.98
    // dB) and half as large again in the second bank (-6.69 to -10.04 dB).
    constexpr float orangePresence1[] = { 8, 8343.482f, 0.4419665f, 6.982877f, 1 };
    constexpr float orangePresence2[] = { 8, 1348.896f, 0.4900417f, -10.03639f, 1 };

    // Counts floats, not bands: redGainBands gives 5 for its one band and impedanceBands 15 for
    // three. The length comes from the array type, so a plain pointer does not compile.
    template <size_t N>
    constexpr int countOf (const float (&)[N]) { return (int) N; }

    // Copies the floats into an array, the form in which a group takes its second bank; the first
    // goes in as pointer and count.
    template <size_t N>
    juce::Array<float> listOf (const float (&bands)[N]) { return juce::Array<float> (bands, (int) N); }

    // The third value is the skew: 60 x 0.5^(1 / 0.3717942) is about 9.3. Changing it moves the
    // middle of the knob and leaves both ends where they are.
    constexpr KnobRange redTaper { 0.0f, 60.0f, 0.3717942f };      // 9.3 at knob 5
    constexpr KnobRange orangeTaper { 0.0f, 60.0f, 0.2507206f };   // 3.78 at knob 5
    constexpr KnobRange greenTaper { 0.0f, 180.0f, 0.2670608f };   // 13.43 at knob 5

    // Every stage of both cascades; Tube index, value, in this order.
    constexpr IndexedValue<TubeParam> cascadeConstants[] = {
        { TubeParam::drive, 0.7f }, { TubeParam::outputDcTimeFactor, 3.6f }, { TubeParam::dryGain, 0.07f }, { TubeParam::dryHighPassCutoff, 0.0f }, { TubeParam::bias, 1.04f }, { TubeParam::shiftDepth, 0.28f }, { TubeParam::gridFrequency, 5.0f }, { TubeParam::inputGainA, 1.5f },
    };

    // The first two are stage counts, the last is an index from 0. greenStages has to stay within
    // stagesBuilt, since both paths build that many stages.
    constexpr int stagesBuilt = 8, greenStages = 3, cascadeSecondStage = 1;
    constexpr float secondStageGain = 3.42f;
    // Cancels the 3.42 that both paths write to the second stage, so the two constants have to
    // change together. With inputGain, each path starts from a fixed factor of about 1.345.
    constexpr float inputScale = 0.29239765f;  // the float nearest 1 / 3.42
    constexpr float inputGain = 4.6f;
    constexpr float finalGain = 7.62f;

    // Reaches all the stages built, including those that the green channel leaves out, so none
    // keeps an old value when more stages come into use.
    void setEveryStage (TubeCascade& cascade, TubeParam index, float value) noexcept
    {
        for (auto* stage : cascade.stages)
            stage->setParameter (index, value);
    }

    // The master bank's factor: flat up to 0.3, 0.56 of its weight at 1.
    float masterBankFactor (float m) noexcept
    {
        // The band weighs -32.26 dB, so m = 0.65 gives a factor of 0.28 and about -9 dB, and m = 1
        // gives 0.56 and about -18 dB.
        return (float) ((double) ((std::max (m, 0.3f) - 0.3f) / 0.7f) * 0.56);
    }

    // Turns decibels into a linear gain: 0 gives 1, 20 gives 10 and -24 gives about 0.063.
    float decibels (float dB) noexcept { return std::pow (10.0f, dB / 20.0f); }

    // A bank is prepared with its history cleared; a group prepares bank 1, then bank 2.
    void prepareBank (FilterBank& bank, float rate)
    {
        bank.reset();
        bank.prepare (rate);
    }

    void prepareGroup (FilterGroup& group, float rate)
    {
        prepareBank (group.bank1, rate);
        prepareBank (group.bank2, rate);
    }
} // namespace

// Banks start from their tables at full weight. That already suits impedanceBank, whose factor is
// 1 at the default of 100, so the body sets no factor for it.
KlanmaProcessor::KlanmaProcessor()
    : ModelledGearUnit (klanmaModel),
      impedanceBank (impedanceBands, countOf (impedanceBands)),
      redVintageBank (redVintageBands, countOf (redVintageBands)),
      redPresence (redPresence1, countOf (redPresence1), listOf (redPresence2)),
      redMid (redMid1, countOf (redMid1), listOf (redMid2)),
      redBass (redBass1, countOf (redBass1), listOf (redBass2)),
      redTreble (redTreble1, countOf (redTreble1), listOf (redTreble2)),
      redGainBank (redGainBands, countOf (redGainBands)),
      redPostCascadeBank (redPostCascadeBands, countOf (redPostCascadeBands)),
      redMasterBank (masterBands, countOf (masterBands)),
      orangeVintageBank (orangeVintageBands, countOf (orangeVintageBands)),
      greenGainBank (greenGainBands, countOf (greenGainBands)),
      orangeTreble (orangeTreble1, countOf (orangeTreble1), listOf (orangeTreble2)),
      orangeMid (orangeMid1, countOf (orangeMid1), listOf (orangeMid2)),
      orangeBass (orangeBass1, countOf (orangeBass1), listOf (orangeBass2)),
      orangePostCascadeBank (orangePostCascadeBands, countOf (orangePostCascadeBands)),
      orangePresence (orangePresence1, countOf (orangePresence1), listOf (orangePresence2)),
      orangeMasterBank (masterBands, countOf (masterBands)),
      redGainTaper (redTaper.toRange()),
      mainConvolver (vandrel::impulse_tables::KlanmaMain, 1024),
      redCascade (stagesBuilt),
      orangeGainTaper (orangeTaper.toRange()),
      greenGainTaper (greenTaper.toRange()),
      greenConvolver (vandrel::impulse_tables::KlanmaGreen, 1024),
      orangeCascade (stagesBuilt)
{
    // No knob call: the fields match the declared defaults, and the gain and master banks start flat until
    // their knob first moves.
    redGainBank.applyFactor (0.0f);
    redPostBias.setParameter (PostBiasParam::gain, 1.22f);
    redPowerAmp.setParameter (PowerAmpParam::positiveExtra, 0.0f);
    redMasterBank.applyFactor (0.0f);
    redScratcher.setParameter (ScratcherParam::amount, 2.28f);
    redScratcher.setParameter (ScratcherParam::frequency, 12796.9f);
    for (const auto& c : cascadeConstants)
        setEveryStage (redCascade, c.index, c.value);

    // positiveGain is not in cascadeConstants, so the loop below leaves this value alone. An entry
    // for it there would overwrite this one.
    orangeCascade.stages[3]->setParameter (TubeParam::positiveGain, 0.95f);
    for (const auto& c : cascadeConstants)
        setEveryStage (orangeCascade, c.index, c.value);
    // Holds only until the orange or green path first runs, as that path sets the amount again in
    // every block.
    orangeScratcher.setParameter (ScratcherParam::amount, 5.82f);
    orangeScratcher.setParameter (ScratcherParam::frequency, 12140.0f);
    orangePostBias.setParameter (PostBiasParam::gain, 1.267f);
    orangePowerAmp.setParameter (PowerAmpParam::positiveExtra, 0.0f);
    orangeMasterBank.applyFactor (0.0f);
    greenGainBank.applyFactor (0.0f);
}

KlanmaProcessor::~KlanmaProcessor() = default;

std::span<const IndexedValue<TubeParam>> KlanmaProcessor::cascadeConstantTable() noexcept
{
    // The span points at a constexpr array of static storage, so it stays valid for as long as the
    // program runs.
    return cascadeConstants;
}

float KlanmaProcessor::masterGain (float m) noexcept
{
    // A linear fade up to m = 0.3 multiplies a rise in decibels. m = 0 gives silence, 0.3 gives
    // exactly 1, and 1 gives 45 dB, a factor of about 178.
    return std::min (m, 0.3f) / 0.3f * decibels (45.0f * (m - 0.3f) / 0.7f);
}

float KlanmaProcessor::masterTanh (float m) noexcept
{
    // The tanh bends this gain factor, not the signal. It falls as the master rises, from about
    // 0.97 at m = 0 through 0.76 at 0.3 to 0.176 at 1, and so takes back part of what masterGain
    // added ahead of the power amp.
    return std::tanh (decibels (-15.0f * (m - 0.3f) / 0.7f));
}

float KlanmaProcessor::orangeScratchAmount() const noexcept
{
    // The orangeGain knob position back from the drive.
    const float p = std::max (orangeGainTaper.convertTo0to1 (juce::jlimit (orangeGainTaper.start, orangeGainTaper.end, orangeDrive)), 0.0f);
    // Nothing up to knob 3, then a straight rise that stops at knob 5: p = 0.4 gives 1.94, and 0.5
    // or more gives 0.2 / 0.3 x 5.82 = 3.88.
    return (juce::jlimit (0.3f, 0.5f, p) - 0.3f) / 0.3f * 5.82f;
}

void KlanmaProcessor::parameterChanged (const juce::String& id, float value)
{
    // x is for the knobs that run from 0 to 10. The levels (dB), the impedance (percent) and the
    // switches use value itself, and a switch is on only at exactly 1.
    const float x = value / 10.0f;

    if (setPowerFrom (id, value))
        return;

    if (id == "orangeRedChannel")
        redFlag = value == 1.0f ? 1 : 0;
    else if (id == "greenChannel")
        green = value == 1.0f;
    else if (id == "redGain")
    {
        // This taper and the bank factor below follow the same knob, so both have to be set here.
        redDrive = redGainTaper.convertFrom0to1 (x);
        // The factor stays at 0.5 up to knob 7.5 and then climbs to 1; knob 9 gives 0.8. The
        // constructor starts the bank at 0, so the first call sets at least 0.5, even for the
        // default knob position.
        redGainBank.applyFactor (std::max (0.5f, 2.0f * x - 1.0f));
    }
    else if (id == "redBass")
        redBass.setAmount (x);
    else if (id == "redMid")
        redMid.setAmount (x);
    else if (id == "redTreble")
        redTreble.setAmount (x);
    else if (id == "redPresence")
        redPresence.setAmount (x);
    else if (id == "redMaster")
    {
        redMaster = x;
        redMasterBank.applyFactor (masterBankFactor (x));
        // No extra up to knob 5, then a straight rise to 0.5 at knob 10.
        redPowerAmp.setParameter (PowerAmpParam::positiveExtra, std::max (x, 0.5f) - 0.5f);
    }
    else if (id == "redLevel")
        redLevel = decibels (value);
    else if (id == "orangeLevel")
        orangeLevel = decibels (value);
    else if (id == "orangeBass")
        orangeBass.setAmount (x);
    else if (id == "orangeMid")
        orangeMid.setAmount (x);
    else if (id == "orangeTreble")
        orangeTreble.setAmount (x);
    else if (id == "orangePresence")
        orangePresence.setAmount (x);
    else if (id == "redVintage")
        redVintage = value == 1.0f;
    else if (id == "orangeVintage")
        orangeVintage = value == 1.0f;
    else if (id == "orangeGain")
    {
        orangeDrive = orangeGainTaper.convertFrom0to1 (x);
        // The one gain knob keeps both drives up to date, so a switch between orange and green
        // finds the right value without another knob move.
        greenDrive = greenGainTaper.convertFrom0to1 (x);
        // Runs from -1 to 1 and is 0 at knob 5. Below the middle the factor is negative, so the
        // weights of the bands change sign: knob 2.5 gives -0.5.
        greenGainBank.applyFactor ((x - 0.5f) + (x - 0.5f));
    }
    else if (id == "orangeMaster")
    {
        orangeMaster = x;
        orangeMasterBank.applyFactor (masterBankFactor (x));
        orangePowerAmp.setParameter (PowerAmpParam::positiveExtra, std::max (x, 0.5f) - 0.5f);
    }
    else if (id == "impedance")
    {
        // Percent becomes a weight: 0 flattens the bank, 100 leaves the table as written and 200
        // doubles it.
        impedanceBank.applyFactor (value / 100.0f);
        // Adds up to 2 dB either way around 100: 0 gives about 0.794, 100 gives 1 and 200 gives
        // about 1.259.
        impedanceGain = (float) std::pow (10.0, 2.0 * ((double) value / 100.0 - 1.0) / 20.0);
    }
}

void KlanmaProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    const auto rate = (float) spec.sampleRate;

    // Everything is prepared for both paths, whichever is selected, because parameterChanged can
    // switch paths between blocks with a flag alone.
    mainConvolver.prepare (spec.sampleRate, spec);
    greenConvolver.prepare (spec.sampleRate, spec);

    redScratcher.prepare (rate);
    prepareBank (redGainBank, rate);
    redCascade.prepare (spec);
    prepareBank (redPostCascadeBank, rate);
    for (auto* group : { &redBass, &redMid, &redTreble, &redPresence })
        prepareGroup (*group, rate);
    prepareBank (redMasterBank, rate);
    redPowerAmp.prepare (rate);
    prepareBank (redVintageBank, rate);

    orangeCascade.prepare (spec);
    orangeScratcher.prepare (rate);
    prepareBank (orangePostCascadeBank, rate);
    for (auto* group : { &orangeBass, &orangeMid, &orangeTreble, &orangePresence })
        prepareGroup (*group, rate);
    orangePowerAmp.prepare (rate);
    prepareBank (orangeMasterBank, rate);
    prepareBank (greenGainBank, rate);
    prepareBank (orangeVintageBank, rate);
    prepareBank (impedanceBank, rate);
}

void KlanmaProcessor::setOversampling (int choice)
{
    // Both cascades take the same choice, so a channel switch does not change the oversampling.
    redCascade.setFactorIndex (choice);
    orangeCascade.setFactorIndex (choice);
}

juce::Array<ModuleSettings> KlanmaProcessor::getModuleSettings()
{
    // The range and default repeat the "impedance" row of the parameter table, so a change to one
    // belongs in the other too.
    auto impedance = settingsItem ("Impedance", "Slider", "impedance");
    impedance.minimum = 0.0;
    impedance.maximum = 200.0;
    impedance.defaultValue = 100.0f;
    impedance.interval = 1.0f;
    impedance.extraText = "%";

    return { settingsItem ("Amp Rear Settings", "Label"),
             settingsItem ("Orange Channel", "Option", "orangeVintage", { "Modern", "Vintage" }),
             settingsItem ("Red Channel", "Option", "redVintage", { "Modern", "Vintage" }),
             settingsItem ("Power Amp Settings", "Label"),
             impedance,
             settingsItem ("Tube", "Option", "6l6", { "EL34", "6L6" }) };
}

void KlanmaProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // With the power off the block stays as it came in: the signal passes through unprocessed and
    // is not muted.
    if (! power)
        return;

    // Red wins: while redFlag is set, green has no effect, but its value is kept for when the flag
    // clears.
    if (redFlag != 0)
        processRed (context);
    else
        processOrangeOrGreen (context);
}

void KlanmaProcessor::processRed (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    // Read once, so the gain ahead of the power amp and the tanh factor behind it belong to the
    // same master setting.
    const float m = redMaster;

    // The constructor's constants do not include inputGainB, so this is where the red cascade gets
    // the gain that inputScale cancels.
    redCascade.stages[cascadeSecondStage]->setParameter (TubeParam::inputGainB, secondStageGain);
    block.multiplyBy (inputScale);
    // At knob 5, 9.3 x 0.194 is about 1.8, or about 2.43 together with the two fixed factors
    // around it.
    block.multiplyBy (redDrive * 0.1f * 1.94f);
    block.multiplyBy (inputGain);
    mainConvolver.processIrA (context);
    // Red filters by gain ahead of its cascade and so changes what gets distorted; green runs its
    // gain bank after the cascade.
    redGainBank.process (block);
    redScratcher.process (block);
    redCascade.stagesInUse = stagesBuilt;
    redCascade.process (context);
    redPostCascadeBank.process (block);
    for (auto* group : { &redBass, &redMid, &redTreble, &redPresence })
        group->process (block);

    block.multiplyBy (0.00256f);
    // Sets how hard the power amp is driven, so it cannot be merged with the masterTanh factor,
    // which comes after the non-linear stages.
    block.multiplyBy (masterGain (m));
    redMasterBank.process (block);
    redPowerAmp.process (block);
    redPostBias.process (block);
    if (redVintage)
        redVintageBank.process (block);
    impedanceBank.process (block);
    block.multiplyBy (masterTanh (m));

    mainConvolver.process (context);
    // The last factors are plain gains and may change places; with level and impedance at their
    // defaults only finalGain, 7.62, is left.
    block.multiplyBy (redLevel);
    block.multiplyBy (impedanceGain);
    block.multiplyBy (finalGain);
}

void KlanmaProcessor::processOrangeOrGreen (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const float m = orangeMaster;
    const bool g = green;
    // Bound once because the first and second convolution of a block have to use the same object.
    // Green has its own; orange takes the one that red uses.
    auto& convolver = g ? greenConvolver : mainConvolver;

    orangeCascade.stages[cascadeSecondStage]->setParameter (TubeParam::inputGainB, secondStageGain);
    block.multiplyBy (inputScale);
    block.multiplyBy (inputGain);
    if (g)
    {
        // With the 0.66 below, knob 5 gives about 13.43 x 19.8 = 266, against 3.78 x 0.2 = 0.756
        // for orange.
        block.multiplyBy (greenDrive);
        block.multiplyBy (30.0f);
        block.multiplyBy (0.66f);
    }
    else
        block.multiplyBy (orangeDrive * 0.2f);
    convolver.processIrA (context);

    // These settings stay in the blocks: the cascade carries the drive of whichever channel ran last.
    orangeCascade.stagesInUse = g ? greenStages : stagesBuilt;
    // Green and orange run through the same stage objects, so without this line the first orange
    // block after a green one would keep the drive of 0.3.
    setEveryStage (orangeCascade, TubeParam::drive, g ? 0.3f : 0.7f);
    // Worked out from the current drive in each block, so it follows the orangeGain knob without a
    // handler of its own.
    orangeScratcher.setParameter (ScratcherParam::amount, g ? 0.0f : orangeScratchAmount());
    if (! g)
        orangeScratcher.process (block);
    orangeCascade.process (context);
    if (g)
        greenGainBank.process (block);
    // From here on orange and green share the tone groups and the master section; green skips only
    // the post-bias gain.
    orangePostCascadeBank.process (block);
    for (auto* group : { &orangeBass, &orangeMid, &orangeTreble, &orangePresence })
        group->process (block);

    block.multiplyBy (0.008f);
    block.multiplyBy (masterGain (m));
    orangeMasterBank.process (block);
    orangePowerAmp.process (block);
    if (! g)
        orangePostBias.process (block);
    if (orangeVintage)
        orangeVintageBank.process (block);
    impedanceBank.process (block);
    block.multiplyBy (masterTanh (m));

    convolver.process (context);
    // Levels the two channels after their different chains: with the other gains at 1, finalGain
    // brings green to about 22.9 and orange to about 5.3.
    block.multiplyBy (g ? 3.0f : 0.696f);
    block.multiplyBy (orangeLevel);
    block.multiplyBy (impedanceGain);
    block.multiplyBy (finalGain);
}
} // namespace FixedChain
