#include "dsp/Resample.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

namespace
{
// The filter design of a very-high-quality conversion costs milliseconds, and the same responses are
// converted again and again: every cabinet's speaker passes, each instance's modelled-head tables and
// cabinet responses at its prepare and at every restore. A conversion is a pure function of the input's
// samples and the two rates, so the recent ones are kept (least recently used first out) and a repeat
// returns the same samples bit for bit. Inputs are compared whole, never by hash alone.
class ConversionCache
{
public:
    static ConversionCache& instance();

    struct Claim
    {
        std::uint64_t hash;
        float fromRate, toRate;
        int length;
        bool operator== (const Claim&) const = default;
    };

    // Copies the output of an earlier conversion of the same samples between the same rates into `out`. While
    // another thread converts what looks the same (a prefetch), waits for it first. False: the caller converts
    // and must call release (claim) afterwards, whether it added the result or not.
    bool findOrClaim (const float* input, int length, float fromRate, float toRate, juce::AudioBuffer<float>& out, Claim& claim)
    {
        claim = { hashOf (input, length), fromRate, toRate, length };
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            for (auto it = entries.begin(); it != entries.end(); ++it)
            {
                if (it->hash != claim.hash || it->fromRate != fromRate || it->toRate != toRate || (int) it->input.size() != length
                    || std::memcmp (it->input.data(), input, (size_t) length * sizeof (float)) != 0)
                    continue;
                out.makeCopyOf (it->output);
                entries.splice (entries.begin(), entries, it);
                return true;
            }
            if (std::find (inFlight.begin(), inFlight.end(), claim) == inFlight.end())
            {
                inFlight.push_back (claim);
                return false;
            }
            converted.wait (lock);
        }
    }

    void release (const Claim& claim)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (const auto it = std::find (inFlight.begin(), inFlight.end(), claim); it != inFlight.end())
                inFlight.erase (it);
        }
        converted.notify_all();
    }

    void add (const float* input, int length, float fromRate, float toRate, const juce::AudioBuffer<float>& output)
    {
        const auto floats = (size_t) length + (size_t) output.getNumSamples();
        if (floats > maxFloats / 4)
            return;  // a long response would push out every cabinet-length one

        Entry entry { hashOf (input, length), fromRate, toRate, std::vector<float> (input, input + length), {} };
        entry.output.makeCopyOf (output);

        const std::lock_guard<std::mutex> lock (mutex);
        entries.push_front (std::move (entry));
        heldFloats += floats;
        while (entries.size() > maxEntries || heldFloats > maxFloats)
        {
            heldFloats -= entries.back().input.size() + (size_t) entries.back().output.getNumSamples();
            entries.pop_back();
        }
    }

private:
    static constexpr size_t maxEntries = 48;
    static constexpr size_t maxFloats = (size_t) 1 << 20;  // inputs and outputs: 4 MiB

    struct Entry
    {
        std::uint64_t hash;
        float fromRate, toRate;
        std::vector<float> input;
        juce::AudioBuffer<float> output;
    };

    static std::uint64_t hashOf (const float* samples, int length) noexcept
    {
        std::uint64_t h = 0xcbf29ce484222325ull ^ (std::uint64_t) length;
        for (int i = 0; i < length; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            h = (h ^ bits) * 0x100000001b3ull;
        }
        return h;
    }

    // Made before the entries: in debug builds the framework counts live buffers in a static of its own,
    // which then outlives the ones this cache holds at exit and reports none of them as leaked.
    const juce::AudioBuffer<float> countedFirst;

    std::mutex mutex;
    std::condition_variable converted; // a claimed conversion ended
    std::vector<Claim> inFlight;       // conversions running now
    std::list<Entry> entries;  // most recently used first
    size_t heldFloats = 0;
};

// Made when the library loads, before any worker of the process that may convert: objects made later go
// first at exit, so a background conversion still running then finds the cache alive.
ConversionCache theCache;

ConversionCache& ConversionCache::instance() { return theCache; }
} // namespace

int resampledLength (int inLength, float fromRate, float toRate) noexcept
{
    return (int) (float) ((1.0 / (double) (fromRate / toRate)) * (double) inLength);
}

void resampleBuffer (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, float fromRate, float toRate)
{
    const bool ratesValid = std::isfinite (fromRate) && std::isfinite (toRate) && fromRate > 0.0f && toRate > 0.0f;

    if (! ratesValid || in.getNumChannels() < 1 || in.getNumSamples() < 1)
    {
        out.setSize (1, 0);
        return;
    }

    const float ratio = fromRate / toRate;
    const double step = 1.0 / (double) ratio;
    const int inLength = in.getNumSamples();
    const int outLength = resampledLength (inLength, fromRate, toRate);

    auto& cache = ConversionCache::instance();
    ConversionCache::Claim claim {};
    if (outLength > 0 && fromRate != toRate && cache.findOrClaim (in.getReadPointer (0), inLength, fromRate, toRate, out, claim))
        return;
    struct Release
    {
        ConversionCache* cache;
        ConversionCache::Claim claim;
        ~Release()
        {
            if (cache != nullptr)
                cache->release (claim);
        }
    } const released { outLength > 0 && fromRate != toRate ? &cache : nullptr, claim };

    out.setSize (1, std::max (outLength, 0));
    out.clear();

    if (outLength <= 0)
        return;

    if (fromRate == toRate)
    {
        out.copyFrom (0, 0, in, 0, 0, std::min (inLength, outLength));
        return;
    }

    // Pass band up to 98 % of the lower Nyquist frequency (a 2 % transition band), 28-bit stop band.
    soxr_quality_spec_t quality = soxr_quality_spec (SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    quality.passband_end = 0.98;
    const soxr_io_spec_t io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec (1);

    size_t consumed = 0, produced = 0;
    const soxr_error_t error = soxr_oneshot (1.0, step, 1,
                                             in.getReadPointer (0), (size_t) inLength, &consumed,
                                             out.getWritePointer (0), (size_t) outLength, &produced,
                                             &io, &quality, &runtime);
    if (error != nullptr)
    {
        out.clear();
        return;
    }

    out.applyGain (std::sqrt (ratio));
    ConversionCache::instance().add (in.getReadPointer (0), inLength, fromRate, toRate, out);
}
