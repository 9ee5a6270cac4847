/*
 * Hands unit properties to the amp slot of a whole processor and checks when they move the "cab"
 * parameter. A listener stands in for the host and counts the notifications. The steps expect none
 * when the parameter already has the wanted value or when `isHead` is absent.
 */
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/TestFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Counts the host notifications of one parameter.
struct HostCounter : juce::AudioProcessorListener
{
    // -1 matches no parameter, so nothing is counted until the test sets the index.
    int index = -1;
    int changes = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override
    {
        if (parameterIndex == index)
            ++changes;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (HeadFlag, ThePublishedIsHeadMovesTheCabinetSectionOnlyWhenItDiffers)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const vandrel::test::ScopedXdgFolders folders;
    RadeRedavuvo2AudioProcessor processor;
    auto* cab = processor.parameterManager.parameterState.getParameter ("cab");
    ASSERT_NE (cab, nullptr);
    ASSERT_EQ (cab->getValue(), 1.0f);

    HostCounter host;
    host.index = cab->getParameterIndex();
    processor.addListener (&host);

    const auto publish = [&] (std::optional<bool> isHead) {
        juce::NamedValueSet properties;
        properties.set ("gain", 3);
        if (isHead.has_value())
            properties.set ("isHead", *isHead);
        // Cleared just before the call, so a change made by hand in the same step is not counted.
        host.changes = 0;
        processor.ampSlot.onUnitProperties (properties);
        return host.changes;
    };

    struct Step { const char* name; std::optional<float> byHand; std::optional<bool> isHead; int changes; float cabAfter; };
    // The steps share one processor, so their order matters: each starts from the previous
    // `cabAfter` unless `byHand` changes it. The first full amp takes 1 to 0 with one
    // notification; the second finds 0 and sends none.
    const Step steps[] = {
        { "a head while the section is on", {}, true, 0, 1.0f },
        { "a full amp", {}, false, 1, 0.0f },
        { "the same full amp again", {}, false, 0, 0.0f },
        { "no isHead", {}, {}, 0, 0.0f },
        { "switched on by hand, then a head", 1.0f, true, 0, 1.0f },
        { "a full amp sets it back", {}, false, 1, 0.0f },
        { "switched on by hand, then a full amp", 1.0f, false, 1, 0.0f },
        { "no isHead after that", {}, {}, 0, 0.0f },
    };

    for (const auto& step : steps)
    {
        if (step.byHand.has_value())
            cab->setValueNotifyingHost (*step.byHand);
        EXPECT_EQ (publish (step.isHead), step.changes) << step.name;
        EXPECT_EQ (cab->getValue(), step.cabAfter) << step.name;
    }

    // `host` is declared after `processor` and so destroyed first; it has to be unregistered
    // before that.
    processor.removeListener (&host);
}
