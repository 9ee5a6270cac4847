/*
 * Loads a picture and stores its layout settings in one call; it requests no repaint, so a visible
 * widget needs one afterwards.
 */
#include "gui/widgets/ContentArea.h"
#include "resources/ImageLoading.h"

namespace BrastokGUI::Widgets
{
void ContentPicture::setImages (juce::String imageName, juce::String folder, int inset, int offsetX, int offsetY, int mode, float opacity)
{
    imageInset = inset;
    imageOffset = { offsetX, offsetY };
    image = loadImageByName (imageName, folder);
    hasImage = true;
    imageOpacity = opacity;
    imageMode = mode;
}
} // namespace BrastokGUI::Widgets
