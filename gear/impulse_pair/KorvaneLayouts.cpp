/*
 * Writes the text layout of an amp or pedal panel from a table of knob sets, pictures and optional
 * fixed positions. write looks the model up, builds its picture paths, then adds a background row
 * followed by the knobs and the power toggle, placed either from the fixed positions or by a
 * centred row rule. The rows hold bare character pointers, so composed texts are kept in a Widgets
 * object until GearTexts::writeLayout has turned the rows into one string. texts pairs each model
 * in the table with write and keeps the result for the life of the program.
 */
#include "gear/impulse_pair/KorvaneLayouts.h"

#include "core/GearTexts.h"

#include <vector>

namespace KorvaneLayouts
{
namespace
{
    // Knob sets, left to right.
    constexpr const char* sixKnobs[] = { "gain", "bass", "mid", "treble", "presence", "master" };
    // Seven is the most an amp row can hold: it takes 816.5 of the panel's 922, while an eighth
    // knob would need 925.
    constexpr const char* sevenKnobs[] = { "gain", "bass", "mid", "treble", "presence", "depth", "master" };
    constexpr const char* noPresence[] = { "gain", "bass", "mid", "treble", "master" };
    // The sets hold knobs only. The row rule adds "power" itself after the last one, so listing it
    // here would give a second toggle.
    constexpr const char* noGain[] = { "bass", "mid", "treble", "presence", "depth", "master" };
    constexpr const char* noMid[] = { "gain", "bass", "treble", "presence", "master" };
    constexpr const char* toneAndMaster[] = { "bass", "mid", "treble", "master" };
    constexpr const char* noMaster[] = { "gain", "bass", "mid", "treble" };
    constexpr const char* gainBassTreble[] = { "gain", "bass", "treble" };
    constexpr const char* gainTrebleMaster[] = { "gain", "treble", "master" };
    constexpr const char* bassTrebleMaster[] = { "bass", "treble", "master" };
    constexpr const char* pedalThree[] = { "gain", "treble", "master" };
    constexpr const char* pedalTwo[] = { "gain", "master" };

    // Panels whose art fixes the positions.
    constexpr Placement skanfenPlacements[] = {
        { "master", "313.5", "342", "55", "54" },
        { "bass", "421.5", "341.5", "55", "54" },
        { "mid", "530.5", "342", "55", "54" },
        { "treble", "639.5", "342", "54", "54" },
        { "power", "722", "346", "83", "53" },
    };

    // Tall knobs.
    constexpr Placement rikvikPlacements[] = {
        { "gain", "276.5", "330.5", "49", "100" },
        { "bass", "348", "330.5", "49", "100" },
        { "mid", "418.5", "330.5", "49", "100" },
        { "treble", "488.5", "330.5", "49", "100" },
        { "master", "559", "330.5", "49", "100" },
        { "power", "618.5", "351", "77.5", "56.5" },
    };

    // A panel with fixed positions gets just the widgets listed here, in this order, so "power"
    // needs its own entry. Its knob set plays no part in write.
    constexpr Placement gusvoPlacements[] = {
        { "gain", "57", "88", "73", "71" },
        { "master", "154", "88", "73", "71" },
        { "power", "106", "269.5", "74", "112" },
    };

    constexpr Placement netviPlacements[] = {
        { "treble", "44", "67.5", "73", "71" },
        { "master", "108", "143.5", "73", "71" },
        { "gain", "167", "67.5", "73", "71" },
        { "power", "108", "286.5", "74", "112" },
    };

    // Amps in the order of the amp name table, then the pedals. Amp pictures lie in a batch folder (or
    // "Bass"), pedal pictures beside each other; all pedals share one footswitch picture.
    constexpr Panel panelTable[] = {
        { "Skanfen", false, "", toneAndMaster, "SkanfenKnob.png", "SkanfenSwitch.png", skanfenPlacements },
        { "Flokgan", false, "Batch1", sixKnobs, "BlackKnob.png", "RockerSwitch.png" },
        { "Kranzor", false, "Batch1", sixKnobs, "CreamKnob.png", "BatSwitch.png" },
        { "Norlex", false, "Batch1", sixKnobs, "GoldKnob.png", "ToggleSwitch.png" },
        { "Slesla", false, "Batch1", sevenKnobs, "ChickenHeadKnob.png", "RockerSwitch.png" },
        { "Flalsor", false, "Batch1", sixKnobs, "ChromeKnob.png", "BatSwitch.png" },
        { "Vrosno", false, "Batch1", sevenKnobs, "BlackKnob.png", "ToggleSwitch.png" },
        { "Navdax", false, "Batch1", sevenKnobs, "CreamKnob.png", "RockerSwitch.png" },
        { "Brelrest", false, "Batch1", sevenKnobs, "GoldKnob.png", "BatSwitch.png" },
        { "Krolmar", false, "Bass", noGain, "ChickenHeadKnob.png", "ToggleSwitch.png" },
        { "Privran", false, "Batch2", sixKnobs, "ChromeKnob.png", "RockerSwitch.png" },
        { "Gravlor", false, "Batch2", sixKnobs, "BlackKnob.png", "BatSwitch.png" },
        { "Lensan", false, "Batch2", sixKnobs, "CreamKnob.png", "ToggleSwitch.png" },
        { "Tritkor", false, "Batch2", sixKnobs, "GoldKnob.png", "RockerSwitch.png" },
        { "Gusren", false, "Batch2", sixKnobs, "ChickenHeadKnob.png", "BatSwitch.png" },
        { "Benrik", false, "Bass", noMaster, "ChromeKnob.png", "ToggleSwitch.png" },
        { "Hunkan", false, "Bass", gainBassTreble, "BlackKnob.png", "RockerSwitch.png" },
        { "Dovgan", false, "Batch2", sixKnobs, "CreamKnob.png", "BatSwitch.png" },
        { "Huvma", false, "Batch2", gainTrebleMaster, "GoldKnob.png", "ToggleSwitch.png" },
        { "Bikgar", false, "Batch2", bassTrebleMaster, "ChickenHeadKnob.png", "RockerSwitch.png" },
        { "Klesril", false, "Batch3", noPresence, "ChromeKnob.png", "BatSwitch.png" },
        { "Striktun", false, "Batch3", noMid, "BlackKnob.png", "ToggleSwitch.png" },
        { "Gremgan", false, "Batch3", gainTrebleMaster, "CreamKnob.png", "RockerSwitch.png", {}, false, "GremganMasterKnob.png" },
        { "Treskus", false, "Batch3", bassTrebleMaster, "GoldKnob.png", "BatSwitch.png" },
        { "Plursul", false, "Batch3", toneAndMaster, "ChickenHeadKnob.png", "ToggleSwitch.png" },
        { "Vrulkel", false, "Batch3", noPresence, "ChromeKnob.png", "RockerSwitch.png" },
        { "Sustun", false, "Batch3", sixKnobs, "BlackKnob.png", "BatSwitch.png" },
        { "Vromzan", false, "Batch3", gainTrebleMaster, "CreamKnob.png", "ToggleSwitch.png" },
        { "Skosnok", false, "Batch4", sixKnobs, "GoldKnob.png", "RockerSwitch.png" },
        { "Kitvel", false, "Batch4", sixKnobs, "ChickenHeadKnob.png", "BatSwitch.png" },
        { "Trilor", false, "Batch4", sevenKnobs, "ChromeKnob.png", "ToggleSwitch.png" },
        { "Gimtel", false, "Bass", noMaster, "BlackKnob.png", "RockerSwitch.png" },
        { "Streklen", false, "Batch4", sixKnobs, "CreamKnob.png", "BatSwitch.png" },
        { "Zamdil", false, "Batch4", sevenKnobs, "GoldKnob.png", "ToggleSwitch.png" },
        { "Givlis", false, "Batch4", noPresence, "ChickenHeadKnob.png", "RockerSwitch.png" },
        { "Brulvak", false, "Batch4", sevenKnobs, "ChromeKnob.png", "BatSwitch.png" },
        { "Strovlen", false, "Batch4", sevenKnobs, "BlackKnob.png", "ToggleSwitch.png" },
        { "Tildil", false, "Batch5", sixKnobs, "CreamKnob.png", "RockerSwitch.png" },
        { "Pumli", false, "Batch5", sevenKnobs, "GoldKnob.png", "BatSwitch.png" },
        { "Sleli", false, "Batch5", sevenKnobs, "ChickenHeadKnob.png", "ToggleSwitch.png" },
        { "Truvor", false, "Batch5", sevenKnobs, "ChromeKnob.png", "RockerSwitch.png" },
        { "Velsa", false, "Batch5", sevenKnobs, "BlackKnob.png", "BatSwitch.png" },
        { "Grulnel", false, "Batch5", sevenKnobs, "CreamKnob.png", "ToggleSwitch.png" },
        { "Klitkan", false, "Batch5", sixKnobs, "GoldKnob.png", "RockerSwitch.png" },
        { "Flemla", false, "Batch5", noPresence, "ChickenHeadKnob.png", "BatSwitch.png" },
        { "Numro", false, "Batch6", sevenKnobs, "ChromeKnob.png", "ToggleSwitch.png" },
        { "Rikvik", false, "Batch6", noPresence, "BlackKnob.png", "RockerSwitch.png", rikvikPlacements, true },
        { "Lumbel", false, "Batch6", noPresence, "CreamKnob.png", "BatSwitch.png" },
        { "Himli", false, "Batch6", noPresence, "GoldKnob.png", "ToggleSwitch.png" },
        { "Krotren", false, "Batch6", noPresence, "ChickenHeadKnob.png", "RockerSwitch.png" },
        { "Dreslen", false, "Batch6", noPresence, "ChromeKnob.png", "BatSwitch.png" },
        { "Gusvo", true, "", pedalTwo, "SilverPedalKnob.png", "PedalSwitch.png", gusvoPlacements },
        { "Netvi", true, "", pedalThree, "BlackPedalKnob.png", "PedalSwitch.png", netviPlacements },
        { "Kavsel", true, "", pedalThree, "SilverPedalKnob.png", "PedalSwitch.png" },
        { "Bovro", true, "", pedalThree, "BlackPedalKnob.png", "PedalSwitch.png" },
        { "Folros", true, "", pedalThree, "SilverPedalKnob.png", "PedalSwitch.png" },
        { "Brivgar", true, "", pedalThree, "BlackPedalKnob.png", "PedalSwitch.png" },
        { "Vrorpol", true, "", pedalThree, "SilverPedalKnob.png", "PedalSwitch.png" },
        { "Vitvor", true, "", pedalThree, "BlackPedalKnob.png", "PedalSwitch.png" },
        { "Skadar", true, "", pedalThree, "SilverPedalKnob.png", "PedalSwitch.png" },
        { "Domtash", true, "", pedalThree, "BlackPedalKnob.png", "PedalSwitch.png" },
    };

    // The rule for panels without fixed positions: one row of knobs at a fixed pitch with the power toggle
    // after it, the whole row centred on the panel; the toggle centred on the knobs' height.
    struct RowRule
    {
        // Positions are left and top edges, and pitch runs from one left edge to the next: amp
        // knobs 55 wide at a pitch of 108.5 stand 53.5 apart. gap is the clear space between the
        // last knob and the toggle. The rules below fill these fields by position, so their order
        // matters.
        float panelWidth, knobWidth, knobHeight, pitch, knobY, gap, toggleWidth, toggleHeight;
    };
    // Six knobs make a row of 5 x 108.5 + 55 + 27.5 + 83 = 708, so the first starts at (922 - 708)
    // / 2 = 107 and the toggle at 732.
    constexpr RowRule ampRow { 922.0f, 55.0f, 54.0f, 108.5f, 342.0f, 27.5f, 83.0f, 53.0f };
    // Three knobs make a row of 227: they start at 32, 94 and 156 and the toggle at 222, which
    // leaves 32 free on the right as well.
    constexpr RowRule pedalRow { 291.0f, 50.0f, 49.0f, 62.0f, 88.0f, 16.0f, 37.0f, 56.0f };

    // Compares the characters, not the pointers, so a name from elsewhere matches if it is spelled
    // alike, case included. The result points into the constant table and stays valid; an unknown
    // model gives null.
    const Panel* findPanel (const char* model)
    {
        for (const auto& panel : panelTable)
            if (juce::String (panel.model) == model)
                return &panel;
        return nullptr;
    }

    // Storage for the texts a layout's widget rows point at while it is written (a string's characters stay
    // where they are when the string object moves).
    struct Widgets
    {
        // The rows do not own their texts: each pointer must be to a literal, to constant table
        // data or to an entry of texts.
        std::vector<GearTexts::WidgetRow> rows;
        std::vector<juce::String> texts;

        const char* keep (const juce::String& text)
        {
            // The pointer is taken from the stored string, because the argument is often a
            // temporary that is gone after the call. Entries must not be changed or removed while
            // rows point at them.
            texts.push_back (text);
            return texts.back().toRawUTF8();
        }
    };
} // namespace

// A view of the constant table, valid for the whole run, in the table's order.
std::span<const Panel> panels()
{
    return panelTable;
}

juce::String write (const char* model)
{
    // A model that is not in the table gives an empty string, not a default panel.
    const auto* panel = findPanel (model);
    if (panel == nullptr)
        return {};

    // The folder ends in a slash at each stage, so picture names can be appended directly. A panel
    // with an empty folder text stays in the root and gains no second slash; Rikvik's background
    // ends up as Batch6/RikvikBG.png below the amp root. The folder pointer is read without a
    // check, so each table entry needs at least an empty text.
    juce::String folder (panel->pedal ? "@Graphics/Pedals/Tessmark2/" : "@Graphics/Amps/Tessmark2/");
    if (*panel->folder != 0)
        folder << panel->folder << "/";
    // This name is both the background's own id and the last field of each knob and toggle row, so
    // the two have to agree.
    const char* background = panel->pedal ? "PedalPanel" : "AmpPanel";

    // Has to live until writeLayout returns, as the rows point into it.
    Widgets w;
    const auto& rule = panel->pedal ? pedalRow : ampRow;

    // The panel size is written as text here and as a number in the row rules; a new width has to
    // be changed in both, or the row is no longer centred.
    w.rows.push_back ({ "background", background, "", "0", "0", panel->pedal ? "291.0" : "922.0", panel->pedal ? "475.0" : "518.0",
                        w.keep (folder + panel->model + "BG.png") });

    // Each path is kept once and shared by the rows that use it. Later calls to keep may move the
    // string objects, but not the characters these pointers refer to.
    const char* knobImage = w.keep (folder + panel->knobPicture);
    // Without a picture of its own the master knob looks like the others; in the table only
    // Gremgan names one.
    const char* masterImage = panel->masterKnobPicture != nullptr ? w.keep (folder + panel->masterKnobPicture) : knobImage;
    const char* switchImage = w.keep (folder + panel->switchPicture);

    // Stores the pointers as they come, so positions must be table literals or texts already
    // passed through keep.
    auto add = [&] (const char* id, const char* x, const char* y, const char* width, const char* height)
    {
        // The id alone decides the widget: "power" becomes a toggle with the switch picture,
        // anything else a knob.
        const bool toggle = juce::String (id) == "power";
        GearTexts::WidgetRow row { toggle ? "toggle" : "knob", id, "", x, y, width, height,
                                   toggle ? switchImage : (juce::String (id) == "master" ? masterImage : knobImage), background };
        // Set for knobs alone, never for the toggle; in the table only Rikvik asks for it, with
        // knobs 49 wide and 100 high.
        if (! toggle && panel->fatKnobs)
            row.options[0] = { "fat", "true" };
        w.rows.push_back (row);
    };
    // Formats a computed position and keeps the text, which would otherwise vanish before the
    // layout is written.
    auto number = [&w] (float value) { return w.keep (GearTexts::formatNumber (value)); };

    if (! panel->placements.empty())
    {
        for (const auto& p : panel->placements)
            add (p.id, p.x, p.y, p.w, p.h);
    }
    else
    {
        const auto count = (float) panel->knobs.size();
        // There is one pitch fewer than there are knobs; the last knob counts with its full width,
        // then come the gap and the toggle. Five amp knobs give 4 x 108.5 + 165.5 = 599.5.
        const float rowWidth = (count - 1.0f) * rule.pitch + rule.knobWidth + rule.gap + rule.toggleWidth;
        float x = (rule.panelWidth - rowWidth) / 2.0f;
        for (const char* id : panel->knobs)
        {
            add (id, number (x), number (rule.knobY), number (rule.knobWidth), number (rule.knobHeight));
            x += rule.pitch;
        }
        // The loop has left x one pitch beyond the last knob, so that step is taken back before
        // the knob's width and the gap are added. For six amp knobs: 758 - 108.5 + 55 + 27.5 =
        // 732.
        const float toggleX = x - rule.pitch + rule.knobWidth + rule.gap;
        // Half the height difference lines up the two centres, and it is negative when the toggle
        // is the taller: on a pedal 88 + (49 - 56) / 2 = 84.5.
        add ("power", number (toggleX), number (rule.knobY + (rule.knobHeight - rule.toggleHeight) / 2.0f),
             number (rule.toggleWidth), number (rule.toggleHeight));
    }

    // The rows are read here while w is still alive; the caller receives a string of its own.
    return GearTexts::writeLayout ({ .leadingLineBreaks = 2, .widgets = w.rows });
}

const GearLayouts::Texts& texts()
{
    // Built once, on the first call, and static so that the rows outlive the table made from them
    // below.
    static const std::vector<GearLayouts::LayoutText> rows = []
    {
        std::vector<GearLayouts::LayoutText> r;
        // All models share the one function, which finds its panel again by the model name, so
        // names in the table must be unique: a second entry of the same name would never be
        // reached.
        for (const auto& panel : panels())
            r.push_back ({ panel.model, nullptr, nullptr, &write });
        return r;
    }();
    static const GearLayouts::Texts texts (rows);
    return texts;
}
} // namespace KorvaneLayouts
