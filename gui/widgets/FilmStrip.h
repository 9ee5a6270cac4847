#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Frames of a film-strip picture, shared by the image knobs, switches, toggles, hot spots and meters.
// A picture of n frames is either a vertical strip (frame k = the rows k * (H div n) to
// (k + 1) * (H div n), full width) or a grid of ten columns filled column by column (rows = n div 10).
// Every function returns an empty rectangle where nothing is to be drawn; a frame index beyond the
// last gives a rectangle outside the picture.
namespace BrastokGUI::Widgets::FilmStrip
{
// Frame `index` of a vertical strip of `frameCount` frames. A frame height of 0 (no frames, or more
// frames than rows) gives an empty rectangle.
juce::Rectangle<int> verticalFrame (const juce::Image& image, int frameCount, juce::int64 index);

// Frame `index` of the ten-column grid. Fewer than ten frames leave no rows: empty.
juce::Rectangle<int> gridFrame (const juce::Image& image, int frameCount, juce::int64 index);

// `position` rounded to the nearest frame index, halves to even; nothing for a position that is not a
// number or lies so far out that no picture could hold it.
std::optional<juce::int64> nearestIndex (float position) noexcept;

// True when `source` is a frame that `image` holds, whole.
bool holdsFrame (const juce::Image& image, juce::Rectangle<int> source) noexcept;

// Draws `source` of `image` stretched over (0, 0, width, height). Nothing for a null picture, an empty
// source or one that lies wholly outside the picture.
void drawFrame (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source, int width, int height);
} // namespace BrastokGUI::Widgets::FilmStrip
