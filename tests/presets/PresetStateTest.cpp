/*
 * Saves, edits, damages and reloads preset states against a rig that has real slots and a real
 * preset manager but no audio. A test dresses a source rig, saves it to a memory block, and loads
 * that block, or an edited tree written back to bytes, into a second rig whose values differ. Gear
 * changes and loads finish on the message loop, so the rig must be settled before a slot is
 * inspected. Gear comes from a small test table, which lets a check identify a unit by its key and
 * a cabinet by its stored name. The last test needs no rig and only maps stored cabinet references
 * to bare names.
 */
#include "core/ZevoZeveviz.h"
#include "presets/PresetManager.h"
#include "core/StateReading.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <random>

using RadeRedavuvo2::ZevoZeveviz;

namespace
{
// Adds nothing to its base; it exists so the global parameters have a processor to belong to.
struct ParameterOwner : ModellingDSP::ProcessorBase
{
};

// The defaults matter to the checks: a routing of 2 or a cabmix of 0 in a fresh rig means that
// nothing was loaded over it.
const char* globalParameters = R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" type="float" min="-70" max="26" default="0" interval="0.01" centre="0"/>
  <parameter id="outVolume" label="Output Volume" type="float" min="-70" max="16" default="0" interval="0.01" centre="0"/>
  <parameter id="gate" label="Gate Threshold" type="float" min="-150" max="0" default="-150" interval="0.01"/>
  <parameter id="doubleTracker" label="Double Tracker" type="int" min="0" max="1" default="0"/>
  <parameter id="routing" label="Routing" type="int" min="0" max="4" default="2"/>
  <parameter id="cabmix" label="Cab Mix" type="float" min="-100" max="100" default="0" interval="0.01"/>
</Parameters>)";

// A unit with one knob; cabinet units keep the cabinet name as extra state.
template <bool isCabinet>
struct TestUnit : GearProcessor
{
    // The type serves both as the unit's name and as its parameter manager's type. The manager
    // receives a reference to the unit while the unit is still being built.
    explicit TestUnit (const juce::String& type)
        : name (type), manager (*this, type, R"(<Parameters><parameter id="level" min="0" max="10" default="5"/></Parameters>)")
    {
    }
    const juce::String getName() const override { return name; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    // Only cabinet units write the property, so a saved Drive or Delay carries no cabinet name at
    // all.
    void saveExtraState (juce::ValueTree& tree) override
    {
        if (isCabinet)
            tree.setProperty ("cabfile", cabfile, nullptr);
    }
    // Reading is not limited to cabinets: a tree without the property yields an empty string,
    // which clears any name held before.
    void loadExtraState (const juce::ValueTree& tree) override { cabfile = tree["cabfile"].toString(); }

    juce::String name, cabfile;
    BrastokGUI::DirtManager manager;
};

// The request's key becomes the unit's name, which is how the tests tell which gear a slot holds.
template <bool isCabinet>
std::unique_ptr<GearProcessor> make (const RadeRedavuvo2::GearRequest& request)
{
    return std::make_unique<TestUnit<isCabinet>> (request.key);
}

// The flag on each row decides whether that unit stores a cabinet name; the two loaders are the
// rows that do.
const RadeRedavuvo2::GearRegistration testTable[] = {
    { "Drive", make<false> }, { "Delay", make<false> }, { "Kosdor1959", make<false> }, { "Plexi", make<false> },
    { "CabLoader", make<true> }, { "IRLoader", make<true> },
};

// Slots are handed a pointer to this factory, so it is a function static: built on first use and
// alive longer than any rig.
const RadeRedavuvo2::GearFactory& testFactory()
{
    static const RadeRedavuvo2::GearFactory factory (testTable, {}, {});
    return factory;
}

// The processor's rig without audio: global parameters, thirteen slots and the preset manager.
struct Rig
{
    // The preset manager is constructed before this body runs, while the three arrays are still
    // empty. It works on the same arrays, since an OwnedArray cannot be copied, and so sees the
    // slots added here: five pre, five post and two cabinets, with the amp as the thirteenth.
    Rig()
    {
        for (int i = 0; i < 5; ++i)
        {
            pre.add (new ZevoZeveviz ({}, true));
            post.add (new ZevoZeveviz ({}, true));
        }
        cabs.add (new ZevoZeveviz ({}, false));
        cabs.add (new ZevoZeveviz ({}, false));
        // Every slot needs the test factory before the first setGear or load, or the test gear
        // could not be found by its key.
        forEachSlot ([] (ZevoZeveviz& s) { s.setGearFactory (&testFactory()); });
    }

    // Visits the slots in a fixed order, pre, post, cabinets, then the amp, which is a plain
    // member and not in a list.
    template <typename Fn>
    void forEachSlot (Fn&& fn)
    {
        for (auto* list : { &pre, &post, &cabs })
            for (auto* slot : *list)
                fn (*slot);
        fn (amp);
    }

    // Runs the message loop for 60 ms so that work posted by gear changes and loads is done before
    // the caller looks at a slot. It needs the fixture's JUCE initialiser to be alive.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }

    // A slot with no processor gives "?", which differs from the "None" that an emptied slot
    // reports.
    static juce::String unitName (ZevoZeveviz& slot) { return slot.newestProcessor != nullptr ? slot.newestProcessor->getName() : "?"; }
    // The marker text keeps "no cabinet unit here" apart from a cabinet whose name is empty, a
    // result that one of the cases expects.
    static juce::String cabfile (ZevoZeveviz& slot)
    {
        auto* unit = dynamic_cast<TestUnit<true>*> (slot.newestProcessor);
        return unit != nullptr ? unit->cabfile : juce::String ("<not a cabinet>");
    }

    juce::MemoryBlock save (const juce::String& name = {})
    {
        juce::MemoryBlock block;
        presets.saveState (block, name);
        return block;
    }
    // The keep argument is a set of bits: 0x1 holds the levels and 0x100 the routing. Loading ends
    // with a settle, so checks may follow at once; tests that call loadState directly must settle
    // for themselves.
    void load (const juce::MemoryBlock& block, juce::uint32 keep = 0, const juce::String& name = {})
    {
        presets.loadState (block.getData(), (int) block.getSize(), name, keep);
        settle();
    }
    // The host call takes a normalised value, so the plain one is converted first: routing 3 in
    // the range 0 to 4 becomes 0.75. The id must be one of the global parameters, because the
    // pointer is used unchecked.
    void setGlobal (const char* id, float plain)
    {
        auto* p = parameters.parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    float global (const char* id) { return parameters.parameterState.getRawParameterValue (id)->load(); }

    // Declaration order is construction order: the owner comes before its parameters, and the
    // preset manager last because it refers to everything above it. Destruction runs the other
    // way, so the manager goes first.
    ParameterOwner owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", globalParameters };
    ZevoZeveviz amp { {}, false };
    juce::OwnedArray<ZevoZeveviz> pre, post, cabs;
    PresetManager presets { parameters, amp, pre, post, cabs, {} };
};

struct PresetState : ::testing::Test
{
    // As fixture members these are built before the test body and destroyed after it, so every rig
    // lives and dies with JUCE running and the temporary folders in place.
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders xdg;

    // A rig with gear in some slots, a cabinet name, and non-default globals.
    static void dress (Rig& rig)
    {
        // Pre slots 1, 3 and 4 and post slots 0 to 3 stay empty, so a round trip covers empty
        // slots as well as filled ones.
        rig.pre[0]->setGear ("Drive", nullptr, false);
        rig.pre[2]->setGear ("Delay", nullptr, false);
        rig.post[4]->setGear ("Delay", nullptr, false);
        rig.amp.setGear ("Plexi", nullptr, false);
        rig.cabs[0]->setGear ("CabLoader", nullptr, false);
        rig.cabs[1]->setGear ("CabLoader", nullptr, false);
        Rig::settle();
        // The settle above is what puts the unit in place for this cast. Only the first cabinet
        // gets a name; the second stays empty so that a load can be seen to repair it.
        dynamic_cast<TestUnit<true>*> (rig.cabs[0]->newestProcessor)->cabfile = "Brit";
        // These values differ from the defaults 0, 2 and 0, so a load that skipped them would
        // show. The gate keeps its default.
        rig.setGlobal ("inVolume", 6.0f);
        rig.setGlobal ("routing", 3.0f);
        rig.setGlobal ("cabmix", -40.0f);
    }

    static juce::ValueTree tree (const juce::MemoryBlock& block) { return vandrel::state::readBinaryTree (block); }

    // The reverse of tree(): writes an edited tree in the binary form that a load accepts.
    static juce::MemoryBlock bytesOf (const juce::ValueTree& t)
    {
        juce::MemoryOutputStream out;
        t.writeToStream (out);
        return out.getMemoryBlock();
    }
};
} // namespace

TEST_F (PresetState, SavedStateHasTheRigShapeAndRoundTripsExactly)
{
    Rig fresh;
    const auto freshState = tree (fresh.save());
    ASSERT_TRUE (freshState.isValid());
    EXPECT_EQ (freshState.getType().toString(), "RadeRedavuvo2");
    EXPECT_TRUE (freshState["version"].isInt());
    EXPECT_EQ ((int) freshState["version"], 129);
    EXPECT_EQ (freshState["presetName"].toString(), "PRESETS");
    for (const char* key : { "pedal0", "pedal1", "pedal2", "pedal3", "pedal4", "amp", "fx0", "fx1", "fx2", "fx3", "fx4" })
        EXPECT_TRUE (freshState[key].isString()) << key;
    for (const char* key : { "cab0", "cab1" })
        EXPECT_TRUE (freshState[key].isBinaryData()) << key;
    // The saved property order is part of the format under test, with presetName last, behind the
    // cabinet blocks.
    const char* order[] = { "version", "pedal0", "pedal1", "pedal2", "pedal3", "pedal4", "amp",
                            "fx0", "fx1", "fx2", "fx3", "fx4", "cab0", "cab1", "presetName" };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (freshState.getPropertyName (i).toString(), order[i]);
    EXPECT_FALSE (fresh.parameters.parameterState.state.hasProperty ("version")) << "saving leaves the live tree alone";

    Rig source;
    dress (source);
    const auto first = source.save ("Lead");
    EXPECT_EQ (source.presets.currentPresetName, "Lead");
    const auto saved = tree (first);
    // A pedal is stored as XML text whose root tag is the gear's key, while a cabinet is a binary
    // block holding a tree of its own, so each needs its own reader.
    EXPECT_EQ (juce::ValueTree::fromXml (saved["pedal0"].toString()).getType().toString(), "Drive");
    EXPECT_EQ (tree (*saved["cab0"].getBinaryData())["cabfile"].toString(), "Brit");

    Rig target;
    target.load (first);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (Rig::unitName (*target.pre[i]), Rig::unitName (*source.pre[i])) << "pre " << i;
        EXPECT_EQ (Rig::unitName (*target.post[i]), Rig::unitName (*source.post[i])) << "post " << i;
    }
    EXPECT_EQ (Rig::unitName (target.amp), "Plexi");
    EXPECT_EQ (Rig::cabfile (*target.cabs[0]), "Brit");
    EXPECT_EQ (Rig::cabfile (*target.cabs[1]), "defaultcab") << "an empty cabinet name is repaired";
    for (const char* id : { "inVolume", "routing", "cabmix", "gate" })
        EXPECT_EQ (target.global (id), source.global (id)) << id;
    EXPECT_EQ (target.presets.currentPresetName, "Lead");

    const auto second = target.save();
    // The comma operator loads the second state before saving the third. The first state cannot be
    // used for the comparison, because its empty cab1 name has since become "defaultcab".
    const auto third = (target.load (second), target.save());
    EXPECT_EQ (second, third) << "save, load, save gives the same bytes";
}

TEST_F (PresetState, MissingAndEmptyPiecesFollowTheirRules)
{
    Rig source;
    dress (source);
    const auto full = tree (source.save());

    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> edit;
        std::function<void (Rig&)> check;
    };
    // Missing and unusable are different things here: a state without cab1 gives a new loader with
    // an empty name, while an empty or damaged cab0 leaves the present cabinet alone. For the
    // cabinet text, "../../etc/Brit.zqcab" loses both its folders and its extension and leaves
    // "Brit".
    const Case cases[] = {
        { "no pedal2 empties the slot", [] (auto& t) { t.removeProperty ("pedal2", nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::unitName (*r.pre[2]), "None"); } },
        { "no amp leaves the amp", [] (auto& t) { t.removeProperty ("amp", nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::unitName (r.amp), "Kosdor1959"); } },
        { "no cab1 gives a default cabinet loader", [] (auto& t) { t.removeProperty ("cab1", nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::cabfile (*r.cabs[1]), ""); } },
        { "an empty cabinet block leaves the cabinet", [] (auto& t) { t.setProperty ("cab0", juce::MemoryBlock(), nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::cabfile (*r.cabs[0]), "Old"); } },
        { "an empty cabinet text leaves the cabinet", [] (auto& t) { t.setProperty ("cab0", "", nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::cabfile (*r.cabs[0]), "Old"); } },
        { "a damaged cabinet block leaves the cabinet", [] (auto& t) { t.setProperty ("cab0", juce::MemoryBlock ("\x05\x01", 2), nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::cabfile (*r.cabs[0]), "Old"); } },
        { "a cabinet text is read and its path dropped",
          [] (auto& t) { t.setProperty ("cab0", "<CabLoader cabfile=\"../../etc/Brit.zqcab\"/>", nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::cabfile (*r.cabs[0]), "Brit"); } },
        { "a nesting bomb in a slot text leaves the slot",
          [] (auto& t) { t.setProperty ("pedal0", juce::String::repeatedString ("<a>", 50000), nullptr); },
          [] (Rig& r) { EXPECT_EQ (Rig::unitName (*r.pre[0]), "Delay"); } },
        { "a NaN global gives its default", [] (auto& t) {
              // The child returned is a handle to the same node, so setting the value on this
              // temporary changes the tree being edited.
              t.getChildWithProperty ("id", "cabmix").setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr); },
          [] (Rig& r) { EXPECT_EQ (r.global ("cabmix"), 0.0f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig target;
        // The starting gear differs from the saved Plexi, Drive and "Brit", so a check can tell a
        // slot that was left alone from one that was loaded.
        target.amp.setGear ("Kosdor1959", nullptr, false);
        target.pre[0]->setGear ("Delay", nullptr, false);
        target.cabs[0]->setGear ("CabLoader", nullptr, false);
        Rig::settle();
        dynamic_cast<TestUnit<true>*> (target.cabs[0]->newestProcessor)->cabfile = "Old";

        // A ValueTree assignment shares its nodes, so without a deep copy the edits of one case
        // would carry over into the next.
        auto edited = full.createCopy();
        c.edit (edited);
        target.load (bytesOf (edited));
        c.check (target);
    }
}

TEST_F (PresetState, KeepFlagsHoldCurrentValuesAndHostRestoresKeepNothing)
{
    Rig source;
    dress (source);
    const auto state = source.save();

    Rig target;
    target.setGlobal ("routing", 1.0f);
    target.setGlobal ("inVolume", -12.0f);
    // Bit 0x100 holds routing at 1 against the saved 3, while inVolume still moves from -12 to the
    // saved 6.
    target.load (state, 0x100);
    EXPECT_EQ (target.global ("routing"), 1.0f);
    EXPECT_EQ (target.global ("inVolume"), 6.0f);
    EXPECT_TRUE (target.presets.keepRouting);

    target.setGlobal ("routing", 0.0f);
    target.load (state, 0x1);
    EXPECT_EQ (target.global ("inVolume"), 6.0f) << "kept at the loaded 6 dB";
    EXPECT_EQ (target.global ("routing"), 3.0f);

    target.setGlobal ("routing", 0.0f);
    target.setGlobal ("inVolume", 1.0f);
    // The flags belong to one load: with 0 nothing is held, and the flags set by the earlier loads
    // are cleared again.
    target.load (state, 0);
    EXPECT_EQ (target.global ("routing"), 3.0f);
    EXPECT_EQ (target.global ("inVolume"), 6.0f);
    EXPECT_FALSE (target.presets.keepLevels || target.presets.keepRouting || target.presets.keepDoubleTracker);

    // A tree of another type changes nothing.
    target.setGlobal ("routing", 4.0f);
    // The child names a real parameter, so only the root's type can be the reason that routing
    // stays at 4 and does not become 1.
    juce::ValueTree other ("Other");
    other.appendChild (juce::ValueTree ("PARAM", { { "id", "routing" }, { "value", 1 } }), nullptr);
    target.load (bytesOf (other));
    EXPECT_EQ (target.global ("routing"), 4.0f);
}

TEST_F (PresetState, GlobalsAStateDoesNotNameKeepTheirValues)
{
    // An own state naming only "inVolume", and the sibling's state, which names no "cabmix" or "gate".
    juce::ValueTree partial ("RadeRedavuvo2");
    partial.appendChild (juce::ValueTree ("PARAM", { { "id", "inVolume" }, { "value", 4.0 } }), nullptr);
    partial.appendChild (juce::ValueTree ("PARAM", { { "id", "outVolume" } }), nullptr);  // no value: the default
    juce::MemoryOutputStream sibling;
    const juce::String siblingXml ("<Tessmark2 input=\"0\"/>");
    // The wrapped form is a marker, the text's length in bytes, then the UTF-8 text without a
    // terminating zero.
    sibling.writeInt ((int) 0x21324356);
    sibling.writeInt ((int) siblingXml.getNumBytesAsUTF8());
    sibling << siblingXml;

    // A new rig each round keeps values from carrying over. With 0x100 the levels are loaded, so
    // inVolume becomes 4 and outVolume falls from 5 to its default 0; with 0x10101 both bits are
    // set, so the levels stay at 0 and 5.
    for (const auto keep : { 0u, 0x100u, 0x10101u })
    {
        Rig target;
        target.setGlobal ("cabmix", -40.0f);
        target.setGlobal ("gate", -60.0f);
        target.setGlobal ("outVolume", 5.0f);
        target.load (bytesOf (partial), keep);
        EXPECT_EQ (target.global ("inVolume"), (keep & 1) != 0 ? 0.0f : 4.0f) << keep;
        EXPECT_EQ (target.global ("outVolume"), (keep & 1) != 0 ? 5.0f : 0.0f) << keep;
        EXPECT_EQ (target.global ("cabmix"), -40.0f) << keep;
        EXPECT_EQ (target.global ("gate"), -60.0f) << keep;

        target.load (sibling.getMemoryBlock(), keep);
        EXPECT_EQ (target.global ("cabmix"), -40.0f) << keep;
        EXPECT_EQ (target.global ("gate"), -60.0f) << keep;
        // The partial state names no routing, so it is still at the default 2 here. The sibling's
        // input of 0 then sets it to 0 unless the routing bit holds it.
        EXPECT_EQ (target.global ("routing"), (keep & 0x100) != 0 ? 2.0f : 0.0f) << keep;
    }
}

TEST_F (PresetState, SiblingStatesArriveAsXmlInBinary)
{
    auto wrap = [] (const juce::String& xml) {
        juce::MemoryOutputStream out;
        out.writeInt ((int) 0x21324356);
        out.writeInt ((int) xml.getNumBytesAsUTF8());
        out << xml;
        return out.getMemoryBlock();
    };

    Rig target;
    target.pre[3]->setGear ("Drive", nullptr, false);
    Rig::settle();

    // A refused state must not pass its name on either: "Name" is given here, yet the current name
    // stays "PRESETS".
    target.load (wrap ("<Other><PARAM id=\"routing\" value=\"0\"/></Other>"), 0, "Name");
    EXPECT_EQ (target.global ("routing"), 2.0f) << "another root tag changes nothing";
    EXPECT_EQ (target.presets.currentPresetName, "PRESETS");

    // The amp travels as escaped XML inside an attribute, input becomes the routing, and CabL
    // names the first cabinet. Levels are converted, not copied: an outVolume of 0 arrives as
    // -7.19.
    target.load (wrap ("<Tessmark2 AmpData=\"&lt;Plexi/&gt;\" input=\"1\" CabL=\"Brit\">"
                       "<PARAM id=\"outVolume\" value=\"0\"/></Tessmark2>"),
                 0, "From File");
    EXPECT_EQ (target.presets.currentPresetName, "From File");
    EXPECT_EQ (Rig::unitName (target.amp), "Plexi");
    EXPECT_EQ (Rig::unitName (*target.pre[3]), "None") << "pedal 3 was \"\": emptied";
    EXPECT_EQ (Rig::cabfile (*target.cabs[0]), "Brit");
    EXPECT_EQ (target.global ("routing"), 1.0f);
    EXPECT_NEAR (target.global ("outVolume"), -7.19f, 1e-4f);

    // Convert-only leaves the rig and hands back the converted tree.
    auto sibling = juce::ValueTree ("Tessmark2", { { "input", "4" } });
    // The tree is passed by reference and replaced by its converted form. Its input of 4 would
    // show as routing 4 if the rig were touched, but routing stays at 1.
    target.presets.importTessmarkState (sibling, "X", 1);
    EXPECT_EQ (sibling.getType().toString(), "RadeRedavuvo2");
    EXPECT_EQ (target.global ("routing"), 1.0f);
}

TEST_F (PresetState, DamagedStatesNeverCrashTheRig)
{
    Rig source;
    dress (source);
    const auto state = source.save();
    const auto* data = static_cast<const juce::uint8*> (state.getData());

    Rig target;
    // The step grows with the length: every length up to 8 is tried, then 10, 12, 14, 16, 19 and
    // so on, so cuts are dense in the head and sparse in the bulk.
    for (size_t length = 0; length < state.getSize(); length += 1 + length / 8)
    {
        // The copy is exactly as long as the cut, so a read past the end leaves the allocation and
        // a memory checker can catch it. At least one byte is allocated, which keeps the pointer
        // non-null at length 0.
        juce::HeapBlock<juce::uint8> copy (juce::jmax<size_t> (length, 1));
        std::memcpy (copy.get(), data, length);
        target.presets.loadState (copy.get(), (int) length, {}, 0);
    }
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random (11);
    for (int round = 0; round < 120; ++round)
    {
        juce::MemoryBlock damaged (state);
        auto* d = static_cast<juce::uint8*> (damaged.getData());
        // Flips exactly one bit of one byte; the exclusive or means that the block always differs
        // from the good state.
        d[random() % damaged.getSize()] ^= (juce::uint8) (1u << (random() % 8));
        target.presets.loadState (damaged.getData(), (int) damaged.getSize(), {}, 0);
    }
    Rig::settle();
    // A null pointer with a positive size and a valid pointer with a negative size must both
    // return without reading. A size of -5 taken as unsigned would be enormous.
    target.presets.loadState (nullptr, 100, {}, 0);
    target.presets.loadState (data, -5, {}, 0);

    target.load (state);
    EXPECT_EQ (Rig::unitName (target.amp), "Plexi") << "a good state still loads afterwards";
}

TEST (CabinetReference, StoredReferencesResolveToBareNames)
{
    // The expected names show the rules: both kinds of slash separate folders, a pack prefix is
    // dropped up to its underscore, and the endings match only in lower case, so "NAME.ZQCAB"
    // stays whole. A reference that has nothing left, such as "a/..", gives an empty name and
    // never a parent folder.
    const std::pair<const char*, const char*> cases[] = {
        { "Pack.zqcabpacknew_Name.zqcabnew", "Name" },
        { "Pack.zqcabpack_Name", "Name" },
        { "/a/b/Name.zqcab", "Name" },
        { "C:\\a\\Name.zqcab", "Name" },
        { "Name", "Name" },
        { "NAME.ZQCAB", "NAME.ZQCAB" },
        { "Pack.ZQCABPACK_Name", "Pack.ZQCABPACK_Name" },
        { "../../x", "x" },
        { "..\\..\\x", "x" },
        { "Pack.zqcabpack_../../etc/passwd", "passwd" },
        { "a/..", "" },
        { ".zqcab", "" },
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ (PresetManager::resolveCabPackName (stored), expected) << stored;
}
