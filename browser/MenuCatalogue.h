#pragma once

#include <juce_graphics/juce_graphics.h>

#include <span>

// One row of the gear browser's catalogue. Copied by value; the framework's strings and images share
// their data.
struct AmpMenuEntry
{
    juce::String name; // menu text; also the row's key in the favourites tree
    juce::String id;   // catalogue name handed to the slot; "info" marks a header row
    juce::String tags; // search words, matched as substrings of tags + lower-case name
    juce::String icon; // image name without ".png", maybe behind a folder; "#ICN": the row carries `image`
    juce::Image image; // cabinet rows only
};

// The compiled-in catalogue: one plain table per row array, fixed lists of category names. Nothing
// registers itself; every id resolves through the gear factory's table. Read-only, any thread.
namespace MenuCatalogue
{
inline constexpr const char* headerId = "info";

struct Row
{
    const char* name;
    const char* id;
    const char* tags;
    const char* icon;
};

// The first row of the cabinet list, which is built from the installed cabinets.
inline constexpr Row irLoaderRow { "IR Loader", "IRLoader", "", "iricon" };

std::span<const Row> ampRows();
std::span<const Row> pedalRows();
std::span<const Row> fxRows();

std::span<const char* const> ampCategoryNames();
std::span<const char* const> pedalCategoryNames();
std::span<const char* const> fxCategoryNames();
std::span<const char* const> cabCategoryNames();

juce::Array<AmpMenuEntry> entriesOf (std::span<const Row> rows);
juce::StringArray namesOf (std::span<const char* const> names);

// What a row looks for in the graphics store: the icon name in lower case followed by ".png".
juce::String iconFileOf (const juce::String& icon);

// Every icon file that a catalogue row or the IR loader row names, as the store holds it (the text after the last "/"),
// each name once, sorted.
juce::StringArray iconFiles();
} // namespace MenuCatalogue
