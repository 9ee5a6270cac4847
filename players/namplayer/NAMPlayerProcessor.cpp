#include "players/namplayer/NAMPlayerProcessor.h"

#include "players/namplayer/NAMPlayerComponent.h"

#include "core/FolderPaths.h"
#include "core/GearTexts.h"
#include "core/OnDemandPool.h"
#include "core/StateReading.h"
#include "dsp/BlockRamps.h"
#include "dsp/OnePoleCoefficients.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace NAMPlayer
{
namespace
{
    constexpr GearTexts::ParameterRow parameterRows[] = {
        { "gain", -120.0f, 28.0f, 0.0f, false, "Level", 0.01f, 0.0f },
        { "bass", 0.0f, 10.0f, 5.0f, false, "Bass", 0.01f, {} },
        { "mid", 0.0f, 10.0f, 5.0f, false, "Mid", 0.01f, {} },
        { "treble", 0.0f, 10.0f, 5.0f, false, "Treble", 0.01f, {} },
        { "level", -120.0f, 18.0f, 0.0f, false, "Level", 0.01f, 0.0f },
        { "power", 0.0f, 1.0f, 1.0f, true, "power", {}, {} },
    };

    constexpr double gainRampSeconds = 0.05;
    constexpr float lowCutoff = 350.0f, highCutoff = 2500.0f;

    // dB to a gain; -100 dB or below is silence.
    float gainOf (float dB) noexcept { return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); }

    // The rate a model runs at: its file's rate, or 48 kHz when the file gives none or one below 44 kHz.
    double modelRateOf (const nam::dspData& data) noexcept
    {
        return data.expected_sample_rate < 44000.0 ? nam::kDefaultSampleRate : data.expected_sample_rate;
    }

    // A file the player may read: a regular ".nam" file no larger than a state may be.
    bool isReadableModelFile (const juce::File& file)
    {
        return file.getFileName().endsWith (".nam") && file.existsAsFile()
            && file.getSize() <= (juce::int64) vandrel::state::maxStateBytes;
    }
} // namespace

void TonePole::design (float cutoffHz, double sampleRate) noexcept
{
    cutoff = cutoffHz;
    const auto c = ModellingDSP::BrastokDSP::onePoleCoefficientsInDouble (juce::MathConstants<double>::twoPi * cutoffHz, sampleRate);
    a = c.a;
    b = c.b;
}

int ModelBundle::prepareResampler (double hostRate, int maxBlock)
{
    resampler.SetExpectedSampleRate (modelRate);
    resampler.Reset (hostRate, maxBlock);
    // The model sees at most what the resampler hands it in one call (more than a host block when the
    // model's rate is the higher one); without resampling, the host block itself.
    const bool resampling = (float) hostRate != modelRate;
    return resampling ? resampler.GetMaxModelFrames() : maxBlock;
}

void ModelBundle::prepare (double hostRate, int maxBlock)
{
    const int modelFrames = prepareResampler (hostRate, maxBlock);
    left->prepare (modelFrames);
    right->prepare (modelFrames);
    startFollowing();
}

void ModelBundle::startFollowing() noexcept
{
    // Both are settled from the same file; the copy makes them one state, or refuses another model.
    rightFollowsLeft = right->copy_state_from (*left);
}

void ModelBundle::run (double** inputs, double** outputs, int frames, bool stereo) noexcept
{
    if (rightFollowsLeft && (! stereo || std::memcmp (inputs[0], inputs[1], sizeof (double) * (size_t) std::max (0, frames)) != 0))
    {
        // The channels part (or the right one stops): the right model goes on from the left one's state.
        right->copy_state_from (*left);
        rightFollowsLeft = false;
    }
    left->process (inputs[0], outputs[0], frames);
    left->finalize_ (frames);
    if (! stereo)
        return;
    if (rightFollowsLeft)
    {
        std::copy_n (outputs[0], std::max (0, frames), outputs[1]);
        return;
    }
    right->process (inputs[1], outputs[1], frames);
    right->finalize_ (frames);
}

//==============================================================================
NAMPlayerInternalProcessor::NAMPlayerInternalProcessor (GearProcessor& owner, bool pedal)
    : isPedal (pedal),
      parameterXml (GearTexts::writeParameterList (parameterRows)),
      dirtManager (owner, pedal ? "NAMPlayerPedal" : "NAMPlayer", parameterXml)
{
    inputGain.setCurrentAndTarget (1.0f);
    outputLevel.setCurrentAndTarget (1.0f);
    handOver.setCurrentAndTarget (1.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        low[ch].design (81.0f, 44100.0);
        high[ch].design (81.0f, 44100.0);
    }
}

NAMPlayerInternalProcessor::~NAMPlayerInternalProcessor()
{
    collectRetired();
    delete pending.exchange (nullptr);
    delete active;
}

void NAMPlayerInternalProcessor::parameterChanged (const juce::String& id, float value) noexcept
{
    if (id == "gain")
        inputGain.setTarget (gainOf (value));
    if (id == "level")
        outputLevel.setTarget (gainOf (value));
    if (id == "bass")
        bassGain = value / 5.0f;
    if (id == "mid")
        midGain = value / 5.0f;
    if (id == "treble")
        trebleGain = value / 5.0f;
    if (id == "power")
        powerOn = (int) value == 1;
}

void NAMPlayerInternalProcessor::prepare (double sampleRate, int maxBlockSize)
{
    maxBlockSize = std::max (1, maxBlockSize);
    inputGain.reset (sampleRate, gainRampSeconds);
    outputLevel.reset (sampleRate, gainRampSeconds);
    // A hand-over in progress jumps to the end of its fade: a waiting model is then taken at the next block.
    handOver.reset (sampleRate, handOverSeconds);
    inputBuffer.setSize (2, maxBlockSize);
    outputBuffer.setSize (2, maxBlockSize);
    inputBuffer.clear();
    outputBuffer.clear();

    for (int ch = 0; ch < 2; ++ch)
    {
        low[ch].design (lowCutoff, sampleRate);
        high[ch].design (highCutoff, sampleRate);
    }

    hostRate = sampleRate;
    maxBlock = maxBlockSize;

    // Both the playing and the waiting model follow the new rate and block size.
    if (active != nullptr)
        active->prepare (sampleRate, maxBlockSize);
    if (auto* waiting = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        waiting->prepare (sampleRate, maxBlockSize);
        delete pending.exchange (waiting, std::memory_order_acq_rel);  // a newer model won: drop ours
    }
}

std::unique_ptr<ModelBundle> NAMPlayerInternalProcessor::buildBundle (const nam::dspData& data, double rate, int block)
{
    auto bundle = std::make_unique<ModelBundle>();
    bundle->modelRate = (float) modelRateOf (data);
    // The runtime hands each model over prepared for the frames it is given, checked and settled: built for
    // the resampler's frames, it is not prepared (and settled on silence) a second time.
    const int modelFrames = bundle->prepareResampler (rate > 0.0 ? rate : 44100.0, block);
    // The two channels' models are alike and independent, each built and settled on its own: side by side.
    vandrel::runSideBySide ([&] { bundle->left = nam::get_dsp (data, modelFrames); },
                            [&] { bundle->right = nam::get_dsp (data, modelFrames); });
    bundle->startFollowing();
    if (bundle->left->HasLoudness())
        bundle->loudnessGain = gainOf (juce::jlimit (-maxLoudnessGainDb, maxLoudnessGainDb,
                                                     loudnessTargetDb - (float) bundle->left->GetLoudness()));
    return bundle;
}

bool NAMPlayerInternalProcessor::setModel (const nam::dspData& data, juce::String* refusal)
{
    collectRetired();

    std::unique_ptr<ModelBundle> bundle;
    try
    {
        bundle = buildBundle (data, hostRate.load(), std::max (1, maxBlock.load()));
    }
    catch (const std::exception& e)
    {
        // The runtime refused the model: the playing one stays.
        if (refusal != nullptr)
            *refusal = juce::String::fromUTF8 (e.what());
        return false;
    }

    modelLoaded.store (false, std::memory_order_release);
    // A model still waiting from an earlier call was never taken by the audio thread: it is ours to free.
    delete pending.exchange (bundle.release(), std::memory_order_acq_rel);
    return true;
}

bool NAMPlayerInternalProcessor::readModelFile (const juce::File& file, nam::dspData& data, juce::String* refusal)
{
    if (! isReadableModelFile (file))
    {
        if (refusal != nullptr)
            *refusal = "not a readable .nam file";
        return false;
    }

    try
    {
        nam::read_dsp_data (file.getFullPathName().toStdString(), data);
    }
    catch (const std::exception& e)
    {
        if (refusal != nullptr)
            *refusal = juce::String::fromUTF8 (e.what());
        return false;
    }
    return true;
}

juce::StringArray NAMPlayerInternalProcessor::describeModel (const nam::dspData& data)
{
    return { "version : " + juce::String::fromUTF8 (data.version.c_str()),
             "architecture : " + juce::String::fromUTF8 (data.architecture.c_str()),
             "sample rate : " + juce::String ((juce::int64) modelRateOf (data)) };
}

juce::File NAMPlayerInternalProcessor::modelFileOf (const juce::String& path)
{
    if (path.isEmpty() || juce::File::isAbsolutePath (path))
        return juce::File (path);
    // A name relative to the shared data folder (the factory presets' model) stays inside it.
    const juce::File data (getDataFolder());
    const auto file = data.getChildFile (path);
    return file.isAChildOf (data) ? file : juce::File();
}

bool NAMPlayerInternalProcessor::loadModelFile (const juce::String& path)
{
    const auto file = modelFileOf (path);
    modelName = file.getFileNameWithoutExtension();
    setModelPath (path);

    nam::dspData data;
    if (! readModelFile (file, data) || ! setModel (data))
        return false;

    modelMetadata = data.metadata;
    infoLines = describeModel (data);
    modelDisplayName = modelName;
    infoChanged = true;
    return true;
}

void NAMPlayerInternalProcessor::collectRetired() noexcept
{
    for (auto* bundle = retired.exchange (nullptr, std::memory_order_acq_rel); bundle != nullptr;)
        delete std::exchange (bundle, bundle->nextRetired);
}

juce::String NAMPlayerInternalProcessor::getModelPath() const
{
    return *modelPath.load();
}

void NAMPlayerInternalProcessor::setModelPath (const juce::String& path)
{
    modelPath.store (std::make_shared<const juce::String> (path));
}

float NAMPlayerInternalProcessor::getModelSampleRate() const noexcept
{
    return playingModelRate.load (std::memory_order_relaxed);
}

void NAMPlayerInternalProcessor::takePendingBundle() noexcept
{
    if (pending.load (std::memory_order_acquire) == nullptr)
        return;

    if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        if (auto* old = active)
        {
            old->nextRetired = retired.load (std::memory_order_relaxed);
            while (! retired.compare_exchange_weak (old->nextRetired, old, std::memory_order_release, std::memory_order_relaxed))
            {
            }
        }
        active = next;
        playingModelRate.store (next->modelRate, std::memory_order_relaxed);
        modelLoaded.store (true, std::memory_order_release);
    }
}

void NAMPlayerInternalProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! powerOn)
        return;

    // A new model waits until the playing one has faded out, then fades in; the first one plays at once.
    if (pending.load (std::memory_order_acquire) != nullptr)
    {
        if (active != nullptr)
            handOver.setTarget (0.0f);
        if (active == nullptr || ! handOver.isRamping())
        {
            const bool fadeIn = active != nullptr;
            takePendingBundle();
            if (fadeIn)
                handOver.setTarget (1.0f);
        }
    }

    // The double buffers hold one prepared block: a longer host block runs in pieces.
    const auto& block = context.getOutputBlock();
    const auto piece = (size_t) std::max (1, maxBlock.load (std::memory_order_relaxed));
    for (size_t start = 0; start < block.getNumSamples(); start += piece)
        processChunk (block.getSubBlock (start, std::min (piece, block.getNumSamples() - start)));
}

void NAMPlayerInternalProcessor::processChunk (const juce::dsp::AudioBlock<float>& block) noexcept
{
    using ModellingDSP::BrastokDSP::applyRamp;

    const int numSamples = (int) block.getNumSamples();
    const int numChannels = (int) std::min<size_t> (2, block.getNumChannels());
    if (numChannels == 0 || numSamples == 0)
        return;

    if (active != nullptr && inputBuffer.getNumSamples() >= numSamples)
    {
        applyRamp (inputGain, block);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* in = inputBuffer.getWritePointer (ch);
            if (ch < numChannels)
                std::copy_n (block.getChannelPointer ((size_t) ch), numSamples, in);
            else
                std::fill_n (in, numSamples, 0.0);
        }

        auto* model = active;
        const bool stereo = numChannels >= 2;
        const auto run = [model, stereo] (double** inputs, double** outputs, int frames)
        { model->run (inputs, outputs, frames, stereo); };

        double* inputs[] = { inputBuffer.getWritePointer (0), inputBuffer.getWritePointer (1) };
        double* outputs[] = { outputBuffer.getWritePointer (0), outputBuffer.getWritePointer (1) };
        if ((float) hostRate.load (std::memory_order_relaxed) != model->modelRate)
            model->resampler.ProcessBlock (inputs, outputs, numSamples, run);
        else
            run (inputs, outputs, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = block.getChannelPointer ((size_t) ch);
            const auto* from = outputBuffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                out[i] = (float) from[i];
        }

        if (model->loudnessGain != 1.0f)
            block.multiplyBy (model->loudnessGain);
        applyRamp (handOver, block.getSubsetChannelBlock (0, (size_t) numChannels));
    }

    // The three-band tone stage: low below 350 Hz, high above 2500 Hz, the rest between.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = block.getChannelPointer ((size_t) ch);
        for (int i = 0; i < numSamples; ++i)
        {
            const float lo = low[ch].step (x[i]);
            const float hi = x[i] - high[ch].step (x[i]);
            x[i] = midGain * (x[i] - (lo + hi)) + bassGain * lo + trebleGain * hi;
        }
    }

    applyRamp (outputLevel, block);
}
} // namespace NAMPlayer

//==============================================================================
NAMPlayerProcessor::NAMPlayerProcessor (bool pedal) : isPedal (pedal), internal (*this, pedal)
{
    attachParameterListeners (internal.dirtManager);
}

NAMPlayerProcessor::~NAMPlayerProcessor()
{
    // The panel is bound to the parameters of `internal` and reads its fields: it goes first.
    panelComponents.clear();
}

juce::Component* NAMPlayerProcessor::createCustomComponent()
{
    if (panel == nullptr)
    {
        auto* component = new NAMPlayer::NAMPlayerComponent (internal);
        if (isPedal)
            component->setupForPedal();
        panel = panelComponents.add (component);
    }
    return panel;
}

void NAMPlayerProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    internal.process (context);
}

void NAMPlayerProcessor::parameterChanged (const juce::String& id, float value)
{
    internal.parameterChanged (id, value);
}

void NAMPlayerProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    internal.prepare (spec.sampleRate, (int) spec.maximumBlockSize);
}

juce::String NAMPlayerProcessor::getGuiXml()
{
    static constexpr GearTexts::WidgetRow widgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "" },
    };
    return GearTexts::writeLayout ({ 0, true, widgets });
}

void NAMPlayerProcessor::saveExtraState (juce::ValueTree& tree)
{
    tree.setProperty ("filename", internal.getModelPath(), nullptr);
}

void NAMPlayerProcessor::loadExtraState (const juce::ValueTree& tree)
{
    const auto path = tree.getProperty ("filename").toString();
    if (path.isNotEmpty())
        internal.loadModelFile (path);
}
