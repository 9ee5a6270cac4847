/*
 * Runs an amp's channels through one of two signal chains picked by the channel's constant data:
 * the drive chain convolves once ahead of the cores and once ahead of the power amp, the clean
 * chain only after the power amp. Control changes arrive by id and are stored as flags, gains or
 * filter settings that the block functions read. Volume and master are coupled, so a change to
 * either recomputes the levels they share. The constructor primes the knobs, and prepare has to
 * run before audio. The tables near the end hold what sets the channels apart, and the processor
 * builds a channel from each.
 */
#include "gear/amps/core_based/Skumnis.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

SixBandEq::SixBandEq()
{
    for (size_t i = 0; i < bands.size(); ++i)
    {
        bands[i].setParameter (FilterParam::type, 6.0f); // peak
        bands[i].setParameter (FilterParam::frequency, centres[i]);
        bands[i].setParameter (FilterParam::gain, 0.0f);
        bands[i].setParameter (FilterParam::q, 0.5f);
    }
}

void SixBandEq::setGain (int band, float gainDb)
{
    // A band outside 0..5 is dropped silently, so a bad index never reaches the array.
    if (band >= 0 && band < (int) bands.size())
        bands[(size_t) band].setParameter (FilterParam::gain, gainDb);
}

void SixBandEq::prepare (float sampleRate)
{
    for (auto& band : bands)
        band.prepare (sampleRate);
}

void SixBandEq::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The bands run in series, so their gains add in dB where the wide peaks overlap: raising two
    // neighbours lifts the region between them by more than either does alone.
    for (auto& band : bands)
        band.process (block);
}

//==============================================================================
SkumnisChannel::SkumnisChannel (const SkumnisChannelData& channelData)
    : ToneAndPowerChannel (channelData.voicing),
      data (channelData),
      highGain (channelData.highGain),
      bank (channelData.bank.data(), (int) channelData.bank.size()),
      postConvolver (channelData.postTable, 1024)
{
    // Drive data needs both tables, clean data only the post table. jassert checks this in debug
    // builds alone, and processDrive dereferences preConvolver without a test, so new drive data
    // must bring a preTable.
    jassert (data.postTable != nullptr && (data.clean || data.preTable != nullptr));
    if (data.preTable != nullptr)
        preConvolver.emplace (data.preTable, 1024);

    // Each channel takes only its own ids: the Clean tone stack stays at 0.5 and Lead's volume at 0
    // until their knobs move.
    for (const char* id : { "gainlead", "bass", "middle", "treble", "depth", "presence", "master" })
        parameterChanged (id, 5.0f);
    // Only the channel whose volumeId this is takes it: position 0.4 under a knee of 0.75 gives a
    // volume gain of 0.4 / 0.75 = 0.533 and no drive.
    parameterChanged ("volumerhythm", 4.0f);
}

// Band ids are tried first, then the ids named in the data, then "master". What is left goes to
// setPowerKnob, which is how "presence" and "depth" arrive.
void SkumnisChannel::parameterChanged (const juce::String& id, float value)
{
    static constexpr const char* bandIds[] = { "b1", "b2", "b3", "b4", "b5", "b6" };
    // A control the channel lacks has a null id, which must match nothing, so null is ruled out
    // before the comparison.
    const auto is = [&id] (const char* own) { return own != nullptr && id == own; };
    // A switch is on at exactly 1; any other value turns it off.
    const bool on = value == 1.0f;
    const float p = juce::jlimit (0.0f, 1.0f, value / 10.0f);

    // Band values are already in dB, so they bypass the 0..1 position p.
    for (int band = 0; band < (int) std::size (bandIds); ++band)
        if (id == bandIds[band])
            return eq.setGain (band, value);

    if (is (data.shiftId))
        toneStack.setParameter (ToneStackParam::midWeight, on ? 0.58f : 0.4f); // the mid band's weight
    else if (is (data.boostId))
        boost = on;
    else if (is (data.bankId))
        bankOn = on;
    else if (is (data.highGainId))
        highGain = on;
    else if (is (data.gainId))
        cores.setGain (p);
    else if (is (data.bassId))
        setBass (value);
    else if (is (data.middleId))
        setMid (value);
    else if (is (data.trebleId))
        setTreble (value);
    else if (is (data.volumeId))
    {
        // Position and gain are both kept: process uses the gain, couple needs the position to
        // find how far the knob is past the knee. On clean, knob 4 gives 0.4 / 0.75 x 10^(12 x 0.4
        // / 20) = 0.533 x 1.738 = 0.927; at 10 the first factor is held at 1 and the gain is
        // 10^0.6 = 3.98.
        volumePosition = p;
        volumeGain = (p <= data.volumeKnee ? p / data.volumeKnee : 1.0f) * std::pow (10.0f, data.cleanVolumeDb * p / 20.0f);
        couple();
    }
    else if (id == "master")
    {
        master = value;
        couple();
    }
    else
        setPowerKnob (id, value);
}

void SkumnisChannel::couple()
{
    // Above the knee the volume no longer raises the level: it drives the power amp's positive half, and the
    // master (up to 12) sets the level after it.
    const float knee = data.volumeKnee;
    // Rescales the travel above the knee to 0..1. With lead's knee of 0.4, volume 7 gives (0.7 -
    // 0.4) / 0.6 = 0.5.
    const float drive = volumePosition > knee ? (volumePosition - knee) / (1.0f - knee) : 0.0f;
    // The master's cut is weighted by the drive: at drive 0 postGain is 1 whatever the master, and
    // at drive 0.5 with master 5 it is (5 - 12) x 0.5 = -3.5 dB, or 0.668. Knobs within 0..10 stay
    // between -12 and 0 dB, well clear of the -100 dB cut to silence.
    const double postDb = ((double) master - 12.0) * (double) drive;
    postGain = postDb <= -100.0 ? 0.0f : (float) std::pow (10.0, postDb / 20.0);
    // The power amp sees the master only up to 7.5, while postDb uses the full value: moving from
    // 7.5 to 9 leaves 0.75 here but still raises postGain when there is drive.
    setSaggingMaster (std::min (master, 7.5f) / 10.0f, data.driveScale * drive);
}

void SkumnisChannel::prepare (double sampleRate, int maximumBlockSize)
{
    prepareToneAndPower (sampleRate, maximumBlockSize);
    bank.reset();
    bank.prepare ((float) sampleRate);

    // The convolvers are set up for two channels, and a block size of 0 or less is raised to 1.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 };
    if (preConvolver)
        preConvolver->prepare (sampleRate, spec);
    postConvolver.prepare (sampleRate, spec);
    eq.prepare ((float) sampleRate);
}

void SkumnisChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (data.clean)
        processClean (context);
    else
        processDrive (context);
}

void SkumnisChannel::processDrive (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // The context is a replacing one: input and output are the same samples, so the gains on block
    // and the calls taking context act on one signal in turn.
    const auto& block = context.getOutputBlock();

    if (boost)
        block.multiplyBy (2.6f);

    // The same flag picks the response here and again after the tone stack, so one switch changes
    // both convolutions and their gains together.
    if (highGain)
    {
        block.multiplyBy (data.highGainPreLevel);
        preConvolver->processIrA (context);
    }
    else
    {
        block.multiplyBy (data.lowGainPreLevel);
        preConvolver->process (context);
        block.multiplyBy (2.6f * 1.5f);
    }

    if (bankOn)
    {
        bank.process (block);
        block.multiplyBy (1.5f);
    }

    processCores (context);
    toneStack.process (block);
    block.multiplyBy (0.15f);

    if (highGain)
    {
        block.multiplyBy (data.highGainPostLevel);
        postConvolver.processIrA (context);
    }
    else
    {
        block.multiplyBy (data.lowGainPostLevel);
        postConvolver.process (context);
        block.multiplyBy (data.lowGainPostReturn);
    }

    // The volume gain comes before the equaliser and power amp, so it changes how hard the amp is
    // driven; postGain comes after and only scales the result.
    block.multiplyBy (4.57f * volumeGain);
    eq.process (block);
    powerAmp.process (block);
    block.multiplyBy (postGain * data.outputLevel);
}

void SkumnisChannel::processClean (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    block.multiplyBy (0.002f);
    if (boost)
        block.multiplyBy (2.818383f); // +9 dB
    // Unlike in the drive chain, no extra gain of 1.5 goes with the bank.
    if (bankOn)
        bank.process (block);

    processCores (context);

    // Takes back part of the boost after the cores: they are driven 9 dB harder, but the gains
    // around them add only 9 - 5 = 4 dB.
    if (boost)
        block.multiplyBy (0.5623413f); // -5 dB

    toneStack.process (block);
    block.multiplyBy (0.15f * 5.38f * 4.57f * volumeGain);
    eq.process (block);
    powerAmp.process (block);
    // The response follows the power amp here, so the amp receives the equaliser's output
    // directly.
    postConvolver.process (context);
    block.multiplyBy (postGain * data.outputLevel);
}

//==============================================================================
namespace skumnis
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::pointed;
        using GearTexts::switchRow;

        // The bounds written with trailing points, the default without ("0.", "10.", "4").
        constexpr GearTexts::ParameterRow volumeRow (const char* id)
        {
            // The default text is replaced after pointed has run, and it has to be kept in step
            // with the numeric default of 4 in the row.
            auto row = pointed ({ id, 0.0f, 10.0f, 4.0f, false, GearTexts::commonLabel });
            row.defaultText = "4";
            return row;
        }

        constexpr GearTexts::ParameterRow bandRow (const char* id) { return { id, -12.0f, 12.0f, 0.0f, false, GearTexts::commonLabel }; }

        // The defaults of the high-gain switches repeat the highGain values in the lead and rhythm
        // data; change both together. "channel" runs 0..2, matching the order in which
        // SkumnisProcessor builds its channels.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("edgelead", 0.0f), switchRow ("edgerhythm", 0.0f),
            switchRow ("shiftlead", 0.0f), switchRow ("shiftclean", 0.0f),
            switchRow ("highgainlead", 1.0f), switchRow ("highgainrhythm", 0.0f),
            pointed (knobRow ("gainlead")), pointed (knobRow ("gainrhythm")),
            volumeRow ("volumelead"), volumeRow ("volumerhythm"), volumeRow ("volumeclean"),
            switchRow ("channel", 0.0f, 2.0f), switchRow ("boostlead", 0.0f), switchRow ("boostclean", 0.0f), switchRow ("bright", 0.0f),
            knobRow ("presence"), knobRow ("depth"), knobRow ("master"),
            knobRow ("bass"), knobRow ("middle"), knobRow ("treble"),
            knobRow ("bassclean"), knobRow ("middleclean"), knobRow ("trebleclean"),
            bandRow ("b1"), bandRow ("b2"), bandRow ("b3"), bandRow ("b4"), bandRow ("b5"), bandRow ("b6"),
        };

        // 5-value bands: type, Hz, q, dB, enabled.
        constexpr float edgeBank[] = { 6.0f, 1089.17102f, 0.219508752f, 8.30656719f, 1.0f,
                                       0.0f, 9056.22461f, 0.55867523f, 0.0f, 1.0f };
        constexpr float brightBank[] = { 6.0f, 1134.28406f, 0.25f, 6.13097286f, 1.0f };

        // Channels differ only in these two arguments; an edit to any other value here changes all
        // of them.
        constexpr ToneAndPowerVoicing voicing (float maxGain, float capFreq)
        {
            return {
                .core = { { .maxGain = maxGain, .capEnabled = true, .capFreq = capFreq, .inputTrimDB = 17.0f }, { .gridAmount = 0.152744994f } },
                .toneStack = { 0.3f, 0.7f, 0.4f, 1549.0f, 8.0f, 289.373f, 219.222f, 0.5f, 0.5f },
                .masterBoostDb = 60.5f,
                .presenceHz = 6000.0f,
                .depthHz = 300.0f,
                // Bass 0.4..1.4 with 0.8 at half, middle linear, treble the square of the knob.
                .knobs = { .bass = { 0.4f, 1.4f, 0.756470799f }, .mid = {}, .treble = { 0.0f, 1.0f, 0.5f }, .masterMovesDry = false },
            };
        }

    } // namespace

    // The header's extern declaration gives this constexpr object external linkage, and its static
    // lifetime lets channels hold a reference to it. With no boostId, boost stays false on this
    // channel, and the knee is the default 0.4.
    constexpr SkumnisChannelData lead {
        .preTable = vandrel::impulse_tables::Skumnis1,
        .postTable = vandrel::impulse_tables::Skumnis2,
        .gainId = "gainlead",
        .volumeId = "volumelead",
        .highGainId = "highgainlead",
        .bankId = "edgelead",
        .shiftId = "shiftlead",
        .highGain = true,
        .lowGainPostReturn = 3.814f,
        .bank = edgeBank,
        .voicing = voicing (53.0f, 400.0f),
    };

    // Despite its ending, "boostlead" is taken by this channel and not by lead. "shiftlead" is
    // named in both, so one switch moves the mid weight of the two together.
    constexpr SkumnisChannelData rhythm {
        .preTable = vandrel::impulse_tables::Skumnis3,
        .postTable = vandrel::impulse_tables::Skumnis4,
        .gainId = "gainrhythm",
        .volumeId = "volumerhythm",
        .highGainId = "highgainrhythm",
        .bankId = "edgerhythm",
        .boostId = "boostlead",
        .shiftId = "shiftlead",
        .volumeKnee = 0.75f,
        .highGainPreLevel = 0.679f,
        .lowGainPreLevel = 0.178f * 1.34f,
        .highGainPostLevel = 0.68f * 1.22f,
        .lowGainPostLevel = 1.6f * 1.2f,
        .outputLevel = 0.14f * 2.0f,
        .bank = edgeBank,
        .voicing = voicing (41.0f, 800.0f),
    };

    // Without gainId and highGainId this channel ignores gain and high-gain changes. Its own tone
    // ids keep the drive channels' "bass", "middle" and "treble" from moving it.
    constexpr SkumnisChannelData clean {
        .clean = true,
        .postTable = vandrel::impulse_tables::Skumnis5,
        .volumeId = "volumeclean",
        .bankId = "bright",
        .boostId = "boostclean",
        .shiftId = "shiftclean",
        .bassId = "bassclean",
        .middleId = "middleclean",
        .trebleId = "trebleclean",
        .volumeKnee = 0.75f,
        .cleanVolumeDb = 12.0f,
        .driveScale = 0.4f,
        .outputLevel = 0.14f * 2.0f * 1.5f,
        .bank = brightBank,
        .voicing = voicing (41.0f, 800.0f),
    };

    constexpr Amps::AmpModel skumnis {
        .unit = { .catalogueName = "Skumnis", .displayName = "Skumnis", .packName = "SKUMNIS", .stateFlag = false,
                  .parameters = parameters, .layouts = &CoreBasedLayouts::texts },
        .inputLevel = 0.315f,
    };
} // namespace skumnis

SkumnisProcessor::SkumnisProcessor()
    : AmpUnit (skumnis::skumnis, []
               {
                   Channels list;
                   // The order sets the channel index: lead 0, rhythm 1, clean 2. Reordering would
                   // make getSkumnisChannel and the "channel" values point at other channels.
                   for (const auto* data : { &skumnis::lead, &skumnis::rhythm, &skumnis::clean })
                       list.push_back (std::make_unique<SkumnisChannel> (*data));
                   return list;
               }())
{
}
} // namespace CoreBased
