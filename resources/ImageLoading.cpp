#include "resources/ImageLoading.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SharedImages.h"

juce::String embeddedImageName (const juce::String& imageName, const juce::String& folder)
{
    if (folder.isNotEmpty() && imageName.startsWithChar ('@'))
        return imageName.fromFirstOccurrenceOf ("/", false, false);
    return imageName;
}

juce::Image loadImageByName (juce::String imageName, juce::String folder)
{
    const auto* file = vandrel::resources::findEmbeddedFile (embeddedImageName (imageName, folder));
    if (file == nullptr)
        return {};

    // Keyed by the data's address: every call for one file returns the same decoded image while it is kept.
    const auto key = -(juce::int64) (juce::pointer_sized_int) file->data;  // negative: the graphics stores key from 0 up
    auto image = vandrel::SharedImages::find (key);
    if (image.isNull())
    {
        image = juce::ImageFileFormat::loadFrom (file->data, (size_t) file->size);
        vandrel::SharedImages::add (image, key);
    }
    return image;
}
