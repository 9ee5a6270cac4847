#pragma once

// What the per-user file fuzz targets share: the process's per-user folders pointed at a fresh temporary
// folder (before anything reads them), the framework's message side, and a parameter owner whose two
// labels the MIDI files name.

#include "core/GearProcessor.h"

#include <cstdlib>

namespace vandrel::fuzz
{
struct UserFolderStore
{
    UserFolderStore()
    {
        const auto folder = juce::File::createTempFile ("user-files-fuzz");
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
} // namespace vandrel::fuzz
