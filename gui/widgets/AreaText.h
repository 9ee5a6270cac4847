#pragma once

#include <juce_graphics/juce_graphics.h>

// Click areas written as text: "x,y,w,h;x,y,w,h;..." at twice the scale of the widget's own
// coordinates (hot spots from the layout, a switch's areas from its gear unit).
namespace BrastokGUI::Widgets::AreaText
{
// A plain integer: leading blanks, an optional sign, digits up to the first other character; 0 when
// there are none. Saturates at the int range.
int readInteger (juce::StringRef text) noexcept;

// Splits `text` at ";" and each piece at ","; a piece's first four numbers (missing ones 0, further
// ones ignored) are halved toward zero and become (x, y, w, h). Every piece makes an area, an empty
// piece (0, 0, 0, 0).
juce::Array<juce::Rectangle<int>> readHalvedAreas (const juce::String& text);

// The smallest integer rectangle holding `area` times `scale` (floor of left and top, ceiling of right
// and bottom). Nothing when the scale or a scaled edge is not a finite number in the int range.
std::optional<juce::Rectangle<int>> scaleArea (juce::Rectangle<int> area, float scale) noexcept;
} // namespace BrastokGUI::Widgets::AreaText
