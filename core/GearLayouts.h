#pragma once

#include "dsp/JuceIncludes.h"

#include <span>
#include <vector>

// Panel layout texts of the gear units. Each family folder holds the layouts of its units as a table keyed
// by catalogue name; the catalogue's layout table (gear/GearLayoutTable.h) lists the families. A unit
// finds its text in its family's table under its catalogue name. Texts are built once, on first use, and
// read-only afterwards; any thread may read them.
namespace GearLayouts
{
// The empty unit: a bare effect panel whose one knob lies outside the visible area.
const juce::String& blankFX();

// One row of a layout table: the catalogue name (a second-generation model's display name) and its
// layout text, given literally or by a writer that builds it from a widget table (then `text` is null);
// a family's writer may serve many rows and take the catalogue name.
struct LayoutText
{
    const char* gear;
    const char* text;
    juce::String (*write)() = nullptr;
    juce::String (*writeFor)(const char* gear) = nullptr;
};

// The texts of a table's rows, written at construction. One text per name. The rows must outlive it.
class Texts
{
public:
    explicit Texts (std::span<const LayoutText> rows);

    // The text under `gear`, or an empty string.
    const juce::String& find (const juce::String& gear) const;
    std::span<const LayoutText> rows() const noexcept { return table; }

private:
    std::span<const LayoutText> table;
    juce::StringArray gears;
    std::vector<juce::String> texts;
};

// A family's texts, written on its first use.
using Lookup = const Texts& (*) ();
} // namespace GearLayouts
