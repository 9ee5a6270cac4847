/*
 * Holds the panels of the delays, spring reverbs and rack effects as constant widget tables and
 * writes a layout from them on request. Small constexpr helpers fill in what the widgets of a
 * family share, such as size, image and panel. One table ties each catalogue name to its widgets,
 * and write looks the name up there. A second table lists the same names with write as their
 * source, and texts() serves it to the gear models. A new panel therefore needs an entry in both
 * tables.
 */
#include "gear/effects/RackEffectLayouts.h"

#include "core/GearTexts.h"

namespace RackEffectLayouts
{
namespace
{
    using GearTexts::Attribute;
    using GearTexts::WidgetRow;

    // A background takes one of these names as its id, and the widgets on it give the same name as
    // their panel. The two must match for a widget to belong to its background.
    constexpr const char* pedalPanel = "PedalPanel";
    constexpr const char* rackPanel = "FXPanel";

    // Positions and sizes are text, so fractions such as "248.5" go into the row as typed.
    constexpr WidgetRow background (const char* id, const char* w, const char* h, const char* image)
    {
        return { "background", id, nullptr, "0", "0", w, h, image };
    }

    // For the units on "FXPanel"; the compressors have the same size but build their background
    // under another id.
    constexpr WidgetRow rack (const char* image) { return background (rackPanel, "248.5", "649.0", image); }

    // A widget bound to `id` over the panel, with up to two options.
    constexpr WidgetRow on (const char* element, const char* id, const char* x, const char* y, const char* w, const char* h,
                            const char* image, const char* panel, Attribute first = {}, Attribute second = {})
    {
        // Both option slots are always passed on, and an unused one is an empty Attribute. A
        // widget that needs a third option needs a change to this helper.
        return { element, id, "", x, y, w, h, image, panel, { first, second } };
    }

    constexpr Attribute ms { "text", "ms" };
    constexpr Attribute hz { "text", "hz" };
    constexpr Attribute dB { "text", "dB" };
    // Takes the place of a unit text on the time knobs of the synchronised units.
    constexpr Attribute tempo { "tempo", "true" };

    // Grilen pedals.
    constexpr const char* grilenKnob = "@Graphics/Pedals/Grilen/GrilenKnob.png";

    constexpr WidgetRow grilen (const char* id, const char* x, const char* y, Attribute option = {})
    {
        return on ("knob", id, x, y, "66", "67", grilenKnob, pedalPanel, option);
    }

    constexpr WidgetRow grilenBackground = background (pedalPanel, "291", "475", "@Graphics/Pedals/Grilen/GrilenBG.png");
    // With x as the left edge the switch is centred: 103.5 plus half of 84 is 145.5, half the
    // panel's 291.
    constexpr WidgetRow grilenSwitch = on ("toggle", "power", "103.5", "225", "84", "170", "@Graphics/Pedals/Grilen/GrilenSwitch.png", pedalPanel);

    // The synchronised pedal's "delay" knob shows divisions.
    constexpr std::array<WidgetRow, 6> grilenPanel (Attribute delayOption)
    {
        // The array size counts the background, four knobs and the switch. A longer list does not
        // compile, but a shorter one would leave empty rows at the end, so change the size
        // together with the list.
        return { grilenBackground, grilen ("delay", "69.5", "69.5", delayOption), grilen ("feedback", "154.5", "69.5"),
                 grilen ("tone", "54", "157"), grilen ("mix", "170.5", "157"), grilenSwitch };
    }

    // The plain pedal passes an empty option, so its "delay" knob has neither a unit text nor the
    // tempo mark.
    constexpr auto grilenWidgets = grilenPanel ({});
    constexpr auto grilenTSWidgets = grilenPanel (tempo);

    // Rack delays: the three time knobs read ms in the plain unit, divisions in the synchronised one.
    constexpr WidgetRow delayKnob (const char* id, const char* x, const char* y, Attribute option = {})
    {
        // ZQ-Verb uses this knob as well, so a new size or image here changes the reverb panel
        // along with both delays.
        return on ("knob", id, x, y, "82", "83", "@Graphics/FX/Delay/DelayKnob.png", rackPanel, option);
    }

    constexpr std::array<WidgetRow, 10> rackDelayPanel (Attribute timeOption)
    {
        // Only "delay", "delay2" and "delay3" take the time option; the other six knobs look the
        // same in both units. The background and nine knobs make up the array's ten rows.
        return { rack ("@Graphics/FX/Delay/DelayBG.png"),
                 delayKnob ("delay", "22.5", "44", timeOption), delayKnob ("feedback", "140", "44"),
                 delayKnob ("width", "22.5", "164"), delayKnob ("tone", "140", "164"),
                 delayKnob ("delay2", "22.5", "300", timeOption), delayKnob ("level2", "140", "300"),
                 delayKnob ("delay3", "22.5", "420", timeOption), delayKnob ("level3", "140", "420"),
                 delayKnob ("mix", "83", "554") };
    }

    constexpr auto rackDelayWidgets = rackDelayPanel (ms);
    constexpr auto rackDelayTSWidgets = rackDelayPanel (tempo);

    // Spring reverbs: a tall pedal panel, the switch, then "drip", "howl", "dwell" and "mix".
    constexpr WidgetRow springBackground (const char* image) { return background (pedalPanel, "262.5", "647.5", image); }

    // The three spring panels bind the same five ids and differ in images, sizes and positions.
    // Their image names are bare file names, without the "@Graphics" folder that the Grilen and
    // "FXPanel" units write out.
    constexpr WidgetRow plunliWidgets[] = {
        springBackground ("PlunliBG.png"),
        on ("toggle", "power", "92", "248", "78", "320", "PlunliSwitch.png", pedalPanel),
        on ("knob", "drip", "22.5", "78", "72", "73", "PlunliKnob.png", pedalPanel),
        on ("knob", "howl", "165.5", "78", "72", "73", "PlunliKnob.png", pedalPanel),
        on ("knob", "dwell", "22", "178.5", "72", "73", "PlunliKnob.png", pedalPanel),
        on ("knob", "mix", "165.5", "178", "72", "73", "PlunliKnob.png", pedalPanel),
    };

    // The knob is taller than on the other two springs, 89 against 73 and 74, and the rows start
    // higher to suit, at 70 instead of 78 or 80.
    constexpr WidgetRow grikrosWidgets[] = {
        springBackground ("GrikrosBG.png"),
        on ("toggle", "power", "96", "249", "70", "317", "GrikrosSwitch.png", pedalPanel),
        on ("knob", "drip", "19.5", "70", "77", "89", "GrikrosKnob.png", pedalPanel),
        on ("knob", "howl", "162.5", "70", "77", "89", "GrikrosKnob.png", pedalPanel),
        on ("knob", "dwell", "19", "170.5", "77", "89", "GrikrosKnob.png", pedalPanel),
        on ("knob", "mix", "163", "170.5", "77", "89", "GrikrosKnob.png", pedalPanel),
    };

    constexpr WidgetRow puvtisWidgets[] = {
        springBackground ("PuvtisBG.png"),
        on ("toggle", "power", "97", "244", "72", "322", "PuvtisSwitch.png", pedalPanel),
        on ("knob", "drip", "24.5", "80", "69", "74", "PuvtisKnob.png", pedalPanel),
        on ("knob", "howl", "167.5", "80", "69", "74", "PuvtisKnob.png", pedalPanel),
        on ("knob", "dwell", "24", "180", "69", "74", "PuvtisKnob.png", pedalPanel),
        on ("knob", "mix", "167.5", "180.5", "69", "74", "PuvtisKnob.png", pedalPanel),
    };

    // ZQ-Verb: the six small "xknob" elements make no widget; their parameters have no control.
    constexpr WidgetRow smallKnob (const char* id, const char* x, const char* y)
    {
        // Draws the delay knob's image at about half its size, 41 against 82 by 83.
        return on ("xknob", id, x, y, "41", "41", "@Graphics/FX/Delay/DelayKnob.png", rackPanel);
    }

    // Only "predelay", "hp" and "lp" carry a unit text; the other large knobs have no option.
    constexpr WidgetRow zqVerbWidgets[] = {
        rack ("@Graphics/FX/ZQVerb/reverbg.png"),
        delayKnob ("predelay", "22.5", "44", ms), delayKnob ("decay", "140", "44"),
        delayKnob ("tone", "22.5", "164"), delayKnob ("size", "140", "164"),
        delayKnob ("hp", "22.5", "300", hz), delayKnob ("lp", "140", "300", hz),
        delayKnob ("width", "87", "418.5"), delayKnob ("blend", "83", "554"),
        smallKnob ("pol3", "207", "418.5"), smallKnob ("pol1", "167", "418.5"), smallKnob ("df", "167", "468.5"),
        smallKnob ("bf", "207", "468.5"), smallKnob ("dn", "167", "518.5"), smallKnob ("pol2", "206", "518.5"),
    };

    // Rack chorus.
    constexpr WidgetRow rackChorusKnob (const char* id, const char* x, const char* y)
    {
        // This image lies in the Chorus folder. The compressors' "CompressorKnob.png" is named
        // without a folder, so the two names are not interchangeable.
        return on ("knob", id, x, y, "96", "98", "@Graphics/FX/Chorus/CompressorKnob.png", rackPanel);
    }

    // The ids must stay those that RackChorusProcessor::applyParameter compares against. A
    // misspelt one would still compile and leave its knob without effect. "power" is a parameter
    // of the unit but has no widget here.
    constexpr WidgetRow rackChorusWidgets[] = {
        rack ("@Graphics/FX/Chorus/ChorusBGRack.png"),
        rackChorusKnob ("rate", "14.5", "64.5"), rackChorusKnob ("depth", "140.5", "64.5"), rackChorusKnob ("width", "14.5", "207.5"),
        rackChorusKnob ("eq", "140.5", "207.5"), rackChorusKnob ("shape", "74", "355"), rackChorusKnob ("level", "74", "505.5"),
    };

    // Trutdor: ten horizontal sliders, 16 kHz at the top, and the "q" switch.
    constexpr WidgetRow slider (const char* id, const char* y, const char* w = "180", const char* image = "@Graphics/FX/Trutdor/TrutdorKnob.png")
    {
        // A slider is a "knob" element with a horizontal orientation. Orientation and dB text fill
        // both option slots, so there is no room for another option. Width and image are arguments
        // because the "1k" slider has its own.
        return on ("knob", id, "44.5", y, w, "31", image, rackPanel, { "orientation", "horizontal" }, dB);
    }

    // The rows run from high to low, the reverse of the processor's band order. That does no harm,
    // since a slider finds its band by id and not by its place in the list. Neighbours are about
    // 53.5 apart, and the lowest ends at 561.5 (530.5 + 31), above the switch at 574.5.
    constexpr WidgetRow trutdorWidgets[] = {
        rack ("@Graphics/FX/Trutdor/TrutdorBG.png"),
        slider ("16k", "47"), slider ("8k", "100.5"), slider ("4k", "154.5"), slider ("2k", "208"),
        slider ("1k", "263", "181", "@Graphics/FX/Trutdor/TrutdorKnobRed.png"),
        slider ("500", "315.5"), slider ("250", "369"), slider ("125", "423"), slider ("63", "477"), slider ("31", "530.5"),
        on ("toggle", "q", "56.5", "574.5", "135", "46", "@Graphics/FX/Trutdor/TrutdorQ.png", rackPanel),
    };

    // Lomren: a row of frequency, Q and gain per band.
    constexpr WidgetRow lomrenKnob (const char* id, const char* x, const char* y, const char* w, const char* h, const char* image,
                                    Attribute text = {})
    {
        // The Q knobs leave the text empty, since Q has no unit; frequencies pass hz and gains
        // pass dB.
        return on ("knob", id, x, y, w, h, image, rackPanel, text);
    }

    // One colour per band: black for the high shelf, red for b1, pink for b3, purple for b2 and
    // grey for the low shelf.
    constexpr const char* black = "@Graphics/FX/Lomren/KnobBlack.png";
    constexpr const char* red = "@Graphics/FX/Lomren/KnobRed.png";
    constexpr const char* pink = "@Graphics/FX/Lomren/KnobPink.png";
    constexpr const char* purple = "@Graphics/FX/Lomren/KnobPurple.png";
    constexpr const char* grey = "@Graphics/FX/Lomren/KnobGrey.png";

    // From top to bottom the bands are high shelf, b1, b3, b2 and low shelf, which is neither
    // numerical order nor the order of processing. Moving a row changes only the picture, as long
    // as its three ids stay together. The black knobs are 60 by 54 and the others 56 by 60, hence
    // the slightly different x positions in the first row.
    constexpr WidgetRow lomrenWidgets[] = {
        rack ("@Graphics/FX/Lomren/eqBG.png"),
        lomrenKnob ("hsfreq", "10.5", "55.5", "60", "54", black, hz), lomrenKnob ("hsq", "92.5", "55.5", "60", "54", black),
        lomrenKnob ("hsgain", "174.5", "55.5", "60", "54", black, dB),
        lomrenKnob ("b1freq", "14", "171.5", "56", "60", red, hz), lomrenKnob ("b1q", "96", "171.5", "56", "60", red),
        lomrenKnob ("b1gain", "177", "171.5", "56", "60", red, dB),
        lomrenKnob ("b3freq", "14", "292", "56", "60", pink, hz), lomrenKnob ("b3q", "96", "292", "56", "60", pink),
        lomrenKnob ("b3gain", "177", "292", "56", "60", pink, dB),
        lomrenKnob ("b2freq", "14", "412.5", "56", "60", purple, hz), lomrenKnob ("b2q", "96", "412.5", "56", "60", purple),
        lomrenKnob ("b2gain", "177", "412.5", "56", "60", purple, dB),
        lomrenKnob ("lsfreq", "14", "531.5", "56", "60", grey, hz), lomrenKnob ("lsq", "96", "531.5", "56", "60", grey),
        lomrenKnob ("lsgain", "177", "531.5", "56", "60", grey, dB),
    };

    // Rack compressors: the gain-reduction needle over seven knobs; no foot switch.
    constexpr const char* compressorPanel = "bgpanel";

    constexpr WidgetRow compressorKnob (const char* id, const char* x, const char* y, const char* text)
    {
        // The text is an argument rather than one of the shared unit attributes because "ratio" is
        // needed as well as the units.
        return on ("knob", id, x, y, "79", "82", "CompressorKnob.png", compressorPanel, { "text", text });
    }

    constexpr std::array<WidgetRow, 9> rackCompressorPanel (const char* image)
    {
        // Every widget names the compressors' own panel id, not "FXPanel". "vu" serves as both
        // element and id of the needle, which shows a reading and is not a knob.
        return { background (compressorPanel, "248.5", "649.0", image),
                 on ("vu", "vu", "11", "61.5", "225", "138", "SpuraVU.png", compressorPanel),
                 compressorKnob ("threshold", "16", "216.5", "db"), compressorKnob ("attack", "16", "331", "ms"),
                 compressorKnob ("hold", "16", "445", "ms"), compressorKnob ("ratio", "155", "216.5", "ratio"),
                 compressorKnob ("release", "155", "331", "ms"), compressorKnob ("knee", "155", "445", "dB"),
                 compressorKnob ("level", "88", "535", "db") };
    }

    // The two panels differ in nothing but the background image, so a moved knob moves on both.
    constexpr auto blackCompressorWidgets = rackCompressorPanel ("blk compressor.png");
    constexpr auto redCompressorWidgets = rackCompressorPanel ("recomp3.png");

    // Each key must equal the unit's catalogueName, for example "CompressorRed" and not the
    // displayed "RED Comp".
    constexpr GearTexts::NamedLayout rackEffectPanels[] = {
        { "Grilen", { .widgets = grilenWidgets } },
        { "GrilenTS", { .widgets = grilenTSWidgets } },
        { "Delay", { .widgets = rackDelayWidgets } },
        { "DelayTS", { .widgets = rackDelayTSWidgets } },
        { "Plunli", { .widgets = plunliWidgets } },
        { "Grikros", { .widgets = grikrosWidgets } },
        { "Puvtis", { .widgets = puvtisWidgets } },
        { "ZQVerb", { .widgets = zqVerbWidgets } },
        { "Chorus", { .widgets = rackChorusWidgets } },
        { "Trutdor", { .widgets = trutdorWidgets } },
        { "Lomren", { .widgets = lomrenWidgets } },
        { "Compressor", { .widgets = blackCompressorWidgets } },
        { "CompressorRed", { .widgets = redCompressorWidgets } },
    };
} // namespace

juce::String write (const char* gear)
{
    // The search goes through rackEffectPanels only, so a name that was added just to the rows
    // below would come back as an empty layout.
    return GearTexts::writeLayoutOf (rackEffectPanels, gear);
}

namespace
{
    // Each entry leaves the two middle fields null and names write as its source, so the text
    // comes from the widget tables when it is asked for.
    constexpr GearLayouts::LayoutText rackEffectRows[] = {
        { "Grilen", nullptr, nullptr, &RackEffectLayouts::write },
        { "GrilenTS", nullptr, nullptr, &RackEffectLayouts::write },
        { "Delay", nullptr, nullptr, &RackEffectLayouts::write },
        { "DelayTS", nullptr, nullptr, &RackEffectLayouts::write },
        { "Plunli", nullptr, nullptr, &RackEffectLayouts::write },
        { "Grikros", nullptr, nullptr, &RackEffectLayouts::write },
        { "Puvtis", nullptr, nullptr, &RackEffectLayouts::write },
        { "ZQVerb", nullptr, nullptr, &RackEffectLayouts::write },
        { "Chorus", nullptr, nullptr, &RackEffectLayouts::write },
        { "Trutdor", nullptr, nullptr, &RackEffectLayouts::write },
        { "Lomren", nullptr, nullptr, &RackEffectLayouts::write },
        { "Compressor", nullptr, nullptr, &RackEffectLayouts::write },
        { "CompressorRed", nullptr, nullptr, &RackEffectLayouts::write },
    };
} // namespace

const GearLayouts::Texts& texts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. C++ makes this initialisation happen once even if several threads call at the same
    // time. The gear models hold only the function's address and do not depend on the start-up
    // order of statics.
    static const GearLayouts::Texts texts (rackEffectRows);
    return texts;
}
} // namespace RackEffectLayouts
