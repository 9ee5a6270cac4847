#pragma once

#include <juce_graphics/juce_graphics.h>

namespace BrastokGUI::Widgets
{
// The picture settings that the button and the drop-down share.
struct ContentPicture
{
    // Picture through loadImageByName (imageName, folder); `hasImage` is set even when the picture is
    // missing (then nothing is drawn for it). Mode 0: square at the left (button only), 1: the whole
    // content area, 2: square at the right end; other modes draw no picture.
    void setImages (juce::String imageName, juce::String folder, int inset, int offsetX, int offsetY, int mode, float opacity);

    int imageMode = 1;
    int imageInset = 0;                // inset of the content area
    juce::Point<int> imageOffset;      // shift of the content area
    float imageOpacity = 1.0f;
    juce::Image image;
    bool hasImage = false;
};

// The inset content area that the button and the drop-down share, from their drawing area's width and
// height: 3 pixels in from the top-left plus the inset and offset, 4 pixels narrower and lower, less the
// inset on both sides, never negative.
inline juce::Rectangle<float> contentArea (int drawingWidth, int drawingHeight, int inset, juce::Point<int> offset) noexcept
{
    const int w = juce::jmax (0, juce::jmax (0, drawingWidth - 4) - 2 * inset);
    const int h = juce::jmax (0, juce::jmax (0, drawingHeight - 4) - 2 * inset);
    return { (float) (3 + inset + offset.x), (float) (3 + inset + offset.y), (float) w, (float) h };
}

// The square at the right end of the content area (picture mode 2), its values truncated to integers.
inline juce::Rectangle<float> rightEndSquare (juce::Rectangle<float> area) noexcept
{
    return juce::Rectangle<int> ((int) (area.getRight() - area.getHeight()), (int) area.getY(),
                                 (int) area.getHeight(), (int) area.getHeight()).toFloat();
}

// The text line inside the content area: in picture mode 2 with centred-left text it starts half the
// area's height further right, clear of the picture.
inline juce::Rectangle<float> textArea (juce::Rectangle<float> area, int imageMode, juce::Justification justification) noexcept
{
    if (imageMode == 2 && justification.getFlags() == juce::Justification::centredLeft)
        return area.withX (area.getX() + area.getHeight() / 2.0f);
    return area;
}

// Draws `image` centred in `target`, scaled down to fit with its aspect ratio kept and never enlarged;
// with `fillAlphaWithCurrentBrush` the picture shows as a silhouette in the current colour.
inline void drawFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> target, bool fillAlphaWithCurrentBrush = false)
{
    if (image.isValid() && ! target.isEmpty())
        g.drawImage (image, target, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                     fillAlphaWithCurrentBrush);
}
} // namespace BrastokGUI::Widgets
