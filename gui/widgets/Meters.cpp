/*
 * Two meters that draw a level in different ways. The first scales the level to a frame index and
 * copies that frame from a picture; the second converts the level to decibels and draws plain
 * rectangles.
 */
#include "gui/widgets/Meters.h"
#include "gui/widgets/FilmStrip.h"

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

    // From 11 frames up the span is the full count less the offset: 60 frames give 59, so level 1
    // shows the last frame. Ten frames with the offset give 8.
    const int span = frameCount - (frameCount < 11 ? 1 : 0) - (wantsOffset ? 1 : 0);
    const auto index = FilmStrip::nearestIndex (level.load() * (float) span);
    if (! index)
        return {};

    if (frameCount >= 11 && image.getWidth() < image.getHeight() && ! fat)
        return FilmStrip::verticalFrame (image, frameCount, *index);
    return FilmStrip::gridFrame (image, frameCount, *index);
}

void VUMeter::paint (juce::Graphics& g)
{
    FilmStrip::drawFrame (g, image, sourceFrame(), getWidth(), getHeight());
}

//==============================================================================
void VectorMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // Zero, negative and not-a-number levels fail the comparison and count as -100 dB, so the
    // logarithm is not taken of them.
    const float dB = level > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    // Distance from the top edge to the bar: -15 dB leaves a quarter of the height empty, and -60
    // dB or less leaves no bar.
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
