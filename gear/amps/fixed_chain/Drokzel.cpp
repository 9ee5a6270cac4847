/*
 * Runs a two-channel amp whose clean and drive channels are one class with a different stage
 * count, impulse table, gain curve and output gain. The constructor loads the constant tables and
 * starting values, prepare() passes the sample rate to the stages, and parameterChanged() turns
 * knob values into stage settings or into the master, drive and bright fields. process() reads
 * those plain fields without a lock, which relies on changes arriving on the same thread between
 * blocks. The processor builds both channels and hands them to FixedChainUnit.
 */
#include "gear/amps/fixed_chain/Drokzel.h"

#include "dsp/BlockRamps.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace FixedChain
{
using namespace ModellingDSP::BrastokDSP;

namespace drokzel
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        // Ten ids per channel, plain for the drive channel and with "clean" in front for the
        // other, plus the common power and channel switches. "channel" starts at 1 to agree with
        // defaultChannel in the model.
        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f),
            knobRow ("gain"), knobRow ("bass"), knobRow ("mid"), knobRow ("treble"), knobRow ("depth"), knobRow ("presence"), knobRow ("master"),
            switchRow ("shift", 0.0f), switchRow ("bright", 0.0f), switchRow ("boost", 0.0f),
            knobRow ("cleangain"), knobRow ("cleanbass"), knobRow ("cleanmid"), knobRow ("cleantreble"), knobRow ("cleandepth"),
            knobRow ("cleanpresence"), knobRow ("cleanmaster"),
            switchRow ("cleanshift", 0.0f), switchRow ("cleanbright", 0.0f), switchRow ("cleanboost", 0.0f),
            switchRow ("channel", 1.0f),
        };

        // The position is the channel number, so this order has to match the channel vector built
        // in the processor's constructor.
        constexpr const char* prefixes[] = { "clean", "" };
        constexpr const char* prefixedIds[] = { "gain", "bass", "mid", "treble", "depth", "presence", "master", "shift", "boost", "bright" };
    } // namespace

    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Drokzel",
                  .displayName = "Drokzel",
                  .packName = "DROKZEL",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 1,
        .prefixes = prefixes,
        .prefixedIds = prefixedIds,
    };
} // namespace drokzel

namespace
{
    // One peak: type, Hz, q, dB, enabled.
    constexpr float brightBand[] = { 6, 5550.0f, 0.5f, 12.66f, 1 };

    // The treble value is missing here because the constructor sets it separately. The midWeight
    // of 0.42 is also the "shift" off value in parameterChanged(), so the two change together.
    constexpr IndexedValue<ToneStackParam> toneStackConstants[] = {
        { ToneStackParam::lowPathWeight, 0.24f }, { ToneStackParam::trebleWeight, 0.42f }, { ToneStackParam::midWeight, 0.42f }, { ToneStackParam::trebleFrequency, 1012.64f }, { ToneStackParam::bassFrequency, 9.497f },
        { ToneStackParam::midFrequency, 285.179f }, { ToneStackParam::lowFrequency, 252.233f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.12f },
    };
    constexpr IndexedValue<TubeParam> tubeConstants[] = {
        { TubeParam::shiftDepth, 0.9f }, { TubeParam::bias, 1.75859f }, { TubeParam::drive, 0.981953f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::dryGain, 0.04f },
        { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::filterPlacement, 1.0f }, { TubeParam::shelfFrequency, 20.0f }, { TubeParam::lowPassFrequency, 12550.3f },
    };
    // Presence and depth as band-passes.
    constexpr IndexedValue<PowerAmpParam> powerAmpConstants[] = {
        { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 1.0f }, { PowerAmpParam::presenceQ, 0.35f }, { PowerAmpParam::presenceFrequency, 7000.0f }, { PowerAmpParam::presence, 0.5f }, { PowerAmpParam::depthQ, 0.73f }, { PowerAmpParam::depthFrequency, 70.0f }, { PowerAmpParam::depth, 1.0f },
    };

    constexpr KnobRange trebleTaper { 0.0f, 1.0f, 0.3653681f };   // 0.15 at knob 5
    constexpr KnobRange driveTaper { 0.0f, 0.045f, 0.3582414f };  // 0.0065 at knob 5
    constexpr float levelBoostDb = 7.8f;
    // Together 2.352941 * 0.1944, about 0.457; the clean variant's extra 0.1 brings it to about
    // 0.046.
    constexpr float outputGains[] = { 2.352941f, 0.1944f };
    constexpr float cleanOutputGain = 0.1f;

    constexpr int driveStages = 7, cleanStages = 4;
    // Counted from zero, and present in both the 7-stage and the 4-stage cascade.
    constexpr int secondStage = 1;
} // namespace

DrokzelChannel::ConstantTables DrokzelChannel::constantTables() noexcept
{
    // The returned spans point at namespace-scope constants, so they stay valid for the whole run.
    return { toneStackConstants, tubeConstants, powerAmpConstants };
}

DrokzelChannel::DrokzelChannel (bool isHighGain)
    : highGain (isHighGain),
      brightBank (brightBand, (int) std::size (brightBand)),
      tubes (isHighGain ? driveStages : cleanStages),
      convolver (isHighGain ? vandrel::impulse_tables::DrokzelDrive : vandrel::impulse_tables::DrokzelClean, 1024),
      trebleRange (trebleTaper.toRange()),
      driveRange (driveTaper.toRange())
{
    // Sets the gain target to about 55.7 for drive (300 * 0.1855) or 10.4 for clean (33 * 0.316).
    // The tube loop below then overwrites the second stage's inputGainA with 1.5, which is the
    // same value that gain 5 gives; a different starting gain would have to be applied after the
    // loop.
    parameterChanged ("gain", 5.0f);

    for (const auto& c : toneStackConstants)
        toneStack.setParameter (c.index, c.value);
    for (auto* stage : tubes.stages)
        for (const auto& c : tubeConstants)
            stage->setParameter (c.index, c.value);
    // The "boost" off value. The tube table has no inputGainB, so this is the one stage that gets
    // it here.
    tubes.stages[secondStage]->setParameter (TubeParam::inputGainB, 1.0f);
    // Equals trebleRange at knob 5, so the first "treble" message at 5 changes nothing.
    toneStack.setParameter (ToneStackParam::treble, 0.15f);
    convolver.normalise = highGain;
    // The presence of 0.5 and depth of 1 in this table are what parameterChanged() computes at
    // knob 5: 0.5, and 2 * 0.5.
    for (const auto& c : powerAmpConstants)
        powerAmp.setParameter (c.index, c.value);
}

// An if chain over the unprefixed ids. "gain", "bass" and "mid" feed the knob fraction into their
// settings without a clamp and so rely on values in 0..10, while "treble", "depth", "presence" and
// the drive clamp it first. "shift" and "boost" are on only at exactly 1. "bright" is on for a
// finite value that does not truncate to 0, so 0.9 is off and 1 is on; the finite test comes first
// because converting NaN to int is undefined.
void DrokzelChannel::parameterChanged (const juce::String& id, float value)
{
    const float p = value / 10.0f;

    if (id == "gain")
    {
        // In double, with the exponents as floats.
        const double target = highGain ? 300.0 * std::pow ((double) p, (double) 2.43047f)
                                       : 33.0 * std::pow ((double) p, (double) 1.66f);
        // Only the target moves here; process() ramps towards it, which keeps a knob turn from
        // stepping the level.
        gainStage.setTarget ((float) target);
        // The gain knob also drives the second tube stage: 3 * p held to 1..2, so it stays at 1 up
        // to about knob 3.3, gives 1.5 at 5 and stops at 2 from about 6.7.
        tubes.stages[secondStage]->setParameter (TubeParam::inputGainA, juce::jlimit (1.0f, 2.0f, 3.0f * p));
    }
    else if (id == "bass")
        toneStack.setParameter (ToneStackParam::bassKnob, p);
    else if (id == "mid")
        toneStack.setParameter (ToneStackParam::midKnob, p);
    else if (id == "treble")
        toneStack.setParameter (ToneStackParam::treble, trebleRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p)));
    else if (id == "depth")
        powerAmp.setParameter (PowerAmpParam::depth, 2.0f * juce::jlimit (0.0f, 1.0f, p));
    else if (id == "presence")
        powerAmp.setParameter (PowerAmpParam::presence, juce::jlimit (0.0f, 1.0f, p));
    else if (id == "master")
    {
        // Kept unclamped for getLevelBoost(); the drive next to it uses the clamped fraction and
        // so stays within 0..0.045.
        master = p;
        drive = driveRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p));
    }
    else if (id == "bright")
        bright = std::isfinite (value) && (int) juce::jlimit (-2.0f, 2.0f, value) != 0;
    else if (id == "shift")
        toneStack.setParameter (ToneStackParam::midWeight, value == 1.0f ? 0.25f : 0.42f);
    else if (id == "boost")
        tubes.stages[secondStage]->setParameter (TubeParam::inputGainB, value == 1.0f ? 3.0f : 1.0f);
}

void DrokzelChannel::prepare (double sampleRate, int maximumBlockSize)
{
    // Always two channels, and at least one sample, so a block size of 0 still gives a usable
    // spec.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 };
    const auto rate = (float) sampleRate;

    convolver.prepare (sampleRate, spec);
    tubes.prepare (spec);
    powerAmp.prepare (rate);
    toneStack.prepare (rate);
    brightBank.reset();
    brightBank.prepare (rate);
    // 20 ms, which is 960 samples at 48 kHz.
    gainStage.reset (sampleRate, 0.02);
}

void DrokzelChannel::setIntMode (int choice)
{
    // Only the tube cascade is told; the other stages keep the rate given in prepare().
    tubes.setFactorIndex (choice);
}

float DrokzelChannel::getPowerAmpLevel() const noexcept
{
    // Derived from the current drive and the two ends of its taper, so process() has to use it
    // with the same drive it sends as the input gain.
    return powerAmpLevelFor (drive, driveTaper.start, driveTaper.end);
}

float DrokzelChannel::getLevelBoost() const noexcept
{
    // Depends on the knob fraction, with 0.5 (knob 5) as the threshold and 7.8 dB as the boost.
    return levelBoostFor (master, 0.5f, levelBoostDb);
}

float DrokzelChannel::getOutputGain() const noexcept
{
    // process() multiplies by these factors one at a time instead of calling this, so a gain added
    // in one place has to be added in the other.
    return outputGains[0] * outputGains[1] * (highGain ? 1.0f : cleanOutputGain);
}

void DrokzelChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    applyRamp (gainStage, block);
    convolver.processIrA (context);
    if (bright)
        brightBank.process (block);

    // The cascade sees the signal upside down, and the second flip restores the polarity. The pair
    // only makes a difference because the tubes are nonlinear; both flips have to stay or go
    // together.
    block.multiplyBy (-1.0f);
    tubes.process (context);
    block.multiplyBy (-1.0f);

    toneStack.process (block);

    // The drive moves the clipping point; the level takes the drive back out.
    powerAmp.setParameter (PowerAmpParam::inputGain, drive);
    powerAmp.setParameter (PowerAmpParam::outputGain, getPowerAmpLevel());
    powerAmp.process (block);
    block.multiplyBy (getLevelBoost());

    // The second pass through the convolver; processIrA() above has already applied the first
    // response, so this one follows the power amp.
    convolver.process (context);
    for (float g : outputGains)
        block.multiplyBy (g);
    if (! highGain)
        block.multiplyBy (cleanOutputGain);
}

//==============================================================================
DrokzelProcessor::DrokzelProcessor()
    : FixedChainUnit (drokzel::model, []
                      {
                          // The drive channel is built first; the clean one takes index 0.
                          auto drive = std::make_unique<DrokzelChannel> (true);
                          auto clean = std::make_unique<DrokzelChannel> (false);
                          // Filled by push_back with moves because unique_ptr cannot be copied out
                          // of an initializer list. The push order, not the build order, sets the
                          // channel numbers.
                          Channels channels;
                          channels.push_back (std::move (clean));
                          channels.push_back (std::move (drive));
                          return channels;
                      }())
{
}
} // namespace FixedChain
