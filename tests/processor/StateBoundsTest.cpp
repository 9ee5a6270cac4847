#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "core/StateReading.h"
#include "tests/support/CostMeter.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
juce::ValueTree stateOf (RadeRedavuvo2AudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock bytesOf (const juce::ValueTree& state)
{
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// The state in the framework's binary form with `extraProperties` more properties and `extraChildren` more
// children written after its own by the two writers (index given): a hostile state of 200,000 items costs
// its bytes to make, where building it as a tree would take longer than the restore under test.
juce::MemoryBlock withExtras (const juce::ValueTree& state, int extraProperties,
                              const std::function<void (juce::MemoryOutputStream&, int)>& writeProperty, int extraChildren,
                              const std::function<void (juce::MemoryOutputStream&, int)>& writeChild)
{
    juce::MemoryOutputStream out;
    out.writeString (state.getType().toString());
    out.writeCompressedInt (state.getNumProperties() + extraProperties);
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        out.writeString (state.getPropertyName (i).toString());
        state.getProperty (state.getPropertyName (i)).writeToStream (out);
    }
    for (int i = 0; i < extraProperties; ++i)
        writeProperty (out, i);
    out.writeCompressedInt (state.getNumChildren() + extraChildren);
    for (const auto& child : state)
        child.writeToStream (out);
    for (int i = 0; i < extraChildren; ++i)
        writeChild (out, i);
    return out.getMemoryBlock();
}

// A "PARAM" child in the framework's binary form.
void writeParam (juce::MemoryOutputStream& out, const juce::String& id, double value)
{
    out.writeString ("PARAM");
    out.writeCompressedInt (2);
    out.writeString ("id");
    juce::var (id).writeToStream (out);
    out.writeString ("value");
    juce::var (value).writeToStream (out);
    out.writeCompressedInt (0);
}

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

float global (RadeRedavuvo2AudioProcessor& processor, const char* id)
{
    return processor.parameterManager.parameterState.getRawParameterValue (id)->load();
}

// The amp slot's settings text with one attribute changed.
juce::String withAttribute (const juce::String& slotText, const char* name, const juce::String& value)
{
    auto xml = juce::parseXML (slotText);
    xml->setAttribute (name, value);
    return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}


// A processor whose saved state is turned hostile, then restored: the restore (with the message loop
// pumped until the rig shows it) must stay within the bounds. The framework's tree reader costs tens of
// microseconds per child under the sanitizers, so 200,000 children take seconds: the time bound is wide
// for a loaded machine, far below the minutes a quadratic path takes.
struct StateBounds : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;
    RadeRedavuvo2AudioProcessor processor;
    juce::String ampName;  // the amp unit's name before the state was taken

    StateBounds()
    {
        processor.setPlayConfigDetails (2, 2, 44100.0, 512);
        processor.prepareToPlay (44100.0, 512);
    }

    // Plays blocks and pumps the message loop until the amp slot plays a unit of that name (at most
    // `rounds` blocks, each followed by 10 ms of the message loop).
    bool waitForAmp (const juce::String& name, int rounds = 2000)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < rounds; ++i)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            if (auto* unit = processor.ampSlot.getCurrentProcessor(); unit != nullptr && unit->getName() == name)
                return true;
            pump (10);
        }
        return false;
    }

    // Puts a unit into the amp slot and waits until it plays; its name.
    juce::String setAmp (const char* unit)
    {
        processor.ampSlot.setGear (unit, nullptr, false);
        pump (50);
        const auto name = processor.ampSlot.newestProcessor->getName();
        EXPECT_TRUE (waitForAmp (name)) << unit;
        return name;
    }

    void restoreWithin (const char* what, const char* amp, const std::function<void (juce::ValueTree&)>& change,
                        const std::function<void()>& check)
    {
        restoreBytesWithin (what, amp, [&] (juce::ValueTree& saved) {
            change (saved);
            return bytesOf (saved);
        }, check);
    }

    void restoreBytesWithin (const char* what, const char* amp, const std::function<juce::MemoryBlock (juce::ValueTree&)>& hostile,
                             const std::function<void()>& check)
    {
        ampName = setAmp (amp);
        auto saved = stateOf (processor);
        const auto bytes = hostile (saved);
        setAmp ("none");
        ASSERT_LE (bytes.getSize(), vandrel::state::maxStateBytes) << what;

        vandrel::test::expectWithin (what, 48.0, size_t (150) << 20, [&] {
            processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
            pump (50);
            check();
        });
    }
};
} // namespace

TEST_F (StateBounds, SnapshotPlayerDataNestedDeep)
{
    restoreWithin ("a Snapshot Player's data nested 100,000 deep", "SnapshotPlayer",
                   [] (juce::ValueTree& state) {
                       juce::MemoryOutputStream text;
                       text << "<RealPlayer level=\"-3\">";
                       for (int i = 0; i < 100000; ++i)
                           text << "<a>";
                       for (int i = 0; i < 100000; ++i)
                           text << "</a>";
                       text << "</RealPlayer>";
                       state.setProperty ("amp", withAttribute (state["amp"].toString(), "data", text.toString()), nullptr);
                       state.getChildWithProperty ("id", "inVolume").setProperty ("value", -4.0, nullptr);
                   },
                   [&] {
                       // The slot text is refused (the slot keeps its unit); the rest of the state applies.
                       EXPECT_FALSE (waitForAmp (ampName, 20));
                       EXPECT_EQ (global (processor, "inVolume"), -4.0f);
                   });
}

TEST_F (StateBounds, DuplicatedGlobalParameters)
{
    restoreBytesWithin ("100,000 duplicated inVolume children", "none",
                        [] (juce::ValueTree& state) {
                            return withExtras (state, 0, {}, 100000, [] (juce::MemoryOutputStream& out, int i) {
                                writeParam (out, "inVolume", i + 1 < 100000 ? -6.0 : -12.0);
                            });
                        },
                        [&] { EXPECT_EQ (global (processor, "inVolume"), -12.0f); });
}

TEST_F (StateBounds, UnknownParameterIds)
{
    restoreBytesWithin ("200,000 unknown parameter ids, 4 MB of text", "none",
                        [] (juce::ValueTree& state) {
                            state.getChildWithProperty ("id", "outVolume").setProperty ("value", -9.0, nullptr);
                            return withExtras (state, 0, {}, 200000, [] (juce::MemoryOutputStream& out, int i) {
                                writeParam (out, "unknown parameter " + juce::String (i), 1.0);
                            });
                        },
                        [&] { EXPECT_EQ (global (processor, "outVolume"), -9.0f); });
}

TEST_F (StateBounds, UnknownPropertyNames)
{
    // The ids as properties of the state, with long values: refused, the rig keeps its settings.
    processor.parameterManager.parameterState.getParameter ("outVolume")->setValueNotifyingHost (
        processor.parameterManager.parameterState.getParameter ("outVolume")->convertTo0to1 (-9.0f));
    restoreBytesWithin ("200,000 unknown properties of 20 bytes", "none",
                        [] (juce::ValueTree& state) {
                            state.getChildWithProperty ("id", "outVolume").setProperty ("value", -3.0, nullptr);
                            const juce::var value (juce::String::repeatedString ("v", 20));
                            return withExtras (state, 200000, [&] (juce::MemoryOutputStream& out, int i) {
                                out.writeString ("unknownParameter" + juce::String (i));
                                value.writeToStream (out);
                            }, 0, {});
                        },
                        [&] { EXPECT_EQ (global (processor, "outVolume"), -9.0f); });
}

TEST_F (StateBounds, AutomationPairsOnARealUnit)
{
    restoreWithin ("40,000 automation pairs on Klanma", "Klanma",
                   [] (juce::ValueTree& state) {
                       juce::MemoryOutputStream text;
                       for (int i = 0; i < 40000; ++i)
                           text << "knob" << i << ";" << (i % 18 + 1) << ";";
                       state.setProperty ("amp", withAttribute (state["amp"].toString(), "automationData", text.toString()), nullptr);
                   },
                   [&] { EXPECT_TRUE (waitForAmp (ampName)); });
}


