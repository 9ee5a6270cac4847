#pragma once

#include "core/DirtManager.h"
#include "core/UserFile.h"

#include <array>
#include <atomic>

// The store of MIDI assignments: which controller moves which global parameter, and which program
// numbers recall which preset files ("scenes").
//
// Threads. The message thread (menus, files, construction) owns every list. The audio thread
// (MidiProcessor) reads and completes learns without locking or allocating:
//  - the per-parameter lists are sized once, at construction, and never change length; their
//    entries are read and written through getMidiCC/setMidiCCAt and getLearnFlag/setLearnFlag,
//    which are atomic on both threads;
//  - the audio thread never touches `switches`: it reads a fixed-size copy of the scene numbers
//    (published by publishScenes) and hands a learnt scene number back through a lock-free slot,
//    which applyPendingSceneEdits writes into `switches` on the message thread.
class MidiManager
{
public:
    struct SceneEntry
    {
        juce::File preset;
        int program = -1;
    };

    // Scenes beyond this count are kept and saved but cannot be recalled by MIDI.
    static constexpr int maxRecallableScenes = 512;
    // Most scenes a user adds: at the longest path (4096 characters of up to 4 bytes) they still fit
    // maxScenesBytes, so the list the plug-in writes is always read back.
    static constexpr int maxScenes = 1000;

    // Largest MIDI map and scene texts read from a file. A map names each parameter at most once (a few
    // kB); scenes are added one by one by the user (about 40 bytes each). A larger file is refused whole.
    static constexpr size_t maxMidiMapBytes = size_t (1) << 20;
    static constexpr size_t maxScenesBytes = size_t (16) << 20;

    // Copies the parameter manager's labels and ids, then reads "midi.ini" and "scenes.ini".
    explicit MidiManager (BrastokGUI::DirtManager& manager);
    // Writes "midi.ini" and "scenes.ini".
    ~MidiManager();

    // [message thread] The name's index, or -1 when it is not in the list (nothing stored then).
    int setMidiCC (const juce::String& name, int cc);
    void setInUse (const juce::String& name, bool used);

    // [any thread] Entry i of midiCCs / learnFlags; out-of-range reads give -1 / false and writes do nothing.
    int getMidiCC (int index) const noexcept;
    void setMidiCCAt (int index, int cc) noexcept;
    bool getLearnFlag (int index) const noexcept;
    void setLearnFlag (int index, bool learning) noexcept;
    int getNumParameters() const noexcept { return numParameters; }

    juce::String midiMapToString() const;
    // Scenes whose path holds the separator ";" cannot be written and are left out.
    juce::String scenesToString() const;
    // Both return true when every pair of the text was taken (a last empty field after ";" is
    // normal); a pair that names no parameter, no absolute preset path or no number is skipped.
    bool loadMidiMapFromString (const juce::String& text);
    bool loadScenesFromString (const juce::String& text);

    // [message thread] A scene for a preset file, with no number until one is learnt. A file that is
    // already a scene (paths compared ignoring case) adds nothing. A path the scene text cannot keep
    // (holding ";", too long, no preset) and a scene past maxScenes are refused: nothing changes and
    // `problem` says why. Returns the scene's index, or -1 when refused.
    int addScene (const juce::File& preset, juce::String& problem);

    // [message thread] Copies the scene numbers of `switches` to the audio thread's table. Call after
    // editing `switches` directly; the text loader and applyPendingSceneEdits call it themselves.
    void publishScenes() noexcept;
    // [message thread] Writes a scene number learnt on the audio thread into `switches` (appending a
    // scene without a preset when the waiting index is past the end), then publishes. Call before
    // reading `switches` after a scene learn ends.
    void applyPendingSceneEdits();

    // The files, in the MIDI folder; each is created empty, with its folder, when missing.
    static juce::File getMidiIniFile();
    static juce::File getScenesIniFile();

    std::atomic<bool> rebuildRequested { false };
    std::atomic<bool> presetRowsChanged { false };
    BrastokGUI::DirtManager* parameterManager = nullptr;
    // -1: nothing is learnt; 0 or more: index of the parameter waiting for a number; -2: the scene
    // at learnSwitchIndex waits for a number.
    std::atomic<int> learnIndex { -1 };
    std::atomic<int> learnSwitchIndex { -1 };
    juce::StringArray parameterNames;
    juce::StringArray parameterIds;
    juce::Array<int> midiCCs;       // entries only through getMidiCC / setMidiCCAt
    juce::Array<bool> inUse;
    juce::Array<bool> learnFlags;   // entries only through getLearnFlag / setLearnFlag
    juce::Array<SceneEntry> switches;

    // MIDI input state, kept by MidiProcessor. The guard is 1 from a posted scene load until the load
    // ends or the next block's countdown; the bank select numbers are written on the audio thread only.
    std::atomic<int> sceneLoadGuard { 0 };
    int bankSelectMsb = 1;
    int bankSelectLsb = 0;

    // [audio thread] The scene table as the audio thread sees it.
    int getRecallableSceneCount() const noexcept;
    int getSceneProgram (int index) const noexcept;
    bool sceneHasPreset (int index) const noexcept;
    // [audio thread] Stores a learnt number for the scene at `switchIndex` in the audio table and hands
    // it to the message thread. Never allocates.
    void learnSceneNumber (int switchIndex, int program) noexcept;

private:
    struct RecallableScene
    {
        std::atomic<int> program { -1 };
        std::atomic<bool> hasPreset { false };
    };

    const int numParameters;
    vandrel::UserFile midiFile, scenesFile;
    std::array<RecallableScene, maxRecallableScenes> recallable;
    std::atomic<int> recallableCount { 0 };
    // Packed {switch index, program} of the last scene learnt on the audio thread; -1 when none.
    std::atomic<juce::int64> pendingSceneLearn { -1 };

    JUCE_DECLARE_NON_COPYABLE (MidiManager)
};
