#pragma once

#include <juce_graphics/juce_graphics.h>

// The compiled-in file name that loadImageByName looks up for `imageName`: with a non-empty `folder`,
// a name that begins with "@" (a graphics-folder path such as "@Graphics/Icons/DownIcon.png") is cut
// to the part after its first "/"; every other name is used whole.
juce::String embeddedImageName (const juce::String& imageName, const juce::String& folder);

// [message thread] The compiled-in picture named by `imageName` (see embeddedImageName), decoded once
// and shared through vandrel::SharedImages while it is kept there; a null image when no compiled-in file
// has that name (exact, case-sensitive).
juce::Image loadImageByName (juce::String imageName, juce::String folder);

// [message thread] A compiled-in picture decoded when it is first asked for (as it is first drawn), not when
// its owner is made: a panel built in a view that is not shown decodes nothing. Assigning an image
// replaces the named picture for good.
class EmbeddedPicture
{
public:
    explicit EmbeddedPicture (juce::String imageName) : name (std::move (imageName)) {}

    const juce::Image& get()
    {
        if (name.isNotEmpty())
        {
            image = loadImageByName (name, {});
            name.clear();
        }
        return image;
    }

    EmbeddedPicture& operator= (const juce::Image& replacement)
    {
        image = replacement;
        name.clear();
        return *this;
    }

private:
    juce::String name; // until decoded
    juce::Image image;
};
