#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace BrastokGUI::Widgets
{
// Binds one widget (a slider, drop-down, button, or anything through a value callback) to one
// parameter, in both directions, without the parameter's other threads ever reaching the widget.
//
// Parameter to widget: a change made on any thread (the host's automation on the audio thread or its
// message thread, a host thread restoring a state, the editor itself) only stores the value and a flag:
// no allocation, message, lock, system call or widget update inside the parameter's listener call. The
// message thread picks stored changes up when deliverPendingChanges runs, which the editor's timer calls.
//
// Widget to parameter: a drag of a slider is one gesture; a drop-down choice or a button click is a
// complete gesture; the host hears of every change (setValueNotifyingHost). No undo manager.
//
// Built, used and destroyed on the message side (see core/MessageSide.h).
class ParameterLink : private juce::AudioProcessorParameter::Listener,
                      private juce::Slider::Listener,
                      private juce::ComboBox::Listener,
                      private juce::Button::Listener
{
public:
    // `onValue` receives the parameter's value in plain units.
    ParameterLink (juce::RangedAudioParameter& parameter, std::function<void (float)> onValue);
    // The slider takes the parameter's range, skew, interval, text conversions and default, and its value.
    ParameterLink (juce::RangedAudioParameter& parameter, juce::Slider& slider);
    // Item index i of n stands for the normalised value i / (n - 1).
    ParameterLink (juce::RangedAudioParameter& parameter, juce::ComboBox& comboBox);
    // On from 0.5 (normalised) up.
    ParameterLink (juce::RangedAudioParameter& parameter, juce::Button& button);
    ~ParameterLink() override;

    // Hands the parameter's present value to the widget.
    void sendInitialUpdate();

    // Value changes in plain units; each writes the parameter only when its normalised value differs.
    void setValueAsCompleteGesture (float plainValue);
    void beginGesture();
    void setValueAsPartOfGesture (float plainValue);
    void endGesture();

    juce::RangedAudioParameter& parameter;

    // [message thread] Hands every change stored since the last call to its widget. The editor's timer
    // calls it; every link of the process is served, so one open editor serves them all. True when it
    // handed any over.
    static bool deliverPendingChanges();

private:
    enum class Kind { callback, slider, comboBox, button };
    ParameterLink (juce::RangedAudioParameter&, Kind, juce::Component*, std::function<void (float)>);

    // [any thread] Only stores; deliverPendingChanges shows the value.
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { endGesture(); }
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void deliver (float normalisedValue);
    void showOwnEdit();
    void showValue (float plainValue);

    const Kind kind;
    juce::Component* const widget;
    std::function<void (float)> onValue;
    std::atomic<float> storedValue { 0.0f };  // normalised
    std::atomic<bool> changePending { false };
    bool settingWidget = false;  // the widget's own notifications while the link sets it are not edits

    JUCE_DECLARE_NON_COPYABLE (ParameterLink)
};
} // namespace BrastokGUI::Widgets
