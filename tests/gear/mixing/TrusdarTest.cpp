// Trusdar as its slot plays it: identity and panel, the knob laws, the ratio positions and the meter, the
// audio options (clips, 1:1, detector options, mix), the menus, the switches' push areas, every rate, stage
// count and block size, and allocation-free audio work.
#include "gear/GearCatalogue.h"
#include "gear/mixing/Trusdar.h"
#include "gui/widgets/Switch3.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <span>

using CompressorV2Param = ModellingDSP::BrastokDSP::CompressorV2Param;

using vandrel::test::GearUnitRig;
using ModellingDSP::BrastokDSP::AnalogCompressorV2;

namespace
{
// Checks one compressor unit from the outside in: its panel and menus, the numbers its knobs and
// switches put into the chain, and the sound it plays. Most tests build a TrusdarProcessor of
// their own and drive it through a GearUnitRig. Values set through the rig reach the audio side
// with deliverPendingParameterChanges or with the next block, so a test does one of the two before
// it reads the chain. setRatio and the knob-law methods are called directly and need neither. The
// chain holds two compressors, and compressorOf picks the one to read.
struct TrusdarTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

const AnalogCompressorV2& compressorOf (const TrusdarProcessor& unit, int index = 0)
{
    return *unit.getChain().compressor.compressors[index];
}

float parameterValue (TrusdarProcessor& unit, const char* id)
{
    return unit.getDirtManager()->parameterState.getRawParameterValue (id)->load();
}

// Left and right differ, loud enough to compress.
juce::AudioBuffer<float> stereoTones (int length, float peak = 0.9f)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        // At 44.1 kHz the two tones are about 218 Hz and 1404 Hz. Different frequency, level and
        // phase keep the channels apart, so linked detectors can be told from separate ones.
        buffer.setSample (0, i, peak * std::sin (0.031f * (float) i));
        buffer.setSample (1, i, 0.5f * peak * std::sin (0.2f * (float) i + 1.0f));
    }
    return buffer;
}

std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    // Copies the items, so the list stays valid after the menu is gone. Separators come through as
    // items with empty text.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

// Headers are passed over because "Filter" is both a section header and an entry. The pointer
// refers into the given vector: with a temporary one it is valid only to the end of the full
// expression. No match gives null.
const juce::PopupMenu::Item* find (const std::vector<juce::PopupMenu::Item>& items, const char* text)
{
    for (const auto& item : items)
        if (item.text == text && ! item.isSectionHeader)
            return &item;
    return nullptr;
}

struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { starts += starting ? 1 : 0; ends += starting ? 0 : 1; }
    int starts = 0, ends = 0;
};
} // namespace

TEST_F (TrusdarTest, IdentityParametersAndPanel)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create ("Trusdar");
    ASSERT_NE (dynamic_cast<TrusdarProcessor*> (unit.get()), nullptr);
    EXPECT_EQ (unit->getName(), "Trusdar");
    EXPECT_EQ (unit->getPackName(), "TRUSDAR");
    EXPECT_TRUE (unit->hasMeter() && unit->hasDrovaskMenu() && unit->hasVandrelMenu());

    const juce::StringArray ids { "power", "clip", "filter", "input", "output", "mix", "ratio", "attack", "release", "detector",
                                  "audio", "is1to1", "dvvolume", "dvrouting", "dvsolo", "dvoversampling" };
    auto& manager = *unit->getDirtManager();
    EXPECT_EQ (manager.parameterState.state.getType().toString(), "Trusdar");
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ (manager.parameterIds[i], ids[i]);
    struct Row { const char* id; float max, defaultValue; };
    // Positions count from 0: a ratio maximum of 6 means seven positions, and 5 for dvoversampling
    // means up to five doublings, 32x. Defaults are compared in the parameter's own units, after
    // undoing the 0 to 1 scaling.
    for (const auto r : { Row { "clip", 2, 2 }, Row { "output", 10, 6 }, Row { "ratio", 6, 3 }, Row { "detector", 7, 0 }, Row { "audio", 5, 0 }, Row { "dvoversampling", 5, 0 } })
    {
        auto* p = manager.parameterState.getParameter (r.id);
        EXPECT_EQ (p->getNormalisableRange().end, r.max) << r.id;
        EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), r.defaultValue) << r.id;
    }

    const auto xml = juce::parseXML (unit->getGuiXml());
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 11);
    struct Element { int index; const char* tag; const char* id; const char* attribute; const char* value; };
    // Rows go by child index, since "ratio" names both the switch at 6 and the hotspot at 10. The
    // hotspot string holds seven x,y,w,h rectangles, as many as there are ratio positions.
    for (const auto e : { Element { 0, "background", "FX Panel", "image", "TrusdarBG.png" }, Element { 1, "vu", "vu", "wantsOffset", "false" },
                          Element { 1, "vu", "vu", "frames", "11" }, Element { 6, "switch3", "ratio", "h2", "33.5" },
                          Element { 7, "switch3", "detector", "text", "specialConvert" }, Element { 8, "switch3", "audio", "frames", "6" },
                          Element { 9, "knob", "mix", "image", "SpuraMix.png" },
                          Element { 10, "hotspot", "ratio", "hotspots", "0,0,66,66;65,0,66,66;131,0,66,66;195,0,66,66;256,0,66,66;322,0,66,66;398,0,66,66" } })
    {
        const auto* child = xml->getChildElement (e.index);
        EXPECT_EQ (child->getTagName(), e.tag);
        EXPECT_EQ (child->getStringAttribute ("id"), e.id);
        EXPECT_EQ (child->getStringAttribute (e.attribute), e.value) << e.id;
        EXPECT_TRUE (child->hasAttribute ("parameter"));
    }
}

TEST_F (TrusdarTest, KnobLaws)
{
    TrusdarProcessor unit;
    // Each law is a power curve of knob / 10 between its end values. Release fits 1 + 1999 * (knob
    // / 10)^3.481: knob 2 gives 8.37 ms and knob 5 gives 180. The dB laws bend the other way, so
    // input has already covered over half of its 50 dB range at the centre, where it stands at
    // -21.94 dB.
    struct Case { float knob, releaseMs, inputDb, outputDb; };
    for (const auto c : { Case { 0, 1.0f, -50.0f, 3.31f }, Case { 2, 8.37f, -36.93f, 22.71f }, Case { 5, 180.0f, -21.94f, 33.5f },
                          Case { 6, 338.68f, -17.34f, 36.28f }, Case { 8, 920.27f, -8.49f, 41.19f }, Case { 10, 2000.0f, 0.0f, 45.5f } })
    {
        EXPECT_NEAR (unit.releaseMsFor (c.knob), c.releaseMs, 0.01f) << c.knob;
        EXPECT_NEAR (unit.inputDbFor (c.knob), c.inputDb, 0.01f) << c.knob;
        EXPECT_NEAR (unit.outputDbFor (c.knob), c.outputDb, 0.01f) << c.knob;
    }

    // Through the parameters to the chain and the gains; start-up holds the centre positions.
    EXPECT_FLOAT_EQ (unit.getUnitOutputGain().getTarget(), 47.315132f);
    // 10^(-21.94 / 20) = 0.07998 is the knob 5 row as a factor, just as 33.5 dB is 47.315 for the
    // output. Both are read before any delivery, so the output parameter's default of 6, 36.28 dB,
    // does not show yet.
    EXPECT_FLOAT_EQ (unit.getInputGain().getTarget(), 0.07998343f);
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    // From 5 upwards attack grows by 0.1 ms and feedback by 0.16 per knob unit: 7.5 gives 2.25 ms
    // and 0.4, 10 gives 2.5 ms and 0.8. The 0.05 row covers the short end, where feedback stays 0.
    struct Attack { float knob, ms, fgain; };
    for (const auto a : { Attack { 5.0f, 2.0f, 0.0f }, Attack { 10.0f, 2.5f, 0.8f }, Attack { 0.05f, 0.04f, 0.0f }, Attack { 7.5f, 2.25f, 0.4f } })
    {
        rig.set ("attack", a.knob);
        rig.set ("release", a.knob);
        rig.set ("input", a.knob);
        unit.deliverPendingParameterChanges();
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (compressorOf (unit, c).getParameter (CompressorV2Param::attack), a.ms, 1e-5f) << a.knob;
            EXPECT_NEAR (compressorOf (unit, c).getParameter (CompressorV2Param::feedbackAmount), a.fgain, 1e-5f) << a.knob;
            EXPECT_NEAR (compressorOf (unit, c).getParameter (CompressorV2Param::release), unit.releaseMsFor (a.knob), 1e-3f) << a.knob;
        }
        EXPECT_NEAR (unit.getInputGain().getTarget(), std::pow (10.0f, unit.inputDbFor (a.knob) / 20.0f), 1e-6f);
    }
}

TEST_F (TrusdarTest, RatioPositionsAndMeter)
{
    // ratio, knee, gain curve, threshold, "dAmount", make-up.
    struct Row { float ratio, knee, gainCurve, threshold, dAmount, makeUp; };
    // The index is the ratio position. Positions 5 and 6 share ratio 24 and differ in threshold,
    // program time and make-up, so the ratio alone does not identify a position.
    const Row rows[] = {
        { 2.8f, 28, 1.0f, -42, 800, 0.56f }, { 3.6f, 14, 1.1f, -42, 800, 0.6f }, { 5.5f, 12, 1.2f, -42, 800, 0.8f },
        { 6, 1, 1.3f, -42, 800, 1.0f },      { 16, 1, 1.3f, -46, 1809, 1.0f },   { 24, 1, 1.3f, -44, 1367.8499f, 1.2f },
        { 24, 1, 1.3f, -48, 424.59836f, 2.7f },
    };
    TrusdarProcessor unit;
    for (int position = 0; position < 7; ++position)
    {
        unit.setRatio (position);
        // Reads the second compressor; the checks after the loop read the first, so both are seen
        // to follow setRatio.
        const auto& c = compressorOf (unit, 1);
        const auto& r = rows[position];
        EXPECT_EQ (unit.getRatioPosition(), position);
        for (auto [index, value] : { std::pair { CompressorV2Param::ratio, r.ratio },
                                               { CompressorV2Param::kneeWidth, r.knee },
                                     { CompressorV2Param::gainExponent, r.gainCurve },
                                     { CompressorV2Param::threshold, r.threshold },
                                     { CompressorV2Param::programTimeMs, r.dAmount } })
            EXPECT_FLOAT_EQ (c.getParameter (index), value) << position << " " << static_cast<int> (index);
        EXPECT_FLOAT_EQ (TrusdarProcessor::makeUpFor (position), r.makeUp);
        EXPECT_FLOAT_EQ (c.getParameter (CompressorV2Param::programHighDb), position == 4 ? 0.0f : -18.0f) << position;
    }
    EXPECT_FLOAT_EQ (compressorOf (unit).getParameter (CompressorV2Param::programCurve), 7.4262896f); // position 6
    EXPECT_FLOAT_EQ (compressorOf (unit).getParameter (CompressorV2Param::fixedBlendWeight), 0.0f);
    // Going back from 6 to 5 shows that the curve and the blend weight are set again and not left
    // over. Position 5 then stays in force for the meter checks on the playing unit.
    unit.setRatio (5);
    EXPECT_FLOAT_EQ (compressorOf (unit).getParameter (CompressorV2Param::programCurve), 1.0f);
    EXPECT_FLOAT_EQ (compressorOf (unit).getParameter (CompressorV2Param::fixedBlendWeight), 0.53f);

    // 9.5 dB of reduction: mark 10 at position 5, mark 4 with the 4 dB offset at position 2.
    const float reduction = 1.0f - std::pow (10.0f, -9.5f / 20.0f);
    // Reduction is 1 minus the gain: 9.5 dB is 1 - 0.335 = 0.665. Results are whole elevenths,
    // matching the vu's 11 frames: 0.99, which is 40 dB, reads 10/11, the last frame when counting
    // from 0.
    struct Meter { float reduction; int position; float value; };
    for (const auto m : { Meter { reduction, 5, 4.0f / 11.0f }, Meter { reduction, 2, 2.0f / 11.0f }, Meter { 0.0f, 5, 0.0f },
                          Meter { 0.99f, 5, 10.0f / 11.0f }, Meter { 1.0f - std::pow (10.0f, -2.5f / 20.0f), 4, 1.0f / 11.0f } })
        EXPECT_FLOAT_EQ (TrusdarProcessor::meterFor (m.reduction, m.position), m.value) << m.position;

    GearUnitRig rig (unit);
    rig.prepare (44100.0, 256);
    auto loud = stereoTones (8192);
    rig.runInBlocks (loud, { 256 });
    EXPECT_EQ (unit.getMeterValue(), TrusdarProcessor::meterFor (unit.getChain().getMeter(), 5));
    // In 1:1 mode the chain stays idle, so the meter must drop to 0 within a single block of 256
    // samples.
    rig.set ("is1to1", 1.0f);
    rig.run (loud, 0, 256);
    EXPECT_EQ (unit.getMeterValue(), 0.0f);
    rig.set ("is1to1", 0.0f);
    // 1:1 is off again by now, so the 0 that follows has to come from the power switch.
    rig.set ("power", 0.0f);
    rig.run (loud, 0, 256);
    EXPECT_EQ (unit.getMeterValue(), 0.0f);
}

TEST_F (TrusdarTest, AudioOptions)
{
    // Plays the input through a new unit and returns the result. Settings are delivered before
    // prepare, so the run starts with them in force. With keep the unit outlives the call and the
    // caller owns it, which is why the callers put it into a unique_ptr.
    const auto play = [] (std::initializer_list<std::pair<const char*, float>> settings, juce::AudioBuffer<float> input, int channels = 2,
                          TrusdarProcessor** keep = nullptr)
    {
        auto unit = std::make_unique<TrusdarProcessor>();
        GearUnitRig rig (*unit);
        for (auto [id, value] : settings)
            rig.set (id, value);
        unit->deliverPendingParameterChanges();
        rig.prepare (44100.0, 512, channels);
        // The last argument keeps the samples, so a mono run plays the left channel of the stereo
        // input.
        input.setSize (channels, input.getNumSamples(), true);
        rig.runInBlocks (input, { 512 });
        if (keep != nullptr)
            *keep = unit.release();
        return input;
    };
    auto loud = stereoTones (8192, 1.0f);
    loud.applyGain (8.0f);

    // Clip 0 after the last scaling: nothing passes 0.4.
    const auto clipped = play ({ { "clip", 0.0f }, { "output", 10.0f }, { "input", 10.0f } }, loud);
    EXPECT_LE (vandrel::test::peakOf (clipped), 0.4f);
    // The lower bound shows that the signal really reaches the clip; a quiet output would pass the
    // upper bound alone.
    EXPECT_GT (vandrel::test::peakOf (clipped), 0.39f);

    // "mix" 0: the dry input, whatever else is set.
    const auto dryA = play ({ { "mix", 0.0f } }, loud);
    const auto dryB = play ({ { "mix", 0.0f }, { "clip", 1.0f }, { "audio", 5.0f }, { "detector", 7.0f }, { "ratio", 6.0f }, { "is1to1", 1.0f } }, loud);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
        {
            ASSERT_EQ (dryA.getSample (ch, i), dryB.getSample (ch, i)) << i;
            ASSERT_EQ (dryA.getSample (ch, i), loud.getSample (ch, i)) << i;
        }

    // 1:1: the chain stays idle (its preloaded state untouched), the block scaled by 0.22 before the output gain.
    TrusdarProcessor* oneToOne = nullptr;
    const auto bypassed = play ({ { "is1to1", 1.0f }, { "filter", 0.0f }, { "clip", 2.0f } }, stereoTones (2048, 0.5f), 2, &oneToOne);
    std::unique_ptr<TrusdarProcessor> owned (oneToOne);
    EXPECT_EQ (oneToOne->getChain().getMeter(), 0.0f);
    // The value the compressor starts with. Running the chain would be expected to replace it, so
    // an exact match speaks for a chain that took no samples.
    EXPECT_EQ (compressorOf (*oneToOne).getPreviousOutput(), -3.2792279e-21f);

    // Detector options shape only the key: in 1:1 mode (no chain) every detector position plays alike.
    const auto keyed0 = play ({ { "is1to1", 1.0f }, { "filter", 0.0f }, { "detector", 0.0f } }, stereoTones (2048, 0.5f));
    const auto keyed3 = play ({ { "is1to1", 1.0f }, { "filter", 0.0f }, { "detector", 3.0f } }, stereoTones (2048, 0.5f));
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (keyed0.getSample (0, i), keyed3.getSample (0, i)) << i;

    // With the chain at work, "detector" 3 changes what the compressors hear; 4 gives both the same key on a
    // stereo block, and a mono block plays as without it.
    struct Keys { float detector; int channels; bool same; };
    for (const auto k : { Keys { 0.0f, 2, false }, Keys { 4.0f, 2, true } })
    {
        TrusdarProcessor* kept = nullptr;
        play ({ { "detector", k.detector } }, stereoTones (512), k.channels, &kept);
        std::unique_ptr<TrusdarProcessor> unit (kept);
        // Compares the keys the run left behind. The tones differ per channel, so separate
        // detection leaves two different keys, while the link of position 4 leaves equal ones.
        EXPECT_EQ (compressorOf (*unit, 0).externalKey == compressorOf (*unit, 1).externalKey, k.same) << k.detector;
    }
    TrusdarProcessor* plainKept = nullptr;
    TrusdarProcessor* liftKept = nullptr;
    play ({ { "detector", 0.0f } }, stereoTones (512), 2, &plainKept);
    play ({ { "detector", 3.0f } }, stereoTones (512), 2, &liftKept);
    std::unique_ptr<TrusdarProcessor> plain (plainKept), lifted (liftKept);
    EXPECT_NE (compressorOf (*plain).externalKey, compressorOf (*lifted).externalKey);

    const auto monoPlain = play ({ { "detector", 0.0f } }, loud, 1);
    const auto monoLinked = play ({ { "detector", 4.0f } }, loud, 1);
    // Both runs play the left channel of loud. With one channel there is nothing to link, so
    // position 4 must match position 0 bit for bit.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (monoPlain.getSample (0, i), monoLinked.getSample (0, i)) << i;
}

TEST_F (TrusdarTest, Menus)
{
    TrusdarProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    auto block = juce::AudioBuffer<float> (2, 64);
    block.clear();

    juce::PopupMenu menu;
    unit.makeDrovaskMenu (menu);
    const auto items = itemsOf (menu);
    const char* expected[] = { "Trusdar", "", "Oversampling", "No Oversampling", "2x Linear Phase", "4x Linear Phase", "8x Linear Phase",
                               "16x Linear Phase", "32x Linear Phase", "", "Clipping", "Clip 1", "Clip 2", "No Clip", "", "Ratio", "1:1",
                               "", "Filter", "Filter" };
    ASSERT_EQ (items.size(), std::size (expected));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ (items[i].text, expected[i]) << i;
    EXPECT_TRUE (find (items, "No Clip")->isTicked);
    EXPECT_FALSE (find (items, "Clip 1")->isTicked);
    EXPECT_FALSE (find (items, "1:1")->isTicked);
    EXPECT_TRUE (items.back().isTicked); // "Filter"

    juce::PopupMenu amp;
    unit.makeVandrelMenu (amp);
    const auto ampItems = itemsOf (amp);
    // One separator after the name: a menu never shows two in a row.
    const char* ampExpected[] = { "Trusdar", "", "Clipping", "Clip 1", "Clip 2", "No Clip", "", "Ratio", "1:1", "", "Filter", "Filter" };
    ASSERT_EQ (ampItems.size(), std::size (ampExpected));
    for (size_t i = 0; i < ampItems.size(); ++i)
        EXPECT_EQ (ampItems[i].text, ampExpected[i]) << i;

    GestureCounter gestures;
    auto* clip = unit.getDirtManager()->parameterState.getParameter ("clip");
    clip->addListener (&gestures);
    find (ampItems, "Clip 1")->action();
    // A single begin and end around the change lets a host record it as one edit. The action runs
    // on the calling thread, so both have been counted by now.
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (parameterValue (unit, "clip"), 0.0f);
    // gestures is destroyed before unit, so a listener left in place would be a dangling pointer
    // in the parameter.
    clip->removeListener (&gestures);
    // The parameter has changed already; the block hands it to the unit before the next menu is
    // built. Ticks are fixed when a menu is made, hence a new menu.
    rig.run (block);
    juce::PopupMenu next;
    unit.makeDrovaskMenu (next);
    EXPECT_TRUE (find (itemsOf (next), "Clip 1")->isTicked);

    // The entry toggles: the first round switches 1:1 on, the second off again.
    for (int i = 0; i < 2; ++i)
    {
        juce::PopupMenu m;
        unit.makeDrovaskMenu (m);
        find (itemsOf (m), "1:1")->action();
        rig.run (block);
        EXPECT_EQ (unit.isOneToOne(), i == 0);
    }
    EXPECT_EQ (parameterValue (unit, "is1to1"), 0.0f);

    // No block runs between this and the menu, so the tick has to show the new setting without
    // one.
    rig.set ("dvoversampling", 5.0f);
    juce::PopupMenu last;
    unit.makeDrovaskMenu (last);
    EXPECT_TRUE (find (itemsOf (last), "32x Linear Phase")->isTicked);
}

TEST_F (TrusdarTest, SwitchPushAreas)
{
    BrastokGUI::Widgets::Switch3 areas;
    // Fields are x,y,w,h at twice the size of the click areas and are halved with the fraction
    // dropped: 139 becomes 69 and 111 becomes 55.
    TrusdarProcessor::parseLayoutRects (areas, "12,139,132,70;111,3,32,32;111,43,32,32;111,87,32,32");
    const juce::Rectangle<int> expected[] = { { 6, 69, 66, 35 }, { 55, 1, 16, 16 }, { 55, 21, 16, 16 }, { 55, 43, 16, 16 } };
    ASSERT_EQ (areas.clickAreas.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (areas.clickAreas[i], expected[i]) << i;
    TrusdarProcessor::parseLayoutRects (areas, "10,20;7");
    ASSERT_EQ (areas.clickAreas.size(), 2); // replaced, missing fields 0
    EXPECT_EQ (areas.clickAreas[0], juce::Rectangle<int> (5, 10, 0, 0));
    EXPECT_EQ (areas.clickAreas[1], juce::Rectangle<int> (3, 0, 0, 0));

    // {switch, position, area} -> next position.
    struct Case { const char* id; int frames, from, area, to; };
    // Area 0 steps to the next position and wraps, 5 to 0 for audio and 7 to 0 for detector. The
    // detector's other areas flip the bits worth 1, 2 and 4: 5 with area 2 becomes 7, 2 with area
    // 3 becomes 6. For audio, area 1 flips the bit worth 1, while areas 2 and 3 choose between +2
    // and +4, which exclude each other: 4 with area 2 becomes 2. Choosing the active one drops it:
    // 3 with area 2 becomes 1.
    const Case cases[] = {
        { "audio", 6, 4, 2, 2 },    { "audio", 6, 4, 3, 0 }, { "audio", 6, 4, 1, 5 }, { "audio", 6, 3, 2, 1 }, { "audio", 6, 5, 0, 0 },
        { "audio", 6, 1, 3, 5 },    { "detector", 8, 5, 2, 7 }, { "detector", 8, 5, 1, 4 }, { "detector", 8, 7, 0, 0 },
        { "detector", 8, 2, 3, 6 }, { "detector", 8, 0, 0, 1 },
    };
    TrusdarProcessor unit;
    for (const auto& c : cases)
    {
        BrastokGUI::Widgets::Switch3 sw;
        sw.setComponentID (c.id);
        sw.positionCount = c.frames;
        sw.setRange (0.0, (double) (c.frames - 1), 1.0);
        sw.setValue ((double) c.from, juce::dontSendNotification);
        unit.specialConvertSlider (&sw);
        unit.specialConvertSlider (&sw); // a second call replaces the areas
        EXPECT_EQ (sw.clickAreas.size(), 4) << c.id;
        EXPECT_TRUE (sw.clickAreaMode);
        ASSERT_TRUE (sw.onClickArea != nullptr);
        sw.onClickArea (c.area);
        EXPECT_EQ ((int) sw.getValue(), c.to) << c.id << " " << c.from << " area " << c.area;
    }

    // Other switches and no switch at all are left alone.
    BrastokGUI::Widgets::Switch3 other;
    other.setComponentID ("ratio");
    unit.specialConvertSlider (&other);
    unit.specialConvertSlider (nullptr);
    EXPECT_TRUE (other.clickAreas.isEmpty());
    EXPECT_FALSE (other.clickAreaMode);
}

// Blocks of 1000 go to a unit prepared for 64. 1000 is 15 * 64 + 40, so the blocks end elsewhere
// than in the run with blocks of 64, and the outputs are held to within 1e-6, not to equality.
TEST_F (TrusdarTest, LongBlocksRunInPieces)
{
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const int block : { 1000, 64 })
    {
        TrusdarProcessor unit;
        GearUnitRig rig (unit);
        rig.set ("dvoversampling", 1.0f);
        rig.set ("mix", 60.0f);
        unit.deliverPendingParameterChanges();
        rig.prepare (44100.0, 64);
        auto buffer = vandrel::test::noiseBuffer (2, 3000, 0.6f, 7);
        rig.runInBlocks (buffer, { block });
        outputs.push_back (buffer);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_NEAR (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i), 1e-6f) << i;
}

// 3 rates, 6 stage counts, 2 channel counts and 3 block sizes make 108 runs. The highest inner
// rate comes from 5 stages at 96 kHz: 32 * 96000 = 3.072 million samples per second and channel.
TEST_F (TrusdarTest, FiniteAtEveryRateStageCountChannelCountAndBlockSize)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (int stages = 0; stages <= 5; ++stages)
            for (const int channels : { 1, 2 })
                for (const int block : { 1, 64, 512 })
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (stages) + " stages, " + juce::String (channels) + " channels, blocks of " + juce::String (block));
                    TrusdarProcessor unit;
                    GearUnitRig rig (unit);
                    rig.set ("dvoversampling", (float) stages);
                    rig.set ("audio", 5.0f);
                    rig.set ("detector", 7.0f);
                    unit.deliverPendingParameterChanges();
                    rig.prepare (rate, 512, channels);
                    auto buffer = vandrel::test::noiseBuffer (channels, 1024, 0.8f, 3);
                    rig.runInBlocks (buffer, { block });
                    bool finite = true;
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < 1024; ++i)
                            finite = finite && std::isfinite (buffer.getSample (ch, i));
                    EXPECT_TRUE (finite);
                    EXPECT_GT (buffer.getMagnitude (0, 512, 512), 0.001f);
                }
}

TEST_F (TrusdarTest, AudioThreadWorkDoesNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";

    TrusdarProcessor unit;
    GearUnitRig rig (unit);
    rig.prepare (44100.0, 64);
    auto buffer = vandrel::test::noiseBuffer (2, 64, 0.5f, 3);
    const auto blocks = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            rig.run (buffer);
    };

    EXPECT_NO_ALLOCATION (blocks (10));
    // One setting per block, so a failing count points at the parameter that caused it. The
    // settings add up: each block keeps those before it.
    for (auto [id, value] : { std::pair { "ratio", 6.0f }, { "attack", 8.0f }, { "detector", 7.0f }, { "release", 2.0f }, { "audio", 3.0f },
                              { "clip", 1.0f }, { "is1to1", 1.0f }, { "input", 7.0f }, { "output", 2.0f }, { "mix", 30.0f } })
    {
        rig.set (id, value);
        EXPECT_NO_ALLOCATION (blocks (1));
    }

    // Factor changes, up to 32x and back: the fades, the switches at silence and the fade-ins.
    for (const float stages : { 5.0f, 2.0f })
    {
        rig.set ("dvoversampling", stages);
        // 275 + 2 = 277 blocks of 64 make 17728 samples, enough for two stretches of 8820.
        EXPECT_NO_ALLOCATION (blocks (2 * 8820 / 64 + 2));
        // Without this check a change still pending would leave the switch itself uncounted.
        EXPECT_EQ (unit.getOversampler()->getCurrentStageCount(), (int) stages);
    }
}
