// vandrel-factory-presets DATA_FOLDER | --install
// Writes the factory presets into "Presets/" of DATA_FOLDER (--install: the shared data folder) and the
// neural model one of them plays into "NAMs/Factory/". Missing files are written; a file an earlier bank
// installed that the user never changed is replaced by this bank's (or removed, where this bank moved its
// preset to another folder); any other file is kept, so running it again changes nothing and a user's
// edit stays. Each updated, removed and kept file is named.

#include "core/FolderPaths.h"
#include "tools/factory-presets/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vandrel-factory-presets DATA_FOLDER | --install" << std::endl;
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String argument (argv[1]);
    const juce::File folder = argument == "--install" ? juce::File (getDataFolder())
                                                      : juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    juce::StringArray written, kept;
    vandrel::factory::InstallUpdates updates;
    const auto problems = vandrel::factory::writeFactoryFiles (folder, written, kept, updates);
    for (const auto& problem : problems)
        std::cerr << "vandrel-factory-presets: " << problem << std::endl;
    for (const auto& file : updates.updated)
        std::cout << "updated (an earlier factory version): " << file << std::endl;
    for (const auto& file : updates.removed)
        std::cout << "removed (an earlier factory version; the bank has moved it to another folder): " << file << std::endl;
    for (const auto& file : updates.named)
        std::cout << "kept (the bank has moved it to another folder, but a scene or favourite names this copy): " << file << std::endl;
    for (const auto& file : kept)
        std::cout << "kept (changed since the factory installed it): " << file << std::endl;
    std::cout << vandrel::factory::installSummary (written, problems, updates) << std::endl;
    return problems.isEmpty() ? 0 : 1;
}
