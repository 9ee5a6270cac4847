/*
 * Runs a block through an amp's channels between two fixed gains. The model's choice decides the
 * path: with a selector, process, parameter and prepare calls go to it; with a single channel they
 * go to that one; a unit that switches itself overrides the three protected methods. Levels and
 * the power switch stay in process(), outside those overrides. The channels get their sample rate
 * in prepare(), so that comes before the first block.
 */
#include "gear/amps/AmpUnit.h"

namespace Amps
{
namespace
{
    juce::StringArray toStrings (std::span<const char* const> texts)
    {
        juce::StringArray out;
        for (const char* text : texts)
            out.add (text);
        return out;
    }

    juce::Array<AmpUnit::Channel*> pointersTo (const AmpUnit::Channels& list)
    {
        juce::Array<AmpUnit::Channel*> out;
        for (const auto& channel : list)
            out.add (channel.get());
        return out;
    }

    void applyLevel (const juce::dsp::AudioBlock<float>& block, float level) noexcept
    {
        if (level != 1.0f)
            block.multiplyBy (level);
    }
} // namespace

AmpUnit::AmpUnit (const AmpModel& model, Channels channelList)
    : ModelledGearUnit (model.unit),
      ampModel (model),
      channels (std::move (channelList))
{
    // Only a unit with its own switching may come without channels; the single path calls front(),
    // which needs one.
    jassert (! channels.empty() || model.choice == ChannelChoice::own);

    if (model.choice != ChannelChoice::selector)
        return;

    // The selector receives raw pointers. They stay valid because the channel list is const and is
    // declared before the selector, so it is destroyed after it.
    if (model.prefixes.empty())
        selector.emplace (pointersTo (channels), model.defaultChannel);
    else
        selector.emplace (&guiRebuildRequest, pointersTo (channels), model.defaultChannel,
                          model.unit.layouts != nullptr ? model.unit.layouts().find (model.unit.catalogueName) : juce::String(), toStrings (model.prefixes), toStrings (model.prefixedIds));
}

AmpUnit::~AmpUnit() = default;

void AmpUnit::process (const Context& context) noexcept
{
    if (! power)
        return;

    const auto& block = context.getOutputBlock();
    applyLevel (block, ampModel.inputLevel);
    processChannels (context);
    applyLevel (block, ampModel.outputLevel);
}

void AmpUnit::parameterChanged (const juce::String& id, float value)
{
    setPowerFrom (id, value);
    routeParameter (id, value);
}

void AmpUnit::prepare (juce::dsp::ProcessSpec spec)
{
    prepareChannels (spec);
}

juce::String AmpUnit::getGuiXml()
{
    if (selector && ! ampModel.prefixes.empty())
        return selector->getLayoutXml();
    return ModelledGearUnit::getGuiXml();
}

void AmpUnit::setOversampling (int choice)
{
    for (const auto& channel : channels)
        channel->setIntMode (choice);
}

// With choice own neither branch runs, so a unit that does not override this gets only the two
// level gains.
void AmpUnit::processChannels (const Context& context) noexcept
{
    if (selector)
        selector->process (context);
    else if (ampModel.choice == ChannelChoice::single)
        channels.front()->process (context);
}

void AmpUnit::routeParameter (const juce::String& id, float value)
{
    if (selector)
        selector->parameterChanged (id, value);
    else if (ampModel.choice == ChannelChoice::single)
        channels.front()->parameterChanged (id, value);
}

void AmpUnit::prepareChannels (const juce::dsp::ProcessSpec& spec)
{
    // A selector sets its fade to 100 ms at this rate and prepares every channel in index order.
    if (selector)
    {
        selector->prepare (spec.sampleRate, (int) spec.maximumBlockSize);
        return;
    }

    for (const auto& channel : channels)
        channel->prepare (spec.sampleRate, (int) spec.maximumBlockSize);
}
} // namespace Amps
