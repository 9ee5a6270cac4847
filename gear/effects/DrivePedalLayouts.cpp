/*
 * Holds the panels of the drive pedals as constant widget tables and turns the one asked for into
 * layout text. write passes drivePedalPanels to GearTexts::writeLayoutOf, which picks the table by
 * name. drivePedalRows repeats the names, each with a pointer to write, and texts wraps those rows
 * in one object built on its first call. Only the spelling of the names ties the two lists
 * together, so a pedal needs an entry in both. Positions and sizes are strings, which the compiler
 * does not check as numbers.
 */
#include "gear/effects/DrivePedalLayouts.h"

#include "gear/effects/PedalLayoutRows.h"

namespace DrivePedalLayouts
{
namespace
{
    using PedalLayoutRows::WidgetRow;
    using PedalLayoutRows::footSwitch;
    using PedalLayoutRows::on;
    using PedalLayoutRows::pedalPanel;

    // Spelzor pack: one knob image and switch; the Boost has no "drive" knob.
    constexpr const char* spelzorKnob = "SpelzorKnob.png";
    // One row copied into the three Spelzor tables, so an edit here moves the switch on each of
    // them. From x 103.5 with a width of 85 the picture is centred at 146, close to the middle of
    // a panel 291 wide.
    constexpr WidgetRow spelzorSwitch = on ("toggle", "power", "103.5", "261.5", "85", "130", "SpelzorSwitch.png");

    // The Boost has positions of its own instead of spelzorDriveKnobs: two knobs above, three
    // below. The same id can therefore sit elsewhere, as "level" does: 74, 36 here and 39, 128 on
    // the other two.
    constexpr WidgetRow spelzorBoostWidgets[] = {
        pedalPanel ("SpelzorBoostBG.png"),
        spelzorSwitch,
        on ("knob", "level", "74", "36", "72", "75", spelzorKnob),
        on ("knob", "tight", "145.5", "36", "72", "75", spelzorKnob),
        on ("knob", "bass", "39", "128", "72", "75", spelzorKnob),
        on ("knob", "treble", "110.5", "128", "72", "75", spelzorKnob),
        on ("knob", "pres", "182", "128.5", "72", "75", spelzorKnob),
    };

    // Shared by the Overdrive and the Distortion, which pick the rows by index 0 to 5. Dropping a
    // row leaves an index past the end, which a constexpr initialiser rejects at compile time.
    constexpr WidgetRow spelzorDriveKnobs[] = {
        on ("knob", "bass", "39.5", "36", "72", "75", spelzorKnob),
        on ("knob", "treble", "110.5", "36", "72", "75", spelzorKnob),
        on ("knob", "pres", "181.5", "36.5", "72", "75", spelzorKnob),
        on ("knob", "level", "39", "128", "72", "75", spelzorKnob),
        on ("knob", "drive", "110.5", "128", "72", "75", spelzorKnob),
        on ("knob", "tight", "182", "128.5", "72", "75", spelzorKnob),
    };

    // The rows are listed one by one because an array cannot be spliced into another's
    // initialiser; a knob added to spelzorDriveKnobs shows up on this pedal only once it is listed
    // here too.
    constexpr WidgetRow spelzorOverdriveWidgets[] = {
        pedalPanel ("SpelzorOverdriveBG.png"), spelzorSwitch, spelzorDriveKnobs[0], spelzorDriveKnobs[1],
        spelzorDriveKnobs[2], spelzorDriveKnobs[3], spelzorDriveKnobs[4], spelzorDriveKnobs[5],
    };

    // Differs from the Overdrive table only in the panel image.
    constexpr WidgetRow spelzorDistortionWidgets[] = {
        pedalPanel ("SpelzorBG.png"), spelzorSwitch, spelzorDriveKnobs[0], spelzorDriveKnobs[1],
        spelzorDriveKnobs[2], spelzorDriveKnobs[3], spelzorDriveKnobs[4], spelzorDriveKnobs[5],
    };

    // Nelrek pack B.
    constexpr WidgetRow klilriWidgets[] = {
        pedalPanel ("@Graphics/Pedals/NelrekB/KlilriBG.png"),
        on ("knob", "drive", "45.5", "48", "84", "85", "@Graphics/Pedals/NelrekB/KlilriKnob.png"),
        on ("knob", "level", "157", "48", "84", "85", "@Graphics/Pedals/NelrekB/KlilriKnob.png"),
        on ("knob", "tone", "101.5", "120.5", "84", "85", "@Graphics/Pedals/NelrekB/KlilriKnob.png"),
        on ("toggle", "power", "102.5", "252.5", "86", "145", "@Graphics/Pedals/NelrekB/KlilriSwitch.png"),
    };

    // The single knob ends at y 219 (57 + 162), 20 above the switch picture at 239.
    constexpr WidgetRow femvoWidgets[] = {
        pedalPanel ("@Graphics/Pedals/NelrekB/FemvoBG.png"),
        on ("knob", "level", "69", "57", "160", "162", "@Graphics/Pedals/NelrekB/FemvoKnob.png"),
        on ("toggle", "power", "100", "239", "90", "157", "@Graphics/Pedals/NelrekB/FemvoSwitch.png"),
    };

    // The foot switch covers the whole face of the pedal.
    constexpr WidgetRow vrivrikWidgets[] = {
        pedalPanel ("@Graphics/Pedals/NelrekB/VrivrikBG.png"),
        on ("knob", "drive", "55.5", "97", "48", "48", "@Graphics/Pedals/NelrekB/VrivrikKnob.png"),
        on ("knob", "tone", "121.5", "97", "48", "48", "@Graphics/Pedals/NelrekB/VrivrikKnob.png"),
        on ("knob", "level", "187", "97", "48", "48", "@Graphics/Pedals/NelrekB/VrivrikKnob.png"),
        on ("toggle", "power", "28.5", "62", "229", "381", "@Graphics/Pedals/NelrekB/VrivrikSwitch.png"),
    };

    // A full-size picture under the pedal panel; the widgets name no background.
    constexpr WidgetRow flogarWidgets[] = {
        { "background", "Panel : 0", nullptr, "0", "0", "291", "475", "Flogar Distortion.png" },
        pedalPanel ("FlogarBG.png"),
        on ("knob", "treble", "43.5", "101.5", "57", "70", "FlogarKnob.png", nullptr),
        on ("knob", "mid", "117", "101.5", "57", "70", "FlogarKnob.png", nullptr),
        on ("knob", "bass", "190.5", "101.5", "57", "70", "FlogarKnob.png", nullptr),
        on ("knob", "level", "43", "201.5", "57", "70", "FlogarKnob.png", nullptr),
        on ("knob", "drive", "191", "202", "57", "70", "FlogarKnob.png", nullptr),
        on ("toggle", "power", "106", "240.5", "79", "136", "FlogarSwitch.png", nullptr),
    };

    // Sletvan, Sletvan X (the same positions, images of their own) and Screamer.
    constexpr WidgetRow sletvanWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Sletvan/SletvanBG.png"),
        footSwitch ("24.5", "61", "244", "385", "@Graphics/Pedals/Sletvan/SletvanPower.png", "23", "254", "200", "100"),
        on ("knob", "tone", "115", "136", "59", "64", "@Graphics/Pedals/Sletvan/SletvanKnobSmall.png"),
        on ("knob", "level", "49", "63", "73", "71", "@Graphics/Pedals/Sletvan/BreltKnob.png"),
        on ("knob", "drive", "167", "63", "73", "71", "@Graphics/Pedals/Sletvan/BreltKnob.png"),
    };

    // The numbers repeat those of sletvanWidgets but are not shared with it, so moving a widget on
    // both pedals takes an edit in each table.
    constexpr WidgetRow sletvanXWidgets[] = {
        pedalPanel ("@Graphics/Pedals/SletvanX/SletvanBGX.png"),
        footSwitch ("24.5", "61", "244", "385", "@Graphics/Pedals/SletvanX/SletvanPowerX.png", "23", "254", "200", "100"),
        on ("knob", "tone", "115", "136", "59", "64", "@Graphics/Pedals/SletvanX/SletvanKnobSmall.png"),
        on ("knob", "level", "49", "63", "73", "71", "@Graphics/Pedals/SletvanX/BreltKnob.png"),
        on ("knob", "drive", "167", "63", "73", "71", "@Graphics/Pedals/SletvanX/BreltKnob.png"),
    };

    // The switch picture spans y 74 to 391 and so lies across the "tone" knob at 112 to 183. The
    // last four numbers of footSwitch, read as a rectangle within that picture, start 253 down, at
    // y 327, clear of the knobs.
    constexpr WidgetRow screamerWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Screamer/HovrelBG.png"),
        footSwitch ("96", "74", "99", "317", "@Graphics/Pedals/Screamer/HovrelSwitch.png", "6", "253", "90", "60"),
        on ("knob", "drive", "40.5", "63", "66", "71", "@Graphics/Pedals/Screamer/HovrelKnob.png"),
        on ("knob", "tone", "111.5", "112", "66", "71", "@Graphics/Pedals/Screamer/HovrelKnob.png"),
        on ("knob", "level", "182", "63", "66", "71", "@Graphics/Pedals/Screamer/HovrelKnob.png"),
    };

    // Nelrek pack A.
    constexpr WidgetRow zefenWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Zefen/ZefenBG.png"),
        on ("toggle", "hplp", "128.5", "54.5", "33", "52", "@Graphics/Pedals/Zefen/ZefenSwitchHPLP.png"),
        on ("toggle", "power", "103.5", "247.5", "82", "138", "@Graphics/Pedals/Zefen/ZefenSwithPower.png"),
        on ("knob", "tone", "109.5", "133.5", "74", "80", "@Graphics/Pedals/Zefen/ZefenKnob.png"),
        on ("knob", "level", "51.5", "64.5", "74", "80", "@Graphics/Pedals/Zefen/ZefenKnob.png"),
        on ("knob", "drive", "167", "64.5", "74", "80", "@Graphics/Pedals/Zefen/ZefenKnob.png"),
    };

    // The lower knobs end at y 223.5 (160.5 + 63), only 1.5 above the switch picture at 225, so
    // they have hardly any room to move down.
    constexpr WidgetRow kutvardWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Kutvard/KutvardBG.png"),
        on ("knob", "level", "66", "73", "70", "63", "@Graphics/Pedals/Kutvard/KutvardKnob.png"),
        on ("knob", "tone", "152", "73", "70", "63", "@Graphics/Pedals/Kutvard/KutvardKnob.png"),
        on ("knob", "attack", "51.5", "160.5", "70", "63", "@Graphics/Pedals/Kutvard/KutvardKnob.png"),
        on ("knob", "drive", "167", "160.5", "70", "63", "@Graphics/Pedals/Kutvard/KutvardKnob.png"),
        on ("toggle", "power", "104.5", "225", "80", "178", "@Graphics/Pedals/Kutvard/KutvardSwitch.png"),
    };

    // Two toggles with separate ids: the picture of "power" ends at y 402 (284 + 118), above the
    // start of "z" at 433.
    constexpr WidgetRow numlenWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Numlen/NumlenBG.png"),
        on ("toggle", "power", "100.5", "284", "88", "118", "@Graphics/Pedals/Numlen/NumlenPower.png"),
        on ("knob", "level", "50.5", "48", "81", "88", "@Graphics/Pedals/Numlen/NumlenKnob.png"),
        on ("knob", "drive", "156.5", "48", "81", "88", "@Graphics/Pedals/Numlen/NumlenKnob.png"),
        on ("knob", "tone", "103.5", "128", "81", "88", "@Graphics/Pedals/Numlen/NumlenKnob.png"),
        on ("toggle", "z", "98.5", "433", "79.5", "44.5", "@Graphics/Pedals/Numlen/z.png"),
    };

    // The name is the key that write searches for. Entries set only `widgets`, so any other member
    // of the layout keeps its default. Tables may differ in length: Femvo has three rows, Flogar
    // eight.
    constexpr GearTexts::NamedLayout drivePedalPanels[] = {
        { "SPELZORBoost", { .widgets = spelzorBoostWidgets } },
        { "SPELZOROverdrive", { .widgets = spelzorOverdriveWidgets } },
        { "SPELZORDistortion", { .widgets = spelzorDistortionWidgets } },
        { "Klilri", { .widgets = klilriWidgets } },
        { "Femvo", { .widgets = femvoWidgets } },
        { "Vrivrik", { .widgets = vrivrikWidgets } },
        { "FlogarDistortion", { .widgets = flogarWidgets } },
        { "Sletvan", { .widgets = sletvanWidgets } },
        { "SletvanX", { .widgets = sletvanXWidgets } },
        { "Screamer", { .widgets = screamerWidgets } },
        { "Zefen", { .widgets = zefenWidgets } },
        { "Kutvard", { .widgets = kutvardWidgets } },
        { "Numlen", { .widgets = numlenWidgets } },
    };
} // namespace

// Serves every row of drivePedalRows, since the name passed in selects the panel; nothing is kept
// between calls.
juce::String write (const char* gear)
{
    return GearTexts::writeLayoutOf (drivePedalPanels, gear);
}

namespace
{
    // The same thirteen names as in drivePedalPanels. A row carries no layout itself: its middle
    // fields are null and the last points at write. A name entered here but not there would get an
    // empty layout.
    constexpr GearLayouts::LayoutText drivePedalRows[] = {
        { "SPELZORBoost", nullptr, nullptr, &DrivePedalLayouts::write },
        { "SPELZOROverdrive", nullptr, nullptr, &DrivePedalLayouts::write },
        { "SPELZORDistortion", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Klilri", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Femvo", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Vrivrik", nullptr, nullptr, &DrivePedalLayouts::write },
        { "FlogarDistortion", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Sletvan", nullptr, nullptr, &DrivePedalLayouts::write },
        { "SletvanX", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Screamer", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Zefen", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Kutvard", nullptr, nullptr, &DrivePedalLayouts::write },
        { "Numlen", nullptr, nullptr, &DrivePedalLayouts::write },
    };
} // namespace

const GearLayouts::Texts& texts()
{
    // Built on the first call; C++ makes concurrent first callers wait until it is ready. The
    // returned reference stays valid until static objects are destroyed at exit, and within this
    // function the name hides the function's own.
    static const GearLayouts::Texts texts (drivePedalRows);
    return texts;
}
} // namespace DrivePedalLayouts
