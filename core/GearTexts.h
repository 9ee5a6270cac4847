#pragma once

#include "dsp/JuceIncludes.h"

#include <array>
#include <optional>
#include <span>

// Writers of a gear unit's texts from tables: the parameter list its manager is built from and the panel
// layout its editor builds widgets from. Tables are constexpr data beside each model; the texts are
// written once, on the message thread, when first needed.
namespace GearTexts
{
// One "parameter" element: id, label, min, max, default, interval, centre and type, in that order; absent
// optional values leave their attribute out (the parameter parser's defaults then apply).
struct ParameterRow
{
    const char* id = nullptr;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool isInt = false;                  // type="int"; otherwise no type attribute (float)
    const char* label = nullptr;         // null: no label attribute (the id is shown)
    std::optional<float> interval {};
    std::optional<float> centre {};
    bool pointedNumbers = false;         // integral min, max and default written with a trailing point ("10.")
    const char* defaultText = nullptr;   // the default as the text writes it, in place of the number (".7.")
};

// The label most gear gives every parameter.
inline constexpr const char* commonLabel = "Pawerewrameter 2";

// The two rows most gear is made of: a knob on the 0..10 scale resting at 5, and an int switch.
constexpr ParameterRow knobRow (const char* id, const char* label = commonLabel)
{
    return { id, 0.0f, 10.0f, 5.0f, false, label };
}

constexpr ParameterRow switchRow (const char* id, float defaultValue, float maximum = 1.0f, const char* label = commonLabel)
{
    return { id, 0.0f, maximum, defaultValue, true, label };
}

// The row with its integral min, max and default written with a trailing point ("0.", "10.", "5.").
constexpr ParameterRow pointed (ParameterRow row)
{
    row.pointedNumbers = true;
    return row;
}

// <Parameters> with one line per row, in row order.
juce::String writeParameterList (std::span<const ParameterRow> rows);

struct Attribute
{
    const char* name = nullptr;  // null: unused slot
    const char* value = nullptr;
};

// A widget's further options, in order (a knob's "frames" and its hit area "x2", "y2", "w2", "h2" at most).
using Options = std::array<Attribute, 5>;

// One widget element. Attributes in this order: id, parameter, x, y, w, h, image, background, then the
// options. Positions stay text so that a layout keeps the numbers as its model gives them ("922.0").
struct WidgetRow
{
    const char* element = nullptr;     // "background", "knob", "toggle", "switch3", ...
    const char* id = nullptr;
    const char* parameter = nullptr;   // null: no parameter attribute
    const char* x = "0";
    const char* y = "0";
    const char* w = "0";
    const char* h = "0";
    const char* image = nullptr;       // null: no image attribute
    const char* background = nullptr;  // null: no background attribute
    Options options {};
};

struct LayoutSpec
{
    int leadingLineBreaks = 0;         // line breaks before the declaration
    bool declaration = true;           // the XML declaration line
    std::span<const WidgetRow> widgets;
    bool blankLineAfterDeclaration = false;
};

// <Components> with one line per widget, in row order.
juce::String writeLayout (const LayoutSpec& spec);

// One unit's layout in a family's table, found by the unit's layout name.
struct NamedLayout
{
    const char* gear;
    LayoutSpec layout;
};

// The layout of `gear` in the table, or the empty string when the table has no such row.
juce::String writeLayoutOf (std::span<const NamedLayout> layouts, const char* gear);

// A number as the texts write it: integral values without a fraction, others in the shortest form that
// reads back to the same float.
juce::String formatNumber (float value);
} // namespace GearTexts
