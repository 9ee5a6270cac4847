/*
 * Turns constant tables of widget rows into the panel layout texts of eight mixing units. Each
 * table opens with a 248.5 by 649 background row, followed by rows for the unit's controls and its
 * meter, with positions and sizes held as strings. One function per unit passes its table to
 * GearTexts::writeLayout and returns the text. Nothing is cached here, so a caller that wants to
 * build a text once has to keep it.
 */
#include "core/MixingLayouts.h"

#include "core/GearTexts.h"

namespace MixingLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    // In the vu row nullptr fills the ninth field so that the attribute list lands in the tenth;
    // rows without attributes end at the image. The meter's box reaches x 65 + 26 = 91 and y 140 +
    // 28 = 168, so it overlaps the corner of the gain knob, which starts at 83.5, 157.5.
    constexpr WidgetRow vrakselWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "VrakselBG.png" },
        { "knob", "gain", "", "83.5", "157.5", "85", "88", "VrakselKnobGain.png" },
        { "knob", "trim", "", "82", "397.5", "84", "85", "VrakselKnobTrim.png" },
        { "vu", "vu", "", "65", "140", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // The gain knob is larger than the trim knob here, 118 by 132 against 89 by 93, each with its
    // own image.
    constexpr WidgetRow nuvnelWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "NuvnelBG.png" },
        { "knob", "trim", "", "79.5", "378", "89", "93", "NuvnelKnobTrim.png" },
        { "knob", "gain", "", "65", "120.5", "118", "132", "NuvnelKnobGain.png" },
        { "vu", "vu", "", "55", "100", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    constexpr WidgetRow rotlanWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "RotlanBG.png" },
        { "knob", "gain", "", "133", "131.5", "91", "98", "RotlanKnobGain.png" },
        { "knob", "trim", "", "134.5", "365", "86", "86", "RotlanKnobTrim.png" },
        { "vu", "vu", "", "130", "110", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // The meter's box ends at y 95 + 28 = 123, below the gain knob's top at 114.5, so moving
    // either row changes how they overlap.
    constexpr WidgetRow kliklisWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "KliklisBG.png" },
        { "knob", "gain", "", "55.5", "114.5", "136", "134", "KliklisKnobGain.png" },
        { "knob", "trim", "", "86.5", "383", "78", "76", "KliklisKnobTrim.png" },
        { "vu", "vu", "", "55", "95", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // Gain, trim and bias share one image and one size, so a new image affects all three. The ips
    // knob has its own image and carries 5 frames.
    constexpr WidgetRow grorvenWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "GrorvenBG.png" },
        { "knob", "gain", "", "87.5", "146.5", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "trim", "", "88", "269.5", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "bias", "", "88", "515", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "ips", "", "79.5", "396", "84", "78", "GrorvenKnobIPS.png", nullptr, { { { "frames", "5" } } } },
        { "vu", "vu", "", "180", "175", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // The hotspots attribute holds five groups of four numbers, separated by semicolons. Their
    // first numbers run up to 361, past the row's width of 228, so they are not on the panel's
    // scale. The mix knob spans x 96 to 150 and just fits between attack, ending at 95.5, and
    // release, starting at 152.5.
    constexpr WidgetRow trekmarWidgets[] = {
        { "background", "FX Panel", nullptr, "0", "0", "248.5", "649.0", "TrekmarBG.png" },
        { "hotspot", "ratio", "", "7", "556.5", "228", "56", "TrekmarButtonRatio.png", nullptr,
          { { { "hotspots", "24,28,77,63;107,28,77,63;193,28,77,63;278,28,77,63;361,28,77,63" } } } },
        { "knob", "attack", "", "25.5", "474", "70", "68", "TrekmarKnobAttack.png" },
        { "knob", "release", "", "152.5", "474", "70", "68", "TrekmarKnobAttack.png" },
        { "knob", "input", "", "66.5", "199", "114", "115", "TrekmarKnobInput.png" },
        { "knob", "output", "", "67.5", "345.5", "114", "115", "TrekmarKnobInput.png" },
        { "knob", "mix", "", "96", "478.5", "54", "55", "TrekmarKnobMix.png" },
        { "vu", "vu", "", "11", "25", "225", "138", "TrekmarVU.png" },
    };

    // The two large knobs share an image and touch: gain ends at y 195 + 139 = 334, one unit below
    // the top of peakreduction at 333.
    constexpr WidgetRow spuraWidgets[] = {
        { "background", "FX Panel", "", "0", "0", "248.5", "649.0", "SpuraBG.png" },
        { "knob", "gain", "", "54", "195", "145", "139", "SpuraKnob.png" },
        { "knob", "peakreduction", "", "54", "333", "145", "139", "SpuraKnob.png" },
        { "toggle", "limit", "", "72.5", "490", "55", "86", "SpuraSwitch.png" },
        { "vu", "vu", "", "10.5", "24.5", "225", "138", "SpuraVU.png" },
        { "knob", "mix", "", "147.5", "508.5", "54", "55", "SpuraMix.png" },
    };

    // Three knobs share an image and differ in their text attribute, "db" or "%"; compression has
    // its own image and no such attribute.
    constexpr WidgetRow savperWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "248.5", "649.0", "savperBG.png" },
        { "knob", "threshold", "", "88", "246.5", "73", "77", "savperKnobGain.png", nullptr, { { { "text", "db" } } } },
        { "knob", "mix", "", "141.5", "491", "73", "77", "savperKnobGain.png", nullptr, { { { "text", "%" } } } },
        { "knob", "output", "", "35.5", "491", "73", "77", "savperKnobGain.png", nullptr, { { { "text", "db" } } } },
        { "knob", "compression", "", "72.5", "353.5", "103", "108", "savperKnobCompression.png" },
        { "vu", "vu", "", "25", "106.5", "196", "127", "savperVU.png" },
    };
} // namespace

// The tables have static storage, so the rows stay valid however long the writer looks at them.
juce::String vraksel() { return GearTexts::writeLayout ({ .widgets = vrakselWidgets }); }
juce::String nuvnel() { return GearTexts::writeLayout ({ .widgets = nuvnelWidgets }); }
juce::String rotlan() { return GearTexts::writeLayout ({ .widgets = rotlanWidgets }); }
juce::String kliklis() { return GearTexts::writeLayout ({ .widgets = kliklisWidgets }); }
juce::String grorven() { return GearTexts::writeLayout ({ .widgets = grorvenWidgets }); }
juce::String trekmar() { return GearTexts::writeLayout ({ .widgets = trekmarWidgets }); }
juce::String spura() { return GearTexts::writeLayout ({ .widgets = spuraWidgets }); }
juce::String savper() { return GearTexts::writeLayout ({ .widgets = savperWidgets }); }
} // namespace MixingLayouts
