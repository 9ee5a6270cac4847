#pragma once

#include "core/GearLayouts.h"
#include "core/GearProcessor.h"
#include "core/GearTexts.h"
#include "core/MessageSide.h"
#include "dsp/LevelMeter.h"
#include "dsp/LinearPhaseOversampler.h"
#include "dsp/LinearRamp.h"

#include <atomic>
#include <optional>
#include <span>
#include <utility>

// The frame of the mixing units (channel strips, equalisers, compressors, tape, preamps, de-esser, gates,
// filter and transient units) and of the rack compressors built like them.
//
// A unit is a MixingUnit constructed on its constant MixingUnitData, plus its own DSP and a few hooks:
//
//   power on:   input meter -> processHostRate -> oversampler (processOversampled at the oversampled rate)
//               -> processAfterOversampler -> output meter -> output gain (ramped, 0.02 s unless the data
//               says otherwise, from the unit's output parameter in dB)
//   power off:  the oversampler's latency delay (the same delay as the processed path), or nothing for a
//               unit without an oversampler. Meters, unit DSP and output gain stand still.
//
// What the data switches:
//   - largestStageCount: -1 for a unit without an oversampler (processHostRate is then its whole
//     processing, getLatencySamples is 0); otherwise "dvoversampling" requests 0..largestStageCount stages
//     of 2x (3 for the menu's 8x, 5 for 32x). Every chain of that range is built in prepare; a change is
//     applied behind a 0.2 s fade out and in, at the silent sample, where prepareOversampled is called
//     again with the new rate and block size. prepare calls prepareOversampled at the largest factor
//     first, so a unit sizes its buffers there and never allocates in prepareOversampled afterwards.
//   - hasMeter: the input and output level meters run (peak of the channel mean per block) and
//     getMeterValue returns meterValue (input peak, output peak) while power is on, 0 while it is off.
//   - menu: the oversampling menu ("No Oversampling", "2x Linear Phase", ... up to the largest count) or
//     none; a unit with a menu of its own sets `own` and overrides makeDrovaskMenu.
//   - outputParameter: the id of the dB parameter that drives the output gain (-100 dB or below is
//     silence), or null for a unit without one; outputRampSeconds is the gain's glide.
//   - menuHeader: the menu's first header, when it is not the unit's name.
//
// Parameters: the unit's list (GearTexts rows; mixingRows below has the common ones) builds the manager
// with the catalogue name as state type. "power", the output parameter and "dvoversampling" are the
// frame's; every other id goes to unitParameterChanged. "dvvolume", "dvrouting" and "dvsolo" are saved
// and restored like any parameter and change nothing. Changes reach the unit on the audio thread before
// its next block (GearProcessor::attachParameterListeners); knob paths there must not allocate (no
// set-by-name calls that build strings).
//
// Threads: process and the parameter changes on the audio thread; prepare on the host's prepare thread;
// the menu, its actions and getMeterValue on the message side.
namespace Mixing
{
enum class MixingMenu
{
    none,
    oversampling,
    own,
};

struct MixingUnitData
{
    const char* catalogueName = nullptr;      // the factory's name and the saved state's root tag
    const char* displayName = nullptr;        // getName, and the menu's first header
    const char* packName = "";                // getPackName
    std::span<const GearTexts::ParameterRow> parameters {};
    GearLayouts::Lookup layouts = nullptr;    // the family's layouts; the unit's is the one under catalogueName
    const char* outputParameter = nullptr;    // dB id of the output gain; null: none
    bool hasMeter = false;
    MixingMenu menu = MixingMenu::none;
    int largestStageCount = -1;               // -1: no oversampler
    const char* menuHeader = nullptr;         // the menu's first header; null: displayName
    float outputRampSeconds = 0.02f;          // glide of the output gain
};

// One named setting of a unit's fixed voicing (the set-by-name blocks: dynamics shaper, tube channel).
struct NamedSetting
{
    const char* name = nullptr;
    float value = 0.0f;
};

// The one-lamp meter of the channel strips, preamps and tape unit: 1 - sqrt (0.6 output / input), limited
// to 0..1, from the published peaks (linear). 1 while the output is silent, 0 once its peak reaches 1 / 0.6
// of the input's; 0 for a silent input.
float outputOverInputMeter (float inputLevel, float outputLevel) noexcept;

// The parameter rows every mixing unit shares, as its parameter lists write them.
namespace mixingRows
{
    inline constexpr const char* label = GearTexts::commonLabel;
    inline constexpr GearTexts::ParameterRow power { "power", 0.0f, 1.0f, 1.0f, true, label };
    inline constexpr GearTexts::ParameterRow dvvolume { "dvvolume", -100.0f, 24.0f, 0.0f, false, "drovaskparam", {}, 0.0f };
    inline constexpr GearTexts::ParameterRow dvrouting { "dvrouting", 0.0f, 4.0f, 0.0f, true, label };
    inline constexpr GearTexts::ParameterRow dvsolo { "dvsolo", 0.0f, 1.0f, 0.0f, true, label };
    inline constexpr GearTexts::ParameterRow dvoversampling { "dvoversampling", 0.0f, 3.0f, 0.0f, true, label };
    inline constexpr GearTexts::ParameterRow dvoversampling32x { "dvoversampling", 0.0f, 5.0f, 0.0f, true, label };
    // The drive knob (0..32) and the output level in dB of the strips, preamps and tape unit.
    inline constexpr GearTexts::ParameterRow gain { "gain", 0.0f, 32.0f, 0.0f, false, label };
    inline constexpr GearTexts::ParameterRow trim { "trim", -24.0f, 24.0f, 0.0f, false, label };

    // The whole list of a unit with one drive knob and a trim.
    inline constexpr GearTexts::ParameterRow gainAndTrim[] = { power, gain, trim, dvvolume, dvrouting, dvsolo, dvoversampling };
} // namespace mixingRows

class MixingUnit : public GearProcessor
{
public:
    ~MixingUnit() override;

    const juce::String getName() const override { return data.displayName; }
    // [audio thread] A block longer than the prepared maximum runs in pieces of at most that length, so
    // buffers sized in prepare are never overrun.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // [audio thread] The frame's ids, then the unit's (unitParameterChanged).
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    BrastokGUI::DirtManager* getDirtManager() override { return &dirtManager; }
    juce::String getGuiXml() override { return layoutText; }
    // The slot's oversampling choice does not reach mixing units: they follow "dvoversampling".
    void setOversampling (int) override {}
    juce::String getPackName() override { return data.packName; }
    // [message thread] 0..1; 0 without a meter or while power is off.
    float getMeterValue() override;
    bool hasMeter() override { return data.hasMeter; }
    bool hasDrovaskMenu() override { return data.menu != MixingMenu::none; }
    // [message thread] The oversampling menu: the unit's header, a separator, "Oversampling" and one ticked
    // choice per stage count. An item's action moves "dvoversampling" inside one change gesture.
    void makeDrovaskMenu (juce::PopupMenu& menu) override;
    // Delay of the oversampler's current chain in host samples, truncated; 0 before the first prepare.
    int getLatencySamples() override;

    const MixingUnitData& getData() const noexcept { return data; }
    bool isPowered() const noexcept { return power.load (std::memory_order_relaxed); }
    const ModellingDSP::BrastokDSP::LinearPhaseOversampler* getOversampler() const noexcept { return oversampler ? &*oversampler : nullptr; }
    const ModellingDSP::BrastokDSP::LinearRamp& getOutputGain() const noexcept { return outputGain; }
    const ModellingDSP::BrastokDSP::LevelMeter& getInputMeter() const noexcept { return inputMeter; }
    const ModellingDSP::BrastokDSP::LevelMeter& getOutputMeter() const noexcept { return outputMeter; }
    const juce::String& getParameterXml() const noexcept { return parameterXml; }

protected:
    // `unitData` must outlive the unit (constant data).
    explicit MixingUnit (const MixingUnitData& unitData);

    // The unit's DSP before the oversampler, at the host rate (the whole processing of a unit without an
    // oversampler). prepareHostRate runs first in prepare.
    virtual void prepareHostRate (const juce::dsp::ProcessSpec&) {}
    virtual void processHostRate (const juce::dsp::AudioBlock<float>&) noexcept {}
    // The unit's DSP inside the oversampler. prepareOversampled gets the oversampled rate and block size,
    // on the audio thread at a factor change: it must not allocate there.
    virtual void prepareOversampled (const juce::dsp::ProcessSpec&) {}
    virtual void processOversampled (const juce::dsp::AudioBlock<float>&) noexcept {}
    // The unit's DSP behind the oversampler, at the host rate (prepared in prepareHostRate).
    virtual void processAfterOversampler (const juce::dsp::AudioBlock<float>&) noexcept {}
    // [audio thread] An id that is not the frame's.
    virtual void unitParameterChanged (const juce::String&, float) {}
    // [message thread] The meter law, from the published peaks (linear) of the input and output meters.
    virtual float meterValue (float inputLevel, float outputLevel) const;

    // [message thread] Sets a parameter to a plain value inside one change gesture, notifying the host, as a
    // menu item does. The change reaches parameterChanged before the next block.
    void setParameterInGesture (const juce::String& id, float plainValue);
    // [message thread] A menu item action that does nothing once the unit is gone.
    template <typename Fn>
    auto menuAction (Fn&& fn) const
    {
        return alive.guard (std::forward<Fn> (fn));
    }

private:
    void processPiece (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    const MixingUnitData& data;
    const juce::String layoutText;
    std::atomic<bool> power { true };
    bool wasPoweredOff = false;  // audio thread: the chain holds audio from before the last power-off
    size_t maximumBlockSize = 0; // of the last prepare; 0 before it
    const juce::String parameterXml;
    ModellingDSP::BrastokDSP::LinearRamp outputGain;  // linear gain, ramped over data.outputRampSeconds
    ModellingDSP::BrastokDSP::LevelMeter inputMeter, outputMeter;
    std::optional<ModellingDSP::BrastokDSP::LinearPhaseOversampler> oversampler;
    BrastokGUI::DirtManager dirtManager;
    RadeRedavuvo2::AliveToken alive;  // menu actions do nothing once the unit is gone
};
} // namespace Mixing
