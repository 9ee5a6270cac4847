// Fuzz entry point for the two MIDI texts: the first byte picks the MIDI map reader or the scene
// reader, the rest is the text; what is read is written back and read again.

#include "core/GearProcessor.h"
#include "presets/MidiManager.h"
#include "presets/StateReading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Store
{
    Store()
    {
        const auto folder = juce::File::createTempFile ("midi-fuzz");
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" min="-70" max="26"/>
  <parameter id="cabmix" label="Cab Mix" min="-100" max="100"/>
</Parameters>)" };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Store* store = new Store();
    static MidiManager* midi = new MidiManager (store->parameters);
    if (size == 0)
        return 0;

    const auto text = vandrel::state::textFromBytes (data + 1, size - 1);  // as the files are read
    // Once written, a text reads back to itself (the first read may normalise paths).
    if ((data[0] & 1) == 0)
    {
        midi->loadMidiMapFromString (text);
        const auto written = midi->midiMapToString();
        midi->loadMidiMapFromString (written);
        if (midi->midiMapToString() != written)
            __builtin_trap();
    }
    else
    {
        midi->loadScenesFromString (text);
        midi->loadScenesFromString (midi->scenesToString());
        const auto written = midi->scenesToString();
        midi->loadScenesFromString (written);
        if (midi->scenesToString() != written)
            __builtin_trap();
    }
    return 0;
}
