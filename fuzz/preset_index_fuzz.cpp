// Fuzz entry point for one preset file as the preset index reads it: the bytes are written to a
// ".zqpreset" file in a temporary folder, read and, for a sibling preset, converted in place. A file
// that was rewritten must hold a "RadeRedavuvo2" tree with "version" 129 and have its original bytes
// in "<file>.bak"; any other file stays byte for byte.

#include "core/StateReading.h"
#include "core/ZevoZeveviz.h"
#include "presets/PresetIndex.h"
#include "presets/PresetManager.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" min="-70" max="26" default="0" centre="0"/>
</Parameters>)" };
    RadeRedavuvo2::ZevoZeveviz amp { {}, false };
    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz> pre, post, cabs;
    PresetManager presets { parameters, amp, pre, post, cabs, {} };
    juce::File folder = juce::File::createTempFile ("preset-index-fuzz");
    juce::File preset, backup;

    Rig()
    {
        folder.createDirectory();
        preset = folder.getChildFile ("fuzz.zqpreset");
        backup = folder.getChildFile ("fuzz.zqpreset.bak");
    }
    ~Rig() { folder.deleteRecursively(); }
};

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

// The framework compares two empty blocks through memcmp on null pointers.
bool same (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Rig* rig = new Rig();
    juce::MemoryBlock input;
    input.append (data, size);
    rig->backup.deleteFile();
    check (rig->preset.replaceWithData (data, size) || size == 0);

    const auto name = vandrel::readIndexedPreset (rig->preset, rig->presets);
    check (name.isNotEmpty());

    const auto after = contentOf (rig->preset);
    if (same (after, input))
    {
        check (! rig->backup.exists());
        return 0;
    }
    check (name == "fuzz");
    check (same (contentOf (rig->backup), input));
    const auto tree = vandrel::state::readBinaryTree (after);
    check (tree.hasType ("RadeRedavuvo2") && tree["version"].isInt() && (int) tree["version"] == 129);
    return 0;
}
