// vandrel-factory-bank [--only NAME] | --parameters UNIT...
// Plays every factory preset and the rig a new instance plays over the whole DI phrase (then 6 s of
// silence) and the held sines in a temporary data folder and prints each one's figures (loudness, peaks,
// THD, compression, bass share, tail, nearest preset of its folder) as a table. --only plays the presets
// whose names NAME holds. --parameters lists units' parameters (id, range, default) for voicing.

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
// Builds the unit only to read its parameter manager; nothing is played. A name the catalogue
// cannot make and a unit without a manager end the same way, with "(no parameters)" and no change
// to the exit status.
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
            // JUCE keeps a default as a position from 0 to 1, so it is converted to the
            // parameter's own units: in a linear range of 0 to 10, a stored 0.5 prints as 5.
            std::cout << "  " << id << " [" << range.start << ", " << range.end << "] default "
                      << range.convertFrom0to1 (parameter->getDefaultValue()) << " \"" << parameter->getName (40) << "\"" << std::endl;
        }
}

juce::String cell (float value) { return juce::String (value, 1); }

// A row of the table; `nearest` is "-" or the distance and name of the nearest preset of its folder.
void printRow (const juce::String& folder, const juce::String& name, const PresetFigures& f, float median, const juce::String& nearest)
{
    // The cells follow the header row that main() prints, so a column added here must also go into
    // that row and into the separator row under it.
    std::cout << "| " << folder << " | " << name << " | " << cell (f.loudnessDb) << " | " << cell (f.loudnessDb - median) << " | "
              << cell (f.diPeakDb) << " | " << cell (*std::max_element (f.sinePeakDb.begin(), f.sinePeakDb.end())) << " | "
              << cell (f.thdDb()) << " | " << cell (f.sineThdDb[sine440At20]) << " | " << cell (f.sineThdDb[sine440At10]) << " | "
              << cell (f.compressionDb) << " | " << cell (f.bassShareDb) << " | " << cell (f.tailSeconds) << " | " << nearest << " |"
              << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    // args[0] of an empty StringArray is an empty string, so running without arguments is valid
    // and means the whole bank. "--parameters" without a unit falls through to the usage text, as
    // does a name for --only that the shell split in two.
    const bool listing = args[0] == "--parameters" && args.size() > 1;
    const bool known = listing || args.isEmpty() || (args.size() == 2 && args[0] == "--only");
    if (! known)
    {
        std::cerr << "usage: vandrel-factory-bank [--only NAME] | --parameters UNIT..." << std::endl;
        return 2;
    }

    // Nothing of the user's folders is read or written.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vandrel-bank", "");
    root.getChildFile ("data").createDirectory();
    root.getChildFile ("config").createDirectory();
    // Both variables must be set before anything below looks up a folder. The last argument lets
    // them replace values the shell already holds.
    setenv ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        // Declared first in this block, so JUCE shuts down after every object made in it and
        // before the temporary folder is deleted.
        const juce::ScopedJuceInitialiser_GUI juce;
        if (listing)
        {
            for (int i = 1; i < args.size(); ++i)
                listParameters (args[i]);
        }
        else
        {
            const auto only = args[0] == "--only" ? args[1] : juce::String();
            // The tail is searched only within these 6 s, so a rig still ringing at the end of
            // them reads 6.0.
            const ProbePlan plan { Probes::all, 6.0 };

            const juce::File data (getDataFolder());
            juce::StringArray written, kept;
            // A file that cannot be written is reported and makes the exit status 1, but the run
            // goes on and still prints its table.
            for (const auto& problem : writeFactoryFiles (data, written, kept))
                std::cerr << problem << std::endl, status = 1;

            const auto di = measureDi();
            std::vector<const FactoryPreset*> presets;
            std::vector<PresetFigures> figures;
            for (const auto& preset : factoryPresets())
            {
                // The test asks whether NAME contains the preset's name, not the reverse: one
                // argument can list several full names, while a fragment of a name selects
                // nothing. Case matters.
                if (only.isNotEmpty() && ! only.contains (preset.name))
                    continue;
                juce::String problem;
                // Figures and pointers are added in pairs, even after a problem, so one index
                // serves both in the table loop. The pointers are read after this loop, so the
                // preset list must outlive it.
                figures.push_back (measurePreset (preset, plan, problem));
                presets.push_back (&preset);
                if (problem.isNotEmpty())
                    std::cerr << problem << std::endl, status = 1;
            }
            // Kept out of the figures list, so it affects neither the median nor any preset's
            // nearest neighbour.
            const auto defaultRig = measureRig (std::nullopt, "default rig", plan);

            std::vector<float> loudness;
            for (const auto& f : figures)
                loudness.push_back (f.loudnessDb);
            std::sort (loudness.begin(), loudness.end());
            // Averages the two middle values, which are the same element for an odd count: indices
            // 2 and 2 of five, 1 and 2 of four. The empty test comes first because size() - 1
            // would wrap. With --only, this is the median of the chosen presets.
            const float median = loudness.empty() ? 0.0f : (loudness[(loudness.size() - 1) / 2] + loudness[loudness.size() / 2]) / 2;

            std::cout << "DI: " << cell (di.loudnessDb) << " dBFS RMS, peak " << cell (di.diPeakDb) << ", below 150 Hz "
                      << cell (di.bassShareDb) << " dB; bank median " << cell (median) << " dBFS" << std::endl;
            std::cout << "| folder | preset | loudness dBFS | vs median dB | phrase peak | worst sine peak | THD 110 Hz -20 dB | "
                         "THD 440 Hz -20 dB | THD 440 Hz -10 dB | compression dB | below 150 Hz dB | tail s | nearest in folder |" << std::endl;
            std::cout << "|---|---|---|---|---|---|---|---|---|---|---|---|---|" << std::endl;
            for (size_t i = 0; i < figures.size(); ++i)
            {
                // Larger than any real distance, so the first candidate replaces it; on a tie the
                // earlier preset stays. A preset alone in its folder among those played keeps "-".
                float nearest = 1e9f;
                juce::String nearestName = "-";
                for (size_t j = 0; j < figures.size(); ++j)
                    if (j != i && juce::String (presets[j]->folder) == presets[i]->folder)
                        if (const auto d = spectrumDistance (figures[i].bandsDb, figures[j].bandsDb); d < nearest)
                            nearest = d, nearestName = presets[j]->name;
                printRow (presets[i]->folder, presets[i]->name, figures[i], median,
                          nearestName == "-" ? juce::String ("-") : cell (nearest) + " (" + nearestName + ")");
            }
            printRow ("-", "default rig", defaultRig, median, "-");
        }
    }
    root.deleteRecursively();
    return status;
}
