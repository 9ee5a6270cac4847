/*
 * Turns constant tables into the XML texts for parameters and panel layouts. Both writers append
 * one element per row to a string and send their values through addAttribute(), which does the
 * escaping and drops null values. Numbers pass through formatNumber() first, whereas layout
 * positions are already text and are copied as they stand. No state is kept between calls.
 */
#include "core/GearTexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace GearTexts
{
namespace
{
    void addAttribute (juce::String& out, const char* name, const juce::String& value)
    {
        // The ampersand is replaced first. Done later, it would escape the entities made by the
        // other steps: a quote would become &quot; and then &amp;quot;.
        out << " " << name << "=\"" << value.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;") << "\"";
    }

    void addAttribute (juce::String& out, const char* name, const char* value)
    {
        // Only null leaves the attribute out; an empty string still writes it, as in parameter="".
        if (value != nullptr)
            addAttribute (out, name, juce::String::fromUTF8 (value));
    }
} // namespace

juce::String formatNumber (float value)
{
    // The size check comes before the cast, so the value is sure to fit the integer. 5.0 gives
    // "5"; infinities, NaN and values from 1e9 up take the path below.
    if (std::isfinite (value) && std::abs (value) < 1.0e9f && value == std::trunc (value))
        return juce::String ((juce::int64) value);

    char text[32];
    // Nine significant digits are enough to read back any finite float, so the loop ends with a
    // usable text even without a break. 0.1f already matches at six digits and stays "0.1".
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);
        if (std::strtof (text, nullptr) == value)
            break;
    }
    return text;
}

juce::String writeParameterList (std::span<const ParameterRow> rows)
{
    juce::String out ("<Parameters>\n");
    for (const auto& row : rows)
    {
        const auto number = [&row] (float value)
        {
            auto text = formatNumber (value);
            // Only texts made of digits and a minus sign get the point: 10 becomes "10.", while
            // "0.5" stays as it is.
            return row.pointedNumbers && text.containsOnly ("-0123456789") ? text + "." : text;
        };

        out << "  <parameter";
        addAttribute (out, "id", row.id);
        addAttribute (out, "label", row.label);
        addAttribute (out, "min", number (row.minimum));
        addAttribute (out, "max", number (row.maximum));
        // A default given as text bypasses number formatting, so pointedNumbers has no effect on
        // it.
        if (row.defaultText != nullptr)
            addAttribute (out, "default", row.defaultText);
        else
            addAttribute (out, "default", number (row.defaultValue));
        // The interval and the centre use formatNumber() directly and never get a trailing point.
        if (row.interval)
            addAttribute (out, "interval", formatNumber (*row.interval));
        if (row.centre)
            addAttribute (out, "centre", formatNumber (*row.centre));
        if (row.isInt)
            addAttribute (out, "type", "int");
        out << "/>\n";
    }
    return out << "</Parameters>\n";
}

juce::String writeLayoutOf (std::span<const NamedLayout> layouts, const char* gear)
{
    // Names are compared exactly, including case, and the first matching row wins.
    for (const auto& row : layouts)
        if (std::strcmp (row.gear, gear) == 0)
            return writeLayout (row.layout);
    return {};
}

juce::String writeLayout (const LayoutSpec& spec)
{
    juce::String out;
    for (int i = 0; i < spec.leadingLineBreaks; ++i)
        out << "\n";
    if (spec.declaration)
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << (spec.blankLineAfterDeclaration ? "\n" : "");

    out << "<Components>\n";
    for (const auto& row : spec.widgets)
    {
        out << "  <" << row.element;
        addAttribute (out, "id", row.id);
        addAttribute (out, "parameter", row.parameter);
        addAttribute (out, "x", row.x);
        addAttribute (out, "y", row.y);
        addAttribute (out, "w", row.w);
        addAttribute (out, "h", row.h);
        addAttribute (out, "image", row.image);
        addAttribute (out, "background", row.background);
        // Unused slots are skipped rather than ending the list, so an option after a gap is still
        // written.
        for (const auto& option : row.options)
            if (option.name != nullptr)
                addAttribute (out, option.name, option.value);
        out << "/>\n";
    }
    return out << "</Components>\n";
}
} // namespace GearTexts
