#pragma once

#include "core/ModelledGearUnit.h"
#include "dsp/AmpChannel.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Amps
{
// How an amp unit chooses which of its channels plays.
enum class ChannelChoice
{
    selector,  // an AmpChannelSelector: with prefixes it routes ids by prefix and binds the panel's knobs to the
               // requested channel (full form); without them every id reaches every channel (short form)
    single,    // one channel: every id goes to it
    own,       // the unit switches itself: it overrides processChannels, routeParameter and prepareChannels
};

// What an amp unit is beyond its channels: constexpr data beside each model.
struct AmpModel
{
    GearModel unit;                               // names, parameter list, layout row, pack name, state flag
    int defaultChannel = 0;                       // selector: the channel that plays after construction
    std::span<const char* const> prefixes {};     // selector: per channel index; missing ones are empty
    std::span<const char* const> prefixedIds {};  // selector: knob ids that take the requested channel's prefix
    ChannelChoice choice = ChannelChoice::selector;
    float inputLevel = 1.0f;                      // gain before the channels
    float outputLevel = 1.0f;                     // gain after them
};

// An amp unit that owns one or more amp channels: "power" leaves the block untouched; otherwise the block is
// scaled by the model's input level, runs through the playing channel, and is scaled by its output level.
// A selector switches channels with a 100 ms fade-out and fade-in and sets the panel-refresh flag; the
// oversampling choice reaches every channel's setIntMode, which keeps it to the channel's own table.
//
// Parameter changes reach parameterChanged on the audio thread before the block (the slot delivers them); the
// constructors' own calls stay direct.
class AmpUnit : public ModelledGearUnit
{
public:
    using Context = juce::dsp::ProcessContextReplacing<float>;
    using Channel = ModellingDSP::AmpChannelGenericProcessor;
    using Channels = std::vector<std::unique_ptr<Channel>>;

    // `channels` in channel-index order; the unit owns them. `model` must outlive the unit.
    AmpUnit (const AmpModel& model, Channels channels);
    ~AmpUnit() override;

    // [audio thread]
    void process (const Context& context) noexcept override;
    // [audio thread] "power" sets the switch; then every id, "power" included, goes to routeParameter.
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    // [message thread] A full-form selector's layout for the requested channel (atomic), else the registry's.
    juce::String getGuiXml() override;
    // [audio thread]
    void setOversampling (int choice) override;

    const AmpModel& getAmpModel() const noexcept { return ampModel; }
    int getNumChannels() const noexcept { return (int) channels.size(); }
    Channel& getChannel (int index) const { return *channels.at ((size_t) index); }
    bool hasSelector() const noexcept { return selector.has_value(); }
    const ModellingDSP::BrastokDSP::AmpChannelSelector& getSelector() const { return selector.value(); }

protected:
    // [audio thread] The channels over the block, with the power on and the input level applied.
    virtual void processChannels (const Context& context) noexcept;
    // [audio thread; direct from constructors] Must not allocate for the unit's own ids.
    virtual void routeParameter (const juce::String& id, float value);
    // Sizes and clears the channels for the prepared block size and channel count.
    virtual void prepareChannels (const juce::dsp::ProcessSpec& spec);

    const AmpModel& ampModel;
    const Channels channels;
    std::optional<ModellingDSP::BrastokDSP::AmpChannelSelector> selector;
};
} // namespace Amps
