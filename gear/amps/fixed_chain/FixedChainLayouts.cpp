/*
 * Holds the panel layouts of fourteen amps as constant widget tables and turns them into text on
 * request. Each table starts with a 922 by 518 background, and the other rows name it, "AmpPanel",
 * as their parent. Each public function passes one table to GearTexts::writeLayout() with its
 * spacing options; the rows table pairs gear names with those functions, and texts() wraps the
 * pairs in one shared object. Positions and sizes are kept as strings, so a number carries its
 * exact spelling, "922.0" in one row and "67" in another.
 */
#include "gear/amps/fixed_chain/FixedChainLayouts.h"

#include "core/GearTexts.h"

namespace FixedChainLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    // One image path for all seven knobs, so a new knob picture is a single edit. The other tables
    // follow the same pattern.
    constexpr const char* hovdarKnob = "@Graphics/Amps/Bivfis/Hovdar/HovdarKnob.png";

    // The columns run: widget kind, id, parameter attribute, x, y, width, height, image, parent.
    // The knobs sit about 65 apart but are 67 wide, so neighbouring boxes overlap by about two
    // units. The rows are not sorted from left to right: gain comes before the two toggles that
    // stand to its left.
    constexpr WidgetRow hovdarWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Bivfis/Hovdar/HovdarBG.png" },
        { "knob", "gain", "", "268", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "toggle", "channel", "", "223.5", "315.5", "35", "42", "@Graphics/Amps/Bivfis/Hovdar/HovdarChannel.png", "AmpPanel" },
        { "toggle", "power", "", "165", "301", "34", "67", "@Graphics/Amps/Bivfis/Hovdar/HovdarPower.png", "AmpPanel" },
        { "knob", "bass", "", "333", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "mid", "", "397.5", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "treble", "", "463", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "depth", "", "527.5", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "presence", "", "592.5", "301", "67", "62", hovdarKnob, "AmpPanel" },
        { "knob", "master", "", "658", "301", "67", "62", hovdarKnob, "AmpPanel" },
    };

    // Used by six knobs. This panel has neither a depth knob nor a channel toggle, unlike Hovdar,
    // Tutkel and Narlo.
    constexpr const char* kosdorKnob = "@Graphics/Amps/Kosdor/KosdorKnob.png";

    // The background carries no parameter attribute here.
    constexpr WidgetRow kosdorWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Kosdor/KosdorBG.png" },
        { "toggle", "power", "", "175", "301", "31", "67", "@Graphics/Amps/Kosdor/KosdorPower.png", "AmpPanel" },
        { "knob", "gain", "", "256", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "bass", "", "333.5", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "mid", "", "411", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "treble", "", "489.5", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "presence", "", "566", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
        { "knob", "master", "", "644", "316.5", "39", "40", kosdorKnob, "AmpPanel" },
    };

    // Shared by seven knobs with the same ids as on the Hovdar panel.
    constexpr const char* tutkelKnob = "@Graphics/Amps/Bivfis/Tutkel/TutkelKnob.png";

    // The knobs are about 67.5 apart and 52 wide, which leaves gaps between the boxes. Their y
    // values vary between 298 and 299, so a knob moved by copying a neighbour's row can end up
    // half a unit or more off its place.
    constexpr WidgetRow tutkelWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Bivfis/Tutkel/TutkelBG.png" },
        { "knob", "gain", "", "202", "299", "52", "60", tutkelKnob, "AmpPanel" },
        { "toggle", "power", "", "67", "300", "33", "71", "@Graphics/Amps/Bivfis/Tutkel/TutkelPower.png", "AmpPanel" },
        { "toggle", "channel", "", "126.5", "311", "32", "44", "@Graphics/Amps/Bivfis/Tutkel/TutkelChannel.png", "AmpPanel" },
        { "knob", "bass", "", "269", "298.5", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "mid", "", "337", "299", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "treble", "", "404", "298", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "depth", "", "471.5", "299", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "presence", "", "540.5", "298.5", "52", "60", tutkelKnob, "AmpPanel" },
        { "knob", "master", "", "608", "299", "52", "60", tutkelKnob, "AmpPanel" },
    };

    // Shared by seven square knobs, 53 by 53.
    constexpr const char* narloKnob = "@Graphics/Amps/Bivfis/Narlo/NarloKnob.png";

    // The knobs step by exactly 75 from x 183, so the last one, master, is at 183 + 6 * 75 = 633.
    // Depth and master sit at y 305.5, half a unit above the other five.
    constexpr WidgetRow narloWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "922.0", "518.0", "@Graphics/Amps/Bivfis/Narlo/NarloBG.png" },
        { "toggle", "power", "", "63", "297.5", "39", "72", "@Graphics/Amps/Bivfis/Narlo/NarloPower.png", "AmpPanel" },
        { "toggle", "channel", "", "127", "317.5", "27", "39", "@Graphics/Amps/Bivfis/Narlo/NarloChannel.png", "AmpPanel" },
        { "knob", "gain", "", "183", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "bass", "", "258", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "mid", "", "333", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "treble", "", "408", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "depth", "", "483", "305.5", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "presence", "", "558", "306", "53", "53", narloKnob, "AmpPanel" },
        { "knob", "master", "", "633", "305.5", "53", "53", narloKnob, "AmpPanel" },
    };

    // Shared by seven knobs about 83 apart. In the table below, the upper pair of small controls
    // starts near y 368 and the lower pair, "wide" and "agrr", near y 415. "agrr" is a three-way
    // switch without a "frames" option, which the channel switches of Tovnis and Statvak do carry.
    constexpr const char* skokzorKnob = "@Graphics/Amps/Skokzor/SkokzorKnob.png";

    // "a" and "b" form one radio group; the background carries no parameter attribute.
    constexpr WidgetRow skokzorWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Skokzor/SkokzorBG.png" },
        { "toggle", "power", "", "130.5", "364", "69", "107", "@Graphics/Amps/Skokzor/SkokzorPower.png", "AmpPanel" },
        { "toggle", "a", "", "193", "367.5", "52", "53", "@Graphics/Amps/Skokzor/SkokzorA.png", "AmpPanel", { { { "radio", "1322" } } } },
        { "toggle", "b", "", "236.5", "370", "46", "45", "@Graphics/Amps/Skokzor/SkokzorB.png", "AmpPanel", { { { "radio", "1322" } } } },
        { "toggle", "wide", "", "197.5", "415.5", "42", "42", "@Graphics/Amps/Skokzor/SkokzorWide.png", "AmpPanel" },
        { "switch3", "agrr", "", "238.5", "414.5", "42", "42", "@Graphics/Amps/Skokzor/SkokzorAggr.png", "AmpPanel" },
        { "knob", "gain", "", "287.5", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "bass", "", "369.5", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "mid", "", "452", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "treble", "", "536", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "presence", "", "617", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
        { "knob", "depth", "", "701", "384", "68", "68", skokzorKnob, "AmpPanel" },
        { "knob", "master", "", "783.5", "384.5", "68", "67", skokzorKnob, "AmpPanel" },
    };

    // Shared by seven knobs. Bass, mid and treble appear once, while master and gain appear twice,
    // the second time with "Clean" at the end of the id. The "chan" box runs from x 467 to 467 +
    // 227 = 694 and so overlaps the boxes of boost, gain and masterClean; those three rows come
    // after it in the table.
    constexpr const char* zevrosKnob = "@Graphics/Amps/Zevros/ZevrosKnob.png";

    // The "chan" toggle has a second rectangle; the background carries no parameter attribute.
    constexpr WidgetRow zevrosWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Zevros/ZevrosBG.png" },
        { "knob", "treble", "", "171.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "mid", "", "242", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "bass", "", "313", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "toggle", "power", "", "101", "362", "48", "75", "@Graphics/Amps/Zevros/ZevrosPower.png", "AmpPanel" },
        { "toggle", "chan", "", "467", "368.5", "227", "37", "@Graphics/Amps/Zevros/ZevrosChannel.png", "AmpPanel",
          { { { "x2", "112" }, { "y2", "5" }, { "w2", "33" }, { "h2", "33" } } } },
        { "toggle", "boost", "", "545", "373.5", "31.5", "29", "@Graphics/Amps/Zevros/ZevrosBoost.png", "AmpPanel" },
        { "knob", "master", "", "406.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "gain", "", "477.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "masterClean", "", "616.5", "378", "61", "65", zevrosKnob, "AmpPanel" },
        { "knob", "gainClean", "", "687", "378", "61", "65", zevrosKnob, "AmpPanel" },
    };

    // Tovnis, Ditnel and Statvak: the background carries no parameter attribute.
    constexpr const char* tovnisKnob = "@Graphics/Amps/Tovnis/TovnisKnob.png";

    // Ten knobs in one row, about 47 apart and 41 wide. The channel control is a "switch3" instead
    // of a toggle, and its "frames" option of 3 goes with the three positions. The option list is
    // the column after the parent, and rows without options simply leave it off.
    constexpr WidgetRow tovnisWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Tovnis/TovnisBG.png" },
        { "knob", "low", "", "293.5", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "high", "", "340.5", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "gain", "", "389", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "bass", "", "435.5", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "mid", "", "483", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "treble", "", "530", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "presence", "", "578.5", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "resonance", "", "624.5", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "master", "", "672.5", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "knob", "focus", "", "719.5", "308", "41", "40", tovnisKnob, "AmpPanel" },
        { "toggle", "power", "", "190", "288.5", "37", "74", "@Graphics/Amps/Tovnis/TovnisPower.png", "AmpPanel" },
        { "switch3", "channel", "", "227", "293", "48", "66", "@Graphics/Amps/Tovnis/TovnisChannel.png", "AmpPanel",
          { { { "frames", "3" } } } },
    };

    // Shared by eight knobs, 75 apart (74 in one place) and 84 wide, so neighbouring boxes overlap
    // by nine or ten units. Their ids carry no channel prefix: the panel has a single "gain" knob,
    // while the amp's parameter table has "_LD_gain", "_CR_gain" and "_CL_gain". The three channel
    // toggles are stacked 26 apart, at y 349, 375 and 401.
    constexpr const char* ditnelKnob = "@Graphics/Amps/Ditnel/DitnelKnob.png";

    // The channel toggles form one radio group and carry no parameter attribute.
    constexpr WidgetRow ditnelWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Ditnel/DitnelBG.png" },
        { "toggle", "power", "", "109", "349", "65", "68", "@Graphics/Amps/Ditnel/DitnelPower.png", "AmpPanel" },
        { "toggle", "ld", nullptr, "188", "349", "42", "28", "@Graphics/Amps/Ditnel/DitnelLD.png", "AmpPanel", { { { "radio", "122" } } } },
        { "toggle", "cr", nullptr, "185", "375", "45", "26", "@Graphics/Amps/Ditnel/DitnelCR.png", "AmpPanel", { { { "radio", "122" } } } },
        { "toggle", "cl", nullptr, "184", "401", "49", "25", "@Graphics/Amps/Ditnel/DitnelCL.png", "AmpPanel", { { { "radio", "122" } } } },
        { "knob", "balance", "", "248", "346", "84", "83", ditnelKnob, "AmpPanel" },
        { "knob", "gain", "", "323", "346", "84", "83", ditnelKnob, "AmpPanel" },
        { "knob", "bass", "", "398", "346", "84", "83", ditnelKnob, "AmpPanel" },
        { "knob", "middle", "", "473", "346", "84", "83", ditnelKnob, "AmpPanel" },
        { "knob", "treble", "", "547", "346", "84", "83", ditnelKnob, "AmpPanel" },
        { "knob", "presence", "", "622", "346", "84", "83", ditnelKnob, "AmpPanel" },
        { "knob", "resonance", "", "697", "346", "84", "83", ditnelKnob, "AmpPanel" },
        { "knob", "master", "", "772", "346", "84", "83", ditnelKnob, "AmpPanel" },
    };

    // Shared by eight knobs.
    constexpr const char* statvakKnob = "@Graphics/Amps/Statvak/StatvakKnob.png";

    // The knobs are about 62 apart and 46 wide. The channel switch ends at y 295.5 + 28 = 323.5,
    // just above the power toggle at 325, so a taller switch would run into it. "prepost" ends at
    // y 279 + 23 = 302 and already reaches 1.5 units into the row of knob boxes, which starts at
    // 300.5.
    constexpr WidgetRow statvakWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Statvak/StatvakBG.png" },
        { "knob", "gain", "", "253", "300.5", "46", "51", statvakKnob, "AmpPanel" },
        { "knob", "bass", "", "315", "300.5", "46", "51", statvakKnob, "AmpPanel" },
        { "knob", "mid", "", "377.5", "300.5", "46", "51", statvakKnob, "AmpPanel" },
        { "knob", "treble", "", "439.5", "300.5", "46", "51", statvakKnob, "AmpPanel" },
        { "knob", "presence", "", "501.5", "300.5", "46", "51", statvakKnob, "AmpPanel" },
        { "knob", "depth", "", "563.5", "300.5", "46", "51", statvakKnob, "AmpPanel" },
        { "knob", "focus", "", "625.5", "300.5", "46", "51", statvakKnob, "AmpPanel" },
        { "knob", "master", "", "688", "300", "46", "51", statvakKnob, "AmpPanel" },
        { "switch3", "channel", "", "146", "295.5", "55", "28", "@Graphics/Amps/Statvak/StatvakChannel.png", "AmpPanel",
          { { { "frames", "3" } } } },
        { "toggle", "power", "", "153", "325", "50", "37", "@Graphics/Amps/Statvak/StatvakPower.png", "AmpPanel" },
        { "toggle", "tight", "", "218", "300", "24", "58", "@Graphics/Amps/Statvak/StatvakTight.png", "AmpPanel" },
        { "toggle", "prepost", "", "359", "279", "82", "23", "@Graphics/Amps/Statvak/StatvakPrePostSwitch.png", "AmpPanel" },
    };

    // Shared by nine knobs that step by exactly 72 from x 176 to 752. At 71 wide they leave one
    // unit between boxes. The bass row comes first in the table although it is the fourth knob
    // from the left.
    constexpr const char* klakniKnob = "@Graphics/Amps/Klakni/KlakniKnob.png";
    // Shared by the "power" and "kill" toggles, which have the same size and y and differ only in
    // x, 57 and 96. A change to this picture shows on both.
    constexpr const char* klakniPower = "@Graphics/Amps/Klakni/KlakniPower.png";

    // The channel toggles form one radio group and carry no parameter attribute.
    constexpr WidgetRow klakniWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Klakni/KlakniBG.png" },
        { "knob", "bass", "", "392", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "toggle", "power", "", "57", "306", "32", "71", klakniPower, "AmpPanel" },
        { "toggle", "kill", "", "96", "306", "32", "71", klakniPower, "AmpPanel" },
        { "knob", "low", "", "176", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "knob", "high", "", "248", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "knob", "gain", "", "320", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "knob", "mid", "", "464", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "knob", "treble", "", "536", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "knob", "depth", "", "608", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "knob", "presence", "", "680", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "knob", "master", "", "752", "310", "71", "65", klakniKnob, "AmpPanel" },
        { "toggle", "RD", nullptr, "130.5", "313", "26.5", "21", "@Graphics/Amps/Klakni/chRED.png", "AmpPanel", { { { "radio", "123" } } } },
        { "toggle", "FT", nullptr, "130.5", "332.5", "26.5", "21", "@Graphics/Amps/Klakni/chOR.png", "AmpPanel", { { { "radio", "123" } } } },
        { "toggle", "CL", nullptr, "130.5", "351", "26.5", "21", "@Graphics/Amps/Klakni/chYELLOW.png", "AmpPanel", { { { "radio", "123" } } } },
    };

    // Shared by eighteen knobs: two staggered rows of seven, at about y 292.5 and 337.5, and a
    // separate group of four whose ids start with "green", at y 313. The lower row starts about 28
    // units further left, half the spacing of roughly 56.
    constexpr const char* klukraKnob = "@Graphics/Amps/Klukra/KlukraKnob.png";
    // Used by "shift", "bright" and "_boost" alike, despite the name of the image. The three are
    // stacked 22.5 apart and are 26 high, so each box overlaps the next by 3.5 units. "lead" has
    // its own image and stays outside the radio group, so it can be on together with "crunch" or
    // "clean".
    constexpr const char* klukraSwitch = "@Graphics/Amps/Klukra/KlukraBright.png";

    // "crunch" and "clean" form one radio group; the background carries no parameter attribute.
    constexpr WidgetRow klukraWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Klukra/KlukraBG.png" },
        { "knob", "attack", "", "195.5", "292.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "clarity", "", "252", "292.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "shape", "", "308.5", "292.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "ride", "", "365", "292.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "mids", "", "421", "292.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "highs", "", "477.5", "292.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "bias", "", "534", "290.5", "48", "48", klukraKnob, "AmpPanel" },
        { "knob", "gain", "", "167", "337.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "bass", "", "223.5", "337.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "mid", "", "280", "337.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "treble", "", "336", "337.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "depth", "", "392.5", "338", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "presence", "", "450.5", "337.5", "45", "45", klukraKnob, "AmpPanel" },
        { "knob", "master", "", "504.5", "337.5", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "greengain", "", "591", "313", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "greenbass", "", "648", "313", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "greenmid", "", "704", "313", "48", "45", klukraKnob, "AmpPanel" },
        { "knob", "greentreble", "", "760", "313", "48", "45", klukraKnob, "AmpPanel" },
        { "toggle", "power", "", "57.5", "297.5", "30", "72", "@Graphics/Amps/Klukra/KlukraPower.png", "AmpPanel" },
        { "toggle", "shift", "", "120", "322.5", "38", "26", klukraSwitch, "AmpPanel" },
        { "toggle", "bright", "", "120", "300", "38", "26", klukraSwitch, "AmpPanel" },
        { "toggle", "_boost", "", "120", "345", "38", "26", klukraSwitch, "AmpPanel" },
        { "toggle", "lead", "", "170", "305", "25", "22", "@Graphics/Amps/Klukra/KlukraLead.png", "AmpPanel" }, // beside "attack"
        { "toggle", "crunch", "", "550", "346", "24", "30", "@Graphics/Amps/Klukra/KlukraCrunch.png", "AmpPanel", { { { "radio", "1222" } } } },
        { "toggle", "clean", "", "691", "287", "26", "30", "@Graphics/Amps/Klukra/KlukraClean.png", "AmpPanel", { { { "radio", "1222" } } } },
    };

    // The image comes from the Tessmark2 folder, not the Flotrel one, so moving or renaming files
    // there affects this panel too. Fourteen knobs use it, with the same ids as the two long rows
    // of the Klukra panel; the "green" knobs and the crunch and clean toggles have no counterpart
    // here.
    constexpr const char* flotrelKnob = "@Graphics/Amps/Tessmark2/KranzorKnob.png";
    // Shared by "bright", "shift" and "_boost", which stand side by side from x 135.5 in steps of
    // about 29, the width of one switch.
    constexpr const char* flotrelSwitch = "@Graphics/Amps/Flotrel/FlotrelBright.png";

    // The background carries no parameter attribute.
    constexpr WidgetRow flotrelWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Flotrel/Flotrel3.png" },
        { "knob", "attack", "", "329.5", "295", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "toggle", "power", "", "59.5", "302", "54", "63", "@Graphics/Amps/Flotrel/FlotrelPower.png", "AmpPanel" },
        { "toggle", "lead", "", "247.5", "324.5", "24", "24", "@Graphics/Amps/Flotrel/FlotrelMadMode.png", "AmpPanel" },
        { "toggle", "_boost", "", "194", "310", "29", "53", flotrelSwitch, "AmpPanel" },
        { "toggle", "shift", "", "164.5", "310", "29", "53", flotrelSwitch, "AmpPanel" },
        { "toggle", "bright", "", "135.5", "310", "29", "53", flotrelSwitch, "AmpPanel" },
        { "knob", "clarity", "", "397.5", "295.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "shape", "", "466", "295.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "ride", "", "534", "295", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "highs", "", "670", "295", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "bias", "", "738", "295", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "gain", "", "293", "340", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "bass", "", "361", "340.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "mid", "", "429.5", "340.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "treble", "", "497.5", "340.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "depth", "", "565.5", "340.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "presence", "", "633.5", "340.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "master", "", "701.5", "340.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
        { "knob", "mids", "", "602", "294.5", "42.5", "38.5", flotrelKnob, "AmpPanel" },
    };

    // Shared by seven knobs, with master on the far left at x 230 and the other six about 66 apart
    // from x 336.
    constexpr const char* drokzelKnob = "@Graphics/Amps/Drokzel/DrokzelKnob.png";
    // Shared by "bright", "shift" and "boost", which stand in one column at x 297 between the
    // master and gain knobs.
    constexpr const char* drokzelSwitch = "@Graphics/Amps/Drokzel/DrokzelSwitch.png";

    // The ids are the plain ones that the drive channel also uses; the "clean" ids of the
    // parameter table have no widgets of their own. The seven knobs and three small switches cover
    // exactly the ten prefixedIds of the Drokzel model, so an id added there needs a row here to
    // be seen on the panel.
    constexpr WidgetRow drokzelWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Drokzel/DrokzelBG.png" },
        { "knob", "master", "", "230", "163", "53", "56", drokzelKnob, "AmpPanel" },
        { "knob", "gain", "", "336", "163.5", "53", "56", drokzelKnob, "AmpPanel" },
        { "knob", "bass", "", "402", "163", "53", "56", drokzelKnob, "AmpPanel" },
        { "knob", "mid", "", "468", "163", "53", "56", drokzelKnob, "AmpPanel" },
        { "knob", "treble", "", "533.5", "163", "53", "56", drokzelKnob, "AmpPanel" },
        { "knob", "depth", "", "600", "163", "53", "56", drokzelKnob, "AmpPanel" },
        { "knob", "presence", "", "667", "163.5", "53", "56", drokzelKnob, "AmpPanel" },
        { "toggle", "power", "", "148", "163.5", "35", "67", "@Graphics/Amps/Drokzel/DrokzelPower.png", "AmpPanel" },
        { "toggle", "channel", "", "187", "172.5", "30", "42", "@Graphics/Amps/Drokzel/DrokzelChannel.png", "AmpPanel" },
        { "toggle", "bright", "", "297", "152", "25", "26", drokzelSwitch, "AmpPanel" },
        { "toggle", "shift", "", "297", "178", "25", "26", drokzelSwitch, "AmpPanel" },
        { "toggle", "boost", "", "297", "205.5", "25", "26", drokzelSwitch, "AmpPanel" },
    };

    // Used by twelve knobs, six for each of the orange and red rows.
    constexpr const char* klanmaSilver = "@Graphics/Amps/Klanma/KlanmaKnobSilver.png";
    // Used only by the two level knobs, "orangeLevel" and "redLevel", which are slightly smaller
    // than the silver ones.
    constexpr const char* klanmaBlack = "@Graphics/Amps/Klanma/KlanmaKnobBlack.png";

    // Both knob rows stay on the panel whatever the channel: orange at y 286, red at y 333.
    constexpr WidgetRow klanmaWidgets[] = {
        { "background", "AmpPanel", nullptr, "0", "0", "922.0", "518.0", "@Graphics/Amps/Klanma/KlanmaBG.png" },
        { "knob", "orangePresence", "", "390", "286.5", "40", "44", klanmaSilver, "AmpPanel" },
        { "toggle", "power", "", "63.5", "308.5", "35", "69", "@Graphics/Amps/Klanma/KlanmaPower.png", "AmpPanel" },
        { "toggle", "greenChannel", "", "279", "300", "20", "23", "@Graphics/Amps/Klanma/KlanmaClean.png", "AmpPanel" },
        { "toggle", "orangeRedChannel", "", "763", "298", "28", "68", "@Graphics/Amps/Klanma/KlanmaChannel.png", "AmpPanel" },
        { "knob", "orangeLevel", "", "225", "287.5", "39", "41", klanmaBlack, "AmpPanel" },
        { "knob", "redLevel", "", "225", "334", "39", "41", klanmaBlack, "AmpPanel" },
        { "knob", "orangeMaster", "", "314.5", "286.5", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "redMaster", "", "314.5", "332.5", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "redPresence", "", "390", "333", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "redBass", "", "465.5", "332.5", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "orangeBass", "", "465.5", "286.5", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "redMid", "", "541", "333", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "orangeMid", "", "541.5", "286", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "redTreble", "", "617", "333", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "orangeTreble", "", "616.5", "286.5", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "redGain", "", "692.5", "333", "40", "44", klanmaSilver, "AmpPanel" },
        { "knob", "orangeGain", "", "692", "286.5", "40", "44", klanmaSilver, "AmpPanel" },
    };
} // namespace

// Like the functions below, it builds a new string on each call and keeps nothing, so the caller
// owns the result.
juce::String hovdar()
{
    // Options that are not named keep the defaults of writeLayout()'s argument type, so this is
    // the plain form without extra line breaks set here.
    return GearTexts::writeLayout ({ .widgets = hovdarWidgets });
}

juce::String kosdor()
{
    // Three line breaks go ahead of the declaration. Such spacing belongs to the text and not to
    // the widgets, which is why it is an option here and not a row in the table.
    return GearTexts::writeLayout ({ .leadingLineBreaks = 3, .widgets = kosdorWidgets });
}
juce::String tutkel()
{
    return GearTexts::writeLayout ({ .widgets = tutkelWidgets });
}

juce::String narlo()
{
    return GearTexts::writeLayout ({ .widgets = narloWidgets });
}

juce::String skokzor()
{
    return GearTexts::writeLayout ({ .widgets = skokzorWidgets });
}

juce::String zevros()
{
    return GearTexts::writeLayout ({ .widgets = zevrosWidgets });
}

juce::String tovnis()
{
    return GearTexts::writeLayout ({ .widgets = tovnisWidgets });
}

juce::String ditnel()
{
    // This text serves all three channels, as the table has one set of knobs.
    return GearTexts::writeLayout ({ .widgets = ditnelWidgets });
}

juce::String statvak()
{
    return GearTexts::writeLayout ({ .widgets = statvakWidgets });
}

// Two blank lines ahead of the declaration.
juce::String klakni()
{
    return GearTexts::writeLayout ({ .leadingLineBreaks = 2, .widgets = klakniWidgets });
}

juce::String klukra()
{
    // Same spacing as kosdor(), three line breaks in front.
    return GearTexts::writeLayout ({ .leadingLineBreaks = 3, .widgets = klukraWidgets });
}

juce::String flotrel()
{
    // Two line breaks in front, as in klakni(), although its widgets are closer to those of
    // klukra(), which has three.
    return GearTexts::writeLayout ({ .leadingLineBreaks = 2, .widgets = flotrelWidgets });
}

juce::String drokzel()
{
    // One text for both channels; nothing in it depends on which of them is selected.
    return GearTexts::writeLayout ({ .widgets = drokzelWidgets });
}

juce::String klanma()
{
    // The only layout that also asks for a blank line after the declaration, on top of three line
    // breaks in front. The fields are named in the order the struct declares them, as C++
    // requires, so a new option has to be inserted at its proper place.
    return GearTexts::writeLayout ({ .leadingLineBreaks = 3, .widgets = klanmaWidgets, .blankLineAfterDeclaration = true });
}

namespace
{
    // Pairs a gear name with the function that writes its layout. The function's address is
    // stored, not its result, so building this table creates no text. The name is spelled on its
    // own and need not equal the function name: "Kosdor1959" leads to kosdor(). A new amp needs a
    // widget table, a function and a row here; without the row its function is not reachable
    // through texts().
    constexpr GearLayouts::LayoutText rows[] = {
        { "Hovdar", nullptr, &FixedChainLayouts::hovdar },
        { "Kosdor1959", nullptr, &FixedChainLayouts::kosdor },
        { "Tutkel", nullptr, &FixedChainLayouts::tutkel },
        { "Narlo", nullptr, &FixedChainLayouts::narlo },
        { "Skokzor", nullptr, &FixedChainLayouts::skokzor },
        { "Zevros", nullptr, &FixedChainLayouts::zevros },
        { "Tovnis", nullptr, &FixedChainLayouts::tovnis },
        { "Ditnel", nullptr, &FixedChainLayouts::ditnel },
        { "Statvak", nullptr, &FixedChainLayouts::statvak },
        { "Klakni", nullptr, &FixedChainLayouts::klakni },
        { "Klukra", nullptr, &FixedChainLayouts::klukra },
        { "Flotrel", nullptr, &FixedChainLayouts::flotrel },
        { "Drokzel", nullptr, &FixedChainLayouts::drokzel },
        { "Klanma", nullptr, &FixedChainLayouts::klanma },
    };
} // namespace

// Gives access to the fourteen layouts as one object. The amp models store the address of this
// function, not of the object, which lets them stay compile-time constants while the object itself
// is made later.
const GearLayouts::Texts& texts()
{
    // Built on the first call, and the language makes sure that happens once even if two threads
    // arrive together. Later calls skip the construction, so no start-up order between source
    // files matters. Inside the function the local name hides the function's own name.
    static const GearLayouts::Texts texts (rows);
    // The object lives until the program ends, so callers may keep the reference.
    return texts;
}
} // namespace FixedChainLayouts
