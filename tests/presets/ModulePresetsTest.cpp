/*
 * Saves, lists, loads and resets the preset of a single gear slot, with PresetManager called
 * through its PresetManagerHelper interface. The slot builds its units from a small factory table,
 * and scripted dialogs record what was asked and answer with a chosen path. A new unit reaches the
 * slot only after the message loop has run, so steps that may replace the unit go through change,
 * which waits for it. Presets are tied to units by the root tag of their XML, while the folder
 * they are kept in follows the unit's item name. Both preset roots lie in folders set up for the
 * test.
 */
#include "presets/PresetManager.h"
#include "core/FolderPaths.h"
#include "core/SafeFileWrite.h"
#include "core/ZevoZeveviz.h"
#include "tests/support/CostMeter.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using RadeRedavuvo2::GearFactory;
using RadeRedavuvo2::GearRegistration;
using RadeRedavuvo2::GearRequest;
using RadeRedavuvo2::ZevoZeveviz;

namespace
{
// A unit with one parameter whose item name the test chooses.
struct NamedUnit : GearProcessor
{
    // The type becomes the root tag of the parameter state and also the first item name. Tests
    // change itemName later without touching the tag, so the folder and the stored unit can be
    // checked apart.
    explicit NamedUnit (const char* type)
        : manager (*this, type, R"(<Parameters><parameter id="level" min="0" max="10" default="1"/></Parameters>)"),
          itemName (type)
    {
    }
    // Read from the state's tag, so a test sees which unit was really built.
    const juce::String getName() const override { return manager.parameterState.state.getType().toString(); }
    juce::String getCurrentItemName() override { return itemName; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }

    BrastokGUI::DirtManager manager;
    juce::String itemName;
};

// Does not override getDirtManager, which makes it the unit without parameters for the reset test.
struct BareUnit : GearProcessor
{
    const juce::String getName() const override { return "Bare"; }
};

std::unique_ptr<GearProcessor> makeFoo (const GearRequest&) { return std::make_unique<NamedUnit> ("Foo"); }
std::unique_ptr<GearProcessor> makeBar (const GearRequest&) { return std::make_unique<NamedUnit> ("Bar"); }
std::unique_ptr<GearProcessor> makeBare (const GearRequest&) { return std::make_unique<BareUnit>(); }
// The names double as the root tags a preset file may carry. "Zork" and "none", used further down,
// are left out so that they are refused.
const GearRegistration table[] = { { "Foo", makeFoo }, { "Bar", makeBar }, { "Bare", makeBare } };

struct ModulePresets : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Has to come before the managers and the two root paths below, which are worked out while the
    // fixture is being built.
    vandrel::test::ScopedXdgFolders folders;
    GearFactory factory { table, {}, {} };
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager globals { owner, "RadeRedavuvo2",
                                      R"(<Parameters><parameter id="inVolume" min="-70" max="26" default="0"/></Parameters>)" };
    ZevoZeveviz amp { {}, false };
    juce::OwnedArray<ZevoZeveviz> pre, post, cabs;
    PresetManager manager { globals, amp, pre, post, cabs, {} };
    vandrel::test::ScriptedDialogs dialogs;
    ZevoZeveviz slot { {}, true };
    // Calls go through the base class, the same type of pointer the slot is given in the
    // constructor.
    PresetManagerHelper& helper = manager;
    const juce::File userRoot { getAppDataFolder() + "Module Presets" };
    const juce::File factoryRoot { getDataFolder() + "/Module Presets" };

    // The factory must be set before setGear, which looks "Foo" up in it. Waiting for the unit
    // here means that each test starts with Foo in place and level at 1.
    ModulePresets()
    {
        manager.dialogs = &dialogs;
        slot.setGearFactory (&factory);
        slot.presetManagerHelper = &manager;
        change ([this] { slot.setGear ("Foo", nullptr, false); });
    }

    // Runs `fn`, then the message loop until the slot holds a new unit; the unit, or null when none came.
    GearProcessor* change (const std::function<void()>& fn)
    {
        auto* before = slot.newestProcessor;
        fn();
        for (int i = 0; i < 40 && slot.newestProcessor == before; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return slot.newestProcessor != before ? slot.newestProcessor : nullptr;
    }

    // Fetch it anew after each change, since the unit before it has been replaced. Valid only
    // while the slot holds Foo or Bar: on Bare the cast gives null.
    NamedUnit& unit() { return *dynamic_cast<NamedUnit*> (slot.newestProcessor); }
    float level() { return unit().manager.parameterState.getRawParameterValue ("level")->load(); }
    // The host takes values from 0 to 1, so on this 0 to 10 range a level of 4 is sent as 0.4.
    void setLevel (float v)
    {
        auto* p = unit().manager.parameterState.getParameter ("level");
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    static juce::File write (const juce::File& file, const juce::String& text)
    {
        // replaceWithText needs the parent folder to exist. The check below is an EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }
};
} // namespace

// Save: the dialog opens in the user folder of the item name, warns before overwriting, and the slot's
// settings text lands with CR LF line ends under the chosen name plus the extension.
TEST_F (ModulePresets, SaveWritesTheSlotTextIntoTheItemsUserFolder)
{
    setLevel (4.0f);
    // Action 0 saves, 1 loads and 2 resets.
    helper.doAction (&slot, 0);
    // An ASSERT, because the next line reads the last entry and there must be one.
    ASSERT_EQ (dialogs.shown.size(), 1u);
    const auto& request = dialogs.shown.back().request;
    EXPECT_EQ (request.title, "Save Preset");
    EXPECT_EQ (juce::File (request.folder), userRoot.getChildFile ("Foo"));
    EXPECT_EQ (request.patterns, "*.zqpreset");
    EXPECT_NE (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // The answer has no extension; the saved file is expected to have gained ".zqpreset".
    dialogs.answer (userRoot.getChildFile ("Foo/Mine").getFullPathName());
    const auto saved = userRoot.getChildFile ("Foo/Mine.zqpreset");
    // Compares raw bytes rather than text, so that the line ends count. The separate check for CR
    // LF makes sure the slot's text has line breaks at all.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (saved.loadFileAsData (bytes));
    EXPECT_EQ (bytes, vandrel::textFileBytes (slot.getSlotState()));
    EXPECT_TRUE (bytes.toString().contains ("\r\n"));
    EXPECT_EQ (helper.getModulePresets (0, &slot), juce::Array<juce::File> { saved });

    // A cancelled dialog writes nothing.
    helper.doAction (&slot, 0);
    dialogs.cancel();
    EXPECT_EQ (helper.getModulePresets (0, &slot).size(), 1);
}

// Item names from downloaded files never lead outside "Module Presets/".
TEST_F (ModulePresets, ItemNamesStayInsideTheModulePresetsFolder)
{
    // The expected names follow from dropping the separators, then leading dots and tildes, with
    // "_" standing in when nothing is left. "../x" becomes "..x" and then "x"; "~/x" becomes "~x"
    // and then "x"; ".." becomes empty and so "_".
    const struct { const char* itemName; const char* folder; } cases[] = {
        { "../x", "x" }, { "a/b", "ab" }, { "..", "_" }, { "", "_" }, { ".hidden", "hidden" }, { "~", "_" }, { "~/x", "x" },
    };
    for (const auto& c : cases)
    {
        unit().itemName = c.itemName;
        helper.doAction (&slot, 0);
        EXPECT_EQ (juce::File (dialogs.shown.back().request.folder), userRoot.getChildFile (c.folder)) << c.itemName;
        // Called for its effect on disk: after listing the factory presets, the item's folder
        // exists even though it holds none.
        helper.getModulePresets (1, &slot);
        EXPECT_TRUE (factoryRoot.getChildFile (c.folder).isDirectory()) << c.itemName;
    }
    // Sweeps both homes for stray folders. A folder passes if it is one of the two roots, lies
    // inside one or leads to one, so an "x" created beside "Module Presets" would fail.
    for (const auto& home : { folders.configHome(), folders.dataHome() })
        for (const auto& dir : home.findChildFiles (juce::File::findDirectories, true))
            EXPECT_TRUE (dir.isAChildOf (userRoot) || dir.isAChildOf (factoryRoot) || userRoot.isAChildOf (dir)
                         || factoryRoot.isAChildOf (dir) || dir == userRoot || dir == factoryRoot)
                << dir.getFullPathName();
}

// Listing: every ".zqpreset" below the factory (1) or user (0) folder of the item name, same names in
// two subfolders included; a component that is no slot lists nothing and does nothing.
TEST_F (ModulePresets, ListsAreRecursiveAndOnlyForSlots)
{
    const auto foo = factoryRoot.getChildFile ("Foo");
    const juce::Array<juce::File> factoryFiles { write (foo.getChildFile ("one/p.zqpreset"), "<Foo/>"),
                                                 write (foo.getChildFile ("two/p.zqpreset"), "<Foo/>"),
                                                 write (foo.getChildFile ("q.zqpreset"), "<Foo/>") };
    // Holds valid preset text, so only its extension keeps it out of the list.
    write (foo.getChildFile ("r.txt"), "<Foo/>");
    const auto userFile = write (userRoot.getChildFile ("Foo/u.zqpreset"), "<Foo/>");

    auto listed = helper.getModulePresets (1, &slot);
    EXPECT_EQ (listed.size(), 3);
    // Checked by membership, since the order of a recursive search is not part of what is tested.
    for (const auto& f : factoryFiles)
        EXPECT_TRUE (listed.contains (f)) << f.getFullPathName();
    EXPECT_EQ (helper.getModulePresets (0, &slot), juce::Array<juce::File> { userFile });

    // A plain component stands for a caller that is not a slot. The same calls are made with null.
    juce::Component other;
    EXPECT_TRUE (helper.getModulePresets (0, &other).isEmpty());
    EXPECT_TRUE (helper.getModulePresets (1, nullptr).isEmpty());
    for (int action : { 0, 1, 2 })
    {
        EXPECT_EQ (change ([&] { helper.doAction (&other, action); }), nullptr);
        helper.doAction (nullptr, action);
    }
    EXPECT_EQ (change ([&] { helper.loadModulePreset (&other, userFile); }), nullptr);
    // Actions 0 and 1 would have opened a save or load dialog for a real slot.
    EXPECT_TRUE (dialogs.shown.empty());
}

// Loading sets the unit named by the root tag with the file's settings and its base name as
// "modulePresetName"; a tag the factory does not know, a missing or a non-XML file changes nothing.
TEST_F (ModulePresets, LoadingSwitchesToTheStoredUnitOrChangesNothing)
{
    const auto folder = userRoot.getChildFile ("Foo");
    // Carries an old preset name on purpose: after loading, the name must come from the file,
    // "Warm", and not from the stored text.
    const auto warm = write (folder.getChildFile ("Warm.zqpreset"), "<Foo modulePresetName=\"Old\"><PARAM id=\"level\" value=\"5\"/></Foo>");
    // A Bar preset kept in Foo's folder, to show that the root tag picks the unit and the folder
    // does not.
    const auto other = write (folder.getChildFile ("Other.zqpreset"), "<Bar><PARAM id=\"level\" value=\"7\"/></Bar>");

    // Through the load dialog.
    helper.doAction (&slot, 1);
    EXPECT_EQ (dialogs.shown.back().request.title, "Load Preset");
    // The load starts only when the dialog is answered, so the answer is the step that change has
    // to wrap.
    ASSERT_NE (change ([&] { dialogs.answer (warm.getFullPathName()); }), nullptr);
    EXPECT_EQ (unit().getName(), "Foo");
    EXPECT_FLOAT_EQ (level(), 5.0f);
    EXPECT_EQ (unit().manager.parameterState.state["modulePresetName"].toString(), "Warm");

    ASSERT_NE (change ([&] { helper.loadModulePreset (&slot, other); }), nullptr);
    EXPECT_EQ (unit().getName(), "Bar");
    EXPECT_FLOAT_EQ (level(), 7.0f);
    EXPECT_EQ (unit().manager.parameterState.state["modulePresetName"].toString(), "Other");

    // Two tags the factory does not know, a text that is not XML, a path with no file, and a
    // folder in place of a file.
    const juce::File refused[] = { write (folder.getChildFile ("Unknown.zqpreset"), "<Zork><PARAM id=\"level\" value=\"2\"/></Zork>"),
                                   write (folder.getChildFile ("Empty.zqpreset"), "<none/>"),
                                   write (folder.getChildFile ("Text.zqpreset"), "level = 3"),
                                   folder.getChildFile ("Missing.zqpreset"), folder };
    for (const auto& file : refused)
    {
        EXPECT_EQ (change ([&] { helper.loadModulePreset (&slot, file); }), nullptr) << file.getFileName();
        // Bar was the last unit loaded. The requested name is checked too, so a refused file must
        // not even leave a request behind.
        EXPECT_EQ (slot.getRequestedGearName(), "Bar") << file.getFileName();
    }
}

// Reset rebuilds the same unit with its defaults; a unit without parameters is left alone.
TEST_F (ModulePresets, ResetRebuildsTheUnitWithDefaults)
{
    // Gives the reset something to clear: a level away from its default of 1, and a preset name.
    setLevel (8.0f);
    unit().manager.parameterState.state.setProperty ("modulePresetName", "Warm", nullptr);
    ASSERT_NE (change ([&] { helper.doAction (&slot, 2); }), nullptr);
    EXPECT_EQ (unit().getName(), "Foo");
    EXPECT_FLOAT_EQ (level(), 1.0f);
    EXPECT_FALSE (unit().manager.parameterState.state.hasProperty ("modulePresetName"));

    ASSERT_NE (change ([&] { slot.setGear ("Bare", nullptr, false); }), nullptr);
    EXPECT_EQ (change ([&] { helper.doAction (&slot, 7); }), nullptr);
    EXPECT_EQ (slot.getRequestedGearName(), "Bare");
}

// A module preset with 10 MB of automation bindings loads in time and memory in proportion to what it
// keeps: its own parameter's binding, and other ids only up to the owner's bound.
TEST_F (ModulePresets, TenMegabytesOfAutomationDataStayBounded)
{
    // Builds id and number pairs, "level;3;gone0;1;gone1;2" and so on, with the numbers running
    // from 1 to 18 and round again. The loop stops once 10 MB are reached, which takes several
    // hundred thousand ids that the unit has no parameter for.
    juce::MemoryOutputStream bindings;
    bindings << "level;3";
    for (int i = 0; bindings.getDataSize() < (size_t (10) << 20); ++i)
        bindings << ";gone" << i << ";" << (i % 18 + 1);
    const auto file = write (userRoot.getChildFile ("Foo/Busy.zqpreset"),
                             "<Foo automationData=\"" + bindings.toString() + "\"><PARAM id=\"level\" value=\"2\"/></Foo>");

    GearProcessor* loaded = nullptr;
    // The memory limit is 40 times the size of the text. Waiting for the new unit is part of what
    // is measured.
    vandrel::test::expectWithin ("10 MB of automation data", 30.0, size_t (400) << 20,
                                 [&] { loaded = change ([&] { helper.loadModulePreset (&slot, file); }); });
    ASSERT_NE (loaded, nullptr);
    const auto& manager = unit().manager;
    EXPECT_EQ (manager.getAutomationNumber ("level"), 3);
    // Equal to the bound, not just below it: unknown ids are kept until the limit is reached and
    // the rest are dropped.
    EXPECT_EQ (manager.getAutomationBindings().size(), BrastokGUI::DirtManager::maxAutomationBindings);
}
