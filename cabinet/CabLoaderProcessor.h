#pragma once

#include "cabinet/Cab3D.h"
#include "core/GearFactory.h"
#include "core/GearProcessor.h"

// The gear unit "CabLoader" of both cabinet slots: a cabinet chosen by name, rendered through a movable
// microphone and a room (Cab3DDSP::Cab3DInternalProcessor), with its output chain. A fresh unit plays the
// default cabinet "Fenlis 4x12" from its first prepare on.
class CabLoaderProcessor : public GearProcessor
{
public:
    CabLoaderProcessor();
    ~CabLoaderProcessor() override;

    // The catalogue's creator.
    static std::unique_ptr<GearProcessor> create (const RadeRedavuvo2::GearRequest&);

    const juce::String getName() const override { return "Cab Loader"; }
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override { internal.process (context); }
    void parameterChanged (const juce::String& id, float value) override { internal.parameterChanged (id, value); }
    void prepare (juce::dsp::ProcessSpec spec) override { internal.prepare (spec); }
    BrastokGUI::DirtManager* getDirtManager() override { return manager; }
    // One background element; everything else on the panel is the 3D cabinet panel.
    juce::String getGuiXml() override;
    // The current cabinet's pack ("" for a single cabinet file).
    juce::String getPackName() override { return internal.processing.getPackName(); }
    // [message thread] The 3D cabinet panel, made on the first call and kept with the unit.
    juce::Component* createCustomComponent() override;
    IRConvolver* inputConvolver() noexcept override { return &internal.processing.convolver; }
    void loadCab (const juce::String& name) override { internal.loadCab (name); }
    void cabinetCacheReady() override { internal.loadDeferredCab(); }
    juce::String getCurrentItemName() override { return internal.getDisplayName(); }
    // "factory" true, "cabfile" the display name, "newcabdata" empty.
    void saveExtraState (juce::ValueTree& tree) override;
    // Loads the cabinet named by "cabfile", when there is one.
    void loadExtraState (const juce::ValueTree& tree) override;
    // The slot built the unit's panel: it picks up the speakers and the picture.
    void guiCreated() override { internal.processing.layoutChanged = true; }
    bool isWorking() const noexcept override { return internal.isWorking(); }
    void setNonRealtime (bool offline) noexcept override
    {
        GearProcessor::setNonRealtime (offline);
        internal.setInLine (offline);
    }

    Cab3DDSP::Cab3DInternalProcessor internal;
    BrastokGUI::DirtManager* manager = nullptr;
    juce::Component* panel = nullptr; // owned by panelComponents
};
