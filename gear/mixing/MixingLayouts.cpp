/*
 * Produces the XML panel descriptions of the mixing units. Most panels are constant tables of
 * widget rows that GearTexts::writeLayout turns into text; two are written out as raw XML and only
 * converted to a string. One function per panel returns its text, and a lookup table pairs each
 * function with a catalogue name. texts() wraps that table in one shared object, which a unit's
 * constructor asks for its panel by name. A new panel therefore needs three parts that agree: a
 * table or text, a function, and a row in the lookup table.
 */
#include "gear/mixing/MixingLayouts.h"

#include "core/GearTexts.h"

namespace MixingLayouts
{
namespace
{
    using GearTexts::WidgetRow;

    // A row gives element, id, parameter, x, y, width, height and image, all as strings, so a
    // position such as 83.5 is carried as written and never formatted from a float. Behind the
    // image come a field that is null wherever options follow, and then up to four options as name
    // and value. Here only the meter needs one, for its 61 frames.
    constexpr WidgetRow vrakselWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "VrakselBG.png" },
        { "knob", "gain", "", "83.5", "157.5", "85", "88", "VrakselKnobGain.png" },
        { "knob", "trim", "", "82", "397.5", "84", "85", "VrakselKnobTrim.png" },
        { "vu", "vu", "", "65", "140", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // The trim knob stands before the gain here, the reverse of the Vraksel, Rotlan and Kliklis
    // tables, so rows can't be matched by position from one unit to another; go by the id.
    constexpr WidgetRow nuvnelWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "NuvnelBG.png" },
        { "knob", "trim", "", "79.5", "378", "89", "93", "NuvnelKnobTrim.png" },
        { "knob", "gain", "", "65", "120.5", "118", "132", "NuvnelKnobGain.png" },
        { "vu", "vu", "", "55", "100", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // Both knobs sit right of the middle: the gain spans 133 to 224 on a panel 248.5 wide. Only
    // the panel and meter sizes can be carried over from the neighbouring tables, not the
    // positions.
    constexpr WidgetRow rotlanWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "RotlanBG.png" },
        { "knob", "gain", "", "133", "131.5", "91", "98", "RotlanKnobGain.png" },
        { "knob", "trim", "", "134.5", "365", "86", "86", "RotlanKnobTrim.png" },
        { "vu", "vu", "", "130", "110", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // The meter's box, 55 to 81 across and 95 to 123 down, laps over the corner of the gain knob's
    // box, which starts at 55.5, 114.5. Moving either one changes that overlap.
    constexpr WidgetRow kliklisWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "KliklisBG.png" },
        { "knob", "gain", "", "55.5", "114.5", "136", "134", "KliklisKnobGain.png" },
        { "knob", "trim", "", "86.5", "383", "78", "76", "KliklisKnobTrim.png" },
        { "vu", "vu", "", "55", "95", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // Gain, trim and bias share the gain knob's image at one size, 74 by 78, so a new image or
    // size has to be changed in three rows. The ips knob has its own image, and its "frames" value
    // has to agree with the number of frames in it.
    constexpr WidgetRow grorvenWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "GrorvenBG.png" },
        { "knob", "gain", "", "87.5", "146.5", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "trim", "", "88", "269.5", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "bias", "", "88", "515", "74", "78", "GrorvenKnobGain.png" },
        { "knob", "ips", "", "79.5", "396", "84", "78", "GrorvenKnobIPS.png", nullptr, { { { "frames", "5" } } } },
        { "vu", "vu", "", "180", "175", "26", "28", "myled.png", nullptr, { { { "frames", "61" } } } },
    };

    // The ratio hotspot lists five groups of four numbers, split by semicolons; only the first
    // number changes, from 24 to 361, so the areas lie side by side. The last one reaches 361 + 77
    // = 438, beyond the widget's width of 228, so these numbers are not in the panel units that x,
    // y, width and height use. The mix knob fills the gap between attack, which ends at 95.5, and
    // release, which starts at 152.5; widening it beyond 56 would make it touch them. The
    // background's parameter is null, where the other rows pass an empty string.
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

    // The two large knobs share one image and nearly touch: the gain ends at 195 + 139 = 334, one
    // unit below the top of the peak reduction at 333. SpuraMix.png also serves the mix knob of
    // the Trusdar panel, so a change to that image shows in both.
    constexpr WidgetRow spuraWidgets[] = {
        { "background", "FX Panel", "", "0", "0", "248.5", "649.0", "SpuraBG.png" },
        { "knob", "gain", "", "54", "195", "145", "139", "SpuraKnob.png" },
        { "knob", "peakreduction", "", "54", "333", "145", "139", "SpuraKnob.png" },
        { "toggle", "limit", "", "72.5", "490", "55", "86", "SpuraSwitch.png" },
        { "vu", "vu", "", "10.5", "24.5", "225", "138", "SpuraVU.png" },
        { "knob", "mix", "", "147.5", "508.5", "54", "55", "SpuraMix.png" },
    };

    // The image names start with a small letter although the catalogue name is "Savper"; keep the
    // spelling, as file and resource names can be case-sensitive. Threshold, mix and output share
    // one image and differ in their unit text, while the compression knob carries no text option.
    constexpr WidgetRow savperWidgets[] = {
        { "background", "AmpPanel", "", "0", "0", "248.5", "649.0", "savperBG.png" },
        { "knob", "threshold", "", "88", "246.5", "73", "77", "savperKnobGain.png", nullptr, { { { "text", "db" } } } },
        { "knob", "mix", "", "141.5", "491", "73", "77", "savperKnobGain.png", nullptr, { { { "text", "%" } } } },
        { "knob", "output", "", "35.5", "491", "73", "77", "savperKnobGain.png", nullptr, { { { "text", "db" } } } },
        { "knob", "compression", "", "72.5", "353.5", "103", "108", "savperKnobCompression.png" },
        { "vu", "vu", "", "25", "106.5", "196", "127", "savperVU.png" },
    };

    // Written out: the ratio switch carries five options, one more than a widget row holds.
    constexpr const char* trusdarText = R"(<?xml version="1.0" encoding="UTF-8"?>
<Components>
  <background id="FX Panel" parameter="" x="0" y="0" w="248.5" h="649.0" image="TrusdarBG.png"/>
  <vu id="vu" parameter="" x="26.5" y="32.5" w="196" h="28" image="TrusdarMeter.png" frames="11" wantsOffset="false"/>
  <knob id="input" parameter="" x="17" y="74.5" w="97" h="100" image="TrusdarKnob.png"/>
  <knob id="output" parameter="" x="134" y="74.5" w="97" h="100" image="TrusdarKnob.png"/>
  <knob id="attack" parameter="" x="16.5" y="198" w="97" h="100" image="TrusdarKnob.png"/>
  <knob id="release" parameter="" x="134" y="198" w="97" h="100" image="TrusdarKnob.png"/>
  <switch3 id="ratio" parameter="" x="1.5" y="334" w="241" h="75" image="TrusdarSwitchRatio.png" frames="7" x2="163.5" y2="33.5" w2="71.5" h2="33.5"/>
  <switch3 id="detector" parameter="" x="25" y="438" w="86" h="114" image="TrusdarSwitchDetector.png" text="specialConvert" frames="8"/>
  <switch3 id="audio" parameter="" x="142" y="444" w="78" h="105" image="TrusdarSwitchAudio.png" text="specialConvert" frames="6"/>
  <knob id="mix" parameter="" x="102" y="596" w="54" h="55" image="SpuraMix.png"/>
  <hotspot id="ratio" parameter="" x="1.5" y="334" w="241" h="75" image="TrusdarSwitchRatio.png" hotspots="0,0,66,66;65,0,66,66;131,0,66,66;195,0,66,66;256,0,66,66;322,0,66,66;398,0,66,66"/>
</Components>
)";

    // The raw string opens directly with the XML declaration because XML allows nothing before it,
    // not even a line break. The unit text stands right after the parameter attribute, ahead of x,
    // whereas a widget row holds its options behind the image. Attribute order and spacing are
    // part of this text, so edit values in place rather than reformatting it.
    constexpr const char* deessorText = R"(<?xml version="1.0" encoding="UTF-8"?>
<Components>
  <background id="transp" parameter="" x="0" y="0" w="248.5" h="649.0" image="Deessor.png"/>
  <knob id="threshold" parameter="" text="db" x="88" y="96" w="77" h="79" image="knobtransblue.png"/>
  <knob id="q" parameter="" x="109" y="323" w="35.5" h="35.5" image="knobtransred.png"/>
  <knob id="hz" parameter="" text="hz" x="108.5" y="239" w="35.5" h="35.5" image="knobtransred.png"/>
  <knob id="ratio" parameter="" text="ratio" x="102" y="414" w="48.5" h="50.5" image="knobtransblue.png"/>
  <knob id="level" parameter=""text="db" x="45" y="544.5" w="48.5" h="50.5" image="knobtranswhite.png"/>
  <knob id="mix" parameter="" text="%" x="152" y="544.5" w="48.5" h="50.5" image="knobtranswhite.png"/>
  <toggle id="key" parameter="" x="162.5" y="226.5" w="34" h="33" image="transbuttonkey.png"/>
  <vu id="vu" parameter="" x="50" y="80" w="26" h="28" image="myled2.png" frames="61"/>
</Components>
)";

    // Barlum: every knob carries its unit text.
    constexpr WidgetRow barlumKnob (const char* id, const char* x, const char* y, const char* text)
    {
        // Size and image are fixed here for all twelve knobs of the panel, so the table below
        // gives only what differs: id, position and unit text.
        return { "knob", id, "", x, y, "61", "66", "BarlumKnob.png", nullptr, { { { "text", text } } } };
    }
    // A toggle takes no unit text, so its row ends at the image and its options stay unset.
    constexpr WidgetRow barlumToggle (const char* id, const char* x, const char* y)
    {
        return { "toggle", id, "", x, y, "28", "33", "BarlumSwitch.png" };
    }
    // Shared by the four "db" knobs, so their text can't drift apart.
    constexpr const char* barlumDb = "x (1~24) dB";

    // Four bands of three knobs and two toggles each, told apart by the digit at the end of the
    // id. The rows don't run band by band: the toggles of band 2 come after the knobs of band 4.
    // Positions are set one by one and not on a strict grid, db1 being at 89 and db2 at 88, so
    // they can't be computed from a column and a row.
    constexpr WidgetRow barlumWidgets[] = {
        { "background", "FXPanel", "", "0", "0", "248.5", "649.0", "BarlumBG.png" },
        barlumKnob ("db1", "37", "89", barlumDb),
        barlumKnob ("bandwidth1", "37", "163.5", "BW"),
        barlumKnob ("frequency1", "36.5", "237.5", "hz"),
        barlumKnob ("db2", "149.5", "88", barlumDb),
        barlumKnob ("bandwidth2", "149.5", "162.5", "BW"),
        barlumKnob ("frequency2", "149.5", "236.5", "hz"),
        barlumToggle ("in1", "34.5", "35"),
        barlumToggle ("shelf1", "76.5", "35.5"),
        barlumKnob ("db3", "37", "403.5", barlumDb),
        barlumKnob ("bandwidth3", "37", "478", "BW"),
        barlumKnob ("frequency3", "37", "552", "hz"),
        barlumKnob ("db4", "149.5", "403.5", barlumDb),
        barlumKnob ("bandwidth4", "149.5", "478", "BW"),
        barlumKnob ("frequency4", "149.5", "552.5", "hz"),
        barlumToggle ("in2", "146.5", "35"),
        barlumToggle ("shelf2", "188.5", "35"),
        barlumToggle ("in3", "34.5", "348.5"),
        barlumToggle ("shelf3", "76.5", "349"),
        barlumToggle ("in4", "147", "349"),
        barlumToggle ("shelf4", "189", "349.5"),
    };
    // Kadun: stepped film-strip knobs of 17 frames, in dB.
    constexpr WidgetRow kadunKnob (const char* id, const char* x, const char* y)
    {
        // Uses three of the four options a row can hold, which leaves room for one more. The 17
        // frames belong to KadunKnob.png, so a strip with another number of steps needs both
        // changed.
        return { "knob", id, "", x, y, "107", "94", "KadunKnob.png", nullptr,
                 { { { "text", "db" }, { "frames", "17" }, { "stepped", "true" } } } };
    }

    // Two staggered columns: at x = 10 the 50, 130, 320 and 800 bands start at y = 61, and at x =
    // 132 the 2000, 5000 and 12500 bands and the gain start at 123, about half a step lower. Knobs
    // in a column are some 125 apart and 94 high, which leaves about 31 between them. The rows are
    // not sorted by frequency.
    constexpr WidgetRow kadunWidgets[] = {
        { "background", "FX Panel", "", "0", "0", "248.5", "649.0", "KadunBG.png" },
        kadunKnob ("band2000", "132", "123"), kadunKnob ("band50", "10", "61"),      kadunKnob ("band130", "10", "187"),
        kadunKnob ("band5000", "132", "248"), kadunKnob ("band320", "10", "312"),    kadunKnob ("band12500", "132", "373.5"),
        kadunKnob ("band800", "10", "437.5"), kadunKnob ("gain", "132", "499"),
    };
    // One image and one square size serve all six knobs of this panel, so only id and position
    // vary.
    constexpr WidgetRow livrixKnob (const char* id, const char* x, const char* y)
    {
        return { "knob", id, "", x, y, "70.5", "70.5", "Livrix.png" };
    }

    // The six knob ids are the same as those of the six knob rows in the Livrix parameter list;
    // renaming one means changing both places as well as the comparisons in
    // LivrixProcessor::unitParameterChanged. The list's power row and its "dv" rows have no widget
    // here. Each table line is one pair on the panel, at x = 26 and x = 149.
    constexpr WidgetRow livrixWidgets[] = {
        { "background", "livrix", "", "0", "0", "248.5", "649.0", "Livrixbg2.png" },
        livrixKnob ("gain", "26", "116.5"),  livrixKnob ("level", "149", "116.5"),
        livrixKnob ("low", "26", "261.5"),   livrixKnob ("lowcurve", "149", "261.5"),
        livrixKnob ("high", "26", "404"),    livrixKnob ("highcurve", "149", "404"),
    };
    // Named once because five knobs use it: both boosts, both cuts and the bandwidth.
    constexpr const char* krastisBoost = "KrastisA1KnobBoost.png";
    // The cps, as and kcs knobs are stepped selectors with 4, 3 and 7 frames, each with its own
    // image, and the frame count has to follow that image. Their option order differs, cps giving
    // "frames" before "text" and the other two the reverse; it is part of the data, so don't sort
    // it.
    constexpr WidgetRow krastisWidgets[] = {
        { "background", "FX Panel", "", "0", "0", "248.5", "649.0", "KrastisA1BG.png" },
        { "knob", "cps", "", "7", "296", "123", "113", "KrastisA1LowFreq.png", nullptr,
          { { { "frames", "4" }, { "text", "specialConvert" }, { "stepped", "true" } } } },
        { "knob", "lowboost", "", "18", "69.5", "94", "94", krastisBoost },
        { "knob", "highboost", "", "136", "69.5", "94", "94", krastisBoost },
        { "knob", "lowcut", "", "18", "180.5", "94", "94", krastisBoost },
        { "knob", "highcut", "", "136", "180.5", "94", "94", krastisBoost },
        { "knob", "bandwidth", "", "136", "291.5", "94", "94", krastisBoost },
        { "knob", "as", "", "14", "463.5", "99", "98", "KrastisA1KnobAttenSel.png", nullptr,
          { { { "text", "specialConvert" }, { "frames", "3" }, { "stepped", "true" } } } },
        { "knob", "kcs", "", "112.5", "445.5", "133", "110", "KrastisA1KnobHighFreq.png", nullptr,
          { { { "text", "specialConvert" }, { "frames", "7" }, { "stepped", "true" } } } },
    };
    // The gate, filter, drum gate and transient panels: a "transp" background, every widget with an empty
    // "parameter" attribute and its unit text.
    constexpr WidgetRow transparent (const char* image) { return { "background", "transp", "", "0", "0", "248.5", "649.0", image }; }

    // Builds a row with at most one option, the unit text. A widget that needs another option,
    // such as "frames", has to be written out as a full row.
    constexpr WidgetRow control (const char* element, const char* id, const char* x, const char* y, const char* w, const char* h,
                                 const char* image, const char* text = nullptr)
    {
        // The option's name becomes null together with its value, so a control without unit text
        // never carries a "text" option that has no value.
        return { element, id, "", x, y, w, h, image, nullptr, { { { text != nullptr ? "text" : nullptr, text } } } };
    }

    // The meter is written out in full because its option is "frames", which control can't give.
    // Here "hp" and "lp" are knobs in hertz, while in the filter panel the same ids are toggles
    // and the frequencies are "hphz" and "lphz", so code that handles one panel's ids doesn't fit
    // the other.
    constexpr WidgetRow gateWidgets[] = {
        transparent ("gate212.png"),
        control ("knob", "hp", "22", "115", "35.5", "35.5", "knobtransred.png", "hz"),
        control ("knob", "lp", "191.5", "114.5", "35.5", "35.5", "knobtransred.png", "hz"),
        control ("knob", "threshold", "84", "193.5", "77", "79", "knobtransblue.png", "db"),
        control ("knob", "attack", "20", "319", "48.5", "50.5", "knobtransblue.png", "ms"),
        control ("knob", "release", "179", "318.5", "48.5", "50.5", "knobtransblue.png", "ms"),
        control ("knob", "level", "45", "544.5", "48.5", "50.5", "knobtranswhite.png", "db"),
        control ("knob", "mix", "152.5", "544.5", "48.5", "50.5", "knobtranswhite.png", "%"),
        control ("knob", "hold", "100", "380.5", "48.5", "50.5", "knobtransblue.png", "ms"),
        control ("toggle", "key", "111.5", "89.5", "34", "33", "transbuttonkey.png"),
        { "vu", "vu", "", "110.5", "137", "26", "28", "myled2.png", nullptr, { { { "frames", "61" } } } },
    };

    // "mix" gets its text separately: the text writes it with no blank after the id.
    constexpr WidgetRow hplpWidgets[] = {
        transparent ("hplp.png"),
        control ("knob", "hphz", "45", "101", "77", "79", "knobtransblue.png", "hz"),
        control ("knob", "lpq", "72.5", "439.5", "35.5", "35.5", "knobtransred.png"),
        control ("knob", "hpq", "128", "209.5", "35.5", "35.5", "knobtransred.png"),
        control ("knob", "lphz", "121.5", "331.5", "77", "79", "knobtransblue.png", "hz"),
        control ("knob", "level", "45", "544.5", "48.5", "50.5", "knobtranswhite.png", "db"),
        control ("knob", "mix", "152", "544.5", "48.5", "50.5", "knobtranswhite.png"),
        control ("toggle", "hp", "171.5", "150.5", "34", "33", "transbutton.png"),
        control ("toggle", "lp", "34", "382.5", "34", "33", "transbutton.png"),
    };

    // The ids fall into a "gate" and a "bleed" group, each with its own attack or release, "lin"
    // and "key" controls, so the prefix is what keeps them apart. The two key toggles use
    // transbuttonkey.png and the other toggles transbutton.png. The transient and bleedshape knobs
    // are given no unit text. Level and mix lie at y = 548, not at 544.5 as in the gate panel.
    constexpr WidgetRow drumGateWidgets[] = {
        transparent ("Drumgatev3.png"),
        control ("knob", "transient", "98.5", "95", "49", "50.5", "knobtransred.png"),
        control ("knob", "gateattack", "19.5", "182", "35.5", "35.5", "knobtransred.png", "ms"),
        control ("knob", "gaterelease", "194.5", "182", "35.5", "35.5", "knobtransred.png", "ms"),
        control ("knob", "detectorhp", "19.5", "110", "35.5", "35.5", "knobtransred.png", "hz"),
        control ("knob", "detectorlp", "194.5", "110", "35.5", "35.5", "knobtransred.png", "hz"),
        control ("toggle", "gatelin", "182", "252.5", "34", "33", "transbutton.png"),
        control ("knob", "bleedmix", "104.5", "379.5", "35.5", "35.5", "knobtransred.png", "%"),
        control ("knob", "bleedhp", "49.5", "443.5", "35.5", "35.5", "knobtransblue.png", "hz"),
        control ("knob", "bleedlp", "159", "443.5", "35.5", "35.5", "knobtransblue.png", "hz"),
        control ("knob", "bleedrelease", "22", "352.5", "48.5", "50.5", "knobtransblue.png", "ms"),
        control ("knob", "bleedshape", "175.5", "352.5", "48.5", "50.5", "knobtransblue.png"),
        control ("toggle", "bleedlin", "182", "294.5", "34", "33", "transbutton.png"),
        control ("knob", "level", "47", "548", "48.5", "50.5", "knobtranswhite.png", "db"),
        control ("knob", "mix", "152", "548", "48.5", "50.5", "knobtranswhite.png", "%"),
        control ("toggle", "bleed", "7.5", "296.5", "34", "33", "transbutton.png"),
        control ("knob", "threshold", "98.5", "189.5", "49", "50.5", "knobtransblue.png", "db"),
        control ("toggle", "gatekey", "7", "75.5", "34", "33", "transbuttonkey.png"),
        control ("toggle", "bleedkey", "110", "463", "34", "33", "transbuttonkey.png"),
    };

    // The sustain half repeats the attack half at the same x positions, 225 to 226 lower for the
    // knobs (97.5 becomes 322.5) and 230.5 lower for the "2x" toggle. Attack uses the red knob
    // image and sustain the blue one. A control moved or added in one half needs its twin changed
    // to keep the two alike.
    constexpr WidgetRow transientWidgets[] = {
        transparent ("TransBG.png"),
        control ("knob", "attack", "90", "97.5", "73", "74.5", "knobtransred.png"),
        control ("knob", "attacktime", "58", "210.5", "47", "49", "knobtransred.png"),
        control ("knob", "attackshape", "146.5", "210.5", "47", "49", "knobtransred.png"),
        control ("knob", "attackhp", "19", "150", "34", "34", "knobtransred.png", "hz"),
        control ("knob", "attacklp", "193.5", "150", "34", "34", "knobtransred.png", "hz"),
        control ("toggle", "attack2x", "9.5", "78.5", "34", "33", "transbutton.png"),
        control ("knob", "sustain", "90", "322.5", "73", "74.5", "knobtransblue.png"),
        control ("knob", "sustaintime", "58", "436.5", "47", "49", "knobtransblue.png"),
        control ("knob", "sustainshape", "146.5", "436.5", "47", "49", "knobtransblue.png"),
        control ("knob", "sustainhp", "19", "375", "34", "34", "knobtransblue.png", "hz"),
        control ("knob", "sustainlp", "193.5", "375", "34", "34", "knobtransblue.png", "hz"),
        control ("toggle", "sustain2x", "9.5", "309", "34", "33", "transbutton.png"),
        control ("knob", "level", "30.5", "544.5", "47", "49", "knobtranswhite.png", "db"),
        control ("knob", "mix", "170.5", "544.5", "47", "49", "knobtranswhite.png", "%"),
        control ("toggle", "clip", "113.5", "558.5", "34", "33", "transbutton.png"),
    };
} // namespace

// Each call writes the text anew and returns its own string; units read the shared result through
// texts() instead. Only the widgets field is named, so the other fields of the argument keep their
// defaults.
juce::String vraksel() { return GearTexts::writeLayout ({ .widgets = vrakselWidgets }); }
juce::String nuvnel() { return GearTexts::writeLayout ({ .widgets = nuvnelWidgets }); }
juce::String rotlan() { return GearTexts::writeLayout ({ .widgets = rotlanWidgets }); }
juce::String kliklis() { return GearTexts::writeLayout ({ .widgets = kliklisWidgets }); }
juce::String barlum() { return GearTexts::writeLayout ({ .widgets = barlumWidgets }); }
juce::String kadun() { return GearTexts::writeLayout ({ .widgets = kadunWidgets }); }
juce::String livrix() { return GearTexts::writeLayout ({ .widgets = livrixWidgets }); }
juce::String krastis() { return GearTexts::writeLayout ({ .widgets = krastisWidgets }); }
juce::String grorven() { return GearTexts::writeLayout ({ .widgets = grorvenWidgets }); }
juce::String trekmar() { return GearTexts::writeLayout ({ .widgets = trekmarWidgets }); }
juce::String spura() { return GearTexts::writeLayout ({ .widgets = spuraWidgets }); }
juce::String savper() { return GearTexts::writeLayout ({ .widgets = savperWidgets }); }
// Decoded as UTF-8, the encoding the XML declaration names. The text has two widgets with the id
// "ratio" on the same box, a switch of 7 frames and a hotspot with 7 areas, so a change to the
// number of ratios or to the box concerns both.
juce::String trusdar() { return juce::String::fromUTF8 (trusdarText); }
juce::String deessor() { return juce::String::fromUTF8 (deessorText); }
juce::String gate() { return GearTexts::writeLayout ({ .widgets = gateWidgets }); }
// Puts the unit text straight behind the id, giving id="mix"text="%". The search string must match
// what writeLayout produces: if the id in the table changes, replace finds nothing and returns the
// text without the unit, with no error. Don't also give the row a text option, or the element
// would hold that attribute twice.
juce::String hplp() { return GearTexts::writeLayout ({ .widgets = hplpWidgets }).replace (" id=\"mix\"", " id=\"mix\"text=\"%\""); }
juce::String drumGate() { return GearTexts::writeLayout ({ .widgets = drumGateWidgets }); }
juce::String transientPlus() { return GearTexts::writeLayout ({ .widgets = transientWidgets }); }

namespace
{
    // The first field is the catalogue name a unit searches with, and it often differs from the
    // function's name: "BarlumEQ" goes to barlum, "GrorvenTape" to grorven and "Transient" to
    // transientPlus. Renaming a function is therefore harmless to the lookup, but a changed key
    // must be changed in the unit's data as well. The functions are stored as pointers, so the
    // table itself stays a compile-time constant and holds no text.
    constexpr GearLayouts::LayoutText mixingLayoutRows[] = {
        { "Vraksel", nullptr, &MixingLayouts::vraksel },
        { "BarlumEQ", nullptr, &MixingLayouts::barlum },
        { "Kadun", nullptr, &MixingLayouts::kadun },
        { "ChannelLivrix", nullptr, &MixingLayouts::livrix },
        { "Krastis", nullptr, &MixingLayouts::krastis },
        { "Nuvnel", nullptr, &MixingLayouts::nuvnel },
        { "Rotlan", nullptr, &MixingLayouts::rotlan },
        { "Kliklis", nullptr, &MixingLayouts::kliklis },
        { "GrorvenTape", nullptr, &MixingLayouts::grorven },
        { "Trekmar", nullptr, &MixingLayouts::trekmar },
        { "Spura", nullptr, &MixingLayouts::spura },
        { "Savper", nullptr, &MixingLayouts::savper },
        { "Trusdar", nullptr, &MixingLayouts::trusdar },
        { "Deessor", nullptr, &MixingLayouts::deessor },
        { "Gate", nullptr, &MixingLayouts::gate },
        { "HPLP", nullptr, &MixingLayouts::hplp },
        { "DrumGate", nullptr, &MixingLayouts::drumGate },
        { "Transient", nullptr, &MixingLayouts::transientPlus },
    };
} // namespace

const GearLayouts::Texts& texts()
{
    // A local static is constructed on the first call, and the language makes that safe when
    // several threads arrive at once. It lives until the program ends, so callers may keep the
    // reference.
    static const GearLayouts::Texts texts (mixingLayoutRows);
    return texts;
}
} // namespace MixingLayouts
