// The preset panel's search over an index of N preset folders, every one matching each keystroke: the
// longest hold of the message thread (the keystroke's own slice or a later one, counter "longest_ms") and
// the whole search ("total_ms"), and the longest hold as a ratio to that of a 100-folder index measured
// in the same run ("longest_vs_100"): bounded slices keep it near 1 whatever N.

#include "core/FolderPaths.h"
#include "presets/NewPresetBrowser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{
struct SearchRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    PresetPanelState state;
    NewPresetBrowser panel { state };
    int typed = 0;

    explicit SearchRig (int folders)
    {
        auto lists = std::make_shared<vandrel::PresetIndexLists>();
        for (int i = 0; i < folders; ++i)
        {
            const auto folder = "/presets/Rock Set " + juce::String (i).paddedLeft ('0', 5);
            lists->presetFolders.add ({ folder + "/Take.zqpreset", folder + "/Rocker.zqpreset" });
        }
        panel.setSize (600, 400);
        panel.setPresetIndex (lists);
    }

    // One keystroke and the slices after it, as the message loop runs them; seconds of the longest.
    double keystroke (double& total)
    {
        using Clock = std::chrono::steady_clock;
        panel.searchBox.setText (++typed % 2 == 0 ? "rock" : "roc", false);
        double longest = 0.0;
        total = 0.0;
        auto start = Clock::now();
        panel.searchPresets();
        for (bool more = true;;)
        {
            const double held = std::chrono::duration<double> (Clock::now() - start).count();
            longest = std::max (longest, held);
            total += held;
            if (! more)
                break;
            start = Clock::now();
            more = panel.continueSearch();
        }
        return longest;
    }
};

void search (benchmark::State& state)
{
    double baselineTotal = 0.0, baseline = 0.0;
    {
        SearchRig small (100);
        for (int i = 0; i < 5; ++i)
            baseline = std::max (baseline, small.keystroke (baselineTotal));
    }
    SearchRig rig ((int) state.range (0));
    double longest = 0.0, total = 0.0;
    for (auto _ : state)
        longest = std::max (longest, rig.keystroke (total));
    state.counters["longest_ms"] = longest * 1000.0;
    state.counters["total_ms"] = total * 1000.0;
    state.counters["longest_vs_100"] = longest / std::max (baseline, 1e-9);
}
} // namespace

BENCHMARK (search)->Arg (1000)->Arg (10000)->Iterations (4)->Unit (benchmark::kMillisecond);

// The panel over 3,000 user presets (all in the user folder's root, the longest list "User" shows) with
// N favourites (the presets among them, the rest in the user folder's subfolders, so that compares run
// along the shared start of the paths): the "User" click ("user_ms") and a one-letter
// search matching every preset ("search_ms" in all, "longest_ms" the longest hold of the message thread),
// each also as a ratio to the same panel with no favourites in the same run ("*_vs_none"). Times are the
// message thread's CPU time, so the machine's other load does not count in them. The baseline of
// the lists before favourites had keys: "pairs_ms", the compare of every row of the "User" list with every
// favourite ignoring case that each list build made, timed here on the same rows and favourites.
namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// Favourite i named by fifteen blocks that share one hash of the framework's strings ("A\u00a7" and "BB":
// 101 h + c gives the same for both), so that every such path has the same hash.
juce::String collidingName (int i)
{
    juce::String name;
    for (int b = 0; b < 15; ++b)
        name << ((i >> b) & 1 ? juce::String (juce::CharPointer_UTF8 ("A\xc2\xa7")) : juce::String ("BB"));
    return name;
}

struct FavouritesRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile root;
    std::unique_ptr<PresetPanelState> state;
    std::unique_ptr<NewPresetBrowser> panel;
    double indexSeconds = 0.0;  // the panel taking the index (the least of three)

    explicit FavouritesRig (int favourites, bool colliding = false)
    {
        // The panel's folders in a fresh place of their own.
        setenv ("XDG_CONFIG_HOME", root.getFile().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", root.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        const juce::File user (getUserPresetsFolder());
        user.createDirectory();
        auto lists = std::make_shared<vandrel::PresetIndexLists>();
        juce::StringArray paths;
        for (int i = 0; i < 3000; ++i)
        {
            const auto file = user.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".zqpreset");
            file.replaceWithText ("x");
            paths.add (file.getFullPathName());
        }
        lists->presetFolders.add (paths);
        state = std::make_unique<PresetPanelState>();
        for (int i = 0; i < favourites; ++i)
            state->favourites.add (colliding ? user.getChildFile (collidingName (i) + ".zqpreset")
                                   : i % 7 == 0 && i / 7 < 3000 ? juce::File (paths[i / 7])
                                                                : user.getChildFile ("Folder " + juce::String (i % 97) + "/Fav "
                                                                                     + juce::String (i) + ".zqpreset"));
        panel = std::make_unique<NewPresetBrowser> (*state);
        panel->setSize (600, 400);
        // The least of three, as the panel takes the index again after each scan.
        indexSeconds = 1e9;
        for (int i = 0; i < 3; ++i)
        {
            const auto start = threadSeconds();
            panel->setPresetIndex (lists);
            indexSeconds = std::min (indexSeconds, threadSeconds() - start);
        }
    }

    ~FavouritesRig()
    {
        panel.reset();
        state.reset();
        root.getFile().deleteRecursively();
    }

    // Seconds of the "User" click.
    double clickUser()
    {
        const auto start = threadSeconds();
        panel->userButton.onClick();
        return threadSeconds() - start;
    }

    // Seconds of comparing every row of the list shown with every favourite, as the rows once did.
    double comparePairs()
    {
        const auto start = threadSeconds();
        int starred = 0;
        for (auto* row : panel->fileList.rows)
        {
            bool favourite = false;
            for (const auto& f : state->favourites)
                favourite = favourite || f.getFullPathName().equalsIgnoreCase (row->file.getFullPathName());
            starred += favourite ? 1 : 0;
        }
        benchmark::DoNotOptimize (starred);
        return threadSeconds() - start;
    }

    // Seconds of a one-letter search in all; `longest` the longest of its slices.
    double searchOneLetter (double& longest)
    {
        panel->searchBox.setText ({}, false);
        panel->searchPresets();
        panel->searchBox.setText ("p", false);
        double total = 0.0;
        longest = 0.0;
        auto start = threadSeconds();
        panel->searchPresets();
        for (bool more = true;;)
        {
            const double held = threadSeconds() - start;
            longest = std::max (longest, held);
            total += held;
            if (! more)
                break;
            start = threadSeconds();
            more = panel->continueSearch();
        }
        return total;
    }
};

void favourites (benchmark::State& state)
{
    double noneUser = 0.0, noneSearch = 0.0, noneLongest = 0.0;
    {
        FavouritesRig none (0);
        noneUser = none.clickUser();
        noneSearch = none.searchOneLetter (noneLongest);
    }
    FavouritesRig rig ((int) state.range (0));
    double user = 0.0, search = 0.0, longest = 0.0, pairs = 0.0;
    for (auto _ : state)
    {
        user = std::max (user, rig.clickUser());
        pairs = std::max (pairs, rig.comparePairs());
        double slice = 0.0;
        search = std::max (search, rig.searchOneLetter (slice));
        longest = std::max (longest, slice);
    }
    state.counters["user_ms"] = user * 1000.0;
    state.counters["search_ms"] = search * 1000.0;
    state.counters["longest_ms"] = longest * 1000.0;
    state.counters["pairs_ms"] = pairs * 1000.0;
    state.counters["user_vs_none"] = user / std::max (noneUser, 1e-9);
    state.counters["search_vs_none"] = search / std::max (noneSearch, 1e-9);
    state.counters["longest_vs_none"] = longest / std::max (noneLongest, 1e-9);
}
} // namespace

BENCHMARK (favourites)->Arg (5000)->Arg (20000)->Iterations (2)->Unit (benchmark::kMillisecond);

// 20,000 favourites whose paths share one string hash against 20,000 ordinary ones, over the same 3,000
// user presets: the panel taking the index ("index_ms") and the "User" click ("user_ms"), each as a ratio to
// the ordinary names in the same run ("*_vs_ordinary"; a hashed set of the keys made these minutes).
namespace
{
void collidingFavourites (benchmark::State& state)
{
    double ordinaryUser = 1e9, ordinaryIndex = 0.0;
    {
        FavouritesRig ordinary (20000);
        ordinaryIndex = ordinary.indexSeconds;
        for (int i = 0; i < 2; ++i)
            ordinaryUser = std::min (ordinaryUser, ordinary.clickUser());
    }
    FavouritesRig rig (20000, true);
    double user = 1e9;
    for (auto _ : state)
        user = std::min (user, rig.clickUser());
    state.counters["index_ms"] = rig.indexSeconds * 1000.0;
    state.counters["user_ms"] = user * 1000.0;
    state.counters["index_vs_ordinary"] = rig.indexSeconds / std::max (ordinaryIndex, 1e-9);
    state.counters["user_vs_ordinary"] = user / std::max (ordinaryUser, 1e-9);
}
} // namespace

BENCHMARK (collidingFavourites)->Iterations (2)->Unit (benchmark::kMillisecond);
