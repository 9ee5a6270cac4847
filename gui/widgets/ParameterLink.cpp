/*
 * Carries values between a parameter and one widget. Changes from the parameter are stored with a
 * flag by the listener call and shown later, when deliverPendingChanges walks the list of live
 * links. Edits from the widget go straight to the parameter, after a comparison of normalised
 * values. settingWidget separates the two directions: while it is set, notifications from the
 * widget are echoes of the link's own update. The widget and the parameter must both outlive the
 * link, since its destructor unregisters from them.
 */
#include "gui/widgets/ParameterLink.h"

#include <algorithm>
#include <vector>

namespace BrastokGUI::Widgets
{
namespace
{
// Every live link. Message side only. Made for the first link and freed with the last (no static object:
// a link may outlive the statics, and an unloaded plug-in binary must leave nothing behind).
std::vector<ParameterLink*>* links = nullptr;

std::vector<ParameterLink*>& liveLinks()
{
    if (links == nullptr)
        links = new std::vector<ParameterLink*>();
    return *links;
}

// The parameter's range for a slider: the same mapping, skew and snapping as the parameter.
juce::NormalisableRange<double> sliderRangeFor (const juce::RangedAudioParameter& parameter)
{
    const auto range = parameter.getNormalisableRange();
    // The slider passes its own limits to the mapping functions, so they replace the limits in a
    // copy of the parameter's range. The copy is held by value, so the functions do not refer back
    // to the parameter.
    const auto withLimits = [range] (double start, double end)
    {
        auto limited = range;
        limited.start = (float) start;
        limited.end = (float) end;
        return limited;
    };
    juce::NormalisableRange<double> result {
        (double) range.start, (double) range.end,
        [withLimits] (double start, double end, double normalised) { return (double) withLimits (start, end).convertFrom0to1 ((float) normalised); },
        [withLimits] (double start, double end, double plain) { return (double) withLimits (start, end).convertTo0to1 ((float) plain); },
        [withLimits] (double start, double end, double plain) { return (double) withLimits (start, end).snapToLegalValue ((float) plain); }
    };
    // The mapping functions already apply the skew and take the place of the range's own formula,
    // so copying it here does not apply it twice. These fields are for code that reads them
    // directly.
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

ParameterLink::ParameterLink (juce::RangedAudioParameter& p, Kind k, juce::Component* w, std::function<void (float)> callback)
    : parameter (p), kind (k), widget (w), onValue (std::move (callback))
{
    liveLinks().push_back (this);
    parameter.addListener (this);
}

ParameterLink::ParameterLink (juce::RangedAudioParameter& p, std::function<void (float)> callback)
    : ParameterLink (p, Kind::callback, nullptr, std::move (callback))
{
}

ParameterLink::ParameterLink (juce::RangedAudioParameter& p, juce::Slider& slider)
    : ParameterLink (p, Kind::slider, &slider, nullptr)
{
    // These functions hold a reference to the parameter and stay on the slider after the link is
    // gone, so the parameter must live as long as the slider may convert text.
    slider.valueFromTextFunction = [&p] (const juce::String& text) { return (double) p.convertFrom0to1 (p.getValueForText (text)); };
    slider.textFromValueFunction = [&p] (double value) { return p.getText (p.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, p.convertFrom0to1 (p.getDefaultValue()));
    slider.setNormalisableRange (sliderRangeFor (p));
    // The range is set before the value, which would otherwise be limited by the old range. The
    // listener is added last, so this first update does not come back as an edit.
    sendInitialUpdate();
    // Setting an unchanged value notifies nobody, so the slider's own reaction is called
    // explicitly.
    slider.valueChanged();
    slider.addListener (this);
}

ParameterLink::ParameterLink (juce::RangedAudioParameter& p, juce::ComboBox& comboBox)
    : ParameterLink (p, Kind::comboBox, &comboBox, nullptr)
{
    sendInitialUpdate();
    comboBox.addListener (this);
}

ParameterLink::ParameterLink (juce::RangedAudioParameter& p, juce::Button& button)
    : ParameterLink (p, Kind::button, &button, nullptr)
{
    sendInitialUpdate();
    button.addListener (this);
}

ParameterLink::~ParameterLink()
{
    // The kind recorded at construction tells which type the widget pointer may be cast to; a
    // callback link has no widget to leave.
    switch (kind)
    {
        case Kind::slider: static_cast<juce::Slider*> (widget)->removeListener (this); break;
        case Kind::comboBox: static_cast<juce::ComboBox*> (widget)->removeListener (this); break;
        case Kind::button: static_cast<juce::Button*> (widget)->removeListener (this); break;
        case Kind::callback: break;
    }
    parameter.removeListener (this);
    auto& live = liveLinks();
    live.erase (std::remove (live.begin(), live.end(), this), live.end());
    if (live.empty())
    {
        delete links;
        links = nullptr;
    }
}

bool ParameterLink::deliverPendingChanges()
{
    bool delivered = false;
    // By index: a widget's reaction may build or drop links; a change skipped that way waits one tick.
    for (size_t i = 0; links != nullptr && i < links->size(); ++i)
    {
        auto* link = (*links)[i];
        // The flag is cleared before the value is read: a change arriving in between sets it again
        // and is delivered on the next tick, not lost. The acquire pairs with the release in
        // parameterValueChanged, so a set flag guarantees that its value is visible. Several
        // changes between two ticks collapse into the latest.
        if (link->changePending.exchange (false, std::memory_order_acq_rel))
        {
            link->deliver (link->storedValue.load (std::memory_order_relaxed));
            delivered = true;
        }
    }
    return delivered;
}

void ParameterLink::sendInitialUpdate()
{
    // Cleared before reading, since the present value covers what was pending, while a change
    // arriving afterwards stays flagged.
    changePending = false;
    deliver (parameter.getValue());
}

void ParameterLink::parameterValueChanged (int, float newValue)
{
    // Only stores, on every thread: the host may call this on the message thread while it holds the
    // parameter's listener lock, which its audio thread then waits for (VST3 with the transport stopped).
    storedValue.store (newValue, std::memory_order_relaxed);
    changePending.store (true, std::memory_order_release);
}

void ParameterLink::deliver (float normalisedValue)
{
    showValue (parameter.convertFrom0to1 (normalisedValue));
}

void ParameterLink::showValue (float plainValue)
{
    // Widgets are updated with synchronous notifications, so that their callbacks run while this
    // flag is set. An asynchronous one would arrive after it is restored and be taken for an edit.
    const juce::ScopedValueSetter<bool> setting (settingWidget, true);
    switch (kind)
    {
        case Kind::callback:
            if (onValue != nullptr)
                onValue (plainValue);
            break;
        case Kind::slider:
            static_cast<juce::Slider*> (widget)->setValue (plainValue, juce::sendNotificationSync);
            break;
        case Kind::comboBox:
        {
            auto& box = *static_cast<juce::ComboBox*> (widget);
            // Inverse of comboBoxChanged: with 5 items, a normalised 0.5 selects index 2.
            const auto index = juce::roundToInt (parameter.convertTo0to1 (plainValue) * (float) (box.getNumItems() - 1));
            if (index != box.getSelectedItemIndex())
                box.setSelectedItemIndex (index, juce::sendNotificationSync);
            break;
        }
        case Kind::button:
            static_cast<juce::Button*> (widget)->setToggleState (plainValue >= 0.5f, juce::sendNotificationSync);
            break;
    }
}

//==============================================================================
void ParameterLink::setValueAsCompleteGesture (float plainValue)
{
    // Compared in normalised form, so a choice that maps to the present value opens no gesture and
    // tells the host nothing.
    const auto normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.getValue() == normalised)
        return;
    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
    showOwnEdit();
}

void ParameterLink::beginGesture() { parameter.beginChangeGesture(); }
void ParameterLink::endGesture() { parameter.endChangeGesture(); }

void ParameterLink::setValueAsPartOfGesture (float plainValue)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.getValue() != normalised)
    {
        parameter.setValueNotifyingHost (normalised);
        showOwnEdit();
    }
}

void ParameterLink::showOwnEdit()
{
    // A slider, drop-down or button already shows its own edit; a drawn widget learns it here, at once,
    // on the message thread and outside any listener call.
    if (kind != Kind::callback)
        return;
    // The write has just come back through parameterValueChanged and set the flag; clearing it
    // spares a second delivery on the next tick. The value is read back from the parameter, so the
    // widget shows what was really stored.
    changePending.store (false, std::memory_order_relaxed);
    deliver (parameter.getValue());
}

void ParameterLink::sliderValueChanged (juce::Slider* slider)
{
    // No gesture is opened here, because the drag callbacks bracket the changes of a drag.
    if (! settingWidget)
        setValueAsPartOfGesture ((float) slider->getValue());
}

void ParameterLink::comboBoxChanged (juce::ComboBox* box)
{
    if (settingWidget)
        return;
    const auto items = box->getNumItems();
    // A box of one item would divide by zero, so it stands for 0. Item 2 of 5 gives 0.5.
    const auto normalised = items > 1 ? (float) box->getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    setValueAsCompleteGesture (parameter.convertFrom0to1 (normalised));
}

void ParameterLink::buttonClicked (juce::Button* button)
{
    if (! settingWidget)
        setValueAsCompleteGesture (button->getToggleState() ? 1.0f : 0.0f);
}
} // namespace BrastokGUI::Widgets
