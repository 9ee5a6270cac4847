#include "resources/ImageDrawings.h"

namespace vandrel::resources
{
namespace
{
const juce::Colour ink = juce::Colours::white;

// The drop-down arrow: a chevron pointing down, centred.
void drawDownIcon (juce::Graphics& g, float w, float h)
{
    juce::Path chevron;
    chevron.startNewSubPath (0.25f * w, 0.38f * h);
    chevron.lineTo (0.5f * w, 0.63f * h);
    chevron.lineTo (0.75f * w, 0.38f * h);

    g.setColour (ink);
    g.strokePath (chevron, juce::PathStrokeType (0.1f * w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

constexpr ImageDrawing drawings[] = {
    { "DownIcon.png", 64, 64, drawDownIcon },
};
} // namespace

std::span<const ImageDrawing> imageDrawings() noexcept
{
    return drawings;
}
} // namespace vandrel::resources
