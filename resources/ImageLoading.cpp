#include "resources/ImageLoading.h"
#include "resources/EmbeddedFiles.h"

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

    // Keyed by the data's address: every call for one file returns the same decoded image.
    return juce::ImageCache::getFromMemory (file->data, (int) file->size);
}
