/*
 * Plays one impulse response and keeps a WAV copy of it to save with the unit. A chosen file is
 * cut to length and rewritten as a WAV image, a saved state already carries one, and both end in
 * commit, where the convolver has to accept the image before the stored copy and name change. The
 * compiled-in default skips that path: it goes straight to the convolver and the stored copy stays
 * empty. Audio runs through the convolver and then the output stages, while stateLock guards just
 * the name and the copy.
 */
#include "cabinet/IRLoaderProcessor.h"

#include "cabinet/CabinetFiles.h"
#include "cabinet/IRLoaderComponent.h"
#include "core/FileReading.h"
#include "resources/DefaultImpulse.h"

namespace
{
// A "data" value as a state carries it: a block of bytes in binary trees, the framework's base-64 text
// ("<size>.<characters>") in XML ones. The size is checked before the framework allocates for it.
bool readDataProperty (const juce::var& value, juce::MemoryBlock& out)
{
    if (const auto* block = value.getBinaryData())
    {
        if (block->getSize() > IRLoaderInternalProcessor::maxDataBytes)
            return false;
        out = *block;
        return true;
    }

    const auto text = value.toString();
    const auto size = text.upToFirstOccurrenceOf (".", false, false);
    // At most eight digits keeps the number far from overflow before it is compared: a size of
    // 4194304 passes this test, 4194305 does not, and text with nothing before the dot is refused.
    if (! value.isString() || ! text.contains (".") || size.isEmpty() || size.length() > 8
        || ! size.containsOnly ("0123456789") || (size_t) size.getLargeIntValue() > IRLoaderInternalProcessor::maxDataBytes)
        return false;

    return out.fromBase64Encoding (text);
}
} // namespace

// parameterText is declared ahead of dirtManager, so it is already built when the manager receives
// it; swapping the two members would hand over an unconstructed string.
IRLoaderInternalProcessor::IRLoaderInternalProcessor (IRLoaderProcessor& ownerUnit)
    : parameterText (GearTexts::writeParameterList (CabOutputStages::parameterRows)), dirtManager (ownerUnit, "IRLoader", parameterText), owner (ownerUnit)
{
    convolver.maxLengthMs = maxLengthMs;
    convolver.normalise = true;
    convolver.doubleOutput = true;

    // Not routed through commit, so `data` stays empty, which dataOrDefault takes to mean this
    // image.
    convolver.loadFromMemory (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize, 0);
}

void IRLoaderInternalProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    convolver.prepare (spec);
    stages.prepare (spec);
}

void IRLoaderInternalProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // The context works in place, so returning here leaves the input as the output.
    if (! stages.power)
        return;

    convolver.process (context);
    stages.process (context);
}

void IRLoaderInternalProcessor::parameterChanged (const juce::String& id, float v) noexcept
{
    stages.parameterChanged (id, v);
}

//==============================================================================
bool IRLoaderInternalProcessor::loadImpulseResponseFile (const juce::File& file)
{
    // Only the start of the file is read: the part that plays lies well inside it.
    juce::MemoryBlock head;
    if (vandrel::readFileHeadBytes (file, vandrel::cabinet::maxImpulseHeadBytes, head) != vandrel::ReadStatus::ok)
        return false;

    juce::AudioBuffer<float> buffer;
    double rate = 0.0;

    // The stream reads `head` in place without copying it, so `head` has to outlive this call.
    if (! IRConvolver::readAudio (std::make_unique<juce::MemoryInputStream> (head, false), 0, maxLengthMs, buffer, rate))
        return false;

    // Exactly 200 ms: a longer file is cut, a shorter one padded with silence.
    const int length = (int) (rate * maxLengthMs / 1000.0);
    // At 44100 Hz the length is 8820 samples; a rate under 5 Hz truncates to 0 and is refused.
    if (length < 1)
        return false;
    // The two flags keep the samples already read and zero the added ones; without them the
    // padding would not be silence.
    buffer.setSize (buffer.getNumChannels(), length, true, true);

    juce::MemoryBlock image;
    {
        // The inner scope matters: destroying the writer also destroys the stream it owns, which
        // trims `image` to the bytes written, and commit must not see the image before that.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (image, false), rate,
                                                                              (unsigned int) buffer.getNumChannels(), 32, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, length))
            return false;
    }

    return commit (std::move (image), file.getFileNameWithoutExtension());
}

bool IRLoaderInternalProcessor::loadImpulseResponseData (const juce::MemoryBlock& image, const juce::String& name)
{
    if (image.getSize() > maxDataBytes)
        return false;
    return commit (image, name);
}

// Takes the image by value so that it can be moved into `data`. The convolver works outside
// stateLock, so a state call waits for the swap at most, not for the decoding.
bool IRLoaderInternalProcessor::commit (juce::MemoryBlock image, const juce::String& name)
{
    // The convolver reads and checks the image first; only a response it took replaces what the unit keeps.
    if (! convolver.loadFromMemory (image.getData(), image.getSize(), 0))
        return false;

    const std::lock_guard<std::mutex> lock (stateLock);
    data = std::move (image);
    filename = name;
    return true;
}

void IRLoaderInternalProcessor::saveExtraState (juce::ValueTree& tree) const
{
    // One lock spans both properties, so the saved name and audio belong to the same response.
    // dataOrDefault does not lock; calling getData here would lock the non-recursive mutex twice.
    const std::lock_guard<std::mutex> lock (stateLock);
    tree.setProperty ("filename", filename, nullptr);
    tree.setProperty ("data", dataOrDefault(), nullptr);
}

void IRLoaderInternalProcessor::loadExtraState (const juce::ValueTree& tree)
{
    juce::MemoryBlock image;
    if (! readDataProperty (tree.getProperty ("data"), image) || image.isEmpty())
        return;

    // A tree with audio but no name keeps the current name. getFilename releases stateLock before
    // commit takes it.
    loadImpulseResponseData (image, tree.hasProperty ("filename") ? tree.getProperty ("filename").toString() : getFilename());
}

juce::String IRLoaderInternalProcessor::getFilename() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return filename;
}

juce::MemoryBlock IRLoaderInternalProcessor::getData() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return dataOrDefault();
}

juce::MemoryBlock IRLoaderInternalProcessor::dataOrDefault() const
{
    if (data.isEmpty())
        return { vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize };
    return data;
}

//==============================================================================
IRLoaderProcessor::IRLoaderProcessor() : internal (*this), manager (&internal.dirtManager)
{
    attachParameterListeners (internal.dirtManager);
}

// panelComponents is inherited, so left alone it would be destroyed only after `internal`.
IRLoaderProcessor::~IRLoaderProcessor()
{
    // The panel is bound to the parameters of `internal`: it goes first.
    panelComponents.clear();
}

juce::Component* IRLoaderProcessor::createCustomComponent()
{
    if (panel == nullptr)
        panel = panelComponents.add (new IRLoaderComponent (internal));
    return panel;
}

void IRLoaderProcessor::prefetch (const juce::ValueTree& settings, double sampleRate)
{
    // The build prepares the default response, then its settings load "data".
    using Internal = IRLoaderInternalProcessor;
    IRConvolver::prefetchConversion (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize,
                                     Internal::maxLengthMs, sampleRate);
    // The same tests as loadExtraState and loadImpulseResponseData apply, so an image the build
    // would turn down is not converted ahead.
    juce::MemoryBlock image;
    if (settings.isValid() && readDataProperty (settings.getProperty ("data"), image) && ! image.isEmpty()
        && image.getSize() <= Internal::maxDataBytes)
        IRConvolver::prefetchConversion (image.getData(), image.getSize(), Internal::maxLengthMs, sampleRate);
}

std::unique_ptr<GearProcessor> IRLoaderProcessor::create (const RadeRedavuvo2::GearRequest&)
{
    return std::make_unique<IRLoaderProcessor>();
}
