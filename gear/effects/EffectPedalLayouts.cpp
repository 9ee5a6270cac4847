/*
 * Describes the panels of the modulation, wah, dynamics, pitch and other effect units as constant
 * widget tables and writes the one asked for as layout text. Most rows come straight from the
 * shared row builders; small constexpr helpers add options to a row or build a whole panel that
 * several units share. write finds a table by name in effectPedalPanels, while effectPedalRows
 * offers the same names to texts, each with a pointer to write. The two lists are matched by name
 * and not by position, so their order may differ, but a unit has to appear in both.
 */
#include "gear/effects/EffectPedalLayouts.h"

#include "gear/effects/PedalLayoutRows.h"

#include <array>

namespace EffectPedalLayouts
{
namespace
{
    using PedalLayoutRows::Attribute;
    using PedalLayoutRows::WidgetRow;
    using PedalLayoutRows::footSwitch;
    using PedalLayoutRows::on;
    using PedalLayoutRows::panel;
    using PedalLayoutRows::pedalPanel;

    // The shimmer pedals and Slivash: three knobs of one image and a foot switch.
    constexpr WidgetRow grisfisWidgets[] = {
        pedalPanel ("GrisfisBG.png"),
        on ("knob", "shimmer", "106", "53", "74", "80", "GrisfisKnob.png"),
        on ("knob", "decay", "181", "137", "74", "80", "GrisfisKnob.png"),
        on ("knob", "mix", "32", "137", "74", "80", "GrisfisKnob.png"),
        on ("toggle", "power", "102", "282", "91", "117", "GrisfisSwitch.png"),
    };

    // Same ids as Grisfis with the lower knobs swapped: "decay" is on the left here (x 35) and on
    // the right there (x 181), so positions cannot be copied across by id.
    constexpr WidgetRow mikdaxWidgets[] = {
        pedalPanel ("MikdaxBG.png"),
        on ("knob", "shimmer", "109", "54.5", "74", "79", "MikdaxKnob.png"),
        on ("knob", "decay", "35", "144", "74", "79", "MikdaxKnob.png"),
        on ("knob", "mix", "183.5", "144", "74", "79", "MikdaxKnob.png"),
        on ("toggle", "power", "96", "259", "94", "129", "MikdaxSwitch.png"),
    };

    // The triangle of knobs is the one of the shimmer pedals, but the ids are "depth", "rate" and
    // "mix".
    constexpr WidgetRow slivashWidgets[] = {
        pedalPanel ("SlivashBG.png"),
        on ("knob", "depth", "108", "58", "73", "75", "SlivashKnob.png"),
        on ("knob", "rate", "34.5", "146", "73", "75", "SlivashKnob.png"),
        on ("knob", "mix", "182.5", "146", "73", "75", "SlivashKnob.png"),
        on ("toggle", "power", "98", "284", "95", "116", "SlivashSwitch.png"),
    };

    // The switch picture spans y 61.5 to 446.5 and so lies across all three knobs, which end at or
    // above 200.5. The last four numbers of footSwitch, read as a rectangle within the picture,
    // start 254 down, at y 315.5, below the knobs.
    constexpr WidgetRow tremoloWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Tremolo/tremolobg.png"),
        footSwitch ("24.5", "61.5", "244", "385", "@Graphics/Pedals/Tremolo/TremoloPower.png", "23", "254", "200", "100"),
        on ("knob", "wave", "115.5", "136.5", "59", "64", "@Graphics/Pedals/Tremolo/TremoloKnobSmall.png"),
        on ("knob", "rate", "49.5", "63", "73", "71", "@Graphics/Pedals/Tremolo/TremoloKnobBig.png"),
        on ("knob", "depth", "169", "63", "73", "71", "@Graphics/Pedals/Tremolo/TremoloKnobBig.png"),
    };

    // One name for the image of all four knobs, so replacing it is a single edit.
    constexpr const char* chorusKnob = "@Graphics/Pedals/Chorus/ChorusKnob.png";
    // The knobs stand about 53.5 apart but are 55 wide, so neighbouring pictures overlap slightly:
    // "level" ends at 94.5 and "eq" starts at 93.
    constexpr WidgetRow chorusWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Chorus/ChorusBG.png"),
        footSwitch ("24.5", "61.5", "244", "385", "@Graphics/Pedals/Chorus/ChorusPower.png", "23", "254", "200", "100"),
        on ("knob", "level", "39.5", "118.5", "55", "58", chorusKnob),
        on ("knob", "eq", "93", "118.5", "55", "58", chorusKnob),
        on ("knob", "rate", "147", "118", "55", "58", chorusKnob),
        on ("knob", "depth", "200.5", "118.5", "55", "58", chorusKnob),
    };

    // The pedal itself is a knob of 20 frames.
    constexpr WidgetRow wahPedal()
    {
        // `on` returns the row by value, so the changes below touch only this copy; being
        // constexpr, the whole function still runs at compile time.
        auto row = on ("knob", "wah", "36", "88", "224", "352", "@Graphics/Pedals/Wah/WahExpression20.png");
        // The assignment replaces the row's whole option list; it does not add to it.
        row.options = { Attribute { "frames", "20" } };
        return row;
    }

    // The two knobs and the switch end at y 95, while the pedal picture starts at 88, so they
    // share a strip 7 high wherever they meet in x.
    constexpr WidgetRow wahWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Wah/WahBG.png"),
        wahPedal(),
        on ("knob", "range", "59", "40", "50", "55", "@Graphics/Pedals/Wah/WahKnob.png"),
        on ("knob", "level", "182", "40", "50", "55", "@Graphics/Pedals/Wah/WahKnob.png"),
        on ("toggle", "power", "116", "53", "56", "42", "@Graphics/Pedals/Wah/WahOnOff.png"),
    };

    // The driven wah: one full-size picture, the widgets name no background.
    constexpr WidgetRow vrurniWidgets[] = {
        { "background", "Panel : 0", nullptr, "0", "0", "291", "475", "VrurniBG.png" },
        on ("knob", "wah", "42", "105.5", "207", "325", "VrurniPedal.png", nullptr),
        on ("toggle", "power", "119", "67", "53", "33", "VrurniSwitch.png", nullptr),
        on ("knob", "gain", "59", "47", "48", "58", "VrurniKnob.png", nullptr),
        on ("knob", "level", "184.5", "47", "48", "58", "VrurniKnob.png", nullptr),
    };

    // The ids are "output" and "sensitivity", the same pair that the Stimlex compressor uses
    // beside its "attack".
    constexpr WidgetRow pruksorWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Pruksor/pruksorBG.png"),
        on ("knob", "output", "43", "71", "97", "92", "@Graphics/Pedals/Pruksor/vitvorKnob.png"),
        on ("knob", "sensitivity", "149", "71", "97", "92", "@Graphics/Pedals/Pruksor/vitvorKnob.png"),
        on ("toggle", "power", "108.5", "259", "74", "112", "@Graphics/Pedals/Pruksor/pruksorSwitch.png"),
    };

    // Ten vertical faders.
    constexpr WidgetRow fader (const char* id, const char* x)
    {
        // Height, size and image are the same for each fader, so a caller gives only the id and x.
        // A fader ends at y 227.5 (29.5 + 198), above the switch at 284.
        auto row = on ("knob", id, x, "29.5", "24", "198", "@Graphics/Pedals/Drenmar/EqualizerFader.png");
        // Set here once so that the ten faders cannot differ in it.
        row.options = { Attribute { "fat", "true" } };
        return row;
    }

    // The ids are the band names as text, "1k" and not "1000". Faders are 24 wide but 19.5 to 21
    // apart, so neighbours overlap by 3 to 4.5: the first ends at 66.5 and the second starts at
    // 63.5.
    constexpr WidgetRow drenmarWidgets[] = {
        pedalPanel ("@Graphics/Pedals/Drenmar/EqualizerBG.png"),
        on ("toggle", "power", "96.5", "284", "90", "130", "@Graphics/Pedals/Drenmar/EqualizerSwitch.png"),
        fader ("31", "42.5"),   fader ("63", "63.5"),  fader ("125", "83"), fader ("250", "102.5"), fader ("500", "122.5"),
        fader ("1k", "142.5"),  fader ("2k", "162"),   fader ("4k", "182"), fader ("8k", "202"),    fader ("16k", "221.5"),
    };

    // The "KENZEL PACK": one layout, four knobs in the same places, the background and the ids per unit.
    constexpr std::array<WidgetRow, 6> kenzelPanel (const char* background, const char* a, const char* b, const char* c, const char* d)
    {
        // A pointer to a string literal, which has static storage, so the rows may keep it after
        // the function returns.
        constexpr const char* knob = "@Graphics/Pedals/Sletvan/SletvanKnobBigx.png";
        // The rows must match the array size of 6: one more would not compile, one fewer would
        // leave an empty row at the end. The ids go to upper left, upper right, lower left and
        // lower right, in that order.
        return { pedalPanel (background),
                 on ("knob", a, "68", "60.5", "70", "76", knob),
                 on ("knob", b, "153.5", "60.5", "70", "76", knob),
                 on ("knob", c, "52", "148", "70", "76", knob),
                 on ("knob", d, "168", "148", "70", "76", knob),
                 on ("toggle", "power", "103.5", "225", "84", "170", "@Graphics/Pedals/Grilen/GrilenSwitch.png") };
    }

    // "level" lands at 68, 60.5, "range" at 153.5, 60.5, "attack" at 52, 148 and "release" at 168,
    // 148.
    constexpr auto briszelWidgets = kenzelPanel ("@Graphics/Pedals/PedalPack/BriszelBG.png", "level", "range", "attack", "release");
    // Differs from Briszel in the background and in the first id, "wah" instead of "level".
    constexpr auto brostaWidgets = kenzelPanel ("@Graphics/Pedals/PedalPack/BrostaBG.png", "wah", "range", "attack", "release");
    // The one unit of the pack without "attack" and "release" in the lower places.
    constexpr auto sisvaWidgets = kenzelPanel ("@Graphics/Pedals/PedalPack/SisvaBG.png", "octup", "octdown", "clean", "drive");
    // "threshold" and "hold" take the upper places; the lower two match Briszel.
    constexpr auto livwenWidgets = kenzelPanel ("@Graphics/Pedals/PedalPack/LivwenBG.png", "threshold", "hold", "attack", "release");
    // As Briszel, with "ratio" in place of "range" at the upper right.
    constexpr auto metselWidgets = kenzelPanel ("@Graphics/Pedals/PedalPack/MetselBG.png", "level", "ratio", "attack", "release");

    // The "STIMLEX" pedals.
    constexpr WidgetRow withText (WidgetRow row, const char* text)
    {
        // `row` is a copy, so the caller's row stays as it was. Options already on it are
        // replaced, so wrapping a row that carries "frames" or "items" would lose them.
        row.options = { Attribute { "text", text } };
        return row;
    }

    // None of these knobs goes through withText, unlike some on the other two Stimlex panels.
    constexpr WidgetRow stimlexCompWidgets[] = {
        pedalPanel ("PemtisBG.png"),
        on ("knob", "attack", "107", "57", "76", "83", "PemtisKnob.png"),
        on ("toggle", "power", "102", "237.5", "88", "142", "PemtisSwitch.png"),
        on ("knob", "output", "42", "125", "76", "83", "PemtisKnob.png"),
        on ("knob", "sensitivity", "172", "125", "76", "83", "PemtisKnob.png"),
    };

    // Only "delay" is given a text, "ms"; "blend" and "feedback" keep the options that `on` gives
    // them.
    constexpr WidgetRow stimlexDelayWidgets[] = {
        pedalPanel ("FlurmarBG.png"),
        on ("toggle", "power", "101", "304", "86", "111", "FlurmarSwitch.png"),
        on ("knob", "blend", "109", "54", "75", "85", "FlurmarKnob.png"),
        withText (on ("knob", "delay", "44", "123.5", "75", "85", "FlurmarKnob.png"), "ms"),
        on ("knob", "feedback", "174", "124", "75", "85", "FlurmarKnob.png"),
    };

    // The switch picture starts at y 58.5 and covers the knobs, which end at 171; its second
    // rectangle, read as an offset, begins at 312.5 (58.5 + 254), below them.
    constexpr WidgetRow stimlexSpectrumWidgets[] = {
        pedalPanel ("SpectroBG.png"),
        footSwitch ("26.5", "58.5", "241", "386", "SpectroSwith.png", "23", "254", "200", "100"),
        withText (on ("knob", "balance", "43", "76.5", "87", "94", "SpectroKnob.png"), "db"),
        withText (on ("knob", "spectrum", "162", "77", "87", "94", "SpectroKnob.png"), "hz"),
    };

    // The "MUTZEL AMP" pedals: panels of 291.0 x 475.0 (Fekfel a rack panel) with knobs of 76 x 87.
    constexpr WidgetRow mutzelPanel (const char* image)
    {
        // The size is stored as text, so "291.0" stays distinct from the "291" used in other
        // tables even though the number is equal.
        return { "background", panel, nullptr, "0", "0", "291.0", "475.0", image };
    }

    // "tone" is centred above the other two knobs: 107.5 + 38 is 145.5, half of 291.
    constexpr WidgetRow namdarWidgets[] = {
        mutzelPanel ("MutzelScreamerBG.png"),
        on ("knob", "tone", "107.5", "58", "76", "87", "MutzelScreamerKnob.png"),
        on ("knob", "drive", "55", "143.5", "76", "87", "MutzelScreamerKnob.png"),
        on ("knob", "level", "160", "143", "76", "87", "MutzelScreamerKnob.png"),
        on ("toggle", "power", "95", "265.5", "91", "132", "MutzelScreamerSwitch.png"),
    };

    // Two knobs, "low" and "high", and no "level".
    constexpr WidgetRow vremtorWidgets[] = {
        mutzelPanel ("MutzelBoostBG.png"),
        on ("knob", "low", "54.5", "69", "76", "87", "MutzelBoostKnob.png"),
        on ("knob", "high", "160.5", "69.5", "76", "87", "MutzelBoostKnob.png"),
        on ("toggle", "power", "95.5", "265.5", "91", "132", "MutzelBoostSwitch.png"),
    };

    // The single knob is centred on the panel, as 107.5 plus half of 76 is 145.5.
    constexpr WidgetRow stulnestWidgets[] = {
        mutzelPanel ("MutzelGateBG.png"),
        on ("knob", "thresh", "107.5", "69.5", "76", "87", "MutzelGateKnob.png"),
        on ("toggle", "power", "95", "265", "91", "132", "MutzelGateSwitch.png"),
    };

    // No foot switch on the rack panel.
    constexpr const char* fxPanel = "FXPanel";
    // Each knob passes fxPanel explicitly, because leaving the argument out would give it the
    // default of `on` instead of this panel's name.
    constexpr WidgetRow fekfelWidgets[] = {
        { "background", fxPanel, nullptr, "0", "0", "248.5", "649.0", "MutzelWidthBG.png" },
        on ("knob", "width", "56.5", "93", "134", "140", "MutzelWidthKnob.png", fxPanel),
        on ("knob", "level", "57", "347.5", "134", "140", "MutzelWidthKnob.png", fxPanel),
    };

    // Skiswen: the "shift" knob, two drop-down lists for the key and the scale, and the foot switch.
    constexpr WidgetRow combo (const char* id, const char* y, const char* items)
    {
        // Both lists share x, width and height, so a caller gives only y; a combo has no image,
        // hence the null.
        auto row = on ("combo", id, "78", y, "140", "17", nullptr);
        // `items` is one string with its entries separated by semicolons.
        row.options = { Attribute { "items", items } };
        return row;
    }

    // The lists sit above and below the knob: "tone" ends at y 93, the knob spans 99 to 178 and
    // "scale" starts at 210. "tone" has twelve entries, one per semitone from C; "C# / Db" is a
    // single entry, as the slash does not separate.
    constexpr WidgetRow skiswenWidgets[] = {
        pedalPanel ("HarmonizerBG.png"),
        on ("knob", "shift", "107.5", "99", "76", "79", "HarmonizerKnob.png"),
        combo ("tone", "76", "C;C# / Db;D;D# / Eb;E;F;F# / Gb;G;G# / Ab;A;A# / Bb;B"),
        combo ("scale", "210", "Major;Minor"),
        on ("toggle", "power", "104.5", "265", "84", "135", "HarmonizerSwitch.png"),
    };

    // Vumun: the eight-position "pitch" switch answers clicks only on its knob, not on its whole picture.
    constexpr WidgetRow vumunPitch()
    {
        // The picture is much larger than the knob drawn on it: it spans x 48 to 241 and y 64 to
        // 214.
        auto row = on ("knob", "pitch", "48", "64", "193", "150", "VumunPitchKnob.png");
        // Read as offsets into the picture, x2, y2, w2 and h2 give a square from 118, 76 to 178,
        // 136. Without it the picture's clicks would also cover part of the "mix" knob, which
        // starts at x 205.
        row.options = { Attribute { "frames", "8" }, Attribute { "x2", "70" }, Attribute { "y2", "12" }, Attribute { "w2", "60" },
                        Attribute { "h2", "60" } };
        return row;
    }

    constexpr WidgetRow vumunWidgets[] = {
        pedalPanel ("VumunBG.png"),
        vumunPitch(),
        on ("knob", "mix", "205", "105", "42", "48", "VumunMixKnob.png"),
        on ("toggle", "power", "101", "280.5", "89", "122", "VumunSwitch.png"),
    };

    // Name to widget table, the lookup list of write. The Kenzel units supply a std::array and the
    // others plain arrays; `widgets` takes both.
    constexpr GearTexts::NamedLayout effectPedalPanels[] = {
        { "Grisfis", { .widgets = grisfisWidgets } },
        { "Mikdax", { .widgets = mikdaxWidgets } },
        { "Slivash", { .widgets = slivashWidgets } },
        { "TremoloSpemvak", { .widgets = tremoloWidgets } },
        { "ChorusTrolnor", { .widgets = chorusWidgets } },
        { "Wah", { .widgets = wahWidgets } },
        { "Vrurni", { .widgets = vrurniWidgets } },
        { "Pruksor", { .widgets = pruksorWidgets } },
        { "Drenmar", { .widgets = drenmarWidgets } },
        { "Briszel", { .widgets = briszelWidgets } },
        { "Brosta", { .widgets = brostaWidgets } },
        { "Sisva", { .widgets = sisvaWidgets } },
        { "Livwen", { .widgets = livwenWidgets } },
        { "Metsel", { .widgets = metselWidgets } },
        { "StimlexComp", { .widgets = stimlexCompWidgets } },
        { "StimlexDelay", { .widgets = stimlexDelayWidgets } },
        { "StimlexSpectrum", { .widgets = stimlexSpectrumWidgets } },
        { "Namdar", { .widgets = namdarWidgets } },
        { "Vremtor", { .widgets = vremtorWidgets } },
        { "Stulnest", { .widgets = stulnestWidgets } },
        { "Fekfel", { .widgets = fekfelWidgets } },
        { "Skiswen", { .widgets = skiswenWidgets } },
        { "Vumun", { .widgets = vumunWidgets } },
    };
} // namespace

// The single writer for all 23 units, chosen by name; it builds the text anew on each call.
juce::String write (const char* gear)
{
    return GearTexts::writeLayoutOf (effectPedalPanels, gear);
}

namespace
{
    // The same 23 names as in effectPedalPanels, though Skiswen and Vumun stand earlier here. The
    // middle fields are null, so a row supplies its layout through write alone.
    constexpr GearLayouts::LayoutText effectPedalRows[] = {
        { "Grisfis", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Mikdax", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Slivash", nullptr, nullptr, &EffectPedalLayouts::write },
        { "TremoloSpemvak", nullptr, nullptr, &EffectPedalLayouts::write },
        { "ChorusTrolnor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Wah", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Vrurni", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Pruksor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Skiswen", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Vumun", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Drenmar", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Briszel", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Brosta", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Sisva", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Livwen", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Metsel", nullptr, nullptr, &EffectPedalLayouts::write },
        { "StimlexComp", nullptr, nullptr, &EffectPedalLayouts::write },
        { "StimlexDelay", nullptr, nullptr, &EffectPedalLayouts::write },
        { "StimlexSpectrum", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Namdar", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Vremtor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Stulnest", nullptr, nullptr, &EffectPedalLayouts::write },
        { "Fekfel", nullptr, nullptr, &EffectPedalLayouts::write },
    };
} // namespace

const GearLayouts::Texts& texts()
{
    // Constructed once, on the first call, and shared by all callers through the returned
    // reference; effectPedalRows is a compile-time constant and so is ready however early that
    // call comes.
    static const GearLayouts::Texts texts (effectPedalRows);
    return texts;
}
} // namespace EffectPedalLayouts
