/*
 * Counts the bytes of decoded pictures against a limit and allocates the pixels being counted.
 * allocatePicture works out the size, takes it from the budget and then allocates; the pixel
 * object gives the bytes back when it is destroyed. The counters are atomics, so giving back takes
 * no lock and can happen on any thread, even while a reclaimer is freeing pictures. The mutex
 * covers only the reclaimer.
 */
#include "gui/PictureBudget.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vandrel
{
bool PictureBudget::tryTake (std::size_t bytes) noexcept
{
    auto now = used.load();
    do
    {
        // Compared by subtraction so that no sum can overflow: with limit 100 and 70 used, 40 is
        // refused as 70 > 60, and 30 is taken as 70 > 70 is false. A failed exchange reloads now,
        // and the check is repeated.
        if (bytes > limit || now > limit - bytes)
            return false;
    } while (! used.compare_exchange_weak (now, now + bytes));
    auto seen = peak.load();
    while (now + bytes > seen && ! peak.compare_exchange_weak (seen, now + bytes))
    {
    }
    return true;
}

bool PictureBudget::take (std::size_t bytes)
{
    if (tryTake (bytes))
        return true;
    if (bytes > limit)
        return false;
    {
        const std::lock_guard<std::mutex> lock (reclaimerLock);
        // Runs with reclaimerLock held, so the reclaimer may give bytes back but must not call
        // setReclaimer or ask for bytes that do not fit.
        if (reclaimer)
            reclaimer (bytes);
    }
    // This can still fail, as another thread may take the freed bytes first.
    return tryTake (bytes);
}

void PictureBudget::takeBeyondLimit (std::size_t bytes) noexcept
{
    const auto now = used.fetch_add (bytes) + bytes;
    auto seen = peak.load();
    while (now > seen && ! peak.compare_exchange_weak (seen, now))
    {
    }
}

void PictureBudget::giveBack (std::size_t bytes) noexcept
{
    used.fetch_sub (bytes);
}

void PictureBudget::setReclaimer (std::function<void (std::size_t)> newReclaimer)
{
    // Waits for a reclaimer that is running, so once this returns the old callback is no longer in
    // use and its owner can go.
    const std::lock_guard<std::mutex> lock (reclaimerLock);
    reclaimer = std::move (newReclaimer);
}

namespace
{
int pixelStrideOf (juce::Image::PixelFormat format) noexcept
{
    return format == juce::Image::RGB ? 3 : format == juce::Image::ARGB ? 4 : 1;
}

int lineStrideOf (juce::Image::PixelFormat format, int width) noexcept
{
    // Rounds a row up to a multiple of 4 bytes: 5 RGB pixels take 15 bytes and get 16.
    return (pixelStrideOf (format) * juce::jmax (1, width) + 3) & ~3;
}

// Pixels in memory of our own (the framework's software images do not check their allocation), counted
// in a budget while they live. Drawn by the framework's software renderer like its own images.
class CheckedPixelData : public juce::ImagePixelData
{
public:
    static juce::Image create (juce::Image::PixelFormat format, int width, int height, std::shared_ptr<PictureBudget> budget)
    {
        const auto bytes = pictureBytes (format, width, height);
        if (bytes == 0 || (budget != nullptr && ! budget->take (bytes)))
            return {};
        auto* memory = static_cast<juce::uint8*> (std::malloc (bytes));
        if (memory == nullptr)
        {
            if (budget != nullptr)
                budget->giveBack (bytes);
            return {};
        }
        return juce::Image (*new CheckedPixelData (format, width, height, memory, bytes, std::move (budget)));
    }

    ~CheckedPixelData() override
    {
        std::free (pixels);
        if (budget != nullptr)
            budget->giveBack (numBytes);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        // The bytes left from this pixel to the end: in a 5 x 2 RGB picture, x 2 and y 1 give
        // offset 6 + 16 = 22 and size 32 - 22 = 10.
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    // The framework cannot take a failed copy: a copy past the budget still counts in it, and a copy
    // that cannot be allocated throws as new does.
    juce::ImagePixelData::Ptr clone() override
    {
        auto* memory = static_cast<juce::uint8*> (std::malloc (numBytes));
        if (memory == nullptr)
            throw std::bad_alloc();
        std::memcpy (memory, pixels, numBytes);
        // Counted in full because the copy's destructor gives the same number back.
        if (budget != nullptr)
            budget->takeBeyondLimit (numBytes);
        return *new CheckedPixelData (pixelFormat, width, height, memory, numBytes, budget);
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    CheckedPixelData (juce::Image::PixelFormat format, int w, int h, juce::uint8* memory, std::size_t bytes,
                      std::shared_ptr<PictureBudget> owner)
        : juce::ImagePixelData (format, w, h), pixels (memory), numBytes (bytes), budget (std::move (owner)),
          pixelStride (pixelStrideOf (format)), lineStride (lineStrideOf (format, w))
    {
    }

    juce::uint8* pixels;
    const std::size_t numBytes;
    // Shared, so the budget lives until its last picture has given its bytes back.
    const std::shared_ptr<PictureBudget> budget;
    const int pixelStride, lineStride;
};
} // namespace

std::size_t pictureBytes (juce::Image::PixelFormat format, int width, int height) noexcept
{
    if (width <= 0 || height <= 0 || (format != juce::Image::RGB && format != juce::Image::ARGB))
        return 0;
    return (std::size_t) lineStrideOf (format, width) * (std::size_t) height;
}

juce::Image allocatePicture (juce::Image::PixelFormat format, int width, int height, const std::shared_ptr<PictureBudget>& budget)
{
    return CheckedPixelData::create (format, width, height, budget);
}
} // namespace vandrel
