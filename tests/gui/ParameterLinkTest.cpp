#include "gui/widgets/ParameterLink.h"
#include "tests/gui/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using BrastokGUI::Widgets::ParameterLink;

namespace
{
// Counts the changes the host hears of, on the thread that makes them.
struct HostEar : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
    {
        ++changes;
        last = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int changes = 0;
    float last = -1.0f;
};
} // namespace

// Every kind of link (slider, drop-down, button, value callback): a change of the parameter on the message
// thread, as a host's own controls make it (and as VST3 makes it while holding the parameter's listener lock,
// which its audio thread takes too), only stores inside the listener call; the editor's timer
// (deliverPendingChanges) shows it. The widget's own edit reaches the parameter and the host at once.
TEST (ParameterLink, AChangeIsShownByTheTimerAndAnEditReachesTheHostAtOnce)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    struct Case
    {
        const char* kind;
        const char* parameterId;
        float shown;   // normalised value set by the host, then expected on the widget
        float edited;  // normalised value the widget's edit gives
    };
    const Case cases[] = { { "slider", "A", 0.75f, 0.5f }, { "drop-down", "choice", 1.0f, 0.0f },
                           { "button", "switch", 1.0f, 0.0f }, { "callback", "B", 0.6f, 0.3f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        vandrel::test::TestGear gear;
        HostEar host;
        gear.addListener (&host);
        auto& parameter = gear.parameter (c.parameterId);

        juce::Slider slider;
        juce::ComboBox comboBox;
        comboBox.addItemList ({ "x", "y", "z" }, 1);
        juce::ToggleButton button;
        button.setClickingTogglesState (true);
        float called = -1.0f;
        std::unique_ptr<ParameterLink> link;
        std::function<float()> widgetValue;  // normalised
        std::function<void()> edit;
        switch (c.kind[0])
        {
            case 's':
                link = std::make_unique<ParameterLink> (parameter, slider);
                widgetValue = [&] { return parameter.convertTo0to1 ((float) slider.getValue()); };
                edit = [&] { slider.setValue (parameter.convertFrom0to1 (c.edited), juce::sendNotificationSync); };
                break;
            case 'd':
                link = std::make_unique<ParameterLink> (parameter, comboBox);
                widgetValue = [&] { return (float) comboBox.getSelectedItemIndex() / 2.0f; };
                edit = [&] { comboBox.setSelectedItemIndex ((int) (c.edited * 2.0f), juce::sendNotificationSync); };
                break;
            case 'b':
                link = std::make_unique<ParameterLink> (parameter, button);
                widgetValue = [&] { return button.getToggleState() ? 1.0f : 0.0f; };
                edit = [&] { button.triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };
                break;
            default:
                link = std::make_unique<ParameterLink> (parameter, [&] (float plain) { called = plain; });
                link->sendInitialUpdate();
                widgetValue = [&] { return parameter.convertTo0to1 (called); };
                edit = [&] { link->setValueAsCompleteGesture (parameter.convertFrom0to1 (c.edited)); };
                break;
        }
        const float before = widgetValue();
        ASSERT_NE (before, c.shown);

        parameter.setValueNotifyingHost (c.shown);
        EXPECT_EQ (widgetValue(), before) << "the listener call only stored";
        ParameterLink::deliverPendingChanges();
        EXPECT_NEAR (widgetValue(), c.shown, 1.0e-6f) << "shown by the timer";

        const int heard = host.changes;
        edit();
        EXPECT_NEAR (parameter.getValue(), c.edited, 1.0e-6f);
        EXPECT_GT (host.changes, heard);
        EXPECT_NEAR (host.last, c.edited, 1.0e-6f);
        EXPECT_NEAR (widgetValue(), c.edited, 1.0e-6f) << "the widget's own edit shows at once";
        ParameterLink::deliverPendingChanges();  // the edit's own change, shown again: nothing moves
        EXPECT_NEAR (widgetValue(), c.edited, 1.0e-6f);
        EXPECT_NEAR (parameter.getValue(), c.edited, 1.0e-6f);
        link.reset();
        gear.removeListener (&host);
    }
}
