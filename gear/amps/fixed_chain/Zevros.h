#pragma once

#include "gear/amps/fixed_chain/FixedChainUnit.h"
#include "gear/amps/fixed_chain/StandardChannel.h"

namespace FixedChain
{
namespace zevros
{
    extern const StandardChannelData clean;      // channel 0: "gainClean", "masterClean", the default
    extern const StandardChannelData lead;       // channel 1: "gain", "master"
    extern const StandardChannelData leadBoost;  // channel 2: "gain", "master"
    extern const FixedChainModel model;
} // namespace zevros

// Three standard channels without prefixes (every id reaches all three; each acts on its own ids), chosen by
// the switches "chan" and "boost": chan 0 plays the clean channel, chan 1 the lead channel, or with boost on
// the boosted lead channel.
class ZevrosProcessor final : public FixedChainUnit
{
public:
    ZevrosProcessor();

    int getChanSwitch() const noexcept { return chanSwitch; }
    bool isBoostOn() const noexcept { return boostOn; }

protected:
    // [audio thread] "chan" and "boost" always request a channel (and a panel refresh); then every id goes
    // to the selector.
    void routeParameter (const juce::String& id, float value) override;

private:
    int chanSwitch = 0;
    bool boostOn = false;
};
} // namespace FixedChain
