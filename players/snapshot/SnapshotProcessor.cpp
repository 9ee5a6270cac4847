/*
 * Wraps one player as a gear unit and carries its state to and from the rig's parameter tree.
 * Audio goes through process, which first passes on waiting head notices and then runs the player
 * unless the power parameter is off. Saving packs the player's values into an XML string. Loading
 * checks that string and the snapshot file it names before it touches the player, then sets
 * oversampling, knobs and level, the snapshot and the cabinet response, in that order.
 */
#include "players/snapshot/SnapshotProcessor.h"

#include "players/snapshot/SnapshotLayouts.h"
#include "core/GearTexts.h"
#include "core/MessageSide.h"
#include "core/OnDemandPool.h"
#include "core/StateReading.h"
#include "players/snapshot/SnapshotFolders.h"
#include "players/snapshot/SnapshotPanel.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SnapshotFiles.h"

#include <cmath>

namespace
{
constexpr GearTexts::ParameterRow parameterRows[] = { GearTexts::switchRow ("power", 1.0f) };

constexpr const char* snapshotsMarker = "/Brastok/Snapshots/";
// The position here is the control index that setControl takes, and saveExtraState lists its
// values in the same order. The strings are also property names in saved states: after a rename,
// older states would restore that knob to 5.
constexpr const char* knobIds[] = { "gain", "bass", "mid", "treble", "master" };

// The panel's level knob runs from -12 to +12 dB.
constexpr float minLevelDb = -12.0f, maxLevelDb = 12.0f;

juce::MemoryBlock compiledInDefaultSnapshot()
{
    const auto* file = vandrel::resources::findEmbeddedFile (vandrel::resources::defaultSnapshotFile);
    jassert (file != nullptr);
    return file != nullptr ? juce::MemoryBlock (file->data, file->size) : juce::MemoryBlock();
}

// A number of a saved state, limited to the control's range; the fallback for anything not a finite number.
float restoredNumber (const juce::var& value, float low, float high, float fallback)
{
    // Values that went through XML come back as strings, so strings must be accepted. An absent
    // property is a void var, fails this test and gets the fallback.
    if (! (value.isDouble() || value.isInt() || value.isInt64() || value.isString()))
        return fallback;
    const auto number = (float) vandrel::state::readDouble (value);
    // The finite test comes first because jlimit would let NaN through. With the range 0 to 10,
    // "25" becomes 10, while an infinite value gives the fallback, not the limit.
    return std::isfinite (number) ? juce::jlimit (low, high, number) : fallback;
}
} // namespace

// Members are built in declaration order: the player takes a pointer to defaultSnapshot and the
// parameters read parameterXml, so both must stay declared ahead of their users.
SnapshotProcessor::SnapshotProcessor()
    : parameterXml (GearTexts::writeParameterList (parameterRows)),
      defaultSnapshot (compiledInDefaultSnapshot()),
      player (true, &defaultSnapshot),
      parameters (*this, stateType, parameterXml),
      headNotice ([this] (bool isHead) {
          if (setPropertiesCallback)
          {
              juce::NamedValueSet properties;
              properties.set ("isHead", isHead);
              setPropertiesCallback (properties);
          }
      })
{
    // The player's notices go out once this unit plays (see HeadNotice), the default snapshot's first.
    player.isHeadCallback = [this] (bool isHead) { headNotice.request (isHead); };
    player.deliverPendingHeadNotice();

    attachParameterListeners (parameters);
}

SnapshotProcessor::~SnapshotProcessor()
{
    // The panel reads the player: it goes first.
    panelComponents.clear();
    // headNotice is declared after the player and so destroyed before it; clearing the callback
    // keeps the player from reaching it in between.
    player.isHeadCallback = nullptr;
}

void SnapshotProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Stands ahead of the power test so that a bypassed unit still tells the rig about its head.
    headNotice.raiseRequested();

    if (powerOn)
        player.process (context);
}

void SnapshotProcessor::parameterChanged (const juce::String& id, float value)
{
    if (id == "power")
        powerOn = value == 1.0f;
}

void SnapshotProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    player.prepare (spec);
}

juce::String SnapshotProcessor::getGuiXml()
{
    return SnapshotLayouts::texts().find ("SnapshotPlayer");
}

juce::Component* SnapshotProcessor::createCustomComponent()
{
    if (! RadeRedavuvo2::MessageSideLock::isHeldByThisThread())
        return nullptr;

    for (auto* component : panelComponents)
        if (auto* holder = dynamic_cast<ProfilingPlayerGUI::SnapshotHolder*> (component))
            return holder;

    return panelComponents.add (new ProfilingPlayerGUI::SnapshotHolder (player));
}

void SnapshotProcessor::prefetch (const juce::ValueTree&, double sampleRate)
{
    const auto* file = vandrel::resources::findEmbeddedFile (vandrel::resources::defaultSnapshotFile);
    if (file == nullptr)
        return;
    // Parsed only for its two responses and their rate. Both tasks below capture content by
    // reference, so it has to outlive them.
    const auto content = ProfilingPlayer::readSnapshot (file->data, file->size, ProfilingPlayer::SnapshotSource::memory);
    if (! content.has_value())
        return;
    // The chain's stages have no length limit.
    vandrel::runSideBySide ([&] { IRConvolver::prefetchConversion (content->input, content->sampleRate, 0.0f, sampleRate); },
                            [&] { IRConvolver::prefetchConversion (content->output, content->sampleRate, 0.0f, sampleRate); });
}

//==============================================================================
juce::String SnapshotProcessor::snapshotNameOf (const juce::String& path)
{
    if (! path.containsIgnoreCase (snapshotsMarker))
        return {};
    // "/home/me/Brastok/Snapshots/Pack/A.ZQSnapshot" gives "Pack/A.ZQSnapshot". The empty result
    // for outside paths makes a later restore stop early.
    return path.fromFirstOccurrenceOf (snapshotsMarker, false, true);
}

std::optional<juce::File> SnapshotProcessor::snapshotFileOf (const juce::String& name)
{
    // getChildFile would return an absolute path unchanged, so such a name is turned away before
    // the join.
    if (name.isEmpty() || juce::File::isAbsolutePath (name))
        return std::nullopt;

    const auto folder = ProfilingPlayer::getSnapshotsFolder();
    const auto file = folder.getChildFile (name);
    // The join resolves "..", so "../A.ZQSnapshot" lands beside the folder and fails the child
    // test. The extension comparison is case-sensitive.
    if (! file.isAChildOf (folder) || file.getFileExtension() != ".ZQSnapshot" || ! file.existsAsFile())
        return std::nullopt;
    return file;
}

void SnapshotProcessor::saveExtraState (juce::ValueTree& tree)
{
    const auto& switcher = player.switcher;
    // These are tenths of the knob scale: a stored 0.55 is written as 5.5, the scale on which
    // loadExtraState calls setControl.
    const float stored[] = { switcher.storedGain, switcher.storedBass, switcher.storedMid, switcher.storedTreble,
                             switcher.storedMaster };

    juce::ValueTree state ("RealPlayer");
    state.setProperty ("profileFilename", snapshotNameOf (player.currentSnapshotPath), nullptr);
    for (size_t i = 0; i < std::size (knobIds); ++i)
        state.setProperty (knobIds[i], stored[i] * 10.0f, nullptr);
    state.setProperty ("level", switcher.levelDb.load(), nullptr);
    state.setProperty ("lastIRPath", player.irName, nullptr);
    state.setProperty ("oversampling", switcher.oversampling.load(), nullptr);

    tree.setProperty ("data", state.toXmlString(), nullptr);
}

void SnapshotProcessor::loadExtraState (const juce::ValueTree& tree)
{
    const auto text = tree.getProperty ("data").toString();
    if (text.isEmpty())
        return;

    const auto xml = vandrel::state::parseXml (text);
    if (xml == nullptr || ! xml->hasTagName ("RealPlayer"))
        return;
    const auto state = juce::ValueTree::fromXml (*xml);

    // Looked up before anything is changed: if the snapshot is gone, the knobs, level,
    // oversampling and cabinet response stay as they were.
    const auto file = snapshotFileOf (state.getProperty ("profileFilename").toString());
    if (! file.has_value())
        return;

    auto& switcher = player.switcher;
    switcher.oversampling = juce::jlimit (0, ModellingDSP::BrastokDSP::OversampledLambdaProcessor::numFactors - 1,
                                          (int) restoredNumber (state.getProperty ("oversampling"), 0.0f, 3.0f, 0.0f));

    // The knobs and the level reach the switcher (and its stored copies) before the snapshot is loaded, so
    // its chain starts at them: no panel needs to exist for a restored rig to play them.
    float knobs[std::size (knobIds)];
    for (size_t i = 0; i < std::size (knobIds); ++i)
    {
        knobs[i] = restoredNumber (state.getProperty (knobIds[i]), 0.0f, 10.0f, 5.0f);
        switcher.setControl ((int) i, knobs[i]);
    }
    // A state without a level takes the player's restoredLevel, which is updated below and so
    // becomes the fallback of the next restore.
    const float level = restoredNumber (state.getProperty ("level"), minLevelDb, maxLevelDb, player.restoredLevel);
    switcher.setLevel (level);
    player.restoredLevel = level;

    // What a browser row shows of the file, then the file itself, keeping the restored knobs.
    ProfilingPlayer::DescriptionHolder description;
    vandrel::EncodedPicture picture;  // decoded when a panel first shows it
    ProfilingPlayer::readSnapshotFileInfo (*file, ProfilingPlayer::ProfilePlayerSwitcher::maxFileBytes, description, picture);
    player.loadSnapshotFile (file->getFullPathName(), picture, description, false, true);
    player.applyControlValues (true, knobs[0], knobs[1], knobs[2], knobs[3], knobs[4], level);

    // An empty name, "Default IR", a relative path or a file that fails to load leaves the cabinet
    // response as the snapshot load left it. irName takes the path only after a successful load.
    const auto irPath = state.getProperty ("lastIRPath").toString();
    if (irPath == "Disabled")
        player.disableCabinetIR();
    else if (irPath.isNotEmpty() && irPath != "Default IR" && juce::File::isAbsolutePath (irPath)
             && player.cabinetIR.loadImpulseResponseFile (juce::File (irPath), 0))
        player.irName = irPath;
}
