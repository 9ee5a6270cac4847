#pragma once

#include "gui/PictureBudget.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace vandrel
{
// A picture as its file holds it (PNG or JPEG bytes), decoded the first time it is shown: reading a
// snapshot or a cabinet, restoring a state or listing files decodes nothing. Copies share the bytes and
// the one decoded image. Made and copied on any thread; decoded on the message thread only.
class EncodedPicture
{
public:
    EncodedPicture() = default;
    explicit EncodedPicture (juce::MemoryBlock encoded);

    bool isEmpty() const noexcept { return shared == nullptr; }
    // The encoded bytes (empty when there are none).
    const juce::MemoryBlock& bytes() const noexcept;
    // Whether get() has decoded the bytes (or found none to decode).
    bool isDecoded() const noexcept { return shared == nullptr || shared->decoded; }

    // [message thread] The picture, decoded under `budget` at the first call (see ImageDecoding::decode);
    // a null image when there are no bytes, they do not decode, or the picture does not fit in the budget.
    const juce::Image& get (const std::shared_ptr<PictureBudget>& budget = nullptr) const;

private:
    struct Shared
    {
        juce::MemoryBlock bytes;
        juce::Image image;
        bool decoded = false;
    };
    std::shared_ptr<Shared> shared;
};
} // namespace vandrel
