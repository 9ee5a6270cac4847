// The preset index over forty user presets of about 60 MB each (an 8 MB amp text and a 52 MB cabinet block
// before the stored name, as a rig with large embedded data saves them): seconds of one whole scan with a
// fresh scanner ("scan_s"), and as a ratio to a scan of forty 1 kB presets in the same run ("vs_small"). The
// baseline: the whole-file read and checked tree that gave the name before ("whole_s", the same files).
// Times are the scanning thread's CPU time (reads from the page cache included), so the machine's other
// load does not count in them.

#include "core/FileReading.h"
#include "core/FolderPaths.h"
#include "core/StateReading.h"
#include "presets/PresetIndex.h"
#include "core/GearProcessor.h"
#include "core/ZevoZeveviz.h"
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

struct IndexRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile root;
    // A preset manager over an empty rig: the scan hands it only the sibling's presets, none here.
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", R"(<Parameters>
  <parameter id="outVolume" label="Output Volume" type="float" min="-70" max="16" default="0" interval="0.01" centre="0"/>
</Parameters>)" };
    RadeRedavuvo2::ZevoZeveviz amp { nullptr, false };
    PresetManager::Slots pre, post, cabs;
    std::unique_ptr<PresetManager> presetManager;

    IndexRig (int count, size_t cabinetBytes, size_t ampChars)
    {
        setenv ("XDG_CONFIG_HOME", root.getFile().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", root.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        const juce::File user (getUserPresetsFolder());
        user.createDirectory();
        juce::ValueTree state ("RadeRedavuvo2", { { "version", 129 } });
        state.setProperty ("amp", juce::String::repeatedString ("<NAMPlayer weights=\"0.25\"/>", (int) (ampChars / 27)), nullptr);
        state.setProperty ("cab0", juce::MemoryBlock (cabinetBytes, true), nullptr);
        for (int i = 0; i < 30; ++i)
            state.appendChild (juce::ValueTree ("PARAM", { { "id", "p" + juce::String (i) }, { "value", i } }), nullptr);
        for (int i = 0; i < count; ++i)
        {
            state.setProperty ("presetName", "Large " + juce::String (i), nullptr);
            juce::FileOutputStream out (user.getChildFile ("Large " + juce::String (i) + ".zqpreset"));
            out.truncate();
            state.writeToStream (out);
        }
        presetManager = std::make_unique<PresetManager> (parameters, amp, pre, post, cabs, juce::String());
    }

    ~IndexRig()
    {
        presetManager.reset();
        root.getFile().deleteRecursively();
    }

    double scan()
    {
        vandrel::PresetIndexScanner scanner;
        const std::atomic<bool> running { true };
        const auto start = threadSeconds();
        const auto lists = scanner.scan (juce::File (getDataFolder() + "/Presets"), juce::File (getUserPresetsFolder()),
                                         *presetManager, running);
        const double seconds = threadSeconds() - start;
        if (lists == nullptr || lists->presetPathNames.size() != 40 || ! lists->presetPathNames[0].startsWith ("Large "))
            throw std::runtime_error ("the scan did not list the presets by their stored names");
        return seconds;
    }

    // Seconds of reading every preset whole and taking the name from its checked tree.
    double readWhole()
    {
        const auto start = threadSeconds();
        int named = 0;
        for (const auto& file : juce::File (getUserPresetsFolder()).findChildFiles (juce::File::findFiles, false, "*.zqpreset"))
        {
            juce::MemoryBlock bytes;
            if (vandrel::readFileBytes (file, vandrel::state::maxStateBytes, bytes) == vandrel::ReadStatus::ok)
                named += vandrel::state::readBinaryTree (bytes)["presetName"].toString().startsWith ("Large ") ? 1 : 0;
        }
        if (named != 40)
            throw std::runtime_error ("the whole reads did not give the stored names");
        return threadSeconds() - start;
    }
};

void index (benchmark::State& state)
{
    double small = 0.0;
    {
        IndexRig rig (40, 512, 512);
        small = rig.scan();
    }
    IndexRig rig (40, 52u << 20, 8u << 20);
    double seconds = 0.0, whole = 0.0;
    for (auto _ : state)
    {
        seconds = std::max (seconds, rig.scan());
        whole = std::max (whole, rig.readWhole());
    }
    state.counters["scan_s"] = seconds;
    state.counters["whole_s"] = whole;
    state.counters["vs_small"] = seconds / std::max (small, 1e-9);
}
} // namespace

BENCHMARK (index)->Iterations (2)->Unit (benchmark::kMillisecond);
