#pragma once

#include "dsp/FilterBank.h"
#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

namespace FixedChain
{
namespace statvak
{
    // Channels 0, 1, 2 with the id prefixes "_LD_", "_CR_", "_CL_"; each adds "focus" (a mid peak behind
    // the tone stack), "tight" (a bank ahead of the cascade) and "prepost" (the tone stack ahead of it).
    extern const StandardChannelData lead, crunch, clean;
    extern const FixedChainModel model;
} // namespace statvak

// Three standard channels behind the channel selector, after two banks of the unit: an input shelf that
// always runs, and ahead of it the EL34 voicing while "el34" is exactly 1 (the "Power Tube" setting).
class StatvakProcessor final : public FixedChainUnit
{
public:
    StatvakProcessor();

    // [message thread] "Tube Settings", then "Power Tube" bound to "el34" ("6L6", "EL34").
    juce::Array<ModuleSettings> getModuleSettings() override;

    bool isEl34() const noexcept { return el34; }
    const ModellingDSP::BrastokDSP::FilterBank& getInputShelf() const noexcept { return inputShelf; }
    const ModellingDSP::BrastokDSP::FilterBank& getEl34Bank() const noexcept { return el34Bank; }

protected:
    void processChannels (const Context& context) noexcept override;
    void routeParameter (const juce::String& id, float value) override;
    void prepareChannels (const juce::dsp::ProcessSpec& spec) override;

private:
    ModellingDSP::BrastokDSP::FilterBank inputShelf, el34Bank;
    bool el34 = false;  // read once a block
};
} // namespace FixedChain
