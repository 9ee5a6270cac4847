#pragma once

#include "core/GearProcessor.h"
#include "players/snapshot/HeadNotice.h"
#include "players/snapshot/RealPlayerProcessor.h"

#include <optional>

// The gear unit "Snapshot Player" (catalogue name "SnapshotPlayer"): plays the snapshots the user picks in its
// panel through a RealPlayerProcessor, starting with the compiled-in default snapshot, and tells the rig
// whether the snapshot is an amp head (property "isHead" through setPropertiesCallback, on the message
// thread, once the unit plays; "head" again when it leaves its slot). Its one parameter "power" bypasses it.
//
// State: the property "data" of the parameter tree holds a "RealPlayer" tree: the snapshot by its path
// inside the snapshots folder, the five knobs (0..10), the level (dB), the cabinet response and the
// oversampling choice. A restore loads the snapshot and sets the knobs and the level in the player
// itself, so a rig restored without an editor plays them.
class SnapshotProcessor : public GearProcessor
{
public:
    SnapshotProcessor();
    ~SnapshotProcessor() override;

    const juce::String getName() const override { return "Snapshot Player"; }
    // [audio thread] The player; with "power" off the block passes unchanged.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // [audio thread] "power": on only at exactly 1.
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    BrastokGUI::DirtManager* getDirtManager() override { return &parameters; }
    juce::String getGuiXml() override;
    void setOversampling (int choice) override { player.setOversampling (choice); }
    juce::String getPackName() override { return "SNAPSHOT PLAYER"; }
    // [message side] The player's panel in its SnapshotHolder, built on the first call and kept in
    // panelComponents; later calls return the same holder. Null off the message side.
    juce::Component* createCustomComponent() override;
    // [audio thread] Raises "isHead" true for the rig: it gets its cabinets back.
    void gearRemoved() override { headNotice.raise (true); }
    int getLatencySamples() override { return player.switcher.getLatencySamples(); }
    void saveExtraState (juce::ValueTree& tree) override;
    void loadExtraState (const juce::ValueTree& tree) override;
    // Non-real-time: new responses of both chains and of the cabinet stage play from the block that takes them.
    void setNonRealtime (bool offline) noexcept override
    {
        GearProcessor::setNonRealtime (offline);
        player.cabinetIR.installInLine = offline;
        for (auto& chain : player.switcher.players)
            for (auto* stage : { &chain->pre, &chain->post })
                stage->installInLine = offline;
    }

    ProfilingPlayerGUI::RealPlayerProcessor& getPlayer() noexcept { return player; }

    // The catalogue's prefetch: the conversions for the host rate that a build makes of the default snapshot's
    // two responses.
    static void prefetch (const juce::ValueTree& settings, double sampleRate);

    // "profileFilename" of a snapshot path: the part after "/Brastok/Snapshots/" (any letter case), or empty.
    static juce::String snapshotNameOf (const juce::String& path);
    // The snapshot file a saved "profileFilename" names: a ".ZQSnapshot" file inside the snapshots folder
    // that exists; nothing for anything else (absolute paths, "..", other extensions, folders).
    static std::optional<juce::File> snapshotFileOf (const juce::String& name);

    static constexpr const char* stateType = "SnapshotPlayer";

private:
    const juce::String parameterXml;
    juce::MemoryBlock defaultSnapshot;
    ProfilingPlayerGUI::RealPlayerProcessor player;
    BrastokGUI::DirtManager parameters;
    ProfilingPlayerGUI::HeadNotice headNotice;
    bool powerOn = true;
};
