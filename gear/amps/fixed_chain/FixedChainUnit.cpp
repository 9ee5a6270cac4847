/*
 * Runs an amp whose channels sit behind one selector: audio reaches it only while the power switch
 * is on, and parameter changes, sample rate and block size are handed on to it. The unit owns the
 * channels, while the selector is given raw pointers to them. The oversampling choice bypasses the
 * selector and goes to each channel directly.
 */
#include "gear/amps/fixed_chain/FixedChainUnit.h"

#include "core/GearLayouts.h"

namespace FixedChain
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
} // namespace

juce::Array<FixedChainUnit::Channel*> FixedChainUnit::pointersTo (const std::vector<std::unique_ptr<Channel>>& list)
{
    juce::Array<Channel*> out;
    for (const auto& channel : list)
        out.add (channel.get());
    return out;
}

// The pointers come from the member `channels`, since `channelList` has been moved from by then;
// `channels` must therefore be declared before `selector`.
FixedChainUnit::FixedChainUnit (const FixedChainModel& unitModel, std::vector<std::unique_ptr<Channel>> channelList)
    : model (unitModel),
      parameterXml (GearTexts::writeParameterList (unitModel.parameters)),
      channels (std::move (channelList)),
      selector (&guiRebuildRequest, pointersTo (channels), unitModel.defaultChannel, GearLayouts::find (unitModel.layoutGear),
                toStrings (unitModel.prefixes), toStrings (unitModel.prefixedIds)),
      dirtManager (*this, unitModel.catalogueName, parameterXml)
{
    attachParameterListeners (dirtManager);
}

FixedChainUnit::~FixedChainUnit() = default;

void FixedChainUnit::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (power)
        selector.process (context);
}

void FixedChainUnit::parameterChanged (const juce::String& id, float value)
{
    if (id == "power")
        power = value == 1.0f;

    // Every id is passed on, "power" included.
    selector.parameterChanged (id, value);
}

void FixedChainUnit::prepare (juce::dsp::ProcessSpec spec)
{
    // The selector's fade becomes 100 ms at this rate; then every channel is prepared.
    selector.prepare (spec.sampleRate, (int) spec.maximumBlockSize);
}

void FixedChainUnit::setOversampling (int choice)
{
    for (const auto& channel : channels)
        channel->setIntMode (choice);
}
} // namespace FixedChain
