#include "gear/impulse_pair/KorvaneProcessor.h"

#include "gear/impulse_pair/KorvaneLayouts.h"
#include "core/GearNames.h"
#include "core/GearTexts.h"

namespace
{
// "power" first, then the knobs on their 0..10 scale ("tone" reaches the model, which ignores it).
constexpr GearTexts::ParameterRow parameterRows[] = {
    GearTexts::switchRow ("power", 1.0f),
    GearTexts::knobRow ("gain"),
    GearTexts::knobRow ("presence"),
    GearTexts::knobRow ("depth"),
    GearTexts::knobRow ("master"),
    GearTexts::knobRow ("bass"),
    GearTexts::knobRow ("mid"),
    GearTexts::knobRow ("treble"),
    GearTexts::knobRow ("tone"),
};

// A pedal model never receives a "gain" below this (knob scale).
constexpr float pedalGainFloor = 0.8f;

const juce::String& parameterList()
{
    static const juce::String text = GearTexts::writeParameterList (parameterRows);
    return text;
}

// Only the second-generation display names have a panel of their own here; the family's table holds
// nothing else, and a hosted name is checked against the name tables all the same.
juce::String layoutFor (const juce::String& displayName)
{
    if (GearNames::korvaneAmpNames().contains (displayName) || GearNames::korvanePedalNames().contains (displayName))
        return KorvaneLayouts::texts().find (displayName);
    return {};
}
} // namespace

KorvaneProcessor::KorvaneProcessor (const juce::String& name, std::span<const Korvane::RosterRow> rosterRows)
    : KorvaneProcessor (Korvane::findRosterRow (rosterRows, name), name)
{
}

KorvaneProcessor::KorvaneProcessor (const Korvane::RosterRow* row, const juce::String& name)
    : displayName (name),
      pedal (row != nullptr && row->kind == Korvane::Kind::pedal),
      layoutText (layoutFor (name)),
      parameterXml (parameterList()),
      model (row != nullptr && row->create != nullptr ? row->create() : nullptr),
      // The saved state's root tag is the catalogue name: blanks written as "_".
      dirtManager (*this, name.replace (" ", "_"), parameterXml)
{
    // The model's own constructor has set the knob middles; the unit sets five of them once more. "master"
    // keeps the model's pass, and "depth" reaches the model only with its first change.
    if (model != nullptr)
        for (const char* id : { "gain", "bass", "mid", "treble", "presence" })
            model->parameterChanged (juce::String (id), 5.0f);

    attachParameterListeners (dirtManager);
}

KorvaneProcessor::~KorvaneProcessor() = default;

void KorvaneProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (powerOn && model != nullptr)
        model->process (context);
}

void KorvaneProcessor::parameterChanged (const juce::String& id, float value)
{
    if (id == "power")
        powerOn = value == 1.0f;

    if (pedal && value < pedalGainFloor && id == "gain")
        value = pedalGainFloor;

    if (model != nullptr)
        model->parameterChanged (id, value);
}

void KorvaneProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    if (model != nullptr)
        model->prepare (spec.sampleRate, (int) spec.maximumBlockSize);
}

void KorvaneProcessor::setOversampling (int choice)
{
    if (model != nullptr)
        model->setIntMode (choice);
}
