#include "cabinet/IRLoaderProcessor.h"

#include "cabinet/CabinetFiles.h"
#include "core/FileReading.h"
#include "resources/DefaultImpulse.h"

namespace
{
const char* const parameterList = R"(<Parameters>
  <parameter id="level" label="Level" min="-120" max="18" default="0" interval="0.01" centre="0" type="float"/>
  <parameter id="lowpass" label="Lowpass" min="1200" max="22000" default="22000" interval="0.01" centre="5000" type="float"/>
  <parameter id="highpass" label="Highpass" min="20" max="1000" default="20" interval="0.01" centre="500" type="float"/>
  <parameter id="impact" label="Impact" min="0" max="150" default="0" interval="0.01" type="float"/>
  <parameter id="pan" label="Pan" min="-100" max="100" default="0" interval="0.01" type="float"/>
  <parameter id="impactalgo" label="Impact Algorithm" min="0" max="5" default="0" type="int"/>
  <parameter id="power" label="power" min="0" max="1" default="1" type="int"/>
  <parameter id="phase" label="phase" min="0" max="1" default="0" type="int"/>
</Parameters>)";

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
    if (! value.isString() || ! text.contains (".") || size.isEmpty() || size.length() > 8
        || ! size.containsOnly ("0123456789") || (size_t) size.getLargeIntValue() > IRLoaderInternalProcessor::maxDataBytes)
        return false;

    return out.fromBase64Encoding (text);
}
} // namespace

IRLoaderInternalProcessor::IRLoaderInternalProcessor (IRLoaderProcessor& ownerUnit)
    : parameterText (parameterList), dirtManager (ownerUnit, "IRLoader", parameterText), owner (ownerUnit)
{
    convolver.maxLengthMs = maxLengthMs;
    convolver.normalise = true;
    convolver.doubleOutput = true;

    level.setGainLinear (1.0f);
    highpass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowpass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    applyCutoffs();
    balance.setRule (juce::dsp::PannerRule::balanced);
    balance.setPan (0.0f);

    data.append (vandrel::resources::defaultImpulseWav, vandrel::resources::defaultImpulseWavSize);
    convolver.loadFromMemory (data.getData(), data.getSize(), 0);
}

void IRLoaderInternalProcessor::applyCutoffs() noexcept
{
    // At a low host rate a cutoff could lie past Nyquist, where the filter's gain term turns negative and the
    // filter unstable: cutoffs stay just below half the rate.
    const auto limit = (float) (0.499 * sampleRate);
    lowpass.setCutoffFrequency (std::min (lowpassHz, limit));
    highpass.setCutoffFrequency (std::min (highpassHz, limit));
}

void IRLoaderInternalProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, std::max<juce::uint32> (2, spec.numChannels) };

    convolver.prepare (spec);
    lowpass.prepare (stereo);
    highpass.prepare (stereo);
    applyCutoffs();
    balance.prepare (stereo);
    impact.prepare ((float) spec.sampleRate);
    level.prepare (spec);
    level.setRampDurationSeconds (0.05);
}

void IRLoaderInternalProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! power)
        return;

    convolver.process (context);
    impact.process (context);
    level.process (context);

    if (highpassHz > 21.0f)
        highpass.process (context);
    if (lowpassHz < 21999.0f)
        lowpass.process (context);

    auto block = context.getOutputBlock();

    if (block.getNumChannels() == 2)
        balance.process (context);

    if (phase)
        block.negate();
}

void IRLoaderInternalProcessor::parameterChanged (const juce::String& id, float v) noexcept
{
    if (id == "level")
        level.setGainLinear (v > -100.0f ? juce::Decibels::decibelsToGain (v, -1000.0f) : 0.0f);
    else if (id == "lowpass")
        lowpassHz = v, applyCutoffs();
    else if (id == "highpass")
        highpassHz = v, applyCutoffs();
    else if (id == "pan")
        balance.setPan (juce::jlimit (-1.0f, 1.0f, v / 100.0f));
    else if (id == "impact")
        impact.setParameter (0, v / 100.0f);
    else if (id == "impactalgo")
        impact.setParameter (1, (float) (int) v);
    else if (id == "power")
        power = (int) v == 1;
    else if (id == "phase")
        phase = (int) v == 1;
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

    if (! IRConvolver::readAudio (std::make_unique<juce::MemoryInputStream> (head, false), 0, maxLengthMs, buffer, rate))
        return false;

    // Exactly 200 ms: a longer file is cut, a shorter one padded with silence.
    const int length = (int) (rate * maxLengthMs / 1000.0);
    if (length < 1)
        return false;
    buffer.setSize (buffer.getNumChannels(), length, true, true);

    juce::MemoryBlock image;
    {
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
    const std::lock_guard<std::mutex> lock (stateLock);
    tree.setProperty ("filename", filename, nullptr);
    tree.setProperty ("data", data, nullptr);
}

void IRLoaderInternalProcessor::loadExtraState (const juce::ValueTree& tree)
{
    juce::MemoryBlock image;
    if (! readDataProperty (tree.getProperty ("data"), image) || image.isEmpty())
        return;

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
    return data;
}

//==============================================================================
IRLoaderProcessor::IRLoaderProcessor() : internal (*this), manager (&internal.dirtManager)
{
    attachParameterListeners (internal.dirtManager);
}

IRLoaderProcessor::~IRLoaderProcessor() = default;

std::unique_ptr<GearProcessor> IRLoaderProcessor::create (const RadeRedavuvo2::GearRequest&)
{
    return std::make_unique<IRLoaderProcessor>();
}
