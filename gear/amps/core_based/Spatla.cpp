/*
 * Runs a single lead channel that uses one convolver at both ends of its chain, with the boost,
 * cores, tone stack and power amp in between. Controls arrive by id and are stored as a flag, a
 * master level or settings of the stages, which process reads for each block. The master level is
 * used twice, ahead of the power amp and again after it, so the two places have to stay matched.
 * The constructor primes most knobs, and prepare must run before audio.
 */
#include "gear/amps/core_based/Spatla.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"
#include "resources/ImpulseTables.h"

#include <cmath>

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

namespace
{
    // 5-value bands: type, Hz, q, dB, enabled. The high-pass ignores its gain.
    constexpr float postToneBands[] = { 8.0f, 8562.06f, 0.104822f, -17.0934f, 1.0f };
    constexpr float boostBands[] = { 6.0f, 552.4f, 0.3f, 7.936343f, 1.0f,
                                     1.0f, 80.0f, 0.7f, -6.895702f, 1.0f };

    constexpr ToneAndPowerVoicing voicing {
        .core = { { .maxGain = 53.0f, .capEnabled = true, .capFreq = 400.0f, .inputTrimDB = 17.0f },
                  { .gridAmount = 0.076f, .biasPoint = 0.6022f } },
        .toneStack = { 0.836426f, 0.56982f, 0.279368f, 1864.01f, 41.3798f, 80.5188f, 206.521f, 0.5f, 0.5f },
        .masterBoostDb = 60.5f,
        .presenceHz = 6000.0f,
        .depthHz = 300.0f,
        .knobs = { .mid = {}, .masterMovesDry = false },
    };
} // namespace

// "gain" is not primed either: the cores keep the gain they were built with until that knob is
// sent. Priming "master" at 5 sets masterLevel to 1, the point where its two laws meet.
SpatlaLead::SpatlaLead()
    : ToneAndPowerChannel (voicing),
      masterRange (Taper { .start = 0.0f, .end = 10.0f, .centre = 1.0f }.toRange()),
      postToneBank (postToneBands, (int) std::size (postToneBands)),
      boostBank (boostBands, (int) std::size (boostBands)),
      convolver (vandrel::impulse_tables::Spatla, 1024)
{
    // "mid" is not primed: the tone stack's mid input is built at 0.5, which knob 5 gives.
    for (const char* id : { "bass", "treble", "depth", "presence", "master" })
        parameterChanged (id, 5.0f);
}

void SpatlaLead::parameterChanged (const juce::String& id, float value)
{
    if (id == "boost")
        boost = value == 1.0f;
    else if (id == "gain")
        cores.setGain (value / 10.0f);
    else if (id == "bass")
        setBass (10.0f - value);
    else if (id == "master")
        masterLevel = masterRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value / 10.0f));
    else
        setToneOrPowerKnob (id, value);
}

void SpatlaLead::prepare (double sampleRate, int maximumBlockSize)
{
    prepareToneAndPower (sampleRate, maximumBlockSize);

    for (auto* bank : { &postToneBank, &boostBank })
    {
        bank->reset();
        bank->prepare ((float) sampleRate);
    }

    convolver.prepare (sampleRate, { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 });
}

void SpatlaLead::addNoise (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const size_t channels = std::min<size_t> (block.getNumChannels(), 2);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // One value is drawn per sample, outside the channel loop, so mono and stereo blocks use
        // up the generator at the same rate. It lies between -noiseAmplitude and +noiseAmplitude,
        // and channels past the second get none.
        const auto n = (float) ((2.0 * noise.nextDouble() - 1.0) * noiseAmplitude);
        for (size_t ch = 0; ch < channels; ++ch)
            block.getChannelPointer (ch)[i] += n;
    }
}

void SpatlaLead::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();

    convolver.processIrA (context);

    if (boost)
    {
        // The noise goes in before the bank and the gain, so both shape it along with the signal.
        // With boost off no values are drawn and the generator stands still.
        addNoise (block);
        boostBank.process (block);
        block.multiplyBy (3.14f);
    }

    processCores (context);
    toneStack.process (block);
    postToneBank.process (block);

    // Up to 1 the master only attenuates, gently; above 1 it drives the power amp and takes the level back.
    block.multiplyBy (masterLevel <= 1.0f ? std::pow (masterLevel, 0.25f) : masterLevel);
    // Knob 2.5 gives 0.1^0.25 = 0.562 before the amp and nothing after it. Knob 7.5 gives x 3.85
    // before and x 0.26 after, so mainly the drive changes. Both laws give 1 at level 1, so there
    // is no jump, and the division never meets a level of 0.
    powerAmp.process (block);
    if (masterLevel > 1.0f)
        block.multiplyBy (1.0f / masterLevel);

    // The same convolver ran its other response at the start of this block; this call applies the
    // second one to the power amp's output.
    convolver.process (context);
}

//==============================================================================
namespace spatla
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::pointed;
        using GearTexts::switchRow;

        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("power", 1.0f), switchRow ("boost", 0.0f), pointed (knobRow ("gain")),
            knobRow ("bass"), knobRow ("mid"), knobRow ("treble"), knobRow ("presence"), knobRow ("depth"), knobRow ("master"),
        };
    } // namespace

    constexpr Amps::AmpModel spatla {
        .unit = { .catalogueName = "Spatla", .displayName = "Spatla", .packName = "SPATLA", .stateFlag = false,
                  .parameters = parameters, .layouts = &CoreBasedLayouts::texts },
        .inputLevel = 0.315f,
        .outputLevel = 0.53f,
    };
} // namespace spatla

SpatlaProcessor::SpatlaProcessor()
    : AmpUnit (spatla::spatla, []
               {
                   Channels list;
                   // getLead reads index 0, so this channel has to stay first.
                   list.push_back (std::make_unique<SpatlaLead>());
                   return list;
               }())
{
}
} // namespace CoreBased
