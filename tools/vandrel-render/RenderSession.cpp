#include "tools/vandrel-render/RenderSession.h"
#include "core/AudioFileReading.h"
#include "core/FileReading.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"
#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"

namespace vandrel::render
{
std::optional<Options> parseArguments (const juce::StringArray& args, juce::String& error)
{
    Options options;
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--state" || a == "--block" || a == "--rate")
        {
            if (! hasValue)
            {
                error = a + " needs a value";
                return std::nullopt;
            }
            const auto value = args[++i];
            if (a == "--state")
                options.state = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else if (a == "--block")
            {
                if (! value.containsOnly ("0123456789") || ! vandrel::state::readIntegerInRange (value, 1, 65536, options.blockSize))
                {
                    error = "--block must be a whole number from 1 to 65536";
                    return std::nullopt;
                }
            }
            else
            {
                const auto hz = vandrel::state::readDouble (value);
                if (! (hz >= 8000.0 && hz <= 768000.0))  // NaN fails too
                {
                    error = "--rate must be between 8000 and 768000 Hz";
                    return std::nullopt;
                }
                options.rate = hz;
            }
        }
        else if (a.startsWith ("--"))
        {
            error = "unknown option " + a;
            return std::nullopt;
        }
        else
            positional.add (a);
    }

    if (positional.size() != 2)
    {
        error = "usage: vandrel-render IN.wav OUT.wav [--state FILE] [--block N] [--rate HZ]";
        return std::nullopt;
    }
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return options;
}

namespace
{
constexpr double minRate = 8000.0, maxRate = 768000.0;

// Frames handed to the rig per step, and frames moved through a resampler at once: memory stays the same
// whatever the length and rates.
constexpr int chunkFrames = 4096;

// Moves audio from one rate to another a piece at a time, with the same samples as one pass over the whole
// signal: each channel's interpolator keeps its state, and once the input has ended zeros follow it.
class StreamResampler
{
public:
    StreamResampler (double fromRate, double toRate) : ratio (fromRate / toRate), same (fromRate == toRate) {}

    void push (const juce::AudioBuffer<float>& in, int start, int n)
    {
        for (int ch = 0; ch < 2; ++ch)
            queue[ch].insert (queue[ch].end(), in.getReadPointer (ch, start), in.getReadPointer (ch, start) + n);
    }

    // Writes n frames into `out` from frame `start` when enough input is queued, or when the input has
    // `ended`; false (and nothing written) otherwise.
    bool pull (juce::AudioBuffer<float>& out, int start, int n, bool ended)
    {
        const auto queued = (juce::int64) queue[0].size();
        const auto needed = same ? (juce::int64) n : (juce::int64) std::ceil (n * ratio) + 3;
        if (queued < needed && ! ended)
            return false;

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* dest = out.getWritePointer (ch, start);
            auto& q = queue[ch];
            int used = 0;
            if (same)
            {
                used = (int) std::min<juce::int64> (n, queued);
                std::copy (q.begin(), q.begin() + used, dest);
                std::fill (dest + used, dest + n, 0.0f);
            }
            else
            {
                used = interpolators[ch].process (ratio, q.data(), dest, n, (int) queued, 0);
            }
            q.erase (q.begin(), q.begin() + std::min<std::ptrdiff_t> (used, (std::ptrdiff_t) q.size()));
        }
        return true;
    }

    // Input frames that one pull of n frames may take.
    int inputFor (int n) const { return same ? n : (int) std::ceil (n * ratio) + 3; }

private:
    const double ratio;
    const bool same;
    juce::LagrangeInterpolator interpolators[2];
    std::vector<float> queue[2];
};

// Lets gear changes posted to the message thread complete, as a host's message loop would: once per 10 ms
// of audio, whatever the block size.
class MessagePump
{
public:
    explicit MessagePump (double rate) : span ((juce::int64) std::ceil (rate / 100.0)) {}

    void played (int frames)
    {
        sincePump += frames;
        if (sincePump >= span)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            sincePump = 0;
        }
    }

private:
    const juce::int64 span;
    juce::int64 sincePump = 0;
};

// Runs the message loop until no gear change is in flight (bounded: a build that never ends does not stop
// the render).
void settle (RadeRedavuvo2AudioProcessor& processor)
{
    for (const auto end = juce::Time::getMillisecondCounter() + 30000;
         ! processor.isGearSettled() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void processBlocks (RadeRedavuvo2AudioProcessor& processor, juce::AudioBuffer<float>& audio, int frames, int blockSize, MessagePump* pump)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < frames; start += blockSize)
    {
        // Gear built, loaded and analysed before each block, so every render gives the same bytes. A
        // settled rig costs a few atomic reads per block; the clock and the loop only run while it is not.
        if (! processor.isGearSettled())
            settle (processor);

        const int n = juce::jmin (blockSize, frames - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (block, midi);
        midi.clear();
        if (pump != nullptr)
            pump->played (n);
    }
}

} // namespace

void playSettled (RadeRedavuvo2AudioProcessor& processor, juce::AudioBuffer<float>& audio, int frames, int blockSize)
{
    processBlocks (processor, audio, frames, blockSize, nullptr);
}

namespace
{
// Hands every write to a stream the caller keeps, so that its status can be read after the WAV writer
// (which deletes the stream it was given) has written its final header.
class ForwardingStream : public juce::OutputStream
{
public:
    explicit ForwardingStream (juce::FileOutputStream& t) : target (t) {}
    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t bytes) override { return target.write (data, bytes); }

private:
    juce::FileOutputStream& target;
};
} // namespace

juce::String renderFile (const Options& options, float& peakOut)
{
    const auto inputName = options.input.getFullPathName();
    const auto outputName = options.output.getFullPathName();
    if (options.output == options.input || vandrel::files::isSameFile (inputName.toStdString(), outputName.toStdString()))
        return "the output " + outputName + " is the input: choose another output file";

    if (! options.output.getParentDirectory().isDirectory())
        return "cannot write output " + outputName + ": its folder does not exist";

    // Every size, rate and count is checked before anything is allocated from it.
    juce::MemoryBlock inputBytes;
    if (const auto status = vandrel::readFileBytes (options.input, maxInputBytes, inputBytes); status != vandrel::ReadStatus::ok)
        return "cannot read input " + inputName + ": "
               + (status == vandrel::ReadStatus::tooLarge ? juce::String ("larger than 1 GB") : juce::String (vandrel::files::describe (status)));
    juce::String problem;
    const auto reader = vandrel::audio::openAudioFile (inputBytes, problem);
    if (reader == nullptr)
        return "cannot read input " + inputName + ": " + problem;

    const double fileRate = reader->sampleRate;
    if (fileRate < minRate || fileRate > maxRate)
        return "cannot read input " + inputName + ": its sample rate of " + juce::String (fileRate) + " Hz is outside 8000 to 768000 Hz";
    const juce::int64 length = reader->lengthInSamples;
    if ((double) length / fileRate > 3600.0)
        return "input " + inputName + " is longer than an hour";

    juce::MemoryBlock stateBytes;
    if (options.state)
    {
        const auto stateName = options.state->getFullPathName();
        if (const auto status = vandrel::readFileBytes (*options.state, vandrel::state::maxStateBytes, stateBytes);
            status != vandrel::ReadStatus::ok)
            return "cannot read state " + stateName + ": "
                   + (status == vandrel::ReadStatus::tooLarge ? juce::String ("larger than 64 MB") : juce::String (vandrel::files::describe (status)));
        if (! PresetManager::readState (stateBytes.getData(), stateBytes.getSize()).isValid())
            return "cannot read state " + stateName + ": neither a preset nor a saved plug-in state";
    }

    // The rig runs at the host rate: the input is resampled to it and the result back to the file's rate.
    const double hostRate = options.rate.value_or (fileRate);
    const auto hostLength = (juce::int64) std::ceil ((double) length * hostRate / fileRate);
    const int blockSize = options.blockSize;
    const int hostChunk = blockSize * juce::jmax (1, chunkFrames / blockSize);

    RadeRedavuvo2AudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, hostRate, blockSize);
    processor.setNonRealtime (true);
    if (options.state)
        processor.setStateInformation (stateBytes.getData(), (int) stateBytes.getSize());
    processor.prepareToPlay (hostRate, blockSize);

    // The file is written beside the output and replaces it only once it is whole on disk: a failed
    // render or write keeps an earlier output. A link as the output is written through.
    const auto target = options.output.isSymbolicLink() ? options.output.getLinkedTarget() : options.output;
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    auto file = std::make_unique<juce::FileOutputStream> (temp.getFile());
    if (! file->openedOk())
        return "cannot write output " + outputName;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new ForwardingStream (*file), fileRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return "cannot write output " + outputName;

    // Let the default and restored gear arrive and the change fade settle: one second of silence.
    MessagePump pump (hostRate);
    juce::AudioBuffer<float> hostAudio (2, hostChunk);
    for (juce::int64 done = 0; done < (juce::int64) hostRate; done += hostChunk)
    {
        const int n = (int) juce::jmin ((juce::int64) hostChunk, (juce::int64) hostRate - done);
        hostAudio.clear();
        processBlocks (processor, hostAudio, n, blockSize, &pump);
    }

    StreamResampler up (fileRate, hostRate), down (hostRate, fileRate);
    const int readFrames = up.inputFor (chunkFrames);
    juce::AudioBuffer<float> inputChunk (2, readFrames), outputChunk (2, chunkFrames);
    juce::int64 read = 0, played = 0, written = 0;
    float peak = 0.0f;
    bool wrote = true;

    const auto writeReady = [&] (bool hostEnded) {
        while (wrote && written < length)
        {
            const int n = (int) juce::jmin ((juce::int64) chunkFrames, length - written);
            if (! down.pull (outputChunk, 0, n, hostEnded))
                return;
            peak = juce::jmax (peak, outputChunk.getMagnitude (0, n));
            wrote = writer->writeFromAudioSampleBuffer (outputChunk, 0, n);
            written += n;
        }
    };

    while (played < hostLength && wrote)
    {
        const int n = (int) juce::jmin ((juce::int64) hostChunk, hostLength - played);
        for (int filled = 0; filled < n;)
        {
            const int piece = juce::jmin (chunkFrames, n - filled);
            while (! up.pull (hostAudio, filled, piece, read >= length))
            {
                const int r = (int) juce::jmin ((juce::int64) readFrames, length - read);
                reader->read (&inputChunk, 0, r, read, true, reader->numChannels > 1);
                if (reader->numChannels < 2)
                    inputChunk.copyFrom (1, 0, inputChunk, 0, 0, r);
                up.push (inputChunk, 0, r);
                read += r;
            }
            filled += piece;
        }
        processBlocks (processor, hostAudio, n, blockSize, nullptr);
        down.push (hostAudio, 0, n);
        played += n;
        writeReady (false);
    }
    writeReady (true);
    processor.releaseResources();

    writer.reset(); // writes the final header
    file->flush();
    const bool whole = wrote && written == length && file->getStatus().wasOk();
    file.reset();
    if (! whole || ! temp.overwriteTargetFileWithTemporary())
        return "cannot write output " + outputName;

    peakOut = peak;
    return {};
}
} // namespace vandrel::render
