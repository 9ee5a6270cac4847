/*
 * A two-channel amp: constant tables for both channels, the signal path of the high-gain one, the
 * id translation of the clean one and the selector's radio logic. Ids enter at routeParameter and
 * reach the channels' parameterChanged, which turns them into flags, filter factors and stage
 * constants for the following blocks. Klukra runs its own order of steps in process, while
 * KlukraClean changes only the parameter mapping. Channel numbers must agree between
 * klukraChannels, the model's default and the requested channel.
 */
#include "gear/amps/fixed_chain/Klukra.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "gear/amps/fixed_chain/VoicedModelData.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace FixedChain
{
namespace klukra
{
    namespace
    {
        // "masterClean", "gainClean" and "chan" are stored and automatable; nothing reads them.
        constexpr auto parameters = voiced::parameters (1.0f);

        // Knee and ceiling are what "ride" and "shape" give at their middle.
        constexpr IndexedValue<TubeParam> crunchTubes[] = {
            { TubeParam::shiftDepth, 0.16f }, { TubeParam::bias, 1.11f }, { TubeParam::ceiling, 2.98f }, { TubeParam::drive, 0.75f }, { TubeParam::gridFrequency, 3.0f }, { TubeParam::outputDcTimeFactor, 3.0f }, { TubeParam::inputGainA, 1.5f }, { TubeParam::inputGainB, 1.0f },
        };

        // fE and fA are what "mids" and "highs" give at their middle.
        constexpr IndexedValue<ToneStackParam> crunchToneStack[] = {
            { ToneStackParam::lowPathWeight, 0.53f }, { ToneStackParam::trebleWeight, 0.69f }, { ToneStackParam::midWeight, 0.39f }, { ToneStackParam::trebleFrequency, 2034.95f }, { ToneStackParam::bassFrequency, 8.0f },
            { ToneStackParam::midFrequency, 254.823f }, { ToneStackParam::lowFrequency, 172.762f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::bassQ, 0.5f },
        };
        // A plain three-band split: below 313 Hz x bass, above 1249 Hz x treble, the rest x mid.
        constexpr IndexedValue<ToneStackParam> cleanToneStack[] = { { ToneStackParam::trebleFrequency, 1249.0f }, { ToneStackParam::lowFrequency, 313.0f }, { ToneStackParam::toneQ, 0.5f }, { ToneStackParam::threeBand, 1.0f } };

        // Presence a high shelf, depth a low shelf.
        constexpr IndexedValue<PowerAmpParam> powerAmp[] = {
            { PowerAmpParam::positiveExtra, 0.0f }, { PowerAmpParam::presenceDepthMode, 2.0f }, { PowerAmpParam::presenceQ, 0.35f }, { PowerAmpParam::presenceFrequency, 4750.0f }, { PowerAmpParam::depthQ, 0.8f }, { PowerAmpParam::depthFrequency, 284.0f },
        };
    } // namespace

    // Klukra::parameterChanged repeats the centre values of these tables: 2.98 for the ceiling,
    // 172.762 Hz and 2034.95 Hz for the tone stack. Change both places together, or a knob
    // delivered at its middle no longer gives the table's value.
    constexpr StandardChannelData crunch = voiced::drivenChannel ({
        .name = "Klukra",
        .table = vandrel::impulse_tables::KlukraCrunch,
        .tubeConstants = crunchTubes,
        .toneStackConstants = crunchToneStack,
        .powerAmpConstants = powerAmp,
        .driveRange = { 0.0f, 0.07f, 0.27249059f },
        .levelBoostDb = 3.0f,
    });

    // No stage and no power amp; its master, level boost and dry amount never play.
    constexpr StandardChannelData clean {
        .name = "KlukraClean",
        .table = vandrel::impulse_tables::KlukraClean,
        .irALength = 1024,
        .stageCount = 0,
        .inputGain = -3.2f,
        .outputGain = 35.21f,
        .postToneGain = 0.5f,
        .gainRange = { 0.0f, 3.5f, 0.55329478f },
        .toneStackConstants = cleanToneStack,
        .inputCapConstants = voiced::inputCap,
        .powerAmpEnabled = false,
        .bassRange = { 0.0f, 1.5f, 0.63092977f },
        .trebleRange = { 0.0f, 1.5f, 0.63092977f },
        .midRange = { 0.0f, 1.0f, 0.5f },
        .levelThreshold = 0.5f,
        .levelBoostDb = 2.0f,
        .toneDryAmount = 0.2f,
        .openingKnobs = {},
    };

    // No prefixes: the short-form selector hands every id to both channels and raises no panel refresh.
    constexpr FixedChainModel model {
        .unit = { .catalogueName = "Klukra",
                  .displayName = "Klukra",
                  .packName = "KLUKRA",
                  .stateFlag = false,
                  .parameters = parameters,
                  .layouts = &FixedChainLayouts::texts },
        .defaultChannel = 0,
    };
} // namespace klukra

namespace
{
    using namespace ModellingDSP::BrastokDSP;

    // Type, Hz, q, gain (dB), enabled; bank 1 plays above the knob's middle, bank 2 below it.
    constexpr float attackUp[] = { 6, 2085.5f, 0.36f, 12.0f, 1 };
    constexpr float attackDown[] = { 6, 4000.0f, 0.36f, -15.0f, 1 };
    // The signs run against the knob: above its middle this band cuts, below it the same frequency
    // is boosted.
    constexpr float clarityUp[] = { 6, 138.66f, 0.37f, -14.0f, 1 };
    constexpr float clarityDown[] = { 6, 138.66f, 0.37f, 8.0f, 1 };
    constexpr float brightBands[] = { 6, 9479.32f, 0.3f, 3.0f, 1 };

    juce::Array<float> bandList (std::span<const float> bands) { return { bands.data(), (int) bands.size() }; }
} // namespace

Klukra::Klukra()
    : StandardChannel (klukra::crunch),
      attack (attackUp, (int) std::size (attackUp), bandList (attackDown)),
      clarity (clarityUp, (int) std::size (clarityUp), bandList (clarityDown)),
      brightBank (brightBands, (int) std::size (brightBands))
{
    // Matches the initial false of "bright". The bank runs in every block, switched on or not, so
    // its factor alone keeps the peak out.
    brightBank.applyFactor (0.0f);
}

void Klukra::setCompensationDb (double dB) noexcept
{
    compensation.setTarget ((float) std::pow (10.0, dB / 20.0));
}

// Knobs arrive as 0..10 and become x in 0..1, s in -1..1 around the middle and a, the distance
// from it: 7.5 gives 0.75, 0.5 and 0.5. Toggles count as on only at exactly 1. Ids passed on keep
// their raw value.
void Klukra::parameterChanged (const juce::String& id, float value)
{
    const float x = value / 10.0f;
    const float s = 2.0f * x - 1.0f;
    const float a = std::abs (s);
    const bool on = value == 1.0f;

    if (id == "lead")
        tubes.stagesInUse = on ? 8 : 3;
    else if (id == "_boost")
        inputCap.setParameter (InputCapParam::capOn, on ? 1.0f : 0.0f);
    else if (id == "bright")
    {
        // The flag drives the cut in process and the factor drives the peak, so both have to
        // change together.
        bright = on;
        brightBank.applyFactor (on ? 1.0f : 0.0f);
    }
    else if (id == "shape")
    {
        // Both branches meet at the middle, so the knob has no jump there. At 2.5, a is 0.5: the
        // ceiling falls to 2.23 and the compensation rises to +1.1 dB. At 10 the ceiling is 8.98
        // with -1.5 dB.
        setCompensationDb (s > 0.0f ? -1.5 * a : 2.2 * a);
        setOnEveryStage (TubeParam::ceiling, s > 0.0f ? 2.98f + 6.0f * a : 2.98f - 1.5f * a);
    }
    else if (id == "ride")
    {
        // Replaces whatever "shape" set last instead of adding to it, so the order in which the
        // two ids arrive decides the gain.
        setCompensationDb (s > 0.0f ? -1.5 * a : -1.2 * a);
        setOnEveryStage (TubeParam::bias, rideKnee (x));
    }
    else if (id == "attack")
        attack.setAmount (x);
    else if (id == "clarity")
        clarity.setAmount (x);
    else if (id == "shift")
    {
        // Switching off must restore both stage values, because the stages keep what they were
        // last given.
        shift = on;
        setOnEveryStage (TubeParam::dryHighPassCutoff, on ? 0.0f : 22000.0f);
        setOnEveryStage (TubeParam::dryGain, on ? -0.6f : 0.0f);
    }
    else if (id == "mids")
        toneStack.setParameter (ToneStackParam::lowFrequency, 172.762f + a * (s > 0.0f ? 60.0f : -40.0f));
    else if (id == "highs")
        toneStack.setParameter (ToneStackParam::trebleFrequency, 2034.95f + a * (s > 0.0f ? 760.0f : -240.0f));
    else if (id == "bias")
        powerAmp.setParameter (PowerAmpParam::linearOutput, s);
    else
        StandardChannel::parameterChanged (id, value);
}

void Klukra::prepare (double sampleRate, int maximumBlockSize)
{
    // Both banks of each group are cleared, including the one on the knob's idle side, so that
    // neither starts with old filter memory.
    for (auto* group : { &attack, &clarity })
    {
        group->bank1.reset();
        group->bank2.reset();
        group->prepare ((float) sampleRate);
    }
    brightBank.reset();
    brightBank.prepare ((float) sampleRate);

    StandardChannel::prepare (sampleRate, maximumBlockSize);
    compensation.prepare (sampleRate);
}

void Klukra::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    applyInputGain (block);
    inputCap.process (block);
    convolver.processIrA (context);
    attack.process (block);
    clarity.process (block);

    tubes.process (context);

    // These gains come after the cascade, so they leave the drive into the tube stages alone. They
    // still sit ahead of the tone stack and power section, and therefore change the level those
    // receive.
    if (shift)
        block.multiplyBy (shiftGain);
    compensation.process (block);
    brightBank.process (block);
    if (bright)
        block.multiplyBy (brightGain);

    toneStack.process (block);
    block.multiplyBy (postToneGain);
    applyPowerSection (block);

    convolver.process (context);
    block.multiplyBy (data.outputGain);
}

KlukraClean::KlukraClean()
    : StandardChannel (klukra::clean)
{
}

// Plain "gain", "bass", "mid" and "treble" are dropped here on purpose: they reach this channel
// too, but belong to the crunch channel. Passing unknown ids to the base would let those knobs
// move the clean sound.
void KlukraClean::parameterChanged (const juce::String& id, float value)
{
    if (id == "greengain")
        StandardChannel::parameterChanged (gainId, value);
    else if (id == "greenbass")
        StandardChannel::parameterChanged (bassId, value);
    else if (id == "greenmid")
        StandardChannel::parameterChanged (midId, value);
    else if (id == "greentreble")
        StandardChannel::parameterChanged (trebleId, value);
}

namespace
{
    // The position in this list is the channel number: 0 is crunch, 1 is clean.
    FixedChainUnit::Channels klukraChannels()
    {
        FixedChainUnit::Channels channels;
        channels.push_back (std::make_unique<Klukra>());
        channels.push_back (std::make_unique<KlukraClean>());
        return channels;
    }
} // namespace

KlukraProcessor::KlukraProcessor()
    : FixedChainUnit (klukra::model, klukraChannels())
{
}

void KlukraProcessor::routeParameter (const juce::String& id, float value)
{
    const bool isCrunch = id == "crunch";
    const bool isClean = id == "clean";

    // A toggle going to 0 leaves the request as it was. With "clean" at 1 followed by "crunch" at
    // 0, the request stays 1 whichever message comes last.
    if (value == 1.0f)
    {
        if (isCrunch)
            requestedChannel = 0;
        else if (isClean)
            requestedChannel = 1;
    }

    // Calls the base version by name, since an unqualified call would come back into this
    // override. The toggle's own id still goes on below, like any other.
    if (isCrunch || isClean)
        FixedChainUnit::routeParameter (channelId, (float) requestedChannel);

    FixedChainUnit::routeParameter (id, value);
}
} // namespace FixedChain
