#pragma once

#include "core/GearProcessor.h"
#include "core/GearTexts.h"
#include "dsp/AmpChannel.h"

#include <memory>
#include <span>
#include <vector>

namespace FixedChain
{
// What a fixed-chain amp model is beyond its channels.
struct FixedChainModel
{
    const char* catalogueName = nullptr;  // the factory's name, the manager's state type (saved root tag)
    const char* displayName = nullptr;    // getName
    const char* packName = "";            // getPackName
    bool stateFlag = false;               // getStateFlag
    std::span<const GearTexts::ParameterRow> parameters {};
    const char* layoutGear = nullptr;     // the row of the layout registry (GearLayouts)
    int defaultChannel = 0;
    std::span<const char* const> prefixes {};     // per channel index; missing ones are empty
    std::span<const char* const> prefixedIds {};  // ids that take the requested channel's prefix in the layout
};

// The amp unit of the fixed-chain models: parameters from the model's list, its channels behind a channel
// selector that routes ids by prefix and switches channels with a 100 ms fade-out and fade-in, "power" as
// a bypass, and the layout with the requested channel's prefix.
//
// Parameter changes reach parameterChanged on the audio thread before the block (the slot delivers them);
// the constructor's own calls stay direct.
class FixedChainUnit : public GearProcessor
{
public:
    using Channel = ModellingDSP::AmpChannelGenericProcessor;

    // `channels` in channel-index order; the unit owns them.
    FixedChainUnit (const FixedChainModel& model, std::vector<std::unique_ptr<Channel>> channels);
    ~FixedChainUnit() override;

    const juce::String getName() const override { return model.displayName; }
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    BrastokGUI::DirtManager* getDirtManager() override { return &dirtManager; }
    // [message thread] Reads only the requested channel (atomic) and texts fixed at construction.
    juce::String getGuiXml() override { return selector.getLayoutXml(); }
    void setOversampling (int choice) override;
    bool getStateFlag() override { return model.stateFlag; }
    juce::String getPackName() override { return model.packName; }

    bool isPowered() const noexcept { return power; }
    int getNumChannels() const noexcept { return (int) channels.size(); }
    Channel& getChannel (int index) const { return *channels.at ((size_t) index); }
    const ModellingDSP::BrastokDSP::AmpChannelSelector& getSelector() const noexcept { return selector; }
    const juce::String& getParameterXml() const noexcept { return parameterXml; }

private:
    static juce::Array<Channel*> pointersTo (const std::vector<std::unique_ptr<Channel>>& channels);

    const FixedChainModel& model;
    bool power = true;
    const juce::String parameterXml;
    const std::vector<std::unique_ptr<Channel>> channels;
    ModellingDSP::BrastokDSP::AmpChannelSelector selector;
    BrastokGUI::DirtManager dirtManager;
};
} // namespace FixedChain
