#pragma once

#include "core/GearFactory.h"
#include "core/ModelledGearUnit.h"
#include "dsp/FilterBank.h"
#include "players/snapshot/ProfilePlayer.h"

#include <memory>

// An amp model that is one compiled-in snapshot behind its own knobs: "Benmel", "Gelex", "Kunsor", "Letmek"
// and "Razel". The snapshot chain (input response, amp core pair, output response, compensation), then the
// model's level trim and one output filter. The knobs (0..10) map straight onto the chain: gain, bass,
// mid, treble and master positions (value / 10), presence and depth gains of both cores ("tone" does
// nothing). Nothing is pushed at construction: the chain starts at the capture's own positions while the
// knobs read 5, and a knob reaches the chain when it changes. "power" off passes the block unchanged.
class TessmarkExtraProcessor : public ModelledGearUnit
{
public:
    // [message thread] `snapshot` (the bytes of a ".ZQSnapshot" image) is read here and not kept.
    TessmarkExtraProcessor (const GearModel& model, const RadeRedavuvo2::SnapshotUnitInfo& info, const void* snapshot,
                            size_t snapshotSize);
    ~TessmarkExtraProcessor() override;

    // The factory's creator: the unit of request.snapshot with its compiled-in snapshot; the empty unit's
    // stand-in (null) for a request without one.
    static std::unique_ptr<GearProcessor> create (const RadeRedavuvo2::GearRequest& request);

    // [audio thread] Allocation-free; blocks longer than the prepared maximum run in pieces.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    void setOversampling (int choice) override { player.setOversampling (choice); }
    int getLatencySamples() override;

    const ProfilingPlayer::ProfilePlayer& getChain() const noexcept { return player; }
    float getLevelTrim() const noexcept { return levelTrim; }

    // The models, in the order of RadeRedavuvo2::snapshotUnits.
    static std::span<const GearModel> models();

private:
    ProfilingPlayer::ProfilePlayer player;
    const float levelTrim; // linear, after the chain
    ModellingDSP::BrastokDSP::FilterBank eq;
    juce::uint32 maxBlock = 512;
};
