// vandrel-factory-presets DATA_FOLDER | --install
// Writes the factory presets into "Presets/" of DATA_FOLDER (--install: the shared data folder) and the
// neural model one of them plays into "NAMs/Factory/". Missing files are written; a file that is there is
// never replaced, so running it again changes nothing and a user's edit stays.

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
    const auto problems = vandrel::factory::writeFactoryFiles (folder, written, kept);
    for (const auto& problem : problems)
        std::cerr << "vandrel-factory-presets: " << problem << std::endl;
    for (const auto& file : kept)
        std::cout << "kept (differs from the factory version): " << file << std::endl;
    std::cout << vandrel::factory::installSummary (written, problems) << std::endl;
    return problems.isEmpty() ? 0 : 1;
}
