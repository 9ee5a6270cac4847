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
                options.blockSize = value.getIntValue();
                if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                {
                    error = "--block must be a whole number from 1 to 65536";
                    return std::nullopt;
                }
            }
            else
            {
                const auto hz = value.getDoubleValue();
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
// Lets gear changes posted to the message thread complete between blocks, as a host's message loop would.
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void processInBlocks (RadeRedavuvo2AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize, bool pump)
{
    juce::MidiBuffer midi;
    const int channels = audio.getNumChannels();
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // Gear built, loaded and analysed before each block, so every render gives the same bytes.
        for (const auto end = juce::Time::getMillisecondCounter() + 30000;
             ! processor.isGearSettled() && juce::Time::getMillisecondCounter() < end;)
            pumpMessages();

        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (block, midi);
        midi.clear();
        if (pump)
            pumpMessages();
    }
}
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
    if (reader->lengthInSamples > (juce::int64) 48000 * 60 * 60)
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

    const int length = (int) reader->lengthInSamples;
    const double fileRate = reader->sampleRate;
    const double hostRate = options.rate.value_or (fileRate);

    juce::AudioBuffer<float> input ((int) juce::jmin (2u, reader->numChannels), length);
    reader->read (&input, 0, length, 0, true, input.getNumChannels() > 1);

    // The rig runs at the host rate: resample the input when asked for another rate.
    juce::AudioBuffer<float> audio (2, (int) std::ceil (length * hostRate / fileRate));
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* src = input.getReadPointer (juce::jmin (ch, input.getNumChannels() - 1));
        if (hostRate == fileRate)
            audio.copyFrom (ch, 0, src, length);
        else
        {
            juce::LagrangeInterpolator interpolator;
            interpolator.process (fileRate / hostRate, src, audio.getWritePointer (ch), audio.getNumSamples(), length, 0);
        }
    }

    RadeRedavuvo2AudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, hostRate, options.blockSize);
    processor.setNonRealtime (true);
    if (options.state)
        processor.setStateInformation (stateBytes.getData(), (int) stateBytes.getSize());
    processor.prepareToPlay (hostRate, options.blockSize);

    // Let the default and restored gear arrive and the change fade settle: one second of silence.
    juce::AudioBuffer<float> silence (2, (int) hostRate);
    silence.clear();
    processInBlocks (processor, silence, options.blockSize, true);

    processInBlocks (processor, audio, options.blockSize, false);
    processor.releaseResources();

    juce::AudioBuffer<float> result (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        if (hostRate == fileRate)
            result.copyFrom (ch, 0, audio, ch, 0, length);
        else
        {
            juce::LagrangeInterpolator interpolator;
            interpolator.process (hostRate / fileRate, audio.getReadPointer (ch), result.getWritePointer (ch), length,
                                  audio.getNumSamples(), 0);
        }
    }

    peakOut = result.getMagnitude (0, length);

    // The file is built in memory and replaces the output only once it is whole on disk: a failed
    // render or write keeps an earlier output.
    juce::MemoryBlock wavBytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (wavBytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 32, {}, 0));
        if (writer == nullptr)
            return "cannot write output " + outputName;
        stream.release(); // the writer owns the stream now
        if (! writer->writeFromAudioSampleBuffer (result, 0, length))
            return "cannot write output " + outputName;
    }
    if (! vandrel::replaceFileContent (options.output, wavBytes.getData(), wavBytes.getSize()))
        return "cannot write output " + outputName;
    return {};
}
} // namespace vandrel::render
