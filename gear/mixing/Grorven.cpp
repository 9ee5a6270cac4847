#include "gear/mixing/Grorven.h"

#include "dsp/FactorFade.h"
#include "gear/mixing/MixingLayouts.h"

#include <cmath>

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using Mixing::NamedSetting;
using ModellingDSP::BrastokDSP::TubeChannel;

constexpr GearTexts::ParameterRow grorvenParameters[] = {
    mixingRows::power,
    mixingRows::gain,
    mixingRows::trim,
    { "bias", 0.0f, 1.0f, 0.0f, false, mixingRows::label },
    { "ips", 0.0f, 3.0f, 2.0f, true, mixingRows::label },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
    mixingRows::dvoversampling,
};

// The speed filter sets. Type, Hz, q, dB, on; types 5 all-pass, 6 peaking bell, 10 state-variable
// high-pass, 0 low-pass.
constexpr float speed0[] = {
    5.0f, 50.0f, 0.8f, 0.0f, 1.0f,
};
constexpr float speed1[] = {
    5.0f, 50.0f, 0.8f, 0.0f, 1.0f,
    6.0f, 16.0f, 0.66723f, 3.8715017f, 1.0f,        // head bump
    10.0f, 4.0f, 0.7f, 0.0f, 1.0f,
    6.0f, 82.386f, 0.71160334f, -0.6724235f, 1.0f,
    6.0f, 2248.18f, 0.7f, -0.2593576f, 1.0f,
    0.0f, 14718.762f, 0.7f, 0.0f, 1.0f,             // high cut
    6.0f, 7692.482f, 0.7f, 0.7f, 1.0f,
};
constexpr float speed2[] = {
    5.0f, 50.0f, 0.8f, 0.0f, 1.0f,
    6.0f, 31.062f, 0.66723f, 3.3885047f, 1.0f,
    10.0f, 8.324f, 0.7f, 0.0f, 1.0f,
    6.0f, 92.103f, 0.5149952f, -0.40253103f, 1.0f,
    6.0f, 407.923f, 1.0026462f, 0.40865126f, 1.0f,
    0.0f, 14718.762f, 0.7f, 0.0f, 0.0f,             // off: the default speed runs no high cut
    6.0f, 5578.77f, 0.7f, -0.35898706f, 1.0f,
};
constexpr float speed3[] = {
    5.0f, 50.0f, 0.8f, 0.0f, 1.0f,
    6.0f, 55.401f, 0.66723f, 2.9f, 1.0f,
    10.0f, 16.834f, 0.7f, 0.0f, 1.0f,
    6.0f, 228.941f, 0.5149952f, -0.6503505f, 1.0f,
    6.0f, 2312.248f, 0.6148424f, -0.34132865f, 1.0f,
    0.0f, 21132.861f, 0.5f, 0.0f, 1.0f,
    6.0f, 831.556f, 1.0f, 0.1551129f, 1.0f,
};

// Lows (-2 dB at 26.7 Hz) and highs (-12 dB shelf at 6409.07 Hz) reach the tube weaker than the middle;
// grid and bias glide.
constexpr NamedSetting grorvenTubeVoicing[] = {
    { "B1Freq", 26.7f },   { "B1Q", 0.3f },  { "B1Gain", -2.0f },
    { "B2Freq", 600.0f },  { "B2Q", 0.7f },  { "B2Gain", 0.0f },
    { "B3Freq", 3999.9998f }, { "B3Q", 0.7f }, { "B3Gain", 0.0f },
    { "HSFreq", 6409.07f }, { "HSQ", 0.5f }, { "HSGain", -12.0f },
    { "bias", 0.02f },     { "grid", 1.5f }, { "tubegain", 1.0f }, { "clippos", 4.0f }, { "clipneg", -3.8f },
    { "dcOff1", 10.0f },   { "dcOff2", 5.0f }, { "dcBlock", 3.0f }, { "smoothBias", 1.0f },
};

constexpr MixingUnitData grorven {
    .catalogueName = "GrorvenTape",
    .displayName = "Grorven Tape",
    .packName = "GRORVEN TAPE",
    .parameters = grorvenParameters,
    .layouts = &MixingLayouts::texts,
    .outputParameter = "trim",
    .hasMeter = true,
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

// floor (rate x 0.08f widened to double): 3527 samples at 44.1 kHz.
constexpr float speedFadeSeconds = 0.08f;
} // namespace

GrorvenProcessor::GrorvenProcessor()
    : TubeChannelUnit (grorven, grorvenTubeVoicing),
      speedSets { { { speed0, (int) std::size (speed0) },
                    { speed1, (int) std::size (speed1) },
                    { speed2, (int) std::size (speed2) },
                    { speed3, (int) std::size (speed3) } } }
{
    speedFade.setCurrentAndTarget (1.0f);
    speedFade.reset (44100.0, (double) speedFadeSeconds);
}

void GrorvenProcessor::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = (float) spec.sampleRate;

    for (auto& set : speedSets)
    {
        set.reset();
        set.prepare (rate);
    }

    speedFade.reset ((double) rate, (double) speedFadeSeconds); // the fade lands on its target
}

void GrorvenProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    speedSets[(size_t) currentSpeed].process (block);
}

void GrorvenProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    MixingUnit::process (context);

    if (! isPowered() || (! speedFade.isRamping() && speedFade.getTarget() == 1.0f))
        return;

    ModellingDSP::BrastokDSP::applyFactorFade (speedFade, context.getOutputBlock(), [this]
    {
        currentSpeed = pendingSpeed;
        speedFade.setTarget (1.0f);
    });
}

void GrorvenProcessor::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "bias")
    {
        tubeChannel.setParameter (TubeChannel::Setting::bias, tubeBiasFor (value));
        tubeChannel.setParameter (TubeChannel::Setting::grid, tubeGridFor (value));
    }
    else if (id == "ips")
    {
        // Truncated toward zero; a value outside the table (only a direct call can send one) is limited.
        pendingSpeed = std::isfinite (value) ? (int) std::clamp (value, 0.0f, (float) (numSpeeds - 1)) : 0;
        speedFade.setTarget (0.0f); // from the present level; nothing new while already fading out
    }
    else
    {
        TubeChannelUnit::unitParameterChanged (id, value);
    }
}
