// vandrel-factory-bank [--short] [--only NAME] | --parameters UNIT...
// Plays every factory preset over the DI phrase and the held sines in a temporary data folder and prints
// each one's figures (loudness, peaks, THD, compression, bass share, nearest preset of its folder) as a
// table. --short plays the lengths the bank's test plays. --parameters lists units' parameters (id,
// range, default) for voicing.

#include "core/DirtManager.h"
#include "core/FolderPaths.h"
#include "gear/GearCatalogue.h"
#include "tools/factory-presets/BankFigures.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

using namespace vandrel::factory;

namespace
{
void listParameters (const juce::String& unitName)
{
    const auto unit = RadeRedavuvo2::builtInGearFactory().create (unitName);
    auto* manager = unit != nullptr ? unit->getDirtManager() : nullptr;
    std::cout << unitName << (manager == nullptr ? " (no parameters)" : "") << std::endl;
    if (manager == nullptr)
        return;
    for (const auto& id : manager->parameterIds)
        if (auto* parameter = manager->parameterState.getParameter (id))
        {
            const auto range = parameter->getNormalisableRange();
            std::cout << "  " << id << " [" << range.start << ", " << range.end << "] default "
                      << range.convertFrom0to1 (parameter->getDefaultValue()) << " \"" << parameter->getName (40) << "\"" << std::endl;
        }
}

juce::String cell (float value) { return juce::String (value, 1); }
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    const bool listing = args[0] == "--parameters" && args.size() > 1;
    const bool known = listing || args.isEmpty() || args == juce::StringArray ("--short")
                       || (args.size() >= 2 && args[args.size() - 2] == "--only" && (args.size() == 2 || (args.size() == 3 && args[0] == "--short")));
    if (! known)
    {
        std::cerr << "usage: vandrel-factory-bank [--short] [--only NAME] | --parameters UNIT..." << std::endl;
        return 2;
    }

    // Nothing of the user's folders is read or written.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vandrel-bank", "");
    root.getChildFile ("data").createDirectory();
    root.getChildFile ("config").createDirectory();
    setenv ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        if (listing)
        {
            for (int i = 1; i < args.size(); ++i)
                listParameters (args[i]);
        }
        else
        {
            ProbeLengths lengths;
            if (args.contains ("--short"))
                lengths = { 1.9, 3.0, 0.95 };  // the bank's test's
            const auto only = args.indexOf ("--only") >= 0 ? args[args.indexOf ("--only") + 1] : juce::String();

            const juce::File data (getDataFolder());
            juce::StringArray written, kept;
            for (const auto& problem : writeFactoryFiles (data, written, kept))
                std::cerr << problem << std::endl, status = 1;

            const auto di = measureDi (lengths);
            std::vector<const FactoryPreset*> presets;
            std::vector<PresetFigures> figures;
            for (const auto& preset : factoryPresets())
            {
                if (only.isNotEmpty() && ! only.contains (preset.name))
                    continue;
                juce::String problem;
                figures.push_back (measurePreset (preset, lengths, Probes::all, problem));
                presets.push_back (&preset);
                if (problem.isNotEmpty())
                    std::cerr << problem << std::endl, status = 1;
            }

            std::vector<float> loudness;
            for (const auto& f : figures)
                loudness.push_back (f.loudnessDb);
            std::sort (loudness.begin(), loudness.end());
            const float median = loudness.empty() ? 0.0f : (loudness[(loudness.size() - 1) / 2] + loudness[loudness.size() / 2]) / 2;

            std::cout << "DI: " << cell (di.loudnessDb) << " dBFS RMS, peak " << cell (di.diPeakDb) << ", below 150 Hz "
                      << cell (di.bassShareDb) << " dB; bank median " << cell (median) << " dBFS" << std::endl;
            std::cout << "| folder | preset | loudness dBFS | vs median dB | DI peak | worst sine peak | THD 110 Hz -20 dB | compression dB | below 150 Hz dB | nearest in folder |" << std::endl;
            std::cout << "|---|---|---|---|---|---|---|---|---|---|" << std::endl;
            for (size_t i = 0; i < figures.size(); ++i)
            {
                const auto& f = figures[i];
                float nearest = 1e9f;
                juce::String nearestName = "-";
                for (size_t j = 0; j < figures.size(); ++j)
                    if (j != i && juce::String (presets[j]->folder) == presets[i]->folder)
                        if (const auto d = spectrumDistance (f.bandsDb, figures[j].bandsDb); d < nearest)
                            nearest = d, nearestName = presets[j]->name;
                std::cout << "| " << presets[i]->folder << " | " << presets[i]->name << " | " << cell (f.loudnessDb) << " | "
                          << cell (f.loudnessDb - median) << " | " << cell (f.diPeakDb) << " | "
                          << cell (*std::max_element (f.sinePeakDb.begin(), f.sinePeakDb.end())) << " | " << cell (f.thdDb) << " | "
                          << cell (f.compressionDb) << " | " << cell (f.bassShareDb) << " | "
                          << (nearestName == "-" ? juce::String ("-") : cell (nearest) + " (" + nearestName + ")") << " |" << std::endl;
            }
        }
    }
    root.deleteRecursively();
    return status;
}
