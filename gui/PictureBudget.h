#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace vandrel
{
// The memory that decoded pictures may hold, shared by everything one graphics store serves (the editor's
// panels, the gear browser, the pictures of snapshots and cabinets). A picture takes its bytes when its
// pixels are allocated and gives them back when the last copy of the image goes, on whatever thread that
// is, so the count is what decoded pictures hold at this moment. Any thread.
class PictureBudget
{
public:
    // The thirteen heaviest units of the registered pack decode to about 450 MB (the whole pack to 1.6 GB):
    // a rig of them fits twice over.
    static constexpr std::size_t defaultBytes = std::size_t (1) << 30;

    explicit PictureBudget (std::size_t maxBytes = defaultBytes) : limit (maxBytes) {}

    // Takes `bytes` when they fit. When they do not, asks the reclaimer (once) to give back what it can,
    // then tries again; false when they still do not fit.
    bool take (std::size_t bytes);
    void giveBack (std::size_t bytes) noexcept;
    // Counts bytes that could not be refused (a copy the framework makes of a picture), past the limit too.
    void takeBeyondLimit (std::size_t bytes) noexcept;

    // [the owner] Gives back pictures that only the owner keeps, least recently shown first, until `bytes`
    // more would fit. Runs on the thread that asks for the bytes, never while the budget holds a lock.
    void setReclaimer (std::function<void (std::size_t bytes)> reclaimer);

    std::size_t maxBytes() const noexcept { return limit; }
    std::size_t usedBytes() const noexcept { return used.load(); }
    std::size_t peakBytes() const noexcept { return peak.load(); }
    bool fits (std::size_t bytes) const noexcept { return bytes <= limit && used.load() <= limit - bytes; }

private:
    bool tryTake (std::size_t bytes) noexcept;

    const std::size_t limit;
    std::atomic<std::size_t> used { 0 }, peak { 0 };
    std::mutex reclaimerLock;  // held while the reclaimer is replaced or runs
    std::function<void (std::size_t)> reclaimer;
};

// Every picture's pixels are allocated here: an uninitialised image of `width` x `height` in `format`
// (ARGB or RGB), its bytes taken from `budget` (none: only the allocation is checked). A null image
// when the budget has no room or the allocation fails, never an image without memory behind it.
juce::Image allocatePicture (juce::Image::PixelFormat format, int width, int height, const std::shared_ptr<PictureBudget>& budget);

// The bytes allocatePicture takes for such a picture.
std::size_t pictureBytes (juce::Image::PixelFormat format, int width, int height) noexcept;
} // namespace vandrel
