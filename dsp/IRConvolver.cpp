#include "dsp/IRConvolver.h"
#include "dsp/FileAccess.h"

#include "dsp/FiniteSamples.h"
#include "dsp/Resample.h"


#include <algorithm>
#include <cmath>

namespace
{
// Passes reads through and notes any read the source could not fill: the image ends before the samples
// its header promised (the framework's readers fill such a gap with silence and report success).
class ShortReadWatch : public juce::InputStream
{
public:
    explicit ShortReadWatch (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int numBytes) override
    {
        const int got = source->read (destination, numBytes);
        if (got < numBytes)
            shortRead = true;
        return got;
    }

    bool shortRead = false;

private:
    std::unique_ptr<juce::InputStream> source;
};
} // namespace

int IRConvolver::headSizeFor (juce::uint32 maximumBlockSize, int longestResponse) noexcept
{
    if (maximumBlockSize >= 512)
        return 0;

    // Cabinet-length responses (bench_dsp_ConvolutionBench, BM_CabinetHeadSizes): one uniform engine up to
    // 160 partitions of 64 samples or more (100 ms at 96 kHz, 200 ms at 48 kHz) and up to 80 of 256 or
    // more (200 ms at 96 kHz); below that, heads from 512 samples.
    const bool known = longestResponse > 0;
    if (known && ((maximumBlockSize >= 64 && longestResponse <= 10240) || (maximumBlockSize >= 256 && longestResponse <= 20480)))
        return 0;

    // 16 blocks, at least 1024 (512 for a response of at most 20480 samples) and at most 4096 samples: the
    // fastest heads measured for 16 to 256.
    const int shortest = known && longestResponse <= 20480 ? 512 : 1024;
    return juce::jlimit (shortest, 4096, 16 * juce::nextPowerOfTwo ((int) std::max<juce::uint32> (1, maximumBlockSize)));
}

void IRConvolver::noteRingLength (int responseSamples) noexcept
{
    // The response, a tail partition's buffering and the crossfade's blocks, generously; only ever raised,
    // before the response reaches the hand-over.
    const int ring = responseSamples + 2 * std::max (engineHead, 512) + 4 * (int) processSpec.maximumBlockSize;
    if (ring > sideRingSamples.load())
        sideRingSamples = ring;
}

std::unique_ptr<juce::dsp::Convolution> IRConvolver::makeEngine (int headSize) const
{
    // A head of 0 is the uniform zero-latency engine.
    return std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }, queue.get());
}

void IRConvolver::prepare (juce::dsp::ProcessSpec spec)
{
    const std::lock_guard<std::mutex> lock (loadLock);

    const float previousRate = sampleRate;
    sampleRate = (float) spec.sampleRate;
    processSpec = ModellingDSP::BrastokDSP::convolutionSpec (spec);

    // The longest response the length limit lets through, at the host rate.
    const int longest = maxLengthMs > 0.0f ? (int) std::ceil (maxLengthMs * spec.sampleRate / 1000.0) : 0;

    if (const int head = headSizeFor (processSpec.maximumBlockSize, longest); head != engineHead)
    {
        // A new partitioning needs a new engine; it takes the newest response (a waiting hand-over included).
        convolution = makeEngine (head);
        engineHead = head;
        noteRingLength (engineImpulse.getNumSamples());

        {
            const juce::SpinLock::ScopedLockType pending (pendingLock);
            hasPending = false;
            pendingImpulse.setSize (1, 0);
        }

        if (loaded.load() && engineImpulse.getNumSamples() > 0)
        {
            loadIntoEngine (juce::AudioBuffer<float> (engineImpulse), engineImpulseRate);
            playingSourceRate = engineSourceRate;
        }
    }

    // A new host rate converts again from the stored source, never from the response converted for the old
    // rate (a waiting hand-over was converted for the old rate too). Without a stored source the engine is
    // only prepared and converts the running response itself.
    const float sourceRate = storedSampleRate.load();

    if (loaded.load() && (double) previousRate != spec.sampleRate && sourceRate > 0.0f)
    {
        {
            const juce::SpinLock::ScopedLockType pending (pendingLock);
            hasPending = false;
            pendingImpulse.setSize (1, 0);
        }

        loaded = false;
        juce::AudioBuffer<float> copy (storedImpulse);

        if (setImpulseResponseLocked (std::move (copy), (double) sourceRate))
            return;

        loaded = true; // nothing usable at the new rate: the running response keeps playing
    }

    convolution->prepare (processSpec);
    sideQuietSamples = sideQuietForever;
}

bool IRConvolver::setImpulseResponse (juce::AudioBuffer<float>& impulse, double rate)
{
    const std::lock_guard<std::mutex> lock (loadLock);
    return setImpulseResponseLocked (std::move (impulse), rate);
}

bool IRConvolver::setImpulseResponseLocked (juce::AudioBuffer<float>&& impulse, double rate)
{
    juce::AudioBuffer<float> response (std::move (impulse));

    // An empty response would make the engine play a unit impulse: keep the running one instead.
    if (response.getNumChannels() < 1 || response.getNumSamples() < 1 || ! std::isfinite (rate) || rate <= 0.0
        || ! ModellingDSP::BrastokDSP::allPlayable (response))
        return false;

    if (maxLengthMs > 0.0f)
    {
        const int limit = (int) (maxLengthMs * (float) rate / 1000.0f);

        if (limit < 1)
            return false;

        if (response.getNumSamples() > limit)
            response.setSize (response.getNumChannels(), limit, true);
    }

    const auto sourceRate = (float) rate;

    if (rate != (double) sampleRate)
    {
        juce::AudioBuffer<float> converted;
        resampleBuffer (converted, response, (float) rate, sampleRate);

        if (converted.getNumSamples() < 1)
            return false;

        response = std::move (converted);
        rate = (double) sampleRate;
    }

    engineImpulse = response;
    engineImpulseRate = rate;
    engineSourceRate = sourceRate;
    noteRingLength (response.getNumSamples());

    if (loaded.load())
    {
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        pendingImpulse = std::move (response);
        pendingSampleRate = rate;
        pendingSourceRate = sourceRate;
        hasPending = true;
        return true;
    }

    // First response: the engine loads it and prepare builds it at once, so it runs from the first block.
    loadIntoEngine (std::move (response), rate);
    convolution->prepare (processSpec);
    playingSourceRate = sourceRate;
    loaded = true;
    return true;
}

void IRConvolver::loadIntoEngine (juce::AudioBuffer<float>&& impulse, double rate)
{
    convolution->loadImpulseResponse (std::move (impulse), rate,
                                     juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no,
                                     normalise ? juce::dsp::Convolution::Normalise::yes
                                               : juce::dsp::Convolution::Normalise::no);
}

bool IRConvolver::loadImpulseResponseFile (const juce::File& file, int maxSamples)
{
    // Through the bounded reader: a FIFO or device is never opened for its data, and only the head that
    // can play is read (the longest response at the most channels, 32-bit, and a generous header).
    constexpr auto maxHeadBytes = (size_t) maxFileSamples * (size_t) maxFileChannels * 4u + (1u << 20);
    std::vector<char> head;
    if (vandrel::files::readFileHead (file.getFullPathName().toStdString(), maxHeadBytes, head) != vandrel::files::ReadStatus::ok)
        return false;
    return loadFromMemory (head.data(), head.size(), maxSamples);
}

bool IRConvolver::loadFromMemory (const void* data, size_t size, int maxSamples)
{
    if (data == nullptr || size == 0)
        return false;

    return loadFromStream (std::make_unique<juce::MemoryInputStream> (data, size, false), maxSamples);
}

bool IRConvolver::loadFromStream (std::unique_ptr<juce::InputStream> stream, int maxSamples)
{
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;

    if (! readAudio (std::move (stream), maxSamples, maxLengthMs, buffer, rate))
        return false;

    return setAndStoreImpulseResponse (buffer, rate);
}

bool IRConvolver::setAndStoreImpulseResponse (juce::AudioBuffer<float>& impulse, double rate)
{
    const std::lock_guard<std::mutex> lock (loadLock);
    juce::AudioBuffer<float> copy (impulse);

    if (! setImpulseResponseLocked (std::move (impulse), rate))
        return false;

    storedImpulse = std::move (copy);
    storedSampleRate = (float) rate;
    return true;
}

void IRConvolver::unload()
{
    const std::lock_guard<std::mutex> lock (loadLock);

    {
        const juce::SpinLock::ScopedLockType pending (pendingLock);
        hasPending = false;
        pendingImpulse.setSize (1, 0);
    }

    loaded = false;
    storedImpulse.setSize (1, 0);
    storedSampleRate = 0.0f;
    engineImpulse.setSize (1, 0);
    engineImpulseRate = 0.0;
    engineSourceRate = 0.0f;
}

bool IRConvolver::readAudio (std::unique_ptr<juce::InputStream> stream, int maxSamples, float maxLengthMs,
                             juce::AudioBuffer<float>& out, double& rate, juce::String* refusal)
{
    const auto refuse = [refusal] (const juce::String& reason) {
        if (refusal != nullptr)
            *refusal = reason;
        return false;
    };

    if (stream == nullptr)
        return refuse ("no audio data");

    auto watch = std::make_unique<ShortReadWatch> (std::move (stream));
    auto* watched = watch.get();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (watch)));

    // The header is checked before anything is allocated for the samples: outside images may claim any size.
    if (reader == nullptr || reader->numChannels < 1 || (int) reader->numChannels > maxFileChannels
        || ! (reader->sampleRate >= minFileRate && reader->sampleRate <= maxFileRate) || reader->lengthInSamples < 1)
        return refuse ("not an audio file of 1 to 8 channels at 8000 to 384000 Hz");

    const int fileRate = (int) reader->sampleRate;
    juce::int64 frames = reader->lengthInSamples;

    if (maxLengthMs > 0.0f)
        frames = std::min (frames, (juce::int64) (int) (maxLengthMs * (float) fileRate / 1000.0f));
    if (maxSamples >= 1)
        frames = std::min (frames, (juce::int64) maxSamples);
    if (frames < 1 || frames > maxFileSamples)
        return refuse ("the response is empty or longer than 2^21 samples");

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) frames);
    buffer.clear();
    watched->shortRead = false;

    if (! reader->read (&buffer, 0, (int) frames, 0, true, true) || watched->shortRead)
        return refuse ("the audio data is cut short");
    if (! ModellingDSP::BrastokDSP::allPlayable (buffer))
        return refuse (juce::String ("the impulse response ") + ModellingDSP::BrastokDSP::unplayableSamplesMessage);

    if (maxSamples >= 1)
        buffer.setSize (buffer.getNumChannels(), maxSamples, true, true);

    out = std::move (buffer);
    rate = (double) fileRate;
    return true;
}

juce::AudioBuffer<float> IRConvolver::copyStoredImpulse() const
{
    const std::lock_guard<std::mutex> lock (loadLock);
    return storedImpulse;
}

juce::AudioBuffer<float> IRConvolver::copyStoredImpulse (float& rate) const
{
    const std::lock_guard<std::mutex> lock (loadLock);
    rate = storedSampleRate.load();
    return storedImpulse;
}

void IRConvolver::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto output = context.getOutputBlock();

    if (! loaded.load())
    {
        output.clear();
        return;
    }

    if (installInLine.load (std::memory_order_relaxed))
    {
        const juce::SpinLock::ScopedLockType lock (pendingLock);

        if (hasPending)
        {
            // The engine's prepare runs the queued load on this thread and installs the engine it builds.
            loadIntoEngine (std::move (pendingImpulse), pendingSampleRate);
            playingSourceRate.store (pendingSourceRate, std::memory_order_relaxed);
            hasPending = false;
            convolution->prepare (processSpec);
        }
    }
    else
    {
        const juce::SpinLock::ScopedTryLockType lock (pendingLock);

        if (lock.isLocked() && hasPending)
        {
            loadIntoEngine (std::move (pendingImpulse), pendingSampleRate);
            playingSourceRate.store (pendingSourceRate, std::memory_order_relaxed);
            hasPending = false;
        }
    }

    if (output.getNumChannels() < 2)
    {
        ModellingDSP::BrastokDSP::processConvolutionInChunks (*convolution, output, processSpec.maximumBlockSize,
                                                              context.isBypassed);
    }
    else
    {
        // Both channels play the one response, and convolution is linear: the right channel's engine runs on
        // right - left and its output is added to the left one's. Where the two sides are the same (a mono
        // source) that engine gets zeros, and once it has had nothing else for longer than it rings (its
        // state is all zeros then) it is left out: the right side plays the left side's output.
        const auto numSamples = output.getNumSamples();
        float* left = output.getChannelPointer (0);
        float* right = output.getChannelPointer (1);
        juce::FloatVectorOperations::subtract (right, left, (int) numSamples);
        const auto range = juce::FloatVectorOperations::findMinAndMax (right, (int) numSamples);
        const bool same = range.getStart() == 0.0f && range.getEnd() == 0.0f;
        const bool sideSilent = same && sideQuietSamples >= sideRingSamples.load (std::memory_order_relaxed);
        sideQuietSamples = same ? std::min (sideQuietSamples + (int) numSamples, sideQuietForever) : 0;

        if (sideSilent)
        {
            ModellingDSP::BrastokDSP::processConvolutionInChunks (*convolution, output.getSubsetChannelBlock (0, 1),
                                                                  processSpec.maximumBlockSize, context.isBypassed);
            juce::FloatVectorOperations::copy (right, left, (int) numSamples);
        }
        else
        {
            ModellingDSP::BrastokDSP::processConvolutionInChunks (*convolution, output, processSpec.maximumBlockSize,
                                                                  context.isBypassed);
            juce::FloatVectorOperations::add (right, left, (int) numSamples);
        }
    }

    if (doubleOutput)
        output.multiplyBy (2.0f);

    if (normalise)
        output.multiplyBy (std::sqrt (playingSourceRate.load (std::memory_order_relaxed) / sampleRate));
}
