/*
 * Passes snapshots to the switcher and mirrors the accepted one in the fields the panel polls. A
 * load goes to the switcher first. The knob values come back through a callback, which runs when
 * the chain is really loaded and so possibly after the load call has returned. That callback
 * reaches applyControlValues, which reads the snapshotFeatures the switcher has filled. The head
 * flag takes its own path, through takeHeadFlag to the owner's callback, and also decides in
 * process whether the cabinet stage runs.
 */
#include "players/snapshot/RealPlayerProcessor.h"

#include "players/snapshot/SnapshotFolders.h"
#include "resources/DefaultImpulse.h"

namespace ProfilingPlayerGUI
{
RealPlayerProcessor::RealPlayerProcessor (bool rigCabinets, juce::MemoryBlock* defaultSnapshot)
    : useRigCabinets (rigCabinets)
{
    for (auto* values : { &controlValues, &defaultControlValues })
        for (size_t i = 0; i < values->size(); ++i)
            (*values)[i] = i < 5 ? 5.0f : 0.0f;

    loadSnapshotAndResetControls = [this] (juce::String path, vandrel::EncodedPicture picture, ProfilingPlayer::DescriptionHolder description) {
        loadSnapshotFile (path, picture, description, true);
    };
    loadSnapshotKeepingControls = [this] (juce::String path, vandrel::EncodedPicture picture, ProfilingPlayer::DescriptionHolder description) {
        loadSnapshotFile (path, picture, description, false);
    };

    ProfilingPlayer::getSnapshotsFolder().createDirectory();
    ProfilingPlayer::getSnapshotResponsesFolder().createDirectory();

    cabinetIR.normalise = true;
    irName = "Default IR";
    cabinetIR.loadFromMemory (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize,
                              defaultCabinetSamples);
    irDisabled = false;

    // Nobody can have set isHeadCallback yet, so the head notice of this load stays pending and is
    // posted for later.
    if (defaultSnapshot != nullptr)
        loadAmpFromMemory (*defaultSnapshot);
}

RealPlayerProcessor::~RealPlayerProcessor()
{
    // Done while all members still exist, because the call posted by takeHeadFlag captures this.
    alive.revoke();
}

void RealPlayerProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    switcher.prepare (spec);
    // With the rig's cabinets the stage never plays: its response stays stored (state, panel) and is neither
    // converted nor built for the host rate.
    if (! useRigCabinets)
        cabinetIR.prepare (spec);
    deliverPendingHeadNotice();
}

void RealPlayerProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    switcher.process (context);

    if (isHead.load (std::memory_order_relaxed) && ! useRigCabinets && ! irDisabled.load (std::memory_order_relaxed))
    {
        cabinetIR.process (context);
        context.getOutputBlock().multiplyBy (2.0f);
    }

    // With the cabinet stage playing, 2.0 x 0.5 cancel out; without it, the switcher's initial
    // levelGain of 2.0 is what this half brings back to 1.
    context.getOutputBlock().multiplyBy (0.5f);
}

void RealPlayerProcessor::loadAmpFromMemory (juce::MemoryBlock& snapshot)
{
    if (switcher.state.load (std::memory_order_acquire) > 0)
        return;

    // The description, picture and features are members, not locals, because the switcher writes
    // them when the chain is loaded, just as the lambda then reads them.
    switcher.loadFromMemory (
        snapshot.getData(), snapshot.getSize(), loadedDescription, loadedPicture,
        [this] (float gain, float bass, float mid, float treble, float master) {
            applyControlValues (false, gain, bass, mid, treble, master, restoredLevel);
            snapshotDescription = loadedDescription;
            snapshotPicture = std::move (loadedPicture);
            newSnapshotPending = true;
            takeHeadFlag (loadedDescription.kind);
        },
        true, snapshotFeatures);
}

bool RealPlayerProcessor::loadSnapshotFile (const juce::String& path, const vandrel::EncodedPicture& picture,
                                            const ProfilingPlayer::DescriptionHolder& description, bool resetControls,
                                            bool atKnobPositions)
{
    // juce::File expects an absolute path, so an empty or relative one is turned away before a
    // File is made from it.
    if (! juce::File::isAbsolutePath (path))
        return false;

    ProfilingPlayer::InitialControls initialControls;
    if (resetControls)
        initialControls = [this] (float gain, float bass, float mid, float treble, float master) {
            // restoredLevel is read when this runs, not when the load is requested.
            applyControlValues (false, gain, bass, mid, treble, master, restoredLevel);
        };

    if (! switcher.loadFromFile (snapshotFeatures, juce::File (path), std::move (initialControls), atKnobPositions))
        return false;

    snapshotDescription = description;
    snapshotPicture = picture;
    newSnapshotPending = true;
    takeHeadFlag (description.kind);
    currentSnapshotPath = path;
    return true;
}

const juce::Image& RealPlayerProcessor::getSnapshotImage (const std::shared_ptr<vandrel::PictureBudget>& budget)
{
    return snapshotPicture.get (budget);
}

void RealPlayerProcessor::applyControlValues (bool fromState, float gain, float bass, float mid, float treble,
                                              float master, float level)
{
    // Bass, mid and treble share the tone stack's flag: features {true, false, true} light gain
    // and master only.
    const bool cap = snapshotFeatures[0], toneStack = snapshotFeatures[1], powerAmp = snapshotFeatures[2];
    controlFlags = { cap, toneStack, toneStack, toneStack, powerAmp };

    const float values[] = { gain, bass, mid, treble, master, level };
    // Assigning a number changes the value behind each juce::Value, so whatever refers to the same
    // value follows it.
    for (size_t i = 0; i < controlValues.size(); ++i)
        controlValues[i] = values[i];

    controlsChanged = fromState ? 1 : 2;

    if (! fromState)
        for (size_t i = 0; i < 5; ++i)
            defaultControlValues[i] = values[i];
}

void RealPlayerProcessor::disableCabinetIR()
{
    irName = "Disabled";
    // The response stays loaded in cabinetIR; process merely skips the stage.
    irDisabled = true;
}

void RealPlayerProcessor::takeHeadFlag (const juce::String& kind)
{
    // Compared exactly, letter case included.
    isHead = kind == "Amp Head";
    // Set after isHead, so that a prepare on another thread that sees the notice also sees the new
    // flag.
    isHeadPending = true;
    deliverPendingHeadNotice();

    // No callback yet (a unit being built sets it, and its slot connects what it calls, before the next
    // message): try again then, on the message thread.
    if (isHeadPending.load())
        alive.post ([this] { deliverPendingHeadNotice(); });
}

void RealPlayerProcessor::deliverPendingHeadNotice()
{
    if (isHeadPending.load() && isHeadCallback)
    {
        // Cleared before the call: a notice raised from inside the callback then stays pending
        // instead of being wiped afterwards.
        isHeadPending = false;
        isHeadCallback (isHead.load());
    }
}
} // namespace ProfilingPlayerGUI
