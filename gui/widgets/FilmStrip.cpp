/*
 * Turns a frame index into a source rectangle and draws that part of a picture. A fractional
 * position goes through nearestIndex first, then verticalFrame or gridFrame finds the rectangle
 * and drawFrame stretches it; an empty rectangle means there is nothing to draw.
 */
#include "gui/widgets/FilmStrip.h"

#include <cmath>

namespace BrastokGUI::Widgets::FilmStrip
{
namespace
{
// Frame offsets beyond this lie outside any picture; the limit keeps the integer maths in range.
int clampToInt (juce::int64 v) noexcept
{
    return (int) juce::jlimit<juce::int64> (-(1 << 30), 1 << 30, v);
}
} // namespace

juce::Rectangle<int> verticalFrame (const juce::Image& image, int frameCount, juce::int64 index)
{
    if (image.isNull() || frameCount <= 0)
        return {};

    // The division drops spare rows: 1000 rows for 128 frames give a height of 7 and leave the
    // last 104 rows unused.
    const int frameHeight = image.getHeight() / frameCount;
    if (frameHeight <= 0)
        return {};
    return { 0, clampToInt (index * frameHeight), image.getWidth(), frameHeight };
}

juce::Rectangle<int> gridFrame (const juce::Image& image, int frameCount, juce::int64 index)
{
    const int rows = frameCount / 10;
    if (image.isNull() || rows <= 0)
        return {};

    const int cellWidth = image.getWidth() / 10;
    const int cellHeight = image.getHeight() / rows;
    if (cellWidth <= 0 || cellHeight <= 0)
        return {};

    // With 30 frames there are 3 rows, so index 7 is column 2, row 1. With 25 frames there are 2
    // rows and 20 cells, so index 20 falls in column 10, past the last one.
    const auto column = index / rows, row = index - column * rows;
    return { clampToInt (column * cellWidth), clampToInt (row * cellHeight), cellWidth, cellHeight };
}

std::optional<juce::int64> nearestIndex (float position) noexcept
{
    // Tested before the cast, because converting a non-finite or far too large float to an integer
    // is undefined.
    if (! std::isfinite (position) || std::abs (position) > 1.0e6f)
        return std::nullopt;
    return (juce::int64) std::nearbyint (position); // the default rounding mode: halves to even
}

bool holdsFrame (const juce::Image& image, juce::Rectangle<int> source) noexcept
{
    return ! source.isEmpty() && image.getBounds().contains (source);
}

void drawFrame (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source, int width, int height)
{
    // A frame that only partly overlaps the picture is still drawn; holdsFrame is the stricter
    // test.
    if (image.isNull() || source.isEmpty() || ! source.intersects (image.getBounds()))
        return;
    g.drawImage (image, 0, 0, width, height, source.getX(), source.getY(), source.getWidth(), source.getHeight());
}
} // namespace BrastokGUI::Widgets::FilmStrip
