/*
 * A single-channel amp whose nonlinear middle runs oversampled between two convolutions at the
 * host rate. Knob deliveries become plain gains, filter factors or tone stack values, which the
 * next block picks up. KosdorProcessor only handles power and forwards the rest to KosdorChannel.
 * The channel must be prepared before it processes, and its middle is prepared again through a
 * callback whenever the oversampled rate changes.
 */
#include "gear/amps/fixed_chain/Kosdor.h"

#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "resources/ImpulseTables.h"

#include <array>
#include <cmath>

namespace FixedChain
{
using namespace ModellingDSP::BrastokDSP;

namespace
{
    using GearTexts::knobRow;

    constexpr GearTexts::ParameterRow kosdorParameters[] = {
        GearTexts::switchRow ("power", 1.0f),
        knobRow ("gain"), knobRow ("presence"), knobRow ("master"), knobRow ("bass"), knobRow ("mid"), knobRow ("treble"),
    };

    constexpr GearModel kosdorModel { .catalogueName = "Kosdor1959", .displayName = "Kosdor 1959", .parameters = kosdorParameters,
                                .layouts = &FixedChainLayouts::texts };

    // One high shelf: type, Hz, q, dB at factor 1, enabled.
    constexpr float presenceBand[] = { 8.0f, 1820.0f, 0.45f, 6.66f, 1.0f };

    constexpr float gainCentre = 0.7263107f;
    constexpr float chainGains[] = { 4.3f, 2.0f, 24.0f, 0.2f }; // after the input gain, in this order
    constexpr float middleGains[] = { 0.001f, 2.56f };          // before the master gain
    constexpr float outputGain = 3.38f;

    // The interval of 0 means no snapping. A position p maps to start + (end - start) *
    // p^(1/skew), so the gain taper gives about 0.726 at 0.5.
    juce::NormalisableRange<float> taper (float start, float end, float skew) { return { start, end, 0.0f, skew }; }

    // Multiplies every sample by each gain in turn (the roundings of one multiply per gain) in one pass.
    template <size_t N>
    void multiplyInTurn (const juce::dsp::AudioBlock<float>& block, const std::array<float, N>& gains) noexcept
    {
        const auto n = block.getNumSamples();
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            float* x = block.getChannelPointer (c);
            for (size_t i = 0; i < n; ++i)
            {
                float y = x[i];
                for (float g : gains)
                    y *= g;
                x[i] = y;
            }
        }
    }
} // namespace

// "master" gets no delivery here; its two gains start at 1, which is also what knob 5 works out
// to.
KosdorChannel::KosdorChannel()
    : gainTaper (taper (0.01394759f, 5.0f, 0.35622516f)),
      presence (presenceBand, 5),
      masterTaper (taper (-100.0f, 40.0f, 2.0600429f)),
      convolver (vandrel::impulse_tables::Kosdor1959, 1024)
{
    // The gain taper puts gainCentre at the knob's middle.
    jassert (std::abs (gainTaper.convertFrom0to1 (0.5f) - gainCentre) < 1.0e-6f);
    juce::ignoreUnused (gainCentre);

    presence.applyFactor (0.0f);
    parameterChanged ("presence", 5.0f);
    parameterChanged ("resonance", 5.0f);
    parameterChanged ("gain", 5.0f);

    // Covers all eight built stages, not just the five that run, so raising the count in use would
    // not bring in an untuned stage.
    for (auto* stage : tubes.stages)
    {
        for (auto [index, value] : { std::pair { TubeParam::shiftDepth, 0.32f }, { TubeParam::bias, 2.85f },
                                     { TubeParam::drive, 0.7f }, { TubeParam::gridFrequency, 35.0f },
                                     { TubeParam::dryGain, 0.07f }, { TubeParam::outputDcTimeFactor, 3.0f },
                                     { TubeParam::inputGainA, 1.0f } })
            stage->setParameter (index, value);
    }
    tubes.stages[1]->setParameter (TubeParam::inputGainB, 5.14f);

    for (auto [index, value] : { std::pair { ToneStackParam::lowPathWeight, 0.3f }, { ToneStackParam::trebleWeight, 0.66f },
                                 { ToneStackParam::midWeight, 0.39f }, { ToneStackParam::trebleFrequency, 1354.81f },
                                 { ToneStackParam::bassFrequency, 8.0f }, { ToneStackParam::midFrequency, 337.637f },
                                 { ToneStackParam::lowFrequency, 219.222f }, { ToneStackParam::toneQ, 0.5f },
                                 { ToneStackParam::bassQ, 0.6f } })
        toneStack.setParameter (index, value);

    powerAmp.setParameter (PowerAmpParam::positiveExtra, 0.0f);

    // The callback holds this object's address, so the channel must stay where it was built: a
    // copy or move would leave the callback preparing the old object.
    innerPrepare = [this] { prepareMiddle(); };
}

void KosdorChannel::parameterChanged (const juce::String& id, float value)
{
    const float x = value / 10.0f;

    if (id == "gain")
        inputGain = gainTaper.convertFrom0to1 (x);
    else if (id == "bass")
        toneStack.setParameter (ToneStackParam::bassKnob, x);
    else if (id == "mid")
        toneStack.setParameter (ToneStackParam::midKnob, x);
    else if (id == "treble")
        toneStack.setParameter (ToneStackParam::treble, x);
    else if (id == "presence")
        presence.applyFactor (2.0f * x - 1.0f);
    else if (id == "master")
    {
        // Above the middle the knob moves the taper at 0.6 of its speed: knob 10 reaches 0.8.
        const float m = x <= 0.5f ? x : 0.5f + 0.6f * (x - 0.5f);
        // Knob 5 gives about 0 dB and knob 10, with m at 0.8, about 25.6 dB. The bottom of the
        // taper, -100 dB, is turned into true silence.
        const float dB = masterTaper.convertFrom0to1 (m);
        masterGain = dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);

        // Up to the middle f is 0 and c comes out at practically 0 dB, so nothing is compensated.
        // Above it c grows with the knob: at 10, f is about 1.31 and c about 15.8 dB, a gain near
        // 0.16.
        const float f = m < 0.5f ? 0.0f : 10.0f * (std::min (m, 1.0f) - 0.5f) / 2.289428f;
        const float c = -26.370813f / (std::pow (f, 1.463075f) + 1.0f) + 26.40819f - 0.037376404f;
        masterCompensation = c >= 100.0f ? 0.0f : std::pow (10.0f, -c / 20.0f);
    }
}

void KosdorChannel::prepareChain (const juce::dsp::ProcessSpec& spec)
{
    convolver.prepare (spec.sampleRate, spec);
    prepare (spec);
}

// Also runs on the audio thread at a factor switch, so nothing in here may allocate. The rate is
// the oversampled one, for instance 192 kHz for a 48 kHz host at factor 4.
void KosdorChannel::prepareMiddle() noexcept
{
    const auto rate = (float) getOversampledSpec().sampleRate;
    tubes.prepare (rate);
    powerAmp.prepare (rate);
    presence.prepare (rate);
    for (auto* list : { &presence.left, &presence.right })
        for (auto* filter : *list)
            filter->reset();
    toneStack.prepare (rate);
}

void KosdorChannel::processMiddle (const juce::dsp::AudioBlock<float>& inner) noexcept
{
    tubes.process (inner);
    toneStack.process (inner);
    // The master gain sits ahead of the power amp and so sets how hard it is driven; the
    // compensation after it takes back part of the added level without touching that drive.
    multiplyInTurn (inner, std::array { middleGains[0], middleGains[1], masterGain });
    powerAmp.process (inner);
    inner.multiplyBy (masterCompensation);
    presence.process (inner);
}

void KosdorChannel::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Has to come first: a factor switch prepares the middle again, which must not happen halfway
    // through a block.
    applyPendingFactor (block);

    tubes.stagesInUse = stagesRun;
    multiplyInTurn (block, std::array { inputGain, chainGains[0], chainGains[1], chainGains[2], chainGains[3] });

    // Copies only the view, not the samples; the context needs a block it can bind to as
    // non-const.
    auto audio = block;
    const juce::dsp::ProcessContextReplacing<float> context (audio);
    convolver.processIrA (context);

    processChunks (block, [this] (const juce::dsp::AudioBlock<float>& inner) { processMiddle (inner); });

    convolver.process (context);
    applyFade (block);
    block.multiplyBy (outputGain);
}

//==============================================================================
KosdorProcessor::KosdorProcessor()
    : ModelledGearUnit (kosdorModel)
{
}

KosdorProcessor::~KosdorProcessor() = default;

void KosdorProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // With power off the input passes through untouched, and a requested oversampling factor waits
    // until the channel runs again.
    if (power)
        channel.process (context.getOutputBlock());
}

void KosdorProcessor::parameterChanged (const juce::String& id, float value)
{
    setPowerFrom (id, value);
    channel.parameterChanged (id, value);
}

void KosdorProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    channel.prepareChain (spec);
}
} // namespace FixedChain
