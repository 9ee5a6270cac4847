#pragma once

#include "cabinet/Cab3D.h"
#include "core/MessageSide.h"
#include "gui/EditorTimer.h"
#include "gui/FileDialogs.h"
#include "gui/FileDrops.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ComboBox.h"
#include "gui/widgets/ShownProgressBar.h"
#include "gui/widgets/TextLabel.h"
#include "gui/widgets/VectorKnob.h"
#include "resources/ImageLoading.h"

#include <array>
#include <functional>
#include <memory>

// The 3D cabinet panel: the cabinet's picture with its speakers and a microphone that is dragged over
// them, a list of the eleven microphones, and the knobs and lists of the 3D cabinet's parameters. Every
// control is bound to a parameter of the cabinet loader, so automation, presets and the panel stay in
// step. Message thread only; the cabinet's own flags are read atomically.

// One speaker of the stage: the speaker picture at its opacity, reduced to fit, never enlarged.
class Cab3DSpeaker : public juce::Component
{
public:
    Cab3DSpeaker();
    void paint (juce::Graphics&) override;

    EmbeddedPicture picture { "Speaker.png" }; // shared through the framework's image cache
    float opacity = 0.16f;
};

// The microphone on the stage. Its position is the normalised "x" and "y" over the speaker area; a drag
// moves it within the area the speaker layout allows and writes both parameters as one gesture; a
// double-click puts it back to 0.25, 0.25; a right press opens the menu that saves the current impulse
// response as a WAV file.
class Cab3DMic : public juce::Component
{
public:
    explicit Cab3DMic (Cab3DDSP::Cab3DProcessing& processing);

    // Binds "x" and "y"; each link sends its first update at once. A null parameter stays unbound.
    void setParameters (juce::RangedAudioParameter* x, juce::RangedAudioParameter* y);

    // The speaker area in the stage's pixels and the speaker layout code (drag limits).
    void setArea (juce::Rectangle<int> area, int layoutCode);
    // Bounds from the normalised position: the capsule point (a quarter of the width from the left, an
    // eighth of it from the top) sits on it.
    void place();

    // [message thread] The export: asks where to save ("Convert 3D Cab To IR", in "Converted IRs/"),
    // then writes the response the cabinet plays as a 32-bit float WAV at its own rate.
    void saveImpulseResponse();
    // The menu of a right press: one item, disabled until the cabinet has rendered a response.
    juce::PopupMenu makeMenu();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    float micX = 0.25f, micY = 0.25f;
    float areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    int layoutCode = 4;
    std::unique_ptr<BrastokGUI::Widgets::ParameterLink> xAttachment, yAttachment;
    Cab3DDSP::Cab3DProcessing* processing;
    EmbeddedPicture picture { "Microphone.png" }; // until a microphone of the list is chosen
    juce::ComponentDragger dragger;
    vandrel::FileDialogRunner* dialogs = nullptr; // where the save dialog goes; null: the native one

private:
    bool dragging = false;
    RadeRedavuvo2::AliveToken alive;
};

// Writes `impulse` as a WAV file of 32-bit floats at `rate` (truncated to whole Hz), replacing `target`
// whole. False, and nothing written, for an empty response, a rate the format refuses or a failed write.
bool writeImpulseResponseWav (const juce::AudioBuffer<float>& impulse, float rate, const juce::File& target);

// The stage: the cabinet picture stretched over it, the speakers, the microphone and, until the first
// cabinet is shown, a busy indicator. Its 33 ms timer picks up a changed speaker layout.
class Cab3DBox : public juce::Component, public vandrel::EditorTimer
{
public:
    explicit Cab3DBox (Cab3DDSP::Cab3DInternalProcessor& state);
    ~Cab3DBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int) override {}
    void timerCallback() override;

    // Whether speaker `index` shows under layout code `code`: 1 one, 2 two side by side, 3 two stacked,
    // 4 four.
    static bool speakerShown (int index, int code) noexcept;

    Cab3DDSP::Cab3DInternalProcessor& state;
    double busyValue = 2.0; // outside 0..1: the indeterminate animation
    BrastokGUI::Widgets::ShownProgressBar busy { busyValue };
    juce::Image picture;
    bool ready = false;
    juce::Rectangle<int> speakerArea;
    juce::OwnedArray<Cab3DSpeaker> speakers;
    Cab3DMic mic;
    int layoutCode = 0;
};

// One microphone of the list: its picture (straight or angled), its name, and the selection highlight.
class MicSelectorItem : public juce::Component
{
public:
    MicSelectorItem (const juce::String& name, std::function<void (juce::String)> clickAction);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // The picture "<stem>Angled.png" or "<stem>Straight.png".
    void updateImage();

    // The name's line under the picture, its font, and the narrowest its letters are squeezed to.
    juce::Rectangle<int> nameBounds() const noexcept;
    static juce::Font nameFont() { return juce::Font (12.0f); }
    static constexpr float narrowestName = 0.75f;

    std::function<void (juce::String)> clickAction;
    juce::String imageStem; // the name without blanks
    bool selected = false;
    bool angled = false;
    EmbeddedPicture picture { {} }; // decoded when first drawn or chosen
    juce::String name;
};

// The scrolling list of the microphones, bound to "mic" and "is45".
class MicSelector : public juce::Component
{
public:
    explicit MicSelector (Cab3DMic& mic);
    ~MicSelector() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    void setParameter (juce::RangedAudioParameter* parameter);
    void setParameter45 (juce::RangedAudioParameter* parameter);
    // Next (wrapping to the first) or previous (wrapping to the last) microphone.
    void stepSelection (bool forward);
    // Sets "mic" to the index of the first item named `name`, as one gesture.
    void select (const juce::String& name);

    Cab3DMic* mic;
    bool is45 = false;
    int selectedIndex = 0;
    juce::Component list;
    juce::Viewport viewport;
    juce::OwnedArray<MicSelectorItem> items;
    std::unique_ptr<BrastokGUI::Widgets::ParameterLink> micAttachment, is45Attachment;

private:
    void micChanged (float value);
    void angleChanged (float value);
};

class Cab3DComponent : public juce::Component, public vandrel::FileDropHover
{
public:
    explicit Cab3DComponent (Cab3DDSP::Cab3DInternalProcessor& state);
    ~Cab3DComponent() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void filesDropped (const juce::StringArray& files, int, int) override;
    void mouseDown (const juce::MouseEvent&) override;

    // Shown over the panel when a dropped file was not installed, for dropMessageMs or until a click on
    // the panel; empty: nothing shown.
    void showDropMessage (const juce::String& message);
    juce::String dropMessage;
    static constexpr int dropMessageMs = 6000;
    // One shot: stops, then runs onTimeout.
    struct OneShotTimer : vandrel::EditorTimer
    {
        std::function<void()> onTimeout;
        void timerCallback() override
        {
            stopTimer();
            if (onTimeout)
                onTimeout();
        }
    } dropMessageTimer;

    Cab3DDSP::Cab3DInternalProcessor& state;
    Cab3DBox stage;
    std::array<BrastokGUI::Widgets::VectorKnob, 7> knobs; // distance, room, highpass, lowpass, pan, impact, level
    std::array<BrastokGUI::Widgets::TextLabel, 7> captions { { { "DISTANCE", juce::Justification::centred, 14 },
                                                               { "ROOM", juce::Justification::centred, 14 },
                                                               { "HP", juce::Justification::centred, 14 },
                                                               { "LP", juce::Justification::centred, 14 },
                                                               { "PAN", juce::Justification::centred, 14 },
                                                               { "IMPACT", juce::Justification::centred, 14 },
                                                               { "LEVEL", juce::Justification::centred, 14 } } };
    MicSelector micSelector { stage.mic };
    BrastokGUI::Widgets::ComboBox impactAlgorithm, roomAlgorithm, modelVersion;
    BrastokGUI::Widgets::Button is45Button { "Icon45.png", 1, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button phaseButton { "PhaseIcon.png", 0, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button nextMicButton { "ArrowF.png", 1, false, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button previousMicButton { "ArrowB.png", 1, false, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button downloadButton { "DownloadIcon.png", 2, true, {}, 1, 0.7f };
    BrastokGUI::Widgets::Button irButton { "IRLogo.png", -2, true, {}, 1, 0.7f };

private:
    void sendToSlot (const juce::String& message);

    RadeRedavuvo2::AliveToken messageSide; // the cabinet's change callback posts through it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cab3DComponent)
};
