#include "gui/widgets/Meters.h"

#include <cmath>

namespace BrastokGUI::Widgets
{
VUMeter::VUMeter()
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<int> VUMeter::sourceFrame() const
{
    if (image.isNull())
        return {};

    const int span = frameCount - (frameCount < 11 ? 1 : 0) - (wantsOffset ? 1 : 0);
    const float position = level.load() * (float) span;

    // Far outside the picture draws nothing either way; the limit keeps the integer maths in range.
    if (! std::isfinite (position) || std::abs (position) > 1.0e6f)
        return {};

    const auto index = (juce::int64) std::nearbyint (position); // halves to even
    const auto clampToInt = [] (juce::int64 v) { return (int) juce::jlimit<juce::int64> (-(1 << 30), 1 << 30, v); };

    if (frameCount >= 11 && image.getWidth() < image.getHeight() && ! fat)
    {
        const int frameHeight = image.getHeight() / frameCount;
        if (frameHeight <= 0)
            return {};
        return { 0, clampToInt (index * frameHeight), image.getWidth(), frameHeight };
    }

    // Grid of ten columns; with fewer than ten frames there are no rows and nothing is drawn.
    const int rows = frameCount / 10;
    if (rows <= 0)
        return {};

    const int cellWidth = image.getWidth() / 10;
    const int cellHeight = image.getHeight() / rows;
    if (cellWidth <= 0 || cellHeight <= 0)
        return {};

    const auto column = index / rows, row = index % rows;
    return { clampToInt (column * cellWidth), clampToInt (row * cellHeight), cellWidth, cellHeight };
}

void VUMeter::paint (juce::Graphics& g)
{
    const auto source = sourceFrame();
    if (source.isEmpty() || ! source.intersects (image.getBounds()))
        return;

    g.drawImage (image, 0, 0, getWidth(), getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

//==============================================================================
void VectorMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    const float dB = level > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    const float top = std::abs (juce::jlimit (-60.0f, 0.0f, dB)) / 60.0f * h;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x3B));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x87));
    g.fillRoundedRectangle (0.0f, top, w, juce::jmax (h - top, 0.0f), 1.0f);

    if (dB > -1.0f)
    {
        g.setColour (juce::Colour (0xFFFF0000).withAlpha ((juce::uint8) 0x87));
        g.fillRoundedRectangle (0.0f, 0.0f, w, 4.0f, 1.0f);
    }
}
} // namespace BrastokGUI::Widgets
