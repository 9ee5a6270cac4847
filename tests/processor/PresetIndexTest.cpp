#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "presets/PresetManager.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <iostream>
#include <thread>

namespace
{
using Lists = std::shared_ptr<const vandrel::PresetIndexLists>;

// A processor in fresh user folders; scans run on its pool as the editor queues them.
struct IndexRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    juce::File factory { getDataFolder() + "/Presets" };
    juce::File user { getUserPresetsFolder() };
    std::unique_ptr<RadeRedavuvo2AudioProcessor> processor = std::make_unique<RadeRedavuvo2AudioProcessor>();
    std::atomic<int> completed { 0 };

    // Queues `count` scans and waits until they have completed.
    Lists scan (int count = 1)
    {
        processor->presetIndex.setOnPresetIndexReady ([this] { ++completed; });
        const int target = completed + count;
        for (int i = 0; i < count; ++i)
            processor->rebuildPresetIndex();
        for (int i = 0; i < 4000 && completed < target; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_EQ (completed.load(), target) << "scans did not complete";
        return processor->presetIndex.lists();
    }

    // Waits until the pool has no job queued or running.
    void drainPool()
    {
        for (int i = 0; i < 4000 && processor->threadPool.getNumJobs() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
};

juce::MemoryBlock binaryPreset (const juce::String& storedName)
{
    juce::ValueTree state ("RadeRedavuvo2", { { "version", 129 } });
    if (storedName.isNotEmpty())
        state.setProperty ("presetName", storedName, nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// The framework's XML-in-binary block: magic and text length, both little-endian, then the text.
juce::MemoryBlock xmlInBinary (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8() + 1);
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

const juce::String siblingXml (R"(<Tessmark2 AmpData="&lt;Plexi&gt;&lt;PARAM id=&quot;gain&quot; value=&quot;4&quot;/&gt;&lt;/Plexi&gt;")"
                               R"( input="2" presetName="Crunch"><PARAM id="outVolume" value="0"/></Tessmark2>)");

juce::File write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::StringArray paths (std::initializer_list<juce::File> files)
{
    juce::StringArray result;
    for (const auto& f : files)
        result.add (f.getFullPathName());
    return result;
}
} // namespace

// Entry i belongs to folder i of: factory root, its subfolders sorted ignoring case, user root, its
// subfolders; empty folders and a missing root keep their own empty entries.
TEST (PresetIndex, OneEntryPerFolderInFolderOrder)
{
    IndexRig rig;
    const auto f2 = write (rig.factory.getChildFile ("F2.zqpreset"), binaryPreset ({}));
    const auto f1 = write (rig.factory.getChildFile ("f1.zqpreset"), binaryPreset ({}));
    write (rig.factory.getChildFile ("notes.txt"), binaryPreset ({}));
    const auto b = write (rig.factory.getChildFile ("B/b.zqpreset"), binaryPreset ({}));
    rig.factory.getChildFile ("a").createDirectory();
    const auto x = write (rig.user.getChildFile ("x/x1.zqpreset"), binaryPreset ({}));

    auto lists = rig.scan();
    ASSERT_EQ (lists->presetFolders.size(), 5);
    EXPECT_EQ (lists->presetFolders[0], paths ({ f1, f2 }));
    EXPECT_TRUE (lists->presetFolders[1].isEmpty()) << "a";
    EXPECT_EQ (lists->presetFolders[2], paths ({ b }));
    EXPECT_TRUE (lists->presetFolders[3].isEmpty()) << "user root";
    EXPECT_EQ (lists->presetFolders[4], paths ({ x }));
    EXPECT_EQ (lists->presetPaths, paths ({ f1, f2, b, x }));
    EXPECT_TRUE (rig.processor->presetIndex.presetIndexReady.load());

    rig.factory.deleteRecursively();
    lists = rig.scan();
    ASSERT_EQ (lists->presetFolders.size(), 3);
    EXPECT_TRUE (lists->presetFolders[0].isEmpty()) << "missing factory root";
    EXPECT_TRUE (lists->presetFolders[1].isEmpty());
    EXPECT_EQ (lists->presetFolders[2], paths ({ x }));
}

// Stored names, base names for unreadable, truncated and foreign files, a stored name read once
// however often the folders are scanned, and a deleted file gone from the lists.
TEST (PresetIndex, NamesOfEveryPresetAndTheHeaderLists)
{
    IndexRig rig;
    const auto a = write (rig.user.getChildFile ("a.zqpreset"), binaryPreset ({}));
    const auto b = write (rig.user.getChildFile ("b.zqpreset"), binaryPreset ("B2"));
    const auto c = write (rig.user.getChildFile ("c.zqpreset"), binaryPreset ("c"));
    const auto x = write (rig.user.getChildFile ("sub/X.zqpreset"), binaryPreset ("Other"));
    auto truncated = binaryPreset ("Cut");
    truncated.setSize (truncated.getSize() - 3);
    const auto t = write (rig.user.getChildFile ("sub/T.zqpreset"), truncated);
    const auto fifo = rig.user.getChildFile ("sub/fifo.zqpreset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto lists = rig.scan (3);
    EXPECT_EQ (lists->presetPaths, paths ({ a, b, c, fifo, t, x }));
    EXPECT_EQ (lists->presetPathNames, juce::StringArray ({ "a", "B2", "c", "fifo", "T", "Other" }));
    EXPECT_EQ (lists->presetNames, juce::StringArray ({ "a", "B2", "c", "fifo", "T", "Other" }))
        << "every preset read once in three scans";

    ASSERT_TRUE (b.deleteFile());
    const auto d = write (rig.user.getChildFile ("d.zqpreset"), binaryPreset ("D2"));
    lists = rig.scan();
    EXPECT_EQ (lists->presetFolders[1], paths ({ a, c, d }));
    EXPECT_EQ (lists->presetNames, juce::StringArray ({ "a", "B2", "c", "fifo", "T", "Other", "D2" }))
        << "names stay; a file added later is read";
}

// A sibling preset becomes a binary state with its original kept beside it; any other XML root and a
// second sibling file of the same base name stay byte for byte.
TEST (PresetIndex, SiblingPresetsAreConvertedInPlaceWithABackup)
{
    IndexRig rig;
    const auto original = xmlInBinary (siblingXml);
    const auto sibling = write (rig.factory.getChildFile ("Sib.zqpreset"), original);
    const auto foreign = write (rig.factory.getChildFile ("Foreign.zqpreset"), xmlInBinary ("<Other a=\"1\"/>"));
    const auto second = write (rig.user.getChildFile ("deep/Sib.zqpreset"), original);

    const auto lists = rig.scan();

    const auto converted = bytesOf (sibling);
    const auto tree = vandrel::state::readBinaryTree (converted);
    EXPECT_TRUE (tree.hasType ("RadeRedavuvo2"));
    EXPECT_TRUE (tree["version"].isInt());
    EXPECT_EQ ((int) tree["version"], 129);
    EXPECT_EQ (bytesOf (juce::File (sibling.getFullPathName() + ".bak")), original);

    EXPECT_EQ (bytesOf (foreign), xmlInBinary ("<Other a=\"1\"/>"));
    EXPECT_EQ (bytesOf (second), original);
    EXPECT_FALSE (juce::File (second.getFullPathName() + ".bak").exists());
    EXPECT_FALSE (juce::File (foreign.getFullPathName() + ".bak").exists());

    EXPECT_EQ (lists->presetNames, juce::StringArray ({ "Foreign", "Sib" }));
    EXPECT_EQ (lists->presetPaths, paths ({ foreign, sibling, second })) << "backups are never listed";
}

// With keepRunning clear a scan changes nothing and calls nobody, before and after a completed scan.
TEST (PresetIndex, AStoppedScanLeavesTheListsAndCallsNoOne)
{
    IndexRig rig;
    auto& index = rig.processor->presetIndex;
    write (rig.user.getChildFile ("a.zqpreset"), binaryPreset ({}));

    rig.processor->keepRunning = false;
    index.setOnPresetIndexReady ([&rig] { ++rig.completed; });
    rig.processor->rebuildPresetIndex();
    rig.drainPool();
    EXPECT_FALSE (index.presetIndexReady.load());
    EXPECT_TRUE (index.lists()->presetFolders.isEmpty());
    EXPECT_TRUE (index.lists()->presetNames.isEmpty());

    rig.processor->keepRunning = true;
    const auto before = rig.scan();
    write (rig.user.getChildFile ("b.zqpreset"), binaryPreset ({}));
    rig.processor->keepRunning = false;
    rig.processor->rebuildPresetIndex();
    rig.drainPool();
    EXPECT_EQ (index.lists(), before);
    EXPECT_EQ (rig.completed.load(), 1);
    EXPECT_TRUE (index.presetIndexReady.load());
}

// Processors destroyed while their scans run, and a callback cleared while scans keep completing:
// no cleared callback runs, and the sanitizers see nothing.
TEST (PresetIndex, DestroyingOrClearingTheCallbackDuringScansIsClean)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    const juce::File user (getUserPresetsFolder());
    for (int i = 0; i < 40; ++i)
        write (user.getChildFile ("s" + juce::String (i % 4) + "/p" + juce::String (i) + ".zqpreset"), xmlInBinary (siblingXml));

    for (int round = 0; round < 3; ++round)
    {
        RadeRedavuvo2AudioProcessor processor;
        auto counter = std::make_shared<int> (0);  // freed with the callback: a late call reads freed memory
        processor.presetIndex.setOnPresetIndexReady ([counter] { ++*counter; });
        processor.rebuildPresetIndex();
        processor.rebuildPresetIndex();
    }

    RadeRedavuvo2AudioProcessor processor;
    for (int round = 0; round < 5; ++round)
    {
        std::atomic<bool> cleared { false };
        std::atomic<int> lateCalls { 0 };
        processor.presetIndex.setOnPresetIndexReady ([&] { lateCalls += cleared ? 1 : 0; });
        for (int i = 0; i < 4; ++i)
            processor.rebuildPresetIndex();
        std::this_thread::sleep_for (std::chrono::milliseconds (round * 3));
        processor.presetIndex.setOnPresetIndexReady (nullptr);
        cleared = true;
        for (int i = 0; i < 4000 && processor.threadPool.getNumJobs() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        EXPECT_EQ (lateCalls.load(), 0) << "round " << round;
    }
}

namespace
{
using RadeRedavuvo2::GearFactory;
using RadeRedavuvo2::GearRegistration;
using RadeRedavuvo2::GearRequest;

// A unit whose "level" scales the block.
struct KnobUnit : GearProcessor
{
    KnobUnit() : manager (*this, "Knob", R"(<Parameters><parameter id="level" min="0" max="1" default="1"/></Parameters>)")
    {
        attachParameterListeners (manager);
    }
    const juce::String getName() const override { return "Knob"; }
    BrastokGUI::DirtManager* getDirtManager() override { return &manager; }
    void parameterChanged (const juce::String& id, float v) override
    {
        if (id == "level")
            level = v;
    }
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override
    {
        context.getOutputBlock().multiplyBy (level);
    }

    BrastokGUI::DirtManager manager;
    float level = 1.0f;
};

std::unique_ptr<GearProcessor> makeKnob (const GearRequest&) { return std::make_unique<KnobUnit>(); }
const GearRegistration knobTable[] = { { "Knob", makeKnob } };
const GearFactory knobFactory { knobTable, {}, {} };

juce::String modulePresetNameOf (RadeRedavuvo2::ZevoZeveviz& slot)
{
    auto* unit = dynamic_cast<KnobUnit*> (slot.getCurrentProcessor());
    return unit != nullptr ? unit->manager.parameterState.state["modulePresetName"].toString() : juce::String();
}
} // namespace

// The processor destroyed while its pool converts hundreds of sibling presets: the scan stops at the
// preset it is on (counted: at most that one is converted after the stop), so the destructor's wait is
// short. The times only catch a scan that goes on: three times what a machine at load 28 took (230 ms to
// the job's end, 560 ms to the processor's).
TEST (PresetIndex, DestroyedWhileScanningStopsPromptly)
{
    IndexRig rig;
    constexpr int presets = 400;
    for (int i = 0; i < presets; ++i)
        write (rig.user.getChildFile ("s" + juce::String (i % 8) + "/p" + juce::String (i) + ".zqpreset"), xmlInBinary (siblingXml));
    const auto backups = [&rig] { return rig.user.findChildFiles (juce::File::findFiles, true, "*.bak").size(); };

    rig.drainPool();  // the start's cabinet cache rebuild
    rig.processor->rebuildPresetIndex();
    for (int i = 0; i < 20000 && backups() < 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_GE (backups(), 2) << "the scan is converting";

    // The destructor's first step stops the jobs: the pool is idle in a moment.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.processor->keepRunning = false;
    const auto atStop = backups();
    while (rig.processor->threadPool.getNumJobs() > 0 && juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    const auto stopMs = juce::Time::getMillisecondCounterHiRes() - start;
    rig.processor.reset();
    const auto destroyedMs = juce::Time::getMillisecondCounterHiRes() - start;

    std::cout << "the scan's job ended " << stopMs << " ms after the stop, the processor " << destroyedMs << " ms" << std::endl;
    EXPECT_LT (stopMs, 1000.0) << "the scan's job ended " << stopMs << " ms after the stop";
    EXPECT_LT (destroyedMs, 2000.0) << "the processor was gone " << destroyedMs << " ms after the stop";
    EXPECT_LE (backups() - atStop, 1) << "only the preset in hand is converted after the stop";
    EXPECT_LT (backups(), presets / 2) << "the scan was stopped, not finished";
}

// Every slot reaches the preset manager; a render thread's blocks allocate nothing while the pool
// converts sibling presets and module presets swap units into a slot.
TEST (PresetIndex, RenderingStaysAllocationFreeWhileScansConvertAndModulePresetsLoad)
{
    IndexRig rig;
    auto& p = *rig.processor;
    std::vector<RadeRedavuvo2::ZevoZeveviz*> slots { &p.ampSlot };
    for (auto* group : { &p.preSlots, &p.postSlots, &p.cabSlots })
        slots.insert (slots.end(), group->begin(), group->end());
    ASSERT_EQ (slots.size(), 13u);
    for (auto* slot : slots)
        EXPECT_EQ (slot->presetManagerHelper, static_cast<PresetManagerHelper*> (p.presetManager.get()));
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP();

    p.ampSlot.setGear ("none", nullptr, false);
    for (auto* slot : p.cabSlots)
        slot->setGear ("none", nullptr, false);
    auto& target = *p.preSlots[0];
    target.setGearFactory (&knobFactory);
    target.setGear ("Knob", nullptr, false);
    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);

    for (int i = 0; i < 24; ++i)
        write (rig.user.getChildFile ("s" + juce::String (i % 3) + "/p" + juce::String (i) + ".zqpreset"), xmlInBinary (siblingXml));
    juce::Array<juce::File> modulePresets;
    for (int i = 0; i < 4; ++i)
    {
        const auto text = "<Knob><PARAM id=\"level\" value=\"0." + juce::String (i + 2) + "\"/></Knob>";
        modulePresets.add (rig.user.getChildFile ("m" + juce::String (i) + ".zqpreset"));
        ASSERT_TRUE (modulePresets.getLast().replaceWithText (text));
    }

    std::atomic<bool> stop { false };
    std::atomic<size_t> allocations { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 64);
            {
                vandrel::test::AllocGuard guard;
                p.processBlock (buffer, midi);
                allocations += guard.allocations() + guard.frees();
            }
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    p.presetIndex.setOnPresetIndexReady ([&rig] { ++rig.completed; });
    p.rebuildPresetIndex();
    p.rebuildPresetIndex();
    int swappedIn = 0;
    for (int load = 0; load < 200 && (swappedIn < 4 || rig.completed < 2); ++load)
    {
        const auto& file = modulePresets.getReference (load % 4);
        p.presetManager->loadModulePreset (&target, file);
        for (int i = 0; i < 100 && modulePresetNameOf (target) != file.getFileNameWithoutExtension(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        swappedIn += modulePresetNameOf (target) == file.getFileNameWithoutExtension() ? 1 : 0;
    }
    stop = true;
    audio.join();

    EXPECT_GE (swappedIn, 4);
    EXPECT_EQ (rig.completed.load(), 2);
    EXPECT_TRUE (vandrel::state::readBinaryTree (bytesOf (rig.user.getChildFile ("s0/p0.zqpreset"))).hasType ("RadeRedavuvo2"));
    EXPECT_EQ (allocations.load(), 0u);
}

// A ".bak" name taken by a symlink (dangling or not) is passed over: the original goes to the next free
// name beside the preset and nothing is written through the link. A preset that is itself a link to a
// file elsewhere is left as it is.
TEST (PresetIndex, ConversionWritesNothingThroughALink)
{
    IndexRig rig;
    const auto original = xmlInBinary (siblingXml);
    const auto outside = rig.folders.dataHome().getChildFile ("outside");
    outside.createDirectory();
    const auto sibling = write (rig.user.getChildFile ("Sib.zqpreset"), original);
    const auto elsewhere = write (outside.getChildFile ("Far.zqpreset"), original);
    const auto linkTo = [] (const juce::File& target, const juce::File& link) {
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    };
    linkTo (outside.getChildFile ("gone.bak"), rig.user.getChildFile ("Sib.zqpreset.bak"));
    linkTo (outside.getChildFile ("old.bak"), rig.user.getChildFile ("Sib.zqpreset (2).bak"));
    write (outside.getChildFile ("old.bak"), juce::MemoryBlock ("old", 3));
    linkTo (elsewhere, rig.user.getChildFile ("Far.zqpreset"));

    rig.scan();

    EXPECT_TRUE (vandrel::state::readBinaryTree (bytesOf (sibling)).hasType ("RadeRedavuvo2"));
    EXPECT_EQ (bytesOf (rig.user.getChildFile ("Sib.zqpreset (3).bak")), original);
    EXPECT_FALSE (outside.getChildFile ("gone.bak").exists());
    EXPECT_EQ (bytesOf (outside.getChildFile ("old.bak")), juce::MemoryBlock ("old", 3));
    EXPECT_EQ (bytesOf (elsewhere), original);
    EXPECT_FALSE (rig.user.getChildFile ("Far.zqpreset.bak").exists());
}
