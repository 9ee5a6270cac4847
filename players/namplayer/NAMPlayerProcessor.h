#pragma once

#include "core/GearProcessor.h"
#include "dsp/LinearRamp.h"
#include "nam/dsp.h"
#include "nam/resampling_container.h"

#include <atomic>
#include <memory>

namespace NAMPlayer
{
// One step of the tone stage's one-pole low-pass: y <- a y + b (x + x), DC gain exactly 1.
struct TonePole
{
    float cutoff = 81.0f;
    float a = 0.0f, b = 0.0f, y = 0.0f;

    void design (float cutoffHz, double sampleRate) noexcept;
    float step (float x) noexcept { return y = a * y + b * (x + x); }
};

// Everything the audio thread runs for one loaded model, built whole on the message thread and handed
// over in one atomic exchange: the left and right instances, the rate they run at and the resampler
// that brings them to the host's rate.
struct ModelBundle
{
    std::unique_ptr<nam::DSP> left, right;
    float modelRate = 48000.0f;
    float loudnessGain = 1.0f;  // normalisation to -18 dB; 1 when the file gives no loudness
    nam::ResamplingContainer<double, 2> resampler;
    ModelBundle* nextRetired = nullptr;  // link in the list of replaced bundles
    // [audio thread] While both channels have had the same samples since the models were prepared, the
    // right model's state is the left one's and it does not run: the left output is copied (a mono
    // source on a stereo bus costs one model). It takes the left state once the channels part.
    bool rightFollowsLeft = false;

    // [message or host thread] Sizes the resampler and both models for the host's rate and block size.
    void prepare (double hostRate, int maxBlock);
    // The resampler's part of prepare; returns the most frames a model is handed in one call.
    int prepareResampler (double hostRate, int maxBlock);
    // [after both models are prepared] The right model follows the left one.
    void startFollowing() noexcept;
    // [audio thread] Both models on the model-rate frames: the left one alone (its output copied to the
    // right) while the right follows it and the channels are the same.
    void run (double** inputs, double** outputs, int frames, bool stereo) noexcept;
};

// The player's audio path, its parameters and its model hand-over. No lock is taken on the audio thread.
class NAMPlayerInternalProcessor
{
public:
    NAMPlayerInternalProcessor (GearProcessor& owner, bool isPedal);
    ~NAMPlayerInternalProcessor();

    // [audio thread, from the unit's parameter delivery]
    void parameterChanged (const juce::String& id, float value) noexcept;

    // [host's prepare thread; never concurrent with process]
    void prepare (double sampleRate, int maxBlockSize);

    // [audio thread] One block in place.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [message thread] Installs a model built from the data; the audio thread fades the playing one out over
    // handOverSeconds, takes the new one at silence and fades it in (the first model plays at once). A model
    // the runtime refuses (malformed, or not finite on a test signal) changes nothing and returns false, the
    // runtime's reason in `refusal` when given.
    bool setModel (const nam::dspData& data, juce::String* refusal = nullptr);

    // [message thread] Reads a model file and installs it: the name, metadata and information lines are
    // refilled and infoChanged is set. Only a regular ".nam" file within the state size limit is read; a
    // refused or unreadable file changes nothing and returns false. The path is stored either way, as given
    // (a relative one stays relative, so a state saved again still names the model by it).
    bool loadModelFile (const juce::String& path);

    // The file a stored model path names: an absolute path as it is; a relative one below the shared data
    // folder, wherever that folder is now (nothing when it would lead out of it).
    static juce::File modelFileOf (const juce::String& path);

    // [any thread] Reads and checks a model file: only a regular ".nam" file within the state size limit.
    // False, with nothing thrown and the reason in `refusal` when given, for a file that is missing, refused
    // or malformed.
    static bool readModelFile (const juce::File& file, nam::dspData& data, juce::String* refusal = nullptr);
    // The three description lines of a model: version, architecture, the rate it runs at.
    static juce::StringArray describeModel (const nam::dspData& data);

    // [message thread] Deletes the bundle the audio thread last replaced, if any.
    void collectRetired() noexcept;

    // [any thread] The model file's full path.
    juce::String getModelPath() const;
    void setModelPath (const juce::String& path);

    bool isModelLoaded() const noexcept { return modelLoaded.load (std::memory_order_acquire); }
    float getModelSampleRate() const noexcept;

    // Read and written by the panel on the message thread.
    juce::StringArray infoLines;
    juce::String modelName;
    nlohmann::json modelMetadata;
    std::atomic<bool> infoChanged { false };
    juce::String modelDisplayName { "No File Loaded" };

    const bool isPedal;
    const juce::String parameterXml;
    BrastokGUI::DirtManager dirtManager;

    static constexpr float loudnessTargetDb = -18.0f;
    // The loudness normalisation a file's "loudness" asks for is held to +/-24 dB.
    static constexpr float maxLoudnessGainDb = 24.0f;
    static constexpr double handOverSeconds = 0.03;  // each way: fade out, then in

private:
    void takePendingBundle() noexcept;
    void processChunk (const juce::dsp::AudioBlock<float>& block) noexcept;
    static std::unique_ptr<ModelBundle> buildBundle (const nam::dspData& data, double hostRate, int maxBlock);

    bool powerOn = true;
    ModellingDSP::BrastokDSP::LinearRamp inputGain, outputLevel;
    float bassGain = 1.0f, midGain = 1.0f, trebleGain = 1.0f;
    TonePole low[2], high[2];  // 350 Hz and 2500 Hz, per channel

    juce::AudioBuffer<double> inputBuffer, outputBuffer;
    std::atomic<double> hostRate { 0.0 };
    std::atomic<int> maxBlock { 0 };

    // The hand-over: the message thread publishes `pending`; the audio thread moves it to `active` and
    // pushes the bundle it replaces onto the `retired` list (lock-free, no allocation: the bundle is the
    // node), which the message thread empties and deletes. The audio thread never frees a bundle.
    ModelBundle* active = nullptr;
    std::atomic<ModelBundle*> pending { nullptr };
    std::atomic<ModelBundle*> retired { nullptr };
    std::atomic<bool> modelLoaded { false };
    std::atomic<float> playingModelRate { 48000.0f };
    ModellingDSP::BrastokDSP::LinearRamp handOver;  // [audio thread, and prepare] model output gain, 1 plays

    std::atomic<std::shared_ptr<const juce::String>> modelPath { std::make_shared<const juce::String>() };

    JUCE_DECLARE_NON_COPYABLE (NAMPlayerInternalProcessor)
};
} // namespace NAMPlayer

// The gear unit that plays a neural amp model file: "NAMPlayer", and "NAMPlayerPedal" with the pedal
// panel. Both sound alike.
class NAMPlayerProcessor : public GearProcessor
{
public:
    explicit NAMPlayerProcessor (bool isPedal);
    ~NAMPlayerProcessor() override;

    const juce::String getName() const override { return isPedal ? "NAM Pedal Player" : "NAM Player"; }
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void parameterChanged (const juce::String& id, float value) override;
    void prepare (juce::dsp::ProcessSpec spec) override;
    BrastokGUI::DirtManager* getDirtManager() override { return &internal.dirtManager; }
    juce::String getGuiXml() override;
    juce::String getPackName() override { return "SNAPSHOT PLAYER"; }
    void saveExtraState (juce::ValueTree& tree) override;
    void loadExtraState (const juce::ValueTree& tree) override;

    NAMPlayer::NAMPlayerInternalProcessor& getInternal() noexcept { return internal; }

    // [message thread] The player's panel (the pedal layout for the pedal), made on the first call and
    // kept with the unit.
    juce::Component* createCustomComponent() override;

    const bool isPedal;

private:
    NAMPlayer::NAMPlayerInternalProcessor internal;
    juce::Component* panel = nullptr; // owned by panelComponents
};
