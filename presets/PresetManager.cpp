/*
 * Turns the whole rig into one binary tree and back, and handles the smaller preset files that
 * hold a single slot's unit. Saving copies the global parameter tree and adds one property per
 * slot: XML text for pedals, amp and effects, a binary block for cabinets. Loading checks the
 * bytes first, converts a sibling product's tree when it meets one, then fills the slots before
 * the globals. The keep flags set at load time are members that the apply step reads. Data that
 * fails a check leaves the affected slot, or the whole rig, as it was.
 */
#include "presets/PresetManager.h"

#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/FolderWalk.h"
#include "core/GearProcessor.h"
#include "core/SafeFileWrite.h"
#include "core/ZevoZeveviz.h"
#include "core/StateReading.h"
#include "gui/FileDialogs.h"
#include "presets/TessmarkImport.h"

#include <cmath>

using RadeRedavuvo2::ZevoZeveviz;

namespace
{
// Saving and the module preset folders both ask here, so they agree on which unit a slot holds:
// the newest one when that pointer is set, otherwise the current one.
GearProcessor* unitOf (ZevoZeveviz& slot)
{
    return slot.newestProcessor != nullptr ? slot.newestProcessor : slot.getCurrentProcessor();
}

// The slot's settings text, built from a copy of its unit's tree.
juce::String slotStateText (ZevoZeveviz& slot)
{
    auto* unit = unitOf (slot);
    if (unit == nullptr)
        return {};

    // An empty unit may report no manager of its own; its built-in one is used instead, so an
    // empty slot can still be saved as text. Only a unit with neither gives an empty text, which
    // clears a pedal or effect slot on load.
    auto* manager = unit->getDirtManager();
    if (manager == nullptr)
        if (auto* blank = dynamic_cast<BlankFXProcessor*> (unit))
            manager = &blank->dirtManager;
    if (manager == nullptr)
        return {};

    // The extra properties go into the copy, so the live parameter tree does not collect them.
    auto tree = manager->parameterState.copyState();
    tree.setProperty ("automationData", manager->getAutomationString(), nullptr);
    tree.setProperty ("os", slot.oversamplingChoice.load(), nullptr);
    unit->saveExtraState (tree);
    return tree.toXmlString();
}

// The cabinet unit's parameter tree (a copy) as a binary block; empty without a parameter manager.
juce::MemoryBlock cabinetBlock (ZevoZeveviz& slot)
{
    auto* unit = unitOf (slot);
    auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr;
    // There is no fallback to the blank unit's manager here. The empty block that results is
    // stored as it is, and on loading it means "keep the cabinet that is there".
    if (manager == nullptr)
        return {};

    auto tree = manager->parameterState.copyState();
    tree.setProperty ("automationData", manager->getAutomationString(), nullptr);
    tree.setProperty ("os", slot.oversamplingChoice.load(), nullptr);
    unit->saveExtraState (tree);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A slot text that the framework's parser can take safely; an unsafe one counts as not parsing.
bool parsesSafely (const juce::String& text) { return vandrel::state::parseXml (text) != nullptr; }

// Reduces the stored cabinet reference to a bare name. An empty one becomes "defaultcab", but a
// text that resolves to nothing, such as "..", leaves "cabfile" empty, and the default loader test
// depends on that.
void repairCabinetReference (juce::ValueTree& tree)
{
    const auto cabfile = tree["cabfile"].toString();
    tree.setProperty ("cabfile", cabfile.isNotEmpty() ? PresetManager::resolveCabPackName (cabfile) : juce::String ("defaultcab"),
                      nullptr);
}

// Run after the repair, which has already filled in a missing reference, so this is true only for
// a loader whose reference resolved to nothing.
bool isDefaultCabLoader (const juce::ValueTree& tree)
{
    return tree.hasType ("CabLoader") && tree["cabfile"].toString().isEmpty();
}

const juce::String presetExtension (".zqpreset");
const juce::String modulePresetsName ("Module Presets");

// The item name of the slot's unit; a slot always holds a unit, at least the empty one.
juce::String itemNameOf (ZevoZeveviz& slot)
{
    auto* unit = unitOf (slot);
    return unit != nullptr ? unit->getCurrentItemName() : juce::String();
}

// The app data path is joined without a separator, so it has to end with one; the factory path
// below gets its "/" here.
juce::File userModulePresets (const juce::String& itemName)
{
    return PresetManager::modulePresetFolder (juce::File (getAppDataFolder() + modulePresetsName), itemName);
}

juce::File factoryModulePresets (const juce::String& itemName)
{
    return PresetManager::modulePresetFolder (juce::File (getDataFolder() + "/" + modulePresetsName), itemName);
}
} // namespace

PresetManager::PresetManager (BrastokGUI::DirtManager& globalParameters, ZevoZeveviz& amp, Slots& pre, Slots& post,
                              Slots& cabs, juce::String folder)
    : parameterManager (globalParameters), ampSlot (amp), preSlots (pre), postSlots (post), cabSlots (cabs),
      presetsFolder (std::move (folder))
{
}

PresetManager::~PresetManager() = default;

// An empty presetName keeps the name already held; any other becomes the current name as well as
// the stored one.
void PresetManager::saveState (juce::MemoryBlock& destination, const juce::String& presetName)
{
    auto state = parameterManager.parameterState.copyState();
    state.setProperty ("version", 129, nullptr);

    for (int i = 0; i < preSlots.size(); ++i)
        state.setProperty ("pedal" + juce::String (i), slotStateText (*preSlots[i]), nullptr);
    state.setProperty ("amp", slotStateText (ampSlot), nullptr);
    for (int i = 0; i < postSlots.size(); ++i)
        state.setProperty ("fx" + juce::String (i), slotStateText (*postSlots[i]), nullptr);
    for (int i = 0; i < cabSlots.size(); ++i)
    {
        const juce::Identifier name ("cab" + juce::String (i));
        const auto block = cabinetBlock (*cabSlots[i]);
        // JUCE compares two empty blocks through memcmp on null pointers: an empty block over an empty
        // block is left as it is.
        const auto* existing = state.getProperty (name).getBinaryData();
        if (block.getSize() == 0 && existing != nullptr && existing->getSize() == 0)
            continue;
        state.setProperty (name, block, nullptr);
    }

    if (presetName.isNotEmpty())
        currentPresetName = presetName;
    state.setProperty ("presetName", currentPresetName, nullptr);

    // With false the stream replaces what destination held rather than appending. The block gets
    // its final size when the stream is destroyed on return.
    juce::MemoryOutputStream out (destination, false);
    state.writeToStream (out);
}

// Example: keepFlags 0x00010001 keeps the levels and the double tracker, while routing comes from
// the preset. presetName is used only for a sibling product's state; our own presets carry their
// name in the tree.
void PresetManager::loadState (const void* data, int sizeInBytes, const juce::String& presetName, juce::uint32 keepFlags)
{
    keepLevels = (keepFlags & 0xffu) != 0;
    keepRouting = (keepFlags & 0xff00u) != 0;
    keepDoubleTracker = (keepFlags & 0xff0000u) != 0;

    // Must come before the cast to size_t, where a negative size would turn into a huge one.
    if (sizeInBytes <= 0)
        return;
    auto state = readState (data, (size_t) sizeInBytes);
    if (state.hasType ("Tessmark2"))
        importTessmarkState (state, presetName, 0);
    else
        applyState (state);
}

// Returns an invalid tree for anything refused, and applyState then does nothing. Only the two
// known root types get through.
juce::ValueTree PresetManager::readState (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > vandrel::state::maxStateBytes)
        return {};

    if (const auto text = vandrel::state::xmlTextFromBinary (data, size); text.isNotEmpty())
    {
        // Text that parses settles the matter: a root other than "Tessmark2" is refused without
        // trying the binary reader. Text that does not parse falls through to it.
        if (const auto xml = vandrel::state::parseXml (text))
            return xml->hasTagName ("Tessmark2") ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    auto state = vandrel::state::readBinaryTree (data, size);
    return state.hasType ("RadeRedavuvo2") ? state : juce::ValueTree();
}

void PresetManager::applyState (juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    if (keepLevels || keepRouting || keepDoubleTracker)
    {
        juce::StringArray kept;
        if (keepLevels)
            kept.addArray ({ "inVolume", "outVolume", "gate" });
        if (keepRouting)
            kept.add ("routing");
        if (keepDoubleTracker)
            kept.add ("doubleTracker");

        // Kept parameters are handled by writing their live values over the preset's own, so
        // replaceState at the end puts back what is already set. Each child is a handle on shared
        // data, so this changes the caller's tree.
        for (auto child : state)
        {
            if (! child.hasType ("PARAM"))
                continue;
            const auto id = child["id"].toString();
            if (kept.contains (id))
                if (auto* value = parameterManager.parameterState.getRawParameterValue (id))
                    child.setProperty ("value", juce::String (value->load()), nullptr);
        }
    }

    if (! state.hasType ("RadeRedavuvo2"))
        return;

    // A missing property reads as empty text. That empties a pedal or effect slot but leaves the
    // amp alone, and text that does not parse leaves any of them unchanged.
    auto applySlotText = [] (ZevoZeveviz& slot, const juce::String& text, bool emptyClears) {
        if (text.isEmpty())
        {
            if (emptyClears)
                slot.setGear ("none", nullptr, false);
        }
        else if (parsesSafely (text))
        {
            slot.setGearFromXml (text);
        }
    };

    // The slots here set the count, not the preset: with 4 pedal slots, a stored "pedal4" is never
    // read.
    for (int i = 0; i < preSlots.size(); ++i)
        applySlotText (*preSlots[i], state["pedal" + juce::String (i)].toString(), true);
    applySlotText (ampSlot, state["amp"].toString(), false);
    for (int i = 0; i < postSlots.size(); ++i)
        applySlotText (*postSlots[i], state["fx" + juce::String (i)].toString(), true);
    for (int i = 0; i < cabSlots.size(); ++i)
        applyCabinet (*cabSlots[i], state["cab" + juce::String (i)]);

    // Globals the state does not name keep their values; a value that is not a finite number gives
    // the default rather than reaching the DSP as NaN.
    parameterManager.replaceState (state);
    currentPresetName = state.hasProperty ("presetName") ? state["presetName"].toString() : juce::String (noPresetName);
}

// The stored value's type picks the path: a binary block or XML text is repaired and loaded, and
// anything else, including a missing property, gives a default cabinet loader.
void PresetManager::applyCabinet (ZevoZeveviz& slot, const juce::var& stored)
{
    if (const auto* block = stored.getBinaryData())
    {
        // An empty block is what saving writes for a cabinet unit without a parameter manager.
        if (block->isEmpty())
            return;
        auto tree = vandrel::state::readBinaryTree (*block);
        if (! tree.isValid())
            return;  // damaged block: the slot keeps its cabinet
        repairCabinetReference (tree);
        if (isDefaultCabLoader (tree))
            slot.setGear ("CabLoader", nullptr, false);
        else
            slot.setGearFromTree (tree);
        return;
    }

    if (stored.isString())
    {
        const auto text = stored.toString();
        if (text.isEmpty())
            return;
        juce::String repaired;
        if (const auto xml = vandrel::state::parseXml (text))
        {
            auto tree = juce::ValueTree::fromXml (*xml);
            if (tree.isValid())
            {
                repairCabinetReference (tree);
                if (isDefaultCabLoader (tree))
                {
                    slot.setGear ("CabLoader", nullptr, false);
                    return;
                }
                repaired = tree.toXmlString();
            }
        }
        // Still empty when the text did not parse or gave no valid tree; the slot then keeps its
        // cabinet.
        if (repaired.isNotEmpty())
            slot.setGearFromXml (repaired);
        return;
    }

    slot.setGear ("CabLoader", nullptr, false);
}

juce::String PresetManager::resolveCabPackName (juce::String name)
{
    // Has to run before the plain ".zqc" cut, because both markers begin with ".zqc" themselves.
    // "My.zqcabpacknew_Big.zqc" gives "Big" here; the later cut alone would give "My".
    for (const char* marker : { ".zqcabpacknew_", ".zqcabpack_" })
        if (name.contains (marker))
            name = name.fromFirstOccurrenceOf (marker, false, true).upToFirstOccurrenceOf (".zqc", false, true);

    // Example: "C:\cabs\Old.zqc" becomes "Old".
    if (name.contains (".zqc"))
        name = name.fromLastOccurrenceOf ("/", false, false)
                   .fromLastOccurrenceOf ("\\", false, false)
                   .upToFirstOccurrenceOf (".zqc", false, true);

    // A cabinet name is looked up by name only: no folder part may survive, whatever the text held.
    name = name.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    if (name == "." || name == "..")
        return {};
    return name;
}

// Mode 0 applies the converted tree to the rig and leaves state as passed. Any other mode only
// hands the tree back through state and touches no slot or member, which the preset index relies
// on when it converts files on its scanning thread.
void PresetManager::importTessmarkState (juce::ValueTree& state, const juce::String& presetName, int mode)
{
    auto converted = vandrel::tessmark::convertState (state, presetName);
    if (mode == 0)
        applyState (converted);
    else
        state = converted;
}

//==============================================================================
vandrel::FileDialogRunner& PresetManager::dialogRunner() const
{
    return dialogs != nullptr ? *dialogs : vandrel::nativeFileDialogs();
}

// Example: "../x" loses its slash, then its dots, and gives the folder "x"; "..." has nothing left
// and gives "_".
juce::File PresetManager::modulePresetFolder (const juce::File& root, const juce::String& itemName)
{
    // Item names come from downloaded files too (cabinet names): "/" and the like go, and leading
    // dots and tildes, so neither "..", a hidden name nor a home folder ("~") can come out.
    auto name = juce::File::createLegalFileName (itemName).trimCharactersAtStart (".~");
    if (name.isEmpty())
        name = "_";
    const auto folder = root.getChildFile (name);
    // A last check that the result sits directly in root; any other outcome falls back to "_".
    return folder.getParentDirectory() == root ? folder : root.getChildFile ("_");
}

// Action 0 saves the slot's unit to a file and 1 loads one, both through a dialog; any other value
// resets the unit to its defaults.
void PresetManager::doAction (juce::Component* component, int action)
{
    auto* slot = dynamic_cast<ZevoZeveviz*> (component);
    if (slot == nullptr)
        return;

    auto* unit = unitOf (*slot);
    if (unit == nullptr)
        return;
    const auto folder = userModulePresets (unit->getCurrentItemName());
    folder.createDirectory();

    // The answer comes later: the slot or this manager may be gone by then.
    const auto whenAnswered = [slotPointer = juce::Component::SafePointer<ZevoZeveviz> (slot),
                               alive = std::weak_ptr<bool> (lifetime)] (auto&& fn)
    {
        return [slotPointer, alive, fn] (juce::String path)
        {
            if (slotPointer != nullptr && ! alive.expired())
                fn (*slotPointer, std::move (path));
        };
    };

    if (action == 0)
    {
        saveFileChooser ("Save Preset", folder.getFullPathName(), "*" + presetExtension,
                         whenAnswered ([] (ZevoZeveviz& target, juce::String path)
                         {
                             // A name saved without the extension would never be listed.
                             if (! path.endsWith (presetExtension))
                                 path << presetExtension;
                             // An empty answer has become just ".zqpreset" by now, which is not
                             // absolute, so nothing is written.
                             if (! juce::File::isAbsolutePath (path))
                                 return;
                             const juce::File file (path);
                             if (const auto text = target.getSlotState(); text.isNotEmpty() && ! file.isDirectory())
                                 vandrel::replaceFileText (file, text);
                         }),
                         dialogRunner());
    }
    else if (action == 1)
    {
        openFileChooser ("Load Preset", folder.getFullPathName(), "*" + presetExtension,
                         whenAnswered ([this] (ZevoZeveviz& target, juce::String path)
                         {
                             if (juce::File::isAbsolutePath (path))
                                 static_cast<PresetManagerHelper*> (this)->loadModulePreset (&target, juce::File (path));
                         }),
                         dialogRunner());
    }
    else if (auto* manager = unit->getDirtManager())
    {
        // The same unit, rebuilt with its default settings.
        slot->setGear (manager->parameterState.state.getType().toString(), nullptr, false);
    }
}

// Source 0 lists the user's folder for the slot's current item, any other value the factory one.
juce::Array<juce::File> PresetManager::getModulePresets (int source, juce::Component* component)
{
    auto* slot = dynamic_cast<ZevoZeveviz*> (component);
    if (slot == nullptr)
        return {};

    const auto itemName = itemNameOf (*slot);
    const auto folder = source == 0 ? userModulePresets (itemName) : factoryModulePresets (itemName);
    folder.createDirectory();
    return vandrel::files::findFilesInside (folder, "*" + presetExtension);
}

// The file is plain XML text for one unit, unlike a whole-rig preset with the same extension.
// Every check comes before the slot is touched, so a refused file leaves its unit in place.
void PresetManager::loadModulePreset (juce::Component* component, const juce::File& file)
{
    auto* slot = dynamic_cast<ZevoZeveviz*> (component);
    if (slot == nullptr)
        return;

    juce::MemoryBlock bytes;
    if (vandrel::readFileBytes (file, vandrel::state::maxStateBytes, bytes) != vandrel::ReadStatus::ok)
        return;
    const auto xml = vandrel::state::parseXml (vandrel::state::textFromBytes (bytes.getData(), bytes.getSize()));
    if (xml == nullptr)
        return;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // A tag the factory builds nothing for would put the empty unit in the slot.
    const auto& factory = slot->getGearFactory();
    if (factory.creatorFor (factory.resolve (tree.getType().toString()).key) == nullptr)
        return;

    // The unit's tree carries the file's base name along: "Clean.zqpreset" is stored as "Clean".
    tree.setProperty ("modulePresetName", file.getFileNameWithoutExtension(), nullptr);
    slot->setGearFromXml (tree.toXmlString());
}
