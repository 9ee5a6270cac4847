/*
 * Keeps a picture's encoded bytes behind a shared pointer and decodes them at the first get(), so
 * one decode serves every copy.
 */
#include "gui/EncodedPicture.h"
#include "gui/ImageDecoding.h"

namespace vandrel
{
EncodedPicture::EncodedPicture (juce::MemoryBlock encoded)
{
    if (! encoded.isEmpty())
        shared = std::make_shared<Shared> (Shared { std::move (encoded), {}, false });
}

const juce::MemoryBlock& EncodedPicture::bytes() const noexcept
{
    static const juce::MemoryBlock none;
    return shared != nullptr ? shared->bytes : none;
}

const juce::Image& EncodedPicture::get (const std::shared_ptr<PictureBudget>& budget) const
{
    static const juce::Image none;
    if (shared == nullptr)
        return none;
    if (! shared->decoded)
    {
        shared->image = ImageDecoding::decode (shared->bytes.getData(), shared->bytes.getSize(), budget);
        // Set even when decoding gave a null image: a later call with another budget does not try
        // again.
        shared->decoded = true;
    }
    return shared->image;
}
} // namespace vandrel
