/*
 * Runs a stereo pair of Chorus blocks from the rack knobs. The constructor fixes the settings that
 * no knob reaches and then applies the start values. After that, applyParameter turns each knob
 * value into a block setting, by the binding table for both blocks or by its own branch for the
 * right block alone. prepare hands the pair its sample rate, and processChain does nothing but run
 * the pair.
 */
#include "gear/effects/RackChorus.h"

#include "dsp/PairRuns.h"
#include "gear/effects/DrivePedal.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/effects/RackParameters.h"

namespace Effects
{
using ModellingDSP::BrastokDSP::ChorusParam;

namespace
{
    using GearTexts::knobRow;

    constexpr auto rackChorusParameters = withRackParameters (std::array<GearTexts::ParameterRow, 7> {
        knobRow ("level"), knobRow ("eq"), knobRow ("rate"), knobRow ("depth"), knobRow ("width"), knobRow ("shape"), powerParameter });

    constexpr GearModel chorusModel { .catalogueName = "Chorus", .displayName = "Chorus", .parameters = rackChorusParameters, .layouts = &RackEffectLayouts::texts };

    // By the laws below, 5 stands for 0.5 on the plain knobs, 3.83 Hz on "rate" and 0.4 cycle on
    // "width".
    constexpr StartValue allAtFive[] = { { "level", 5.0f }, { "eq", 5.0f },    { "rate", 5.0f },
                                         { "depth", 5.0f }, { "width", 5.0f }, { "shape", 5.0f } };

    constexpr float chorusPosition (float value) { return value / 10.0f; }

    // Where each knob goes on both blocks, after its law ("width" is the right block's alone).
    struct ChorusBinding
    {
        const char* id;
        ChorusParam setting;
        float (*law) (float);
    };

    constexpr ChorusBinding rackChorusBindings[] = {
        { "level", ChorusParam::mix, chorusPosition }, { "eq", ChorusParam::tone, chorusPosition },
        { "rate", ChorusParam::rate, RackChorusProcessor::rateLaw }, { "depth", ChorusParam::depth, chorusPosition },
        { "shape", ChorusParam::lfoShape, chorusPosition },
    };
} // namespace

RackChorusProcessor::RackChorusProcessor()
    : EffectUnit (chorusModel)
{
    pair.setParameter (ChorusParam::feedback, 0.12f);
    pair.setParameter (ChorusParam::baseDelay, 14.0f);
    // This is the blocks' own width setting and stays at 25; the "width" knob drives lfoOffset
    // instead.
    pair.setParameter (ChorusParam::width, 25.0f);
    applyStartValues (allAtFive);
}

float RackChorusProcessor::rateLaw (float value) noexcept
{
    // Skew -ln 2 / ln (3.83 / 18).
    constexpr SkewedRange range { 0.0f, 18.0f, 0.44791216f };
    return range.fromProportion (chorusPosition (value));
}

void RackChorusProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    pair.prepare ((float) spec.sampleRate);
}

void RackChorusProcessor::processChain (const Context& context) noexcept
{
    pair.process (context);
}

void RackChorusProcessor::applyParameter (const juce::String& id, float value)
{
    if (id == "width")
    {
        // With a single block, getLast would be the left one and its phase would move, so the
        // value is dropped.
        if (pair.processors.size() >= 2)
            pair.processors.getLast()->setParameter (ChorusParam::lfoOffset, 0.8f * chorusPosition (value));
        return;
    }

    // An id without a binding, such as "power", falls through and changes nothing here.
    for (const auto& binding : rackChorusBindings)
        if (id == binding.id)
        {
            pair.setParameter (binding.setting, binding.law (value));
            return;
        }
}
} // namespace Effects
