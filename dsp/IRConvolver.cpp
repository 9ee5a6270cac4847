#include "dsp/IRConvolver.h"
#include "dsp/AudioFileChunks.h"
#include "dsp/FileAccess.h"

#include "dsp/FiniteSamples.h"
#include "dsp/Resample.h"


#include <algorithm>
#include <cstring>
#include <cmath>
#include <tuple>
#include <utility>

namespace
{
// The length limit of setImpulseResponseLocked: at most maxLengthMs (> 0) of the response at its own rate.
void cutToLimit (juce::AudioBuffer<float>& response, double rate, float maxLengthMs)
{
    if (maxLengthMs > 0.0f)
    {
        const int limit = (int) (maxLengthMs * (float) rate / 1000.0f);
        if (response.getNumSamples() > limit)
            response.setSize (response.getNumChannels(), limit, true);
    }
}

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

IRConvolver::Engine::Partitioning IRConvolver::partitioningFor (juce::uint32 maximumBlockSize, int longestResponse) noexcept
{
    // Measured with bench_dsp_ConvolutionBench, BM_CabinetPartitionings (both channels in step, as a stereo
    // source plays them), and bench_cabinet. A stage costs one complex multiply-add per sample for each of
    // its partitions, and transforms that grow with its partition: a third stage pays off for long
    // responses only.
    const int block = juce::nextPowerOfTwo ((int) std::clamp<juce::uint32> (maximumBlockSize, 1, 8192));

    // Cabinet-length responses, up to 20480 samples (200 ms at 96 kHz): heads of 16 blocks, at least 512
    // and at most 1024 samples (2048 beyond 10240 samples); uniform at blocks of 512 up to 10240 samples.
    if (longestResponse > 0 && longestResponse <= 20480)
    {
        const bool shorter = longestResponse <= 10240;
        if (block >= 512)
            return { shorter ? 0 : 2048, 0, 0 };
        return { juce::jlimit (512, shorter ? 1024 : 2048, 16 * block), 0, 0 };
    }

    // Longer or unknown (1 and 2 s measured).
    if (block <= 16)
        return { 128, 1024, 8192 };
    if (block <= 64)
        return { 512, 8192, 0 };
    if (block <= 256)
        return { 1024, 8192, 0 };
    return { 8192, 0, 0 };
}

void IRConvolver::noteRingLength (int responseSamples) noexcept
{
    // The response, a tail partition's buffering and the crossfade's blocks, generously; only ever raised,
    // before the response reaches the hand-over.
    const int largestPartition = *std::max_element (enginePartitioning.begin(), enginePartitioning.end());
    const int tailPartition = std::max (juce::nextPowerOfTwo (std::max (largestPartition, 1)), 1024);
    const int ring = responseSamples + 2 * tailPartition + 4 * (int) processSpec.maximumBlockSize;
    if (ring > sideRingSamples.load())
        sideRingSamples = ring;
}

std::unique_ptr<IRConvolver::Engine> IRConvolver::buildEngine (const juce::AudioBuffer<float>& response, double rate) const
{
    // Channel 0 alone plays on both sides.
    juce::AudioBuffer<float> mono (1, std::max (0, response.getNumSamples()));
    if (response.getNumChannels() > 0)
        mono.copyFrom (0, 0, response, 0, 0, mono.getNumSamples());

    // A response at another rate (one handed over unstored, at a rate change) is converted; it then plays
    // at the level of the old engine's conversion, which kept the samples and scaled by the rate ratio.
    const double hostRate = processSpec.sampleRate;
    float gain = (float) (rate / hostRate);
    if (rate != hostRate)
    {
        juce::AudioBuffer<float> converted;
        resampleBuffer (converted, mono, (float) rate, (float) hostRate);
        mono = std::move (converted);
        gain = (float) std::sqrt (rate / hostRate); // resampleBuffer scales by the other square root
    }

    const int length = mono.getNumSamples();
    float* samples = length > 0 ? mono.getWritePointer (0) : nullptr;

    if (normalise)
    {
        gain = ModellingDSP::BrastokDSP::normalisationGain (ModellingDSP::BrastokDSP::responseEnergy (samples, length));
    }

    if (gain != 1.0f && length > 0)
        juce::FloatVectorOperations::multiply (samples, gain, length);

    auto engine = std::make_unique<Engine>();
    engine->prepare (samples, length, (int) processSpec.maximumBlockSize, enginePartitioning);
    return engine;
}

void IRConvolver::dropIdleEngines()
{
    const juce::SpinLock::ScopedLockType pending (pendingLock);
    hasPending = false;
    pendingEngine.reset();
    for (auto& r : retired)
        r.reset();
}

void IRConvolver::prepare (juce::dsp::ProcessSpec spec)
{
    const std::lock_guard<std::mutex> lock (loadLock);

    const float previousRate = sampleRate;
    sampleRate = (float) spec.sampleRate;
    processSpec = ModellingDSP::BrastokDSP::convolutionSpec (spec);

    // The longest response the length limit lets through, at the host rate.
    const int longest = maxLengthMs > 0.0f ? (int) std::ceil (maxLengthMs * spec.sampleRate / 1000.0) : 0;
    enginePartitioning = partitioningFor (processSpec.maximumBlockSize, longest);

    // Process does not run: every engine but the one rebuilt below can go. A waiting hand-over goes too;
    // the rebuilt engine plays the newest response.
    dropIdleEngines();
    previous.reset();
    fade.reset (spec.sampleRate, 0.05);
    dryGain.reset (spec.sampleRate, 0.05);
    wetGain.reset (spec.sampleRate, 0.05);
    sideQuietSamples = sideQuietForever;
    sideRan = false;

    // A new host rate converts again from the stored source, never from the response converted for the old
    // rate (a waiting hand-over was converted for the old rate too), and so does a source stored before the
    // first prepare. Without a stored source the running response is converted from the rate it was handed
    // over at.
    const float sourceRate = storedSampleRate.load();
    const bool firstBuild = std::exchange (storedBeforePrepare, false);
    prepared = true;

    if ((firstBuild || (loaded.load() && (double) previousRate != spec.sampleRate)) && sourceRate > 0.0f)
    {
        const bool wasLoaded = loaded.load();
        loaded = false;
        juce::AudioBuffer<float> copy (storedImpulse);

        if (setImpulseResponseLocked (std::move (copy), (double) sourceRate))
            return;

        loaded = wasLoaded; // nothing usable at the new rate: the running response keeps playing
    }

    if (loaded.load() && engineImpulse.getNumSamples() > 0)
    {
        // The engine is built for one block size and partitioning: always a new one, from the newest response.
        noteRingLength (engineImpulse.getNumSamples());
        current = buildEngine (engineImpulse, engineImpulseRate);
        currentIRSize = current->getResponseLength();
        playingSourceRate = engineSourceRate;
    }
}

bool IRConvolver::setImpulseResponse (juce::AudioBuffer<float>& impulse, double rate)
{
    const std::lock_guard<std::mutex> lock (loadLock);
    storedBeforePrepare = false;  // this response is the newest: prepare builds from it as before
    return setImpulseResponseLocked (std::move (impulse), rate);
}

bool IRConvolver::accepts (const juce::AudioBuffer<float>& response, double rate) const
{
    // An empty response would make the engine play a unit impulse: keep the running one instead.
    if (response.getNumChannels() < 1 || response.getNumSamples() < 1 || ! std::isfinite (rate) || rate <= 0.0
        || ! ModellingDSP::BrastokDSP::allPlayable (response))
        return false;

    int length = response.getNumSamples();
    if (maxLengthMs > 0.0f)
    {
        const int limit = (int) (maxLengthMs * (float) rate / 1000.0f);
        if (limit < 1)
            return false;
        length = std::min (length, limit);
    }

    return rate == (double) sampleRate || resampledLength (length, (float) rate, sampleRate) > 0;
}

bool IRConvolver::setImpulseResponseLocked (juce::AudioBuffer<float>&& impulse, double rate)
{
    juce::AudioBuffer<float> response (std::move (impulse));

    if (! accepts (response, rate))
        return false;

    cutToLimit (response, rate, maxLengthMs);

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

    auto engine = buildEngine (response, rate);

    if (loaded.load())
    {
        // Whatever the hand-over and the retire slots held is freed here, outside the lock.
        std::unique_ptr<Engine> replaced;
        std::array<std::unique_ptr<Engine>, std::tuple_size_v<decltype (retired)>> done;
        {
            const juce::SpinLock::ScopedLockType lock (pendingLock);
            replaced = std::move (pendingEngine);
            std::swap (done, retired);
            pendingEngine = std::move (engine);
            pendingSourceRate = sourceRate;
            hasPending = true;
        }
        return true;
    }

    // First response (or the first after unload or a rate change): the engine runs from the next block, with
    // no crossfade. Process returns at once until loaded is set.
    current = std::move (engine);
    previous.reset();
    currentIRSize = current->getResponseLength();
    playingSourceRate = sourceRate;
    loaded = true;
    return true;
}

void IRConvolver::prefetchConversion (const juce::AudioBuffer<float>& response, double rate, float maxLengthMs, double hostRate)
{
    // The steps of setImpulseResponseLocked up to the conversion, with the same rates in single precision.
    const auto to = (float) hostRate;
    if (response.getNumChannels() < 1 || response.getNumSamples() < 1 || ! (rate > 0.0) || rate == (double) to)
        return;
    juce::AudioBuffer<float> cut (1, response.getNumSamples());
    cut.copyFrom (0, 0, response, 0, 0, response.getNumSamples());
    cutToLimit (cut, rate, maxLengthMs);
    juce::AudioBuffer<float> converted;
    resampleBuffer (converted, cut, (float) rate, to);
}

void IRConvolver::prefetchConversion (const void* data, size_t size, float maxLengthMs, double hostRate)
{
    juce::AudioBuffer<float> response;
    double rate = 0.0;
    if (data != nullptr && size > 0
        && readAudio (std::make_unique<juce::MemoryInputStream> (data, size, false), 0, maxLengthMs, response, rate))
        prefetchConversion (response, rate, maxLengthMs, hostRate);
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

    // Before the first prepare the rate that plays is not known yet: the response is checked and stored
    // only, and prepare converts it and builds its engine once, for that rate.
    if (! prepared)
    {
        if (! accepts (impulse, rate))
            return false;
        storedBeforePrepare = true;
    }
    else if (! setImpulseResponseLocked (std::move (impulse), rate))
        return false;

    storedImpulse = std::move (copy);
    storedSampleRate = (float) rate;
    return true;
}

void IRConvolver::unload()
{
    const std::lock_guard<std::mutex> lock (loadLock);
    storedBeforePrepare = false;

    dropIdleEngines();
    loaded = false;
    current.reset();
    previous.reset();
    currentIRSize = 0;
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

    // A WAV or AIFF file reaches the framework's reader as the chunks of its sound only (its metadata
    // parsers trust the counts and sizes they read); at most what the longest response at the most channels
    // needs, and a header, is read of the stream.
    constexpr auto maxImageBytes = (size_t) maxFileSamples * (size_t) maxFileChannels * 4u + (1u << 20);
    juce::MemoryBlock fileBytes, image;
    stream->readIntoMemoryBlock (fileBytes, (ssize_t) maxImageBytes);
    stream.reset();
    const bool waveOrAiff = vandrel::audio::soundOnlyImage (static_cast<const char*> (fileBytes.getData()), (juce::int64) fileBytes.getSize(), image);
    if (! waveOrAiff)
        image.swapWith (fileBytes);
    fileBytes.reset();

    // A WAV or AIFF channel count, and a WAV rate, are checked before the framework's reader sees them: the
    // WAV reader builds a channel layout of that many channels (past its last channel type for an extensible
    // format's 65,534) and divides by the rate as a signed int (a trap for -1 under INT_MIN bytes a second).
    if (waveOrAiff)
    {
        const auto* bytes = static_cast<const char*> (image.getData());
        const auto size = (juce::int64) image.getSize();
        for (const auto& c : vandrel::audio::chunksOf (bytes, size))
        {
            const bool format = std::memcmp (c.id, "fmt ", 4) == 0, common = std::memcmp (c.id, "COMM", 4) == 0;
            if (! (format || common))
                continue;
            if (c.start + (common ? 2 : 8) > size)
                return refuse ("not an audio file of 1 to 8 channels at 8000 to 384000 Hz");
            const int count = common ? (int) juce::ByteOrder::bigEndianShort (bytes + c.start)
                                     : (int) juce::ByteOrder::littleEndianShort (bytes + c.start + 2);
            const auto fileRate = format ? (double) juce::ByteOrder::littleEndianInt (bytes + c.start + 4) : minFileRate;
            if (count < 1 || count > maxFileChannels || ! (fileRate >= minFileRate && fileRate <= maxFileRate))
                return refuse ("not an audio file of 1 to 8 channels at 8000 to 384000 Hz");
        }
    }

    auto watch = std::make_unique<ShortReadWatch> (std::make_unique<juce::MemoryInputStream> (image, false));
    auto* watched = watch.get();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (watch)));

    // The header is checked before anything is allocated for the samples: outside images may claim any size.
    // The channel count is unsigned: an AIFF count from 0x8000 up reaches it sign-extended (-511 as an int).
    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > (unsigned int) maxFileChannels
        || ! (reader->sampleRate >= minFileRate && reader->sampleRate <= maxFileRate) || reader->lengthInSamples < 1)
        return refuse ("not an audio file of 1 to 8 channels at 8000 to 384000 Hz");
    // The WAV and AIFF readers convert samples of 8, 16, 24 and 32 bits only (and assert on every other frame).
    const auto bits = reader->bitsPerSample;
    if (waveOrAiff && ! (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return refuse ("its samples of " + juce::String (bits) + " bits cannot be read");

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

bool IRConvolver::sharesResponseWith (const IRConvolver& other) const noexcept
{
    return current != nullptr && other.current != nullptr && current->sharesResponseWith (*other.current);
}

bool IRConvolver::retire (std::unique_ptr<Engine>& engine) noexcept
{
    for (auto& slot : retired)
        if (slot == nullptr)
        {
            slot = std::move (engine);
            return true;
        }
    return false;
}

void IRConvolver::takeHandOver() noexcept
{
    if (installInLine.load (std::memory_order_relaxed))
    {
        // Offline: the new engine plays from this block, with no crossfade. This may wait and free.
        const juce::SpinLock::ScopedLockType lock (pendingLock);

        if (hasPending)
        {
            if (previous != nullptr && ! retire (previous))
                previous.reset();
            if (! retire (current))
                current.reset();
            current = std::move (pendingEngine);
            hasPending = false;
            currentIRSize.store (current->getResponseLength(), std::memory_order_relaxed);
            playingSourceRate.store (pendingSourceRate, std::memory_order_relaxed);
            fade.setCurrentAndTargetValue (0.0f);
        }
        return;
    }

    // An engine whose crossfade has ended goes to a retire slot; a new one is taken only once it has.
    if (previous != nullptr && ! fade.isSmoothing())
    {
        const juce::SpinLock::ScopedTryLockType lock (pendingLock);
        if (! lock.isLocked() || ! retire (previous))
            return;
    }

    if (previous != nullptr)
        return;

    const juce::SpinLock::ScopedTryLockType lock (pendingLock);

    if (lock.isLocked() && hasPending)
    {
        previous = std::move (current);
        current = std::move (pendingEngine);
        hasPending = false;
        currentIRSize.store (current->getResponseLength(), std::memory_order_relaxed);
        playingSourceRate.store (pendingSourceRate, std::memory_order_relaxed);
        fade.setCurrentAndTargetValue (1.0f);
        fade.setTargetValue (0.0f);
    }
}

void IRConvolver::runEngines (float* left, float* side, int numSamples) noexcept
{
    // Each engine follows the leader's engine in the same place.
    const Engine* leadCurrent = leader != nullptr ? leader->current.get() : nullptr;
    const Engine* leadPrevious = leader != nullptr ? leader->previous.get() : nullptr;
    const auto play = [side, numSamples] (Engine& engine, float* l, float* s, const Engine* lead) {
        if (side != nullptr)
            engine.processPair (l, s, l, s, numSamples, lead);
        else
            engine.process (0, l, l, numSamples, lead);
    };

    if (previous == nullptr || ! fade.isSmoothing())
    {
        play (*current, left, side, leadCurrent);
        return;
    }

    // Crossfade: old x g + new x (1 - g), g falling linearly from 1 to 0 over 50 ms.
    using FVO = juce::FloatVectorOperations;
    for (int i = 0; i < numSamples; ++i)
        fadeGains[(size_t) i] = fade.getNextValue();

    FVO::copy (oldLeft.data(), left, numSamples);
    if (side != nullptr)
        FVO::copy (oldSide.data(), side, numSamples);
    play (*previous, oldLeft.data(), oldSide.data(), leadPrevious);
    FVO::multiply (oldLeft.data(), fadeGains.data(), numSamples);
    if (side != nullptr)
        FVO::multiply (oldSide.data(), fadeGains.data(), numSamples);

    FVO::multiply (fadeGains.data(), -1.0f, numSamples);
    FVO::add (fadeGains.data(), 1.0f, numSamples);

    play (*current, left, side, leadCurrent);
    FVO::multiply (left, fadeGains.data(), numSamples);
    FVO::add (left, oldLeft.data(), numSamples);
    if (side != nullptr)
    {
        FVO::multiply (side, fadeGains.data(), numSamples);
        FVO::add (side, oldSide.data(), numSamples);
    }
}

void IRConvolver::runChunk (float* left, float* side, int numSamples, bool bypassed) noexcept
{
    using FVO = juce::FloatVectorOperations;

    if (! dryGain.isSmoothing())
    {
        if (! bypassActive)
            runEngines (left, side, numSamples);

        // A change of bypass fades from the next chunk on.
        if (bypassed != bypassActive)
        {
            bypassActive = bypassed;
            dryGain.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);
            dryGain.setTargetValue (bypassed ? 1.0f : 0.0f);
            wetGain.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);
            wetGain.setTargetValue (bypassed ? 0.0f : 1.0f);
        }
        return;
    }

    // The dry gains are used up before runEngines takes fadeGains over for its crossfade.
    for (int i = 0; i < numSamples; ++i)
    {
        fadeGains[(size_t) i] = dryGain.getNextValue();
        wetGains[(size_t) i] = wetGain.getNextValue();
    }

    FVO::multiply (dryLeft.data(), left, fadeGains.data(), numSamples);
    if (side != nullptr)
        FVO::multiply (dryRight.data(), side, fadeGains.data(), numSamples);

    runEngines (left, side, numSamples);

    FVO::multiply (left, wetGains.data(), numSamples);
    FVO::add (left, dryLeft.data(), numSamples);
    if (side != nullptr)
    {
        FVO::multiply (side, wetGains.data(), numSamples);
        FVO::add (side, dryRight.data(), numSamples);
    }
}

void IRConvolver::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto output = context.getOutputBlock();

    if (! loaded.load())
    {
        output.clear();
        return;
    }

    takeHandOver();

    // Both channels play the one response, and convolution is linear: the right channel's engine runs on
    // right - left and its output is added to the left one's. Where the two sides are the same (a mono
    // source) that engine gets zeros, and once it has had nothing else for longer than it rings (its state
    // is all zeros then) it is left out: the right side plays the left side's output. Channels from index 2
    // on are left as they are.
    const int numSamples = (int) output.getNumSamples();
    float* left = output.getChannelPointer (0);
    float* right = output.getNumChannels() >= 2 ? output.getChannelPointer (1) : nullptr;
    bool sideRuns = false;

    if (right != nullptr)
    {
        juce::FloatVectorOperations::subtract (right, left, numSamples);
        const auto range = juce::FloatVectorOperations::findMinAndMax (right, numSamples);
        const bool same = range.getStart() == 0.0f && range.getEnd() == 0.0f;
        sideRuns = ! (same && sideQuietSamples >= sideRingSamples.load (std::memory_order_relaxed));
        sideQuietSamples = same ? std::min (sideQuietSamples + numSamples, sideQuietForever) : 0;
    }

    // An engine's side channel that was left out is all zeros: it takes the left one's time again, so that
    // the two run in step.
    if (sideRuns && ! sideRan)
        for (auto* engine : { current.get(), previous.get() })
            if (engine != nullptr)
                engine->alignSecondChannel();
    sideRan = sideRuns;

    const int chunk = (int) std::max<juce::uint32> (1, processSpec.maximumBlockSize);
    for (int start = 0; start < numSamples; start += chunk)
        runChunk (left + start, sideRuns ? right + start : nullptr, std::min (chunk, numSamples - start),
                  context.isBypassed);

    if (right != nullptr)
    {
        if (sideRuns)
            juce::FloatVectorOperations::add (right, left, numSamples);
        else
            juce::FloatVectorOperations::copy (right, left, numSamples);
    }

    if (doubleOutput)
        output.multiplyBy (2.0f);

    if (normalise)
        output.multiplyBy (std::sqrt (playingSourceRate.load (std::memory_order_relaxed) / sampleRate));
}
