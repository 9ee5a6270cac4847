#pragma once

#include "cabinet/OutputStages.h"
#include "core/GearFactory.h"
#include "core/GearProcessor.h"
#include "dsp/IRConvolver.h"

#include <mutex>

class IRLoaderProcessor;

// The IR loader's chain and settings: the convolver with the chosen response (at most 200 ms), then the
// shared output stages (Impact pair, level, high-pass, low-pass, balance and polarity), the response's file name and a copy of its audio
// ("data", a WAV image) that travels in the unit's state.
class IRLoaderInternalProcessor
{
public:
    explicit IRLoaderInternalProcessor (IRLoaderProcessor& owner);

    // [host's preparing thread]
    void prepare (const juce::dsp::ProcessSpec& spec);
    // [audio thread]
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    // [audio thread, via the unit's parameter delivery; directly from the constructor]
    void parameterChanged (const juce::String& parameterId, float value) noexcept;

    // [message thread] Loads a response file: its first 200 ms (padded with silence to exactly 200 ms)
    // become "data" and play; the file name without its extension becomes the filename. A file that does
    // not read whole as audio is refused: false, and response, filename and "data" stay as they were.
    bool loadImpulseResponseFile (const juce::File& file);

    // [message thread] The same for a WAV image held as "data" (as a state carries it); refused likewise,
    // and an image above maxDataBytes is refused unread.
    bool loadImpulseResponseData (const juce::MemoryBlock& image, const juce::String& name);

    // [message thread, host's state threads] "filename" and "data" on the unit's state tree, and back. A
    // tree without "data" (or with an empty one) changes nothing.
    void saveExtraState (juce::ValueTree& tree) const;
    void loadExtraState (const juce::ValueTree& tree);

    juce::String getFilename() const;
    juce::MemoryBlock getData() const;

    // A 200 ms response at 384 kHz with 8 channels takes under 2.5 MB.
    static constexpr size_t maxDataBytes = 4u * 1024u * 1024u;
    static constexpr float maxLengthMs = 200.0f;

    IRConvolver convolver;
    CabOutputStages stages { false };
    const juce::String parameterText;
    BrastokGUI::DirtManager dirtManager;
    IRLoaderProcessor& owner;

private:
    bool commit (juce::MemoryBlock image, const juce::String& name);
    // Under stateLock: "data", or the compiled-in default image while `data` is empty (a unit that never
    // loaded a response does not copy the half-megabyte image at construction, only when it is asked for).
    juce::MemoryBlock dataOrDefault() const;

    mutable std::mutex stateLock; // filename and data: the message thread and the host's state calls
    juce::String filename { "Default" };
    juce::MemoryBlock data; // empty: the compiled-in default image
};

// The gear unit "IRLoader": plays a plain impulse-response file in a cabinet slot.
class IRLoaderProcessor : public GearProcessor
{
public:
    IRLoaderProcessor();
    ~IRLoaderProcessor() override;

    // The catalogue's creator.
    static std::unique_ptr<GearProcessor> create (const RadeRedavuvo2::GearRequest&);
    // The catalogue's prefetch: the conversions for the host rate that a build with these settings makes of
    // the default response and of the state's "data".
    static void prefetch (const juce::ValueTree& settings, double sampleRate);

    const juce::String getName() const override { return "IR Loader"; }
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override { internal.process (context); }
    void parameterChanged (const juce::String& id, float value) override { internal.parameterChanged (id, value); }
    void prepare (juce::dsp::ProcessSpec spec) override { internal.prepare (spec); }
    BrastokGUI::DirtManager* getDirtManager() override { return manager; }
    // [message thread] The IR loader panel, made on the first call and kept with the unit.
    juce::Component* createCustomComponent() override;
    void saveExtraState (juce::ValueTree& tree) override { internal.saveExtraState (tree); }
    void loadExtraState (const juce::ValueTree& tree) override { internal.loadExtraState (tree); }
    void setNonRealtime (bool offline) noexcept override
    {
        GearProcessor::setNonRealtime (offline);
        internal.convolver.installInLine = offline;
    }

    IRLoaderInternalProcessor internal;
    BrastokGUI::DirtManager* manager = nullptr;
    juce::Component* panel = nullptr; // owned by panelComponents
};
