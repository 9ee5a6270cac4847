// Fuzz entry point for the per-user files as they are read: the first byte picks the MIDI map, the
// scene list, the favourites ("presets.ini") or the settings ("settings.ini"), the rest is the file.
// What is read is written back; the written form reads back to itself and counts as whole.

#include "core/SettingsFile.h"
#include "core/StateReading.h"
#include "fuzz/UserFolderStore.h"
#include "presets/MidiManager.h"
#include "presets/PresetPanelState.h"

#include <cstddef>
#include <cstdint>

namespace
{
using Store = vandrel::fuzz::UserFolderStore;

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Store* store = new Store();
    static MidiManager* midi = new MidiManager (store->parameters);
    static PresetPanelState* browser = new PresetPanelState();
    if (size == 0)
        return 0;

    const auto* body = data + 1;
    const auto length = size - 1;
    const auto text = vandrel::state::textFromBytes (body, length);  // as the text files are read
    switch (data[0] % 4)
    {
        case 0:
        {
            midi->loadMidiMapFromString (text);
            const auto written = midi->midiMapToString();
            check (midi->loadMidiMapFromString (written) || written.isEmpty());
            check (midi->midiMapToString() == written);
            break;
        }
        case 1:
        {
            // The first read may normalise paths.
            midi->loadScenesFromString (text);
            midi->loadScenesFromString (midi->scenesToString());
            const auto written = midi->scenesToString();
            check (midi->loadScenesFromString (written) || written.isEmpty());
            check (midi->scenesToString() == written);
            break;
        }
        case 2:
        {
            browser->applyFavouritesText (text);
            const auto written = browser->favouritesText();
            check (browser->applyFavouritesText (written));
            check (browser->favouritesText() == written);
            break;
        }
        default:
        {
            bool whole = true;
            const auto settings = vandrel::settingsFromBytes (juce::MemoryBlock (body, length), whole);
            check (settings.hasType ("settings"));
            const auto written = vandrel::settingsBytes (settings);
            check (vandrel::settingsBytes (vandrel::settingsFromBytes (written, whole)) == written && whole);
            break;
        }
    }
    return 0;
}
