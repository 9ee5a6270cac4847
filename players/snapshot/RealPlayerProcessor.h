#pragma once

#include "core/MessageSide.h"
#include "dsp/IRConvolver.h"
#include "players/snapshot/ProfilePlayerSwitcher.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>

namespace ProfilingPlayerGUI
{
// The snapshot player behind the Snapshot Player unit: one snapshot at a time through the switcher, what
// the panel shows and edits (description, picture, knob values and indicators), the head flag for the rig
// and a cabinet stage that plays after a head snapshot unless the rig's own cabinets take its place.
//
// [message thread] construction, loads, applyControlValues, disableCabinetIR, and every field the panel
// reads; the head callback is only ever called here. [message side] prepare. [audio thread] process and
// setOversampling; they read only atomics and the switcher's audio side.
class RealPlayerProcessor
{
public:
    using LoadFunction = std::function<void (juce::String, vandrel::EncodedPicture, ProfilingPlayer::DescriptionHolder)>;

    // Creates the snapshots and cabinet-response folders when missing (failures ignored), loads the default
    // cabinet response and, when given, the default snapshot, whose hand-over then waits for the first blocks.
    RealPlayerProcessor (bool useRigCabinets, juce::MemoryBlock* defaultSnapshot);
    ~RealPlayerProcessor();

    // The switcher and, unless the rig's cabinets take its place, the cabinet stage; then a head notice that
    // no callback has taken yet is delivered.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // [audio thread] The switcher, the cabinet stage after a head snapshot (when the rig's cabinets do not
    // take its place and it is not disabled) at twice its level, then half level: with the rig's cabinets
    // the output is chain x levelGain x 0.5, unity at the initial level of 6 dB. Allocation-free.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] The slot's oversampling choice, the chains' factor index.
    void setOversampling (int factorIndex) noexcept { switcher.setOversampling (factorIndex); }

    // Loads a compiled-in snapshot image, unless any snapshot was loaded before. Its description, picture,
    // knob values (and the level value restoredLevel) and head flag become the shown ones once it is loaded.
    void loadAmpFromMemory (juce::MemoryBlock& snapshot);

    // Loads the snapshot file at `path` (absolute) whose picture and description a browser row has read.
    // The file is read and checked first: false when it cannot be read or is refused, and then the playing
    // snapshot, description, picture, head flag and path stay. Otherwise the description, picture, head
    // flag and path are taken at once and the chain follows through the switcher's hand-over. With
    // resetControls the capture's knob values, the level value restoredLevel and the knob indicators reach
    // the panel once the snapshot is loaded; without, the panel's values stay. With atKnobPositions the
    // chain starts at the switcher's knob positions instead of the capture's (a restored state).
    bool loadSnapshotFile (const juce::String& path, const vandrel::EncodedPicture& picture,
                           const ProfilingPlayer::DescriptionHolder& description, bool resetControls,
                           bool atKnobPositions = false);

    // Knob values for the panel: gain, bass, mid, treble, master on 0..10 and the level in dB. From a
    // state (fromState) only the values change (controlsChanged 1); from a load the five become the
    // double-click defaults too (controlsChanged 2). The indicators follow the last snapshot's flags.
    void applyControlValues (bool fromState, float gain, float bass, float mid, float treble, float master, float level);

    void disableCabinetIR();

    // Calls isHeadCallback with isHead when a notice waits and the callback is set.
    void deliverPendingHeadNotice();

    const bool useRigCabinets;
    // Told whether the snapshot is an amp head; set by the owner, called on the message side only.
    std::function<void (bool)> isHeadCallback;
    std::atomic<bool> isHeadPending { false };
    float restoredLevel = 6.0f; // dB: the level value a resetting load hands to the panel

    ProfilingPlayer::DescriptionHolder snapshotDescription; // shown by the panel
    // [message thread] The picture the panel shows, decoded under `budget` at the first call after the load:
    // a player that no panel shows never decodes it.
    const juce::Image& getSnapshotImage (const std::shared_ptr<vandrel::PictureBudget>& budget = nullptr);
    bool newSnapshotPending = false; // the panel's timer takes the new description and clears it
    ProfilingPlayer::DescriptionHolder loadedDescription;   // a memory load's Info

    // 0: nothing new; 1: controlValues changed; 2: controlValues and defaultControlValues changed.
    int controlsChanged = 0;
    juce::Array<bool> controlFlags; // gain, bass, mid, treble, master indicators
    std::array<juce::Value, 6> controlValues;        // gain, bass, mid, treble, master (0..10), level (dB)
    std::array<juce::Value, 6> defaultControlValues; // the snapshot's own first five; the sixth stays 0
    bool snapshotFeatures[3] {};                     // capEnabled, tonestackEnabled, hasPoweramp
    std::atomic<bool> irDisabled { false };
    std::atomic<bool> isHead { false };
    juce::String irName { "Default IR" }; // "Default IR", "Disabled" or a response file's path
    IRConvolver cabinetIR;
    ProfilingPlayer::ProfilePlayerSwitcher switcher;
    LoadFunction loadSnapshotAndResetControls, loadSnapshotKeepingControls;
    juce::String currentSnapshotPath;

    static constexpr int defaultCabinetSamples = 2048;

private:
    void takeHeadFlag (const juce::String& kind);

    vandrel::EncodedPicture loadedPicture, snapshotPicture; // a memory load's picture, and the one shown

    RadeRedavuvo2::AliveToken alive;

    JUCE_DECLARE_NON_COPYABLE (RealPlayerProcessor)
};
} // namespace ProfilingPlayerGUI
