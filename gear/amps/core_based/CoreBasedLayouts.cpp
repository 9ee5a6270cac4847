/*
 * Produces the layout text of the amp panels. A panel function lists its widgets by column and
 * line, writeGrid turns those cells into pixel positions on a background of fixed size, and
 * GearTexts::writeLayout turns the resulting rows into text. writeRow serves panels with a single
 * line by giving each widget the next column. The rows hold plain character pointers, so texts
 * made on the way have to stay alive until the layout is written. The table at the end pairs names
 * with panel functions, and texts() hands it out.
 */
#include "gear/amps/core_based/CoreBasedLayouts.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace CoreBasedLayouts
{
namespace
{
    constexpr float panelWidth = 922.0f, panelHeight = 518.0f;
    // This lies below the panel's centre (259) and leaves 191 pixels underneath, which the line
    // spacing plus half the height of a lower widget must fit into.
    constexpr float rowLine = 327.0f; // y of the middle line
    // Used both between columns and, added to the tallest widget, between lines.
    constexpr float gap = 14.0f;

    // The Mutzel panels: power and channel toggles, then the seven knobs; images named after the model.
    juce::String mutzel (const juce::String& model, float knobWidth, float knobHeight)
    {
        std::vector<RowWidget> row { { "toggle", "power", model + "Power.png", 32.0f, 58.0f },
                                     { "toggle", "channel", model + "Switch.png", 36.0f, 44.0f } };
        for (const char* id : { "gain", "bass", "mid", "treble", "presence", "depth", "master" })
            row.push_back ({ "knob", id, model + "Knob.png", knobWidth, knobHeight });
        return writeRow (model + "BG.png", row);
    }

    // The Brovel and Hetlund panels: power; presence over master over depth; the Ultra knobs above the Crunch
    // knobs (treble, mid, bass, volume, gain) and their fat toggles; gate above the Clean knobs; the channel
    // switch at the right. `byLine` lists the widgets line by line instead of column by column.
    juce::String brovel (const juce::String& model, const juce::String& imagePrefix, float knobWidth, float knobHeight,
                         bool byLine)
    {
        const auto knob = [&] (const char* id) { return RowWidget { "knob", id, imagePrefix + "Knob.png", knobWidth, knobHeight }; };
        const RowWidget power { "toggle", "power", imagePrefix + "SwitchPower.png", 32.0f, 58.0f };
        // These options reach the row as fixed text. writeGrid does not recompute them when a
        // change of columns or sizes moves the switch.
        const RowWidget channel { "switch3", "channel", imagePrefix + "SwitchChannel.png", 58.0f, 55.0f,
                                  { { { "x2", "223" }, { "y2", "6" }, { "w2", "58" }, { "h2", "55" } } } };
        const auto fat = [&] (const char* id) { return RowWidget { "toggle", id, imagePrefix + "SwitchFat.png", 30.0f, 36.0f }; };

        // List order sets the order of the written rows, and the column number sets the place.
        // Columns run: 0 power, 1 shared knobs, 2 to 6 Ultra and Crunch, 7 fat toggles, 8 to 11
        // gate and Clean, 12 channel switch.
        std::vector<GridWidget> grid {
            { channel, 12 },
            { power, 0 },
            { fat ("ultrafat"), 7, Line::upper },
            { fat ("crunchfat"), 7, Line::lower },
            { knob ("presence"), 1, Line::upper },
            { knob ("depth"), 1, Line::lower },
            { knob ("master"), 1 },
        };
        // The index in these lists becomes the column, so entry i of ultra stands right above
        // entry i of crunch: both treble knobs in column 2, both gain knobs in column 6.
        constexpr const char* ultra[] = { "ultratreble", "ultramid", "ultrabass", "ultravolume", "ultragain" };
        constexpr const char* crunch[] = { "crunchtreble", "crunchmid", "crunchbass", "crunchvolume", "crunchgain" };
        // Four ids, one fewer than the other channels, as there is no Clean gain knob; the second
        // loop's bound has to match.
        constexpr const char* clean[] = { "cleantreble", "cleanmid", "cleanbass", "cleanvolume" };
        for (int i = 0; i < 5; ++i)
        {
            grid.push_back ({ knob (ultra[i]), 2 + i, Line::upper });
            grid.push_back ({ knob (crunch[i]), 2 + i, Line::lower });
        }
        grid.push_back ({ knob ("gate"), 8, Line::upper });
        for (int i = 0; i < 4; ++i)
            grid.push_back ({ knob (clean[i]), 8 + i, Line::lower });

        // Sorting changes the order of the rows but no position, since writeGrid measures the
        // whole list before it places anything. Lines rank by the order in which Line declares its
        // values.
        if (byLine)
            std::stable_sort (grid.begin(), grid.end(), [] (const GridWidget& a, const GridWidget& b)
                              { return a.line != b.line ? a.line < b.line : a.column < b.column; });

        return writeGrid (model + "BG.png", grid);
    }

    // A single-channel panel: the power toggle, the knobs, then any toggles after them.
    struct StripImages
    {
        juce::String background, power, knob;
        float powerWidth, powerHeight, knobWidth, knobHeight;
    };

    // Returns the row unfinished, so that a caller such as nisrel can append toggles before
    // writing it. The knob ids are stored as bare pointers and should be literals.
    std::vector<RowWidget> strip (const StripImages& images, std::initializer_list<const char*> knobs)
    {
        std::vector<RowWidget> row { { "toggle", "power", images.power, images.powerWidth, images.powerHeight } };
        for (const char* id : knobs)
            row.push_back ({ "knob", id, images.knob, images.knobWidth, images.knobHeight });
        return row;
    }

    // The background is passed separately because its name cannot be built from the prefix: the
    // Funk panel spells the two differently.
    juce::String nisrel (const juce::String& prefix, const juce::String& background, float powerWidth, float powerHeight,
                         float limiterHeight)
    {
        auto row = strip ({ background, prefix + "Power.png", prefix + "Knob.png", powerWidth, powerHeight, 56.0f, 64.0f },
                          { "gain", "bass", "mid", "treble", "master" });
        row.push_back ({ "toggle", "limiter", prefix + "Limiter.png", 44.0f, limiterHeight });
        return writeRow (background, row);
    }

    // Keeps the texts that the rows' const char* point into until the layout is written.
    struct TextKeeper
    {
        // Returns a pointer into the stored copy. A deque leaves its elements in place as it
        // grows, so pointers handed out earlier stay valid for as long as the keeper lives.
        const char* keep (const juce::String& s) { return texts.emplace_back (s).toRawUTF8(); }
        const char* number (float v) { return keep (GearTexts::formatNumber (v)); }
        std::deque<juce::String> texts;
    };
} // namespace

// Works in two passes: it first measures columns and the tallest widget, then centres each widget
// in its cell. The background id is written in the background row and again in each widget's row.
// An empty list gives a layout with the background alone.
juce::String writeGrid (const juce::String& backgroundImage, std::span<const GridWidget> widgets, const char* backgroundId)
{
    TextKeeper texts;

    int numColumns = 0;
    float tallest = 0.0f;
    for (const auto& w : widgets)
    {
        // A spanning widget counts here with its first column alone, so other widgets have to
        // create the remaining columns it covers.
        numColumns = std::max (numColumns, w.column + 1);
        tallest = std::max (tallest, w.widget.height);
    }

    std::vector<float> columnWidth ((size_t) numColumns, 0.0f), columnX ((size_t) numColumns, 0.0f);
    // Spanning widgets do not widen columns; they must fit the width that the single-column
    // widgets give. A column number without such a widget gets width 0 but still costs a gap.
    for (const auto& w : widgets)
        if (w.span == 1)
            columnWidth[(size_t) w.column] = std::max (columnWidth[(size_t) w.column], w.widget.width);

    // Starts one gap below zero because n columns have n - 1 gaps between them.
    float gridWidth = -gap;
    for (float width : columnWidth)
        gridWidth += width + gap;
    // Checked in debug builds only. A wider grid would get a negative start and run off both sides
    // of the panel.
    jassert (gridWidth <= panelWidth);

    // Strusnar, for example, has widths 32, 36 and seven times 52, together 432, plus eight gaps
    // of 14, which makes 544. The first column then starts at (922 - 544) / 2 = 189, the second at
    // 189 + 32 + 14 = 235.
    float x = std::round ((panelWidth - gridWidth) / 2.0f);
    for (int c = 0; c < numColumns; ++c)
    {
        columnX[(size_t) c] = x;
        x += columnWidth[(size_t) c] + gap;
    }

    // Taken from the tallest widget of the whole grid, whichever line it is on, so neighbouring
    // lines cannot overlap. Brovel's tallest is 58, which gives a spacing of 72 and lines at 255,
    // 327 and 399.
    const float lineSpacing = tallest + gap;

    std::vector<GearTexts::WidgetRow> rows;
    // The background row goes first and covers the full panel from 0, 0.
    rows.push_back ({ "background", backgroundId, "", "0", "0", texts.number (panelWidth), texts.number (panelHeight),
                      texts.keep (backgroundImage) });

    for (const auto& w : widgets)
    {
        const auto& widget = w.widget;
        const float line = rowLine + lineSpacing * (w.line == Line::upper ? -1.0f : w.line == Line::lower ? 1.0f : 0.0f);
        const auto last = (size_t) (w.column + w.span - 1);
        // Includes the gaps inside the span. For a span of 1 this is simply the column's width.
        const float spanWidth = columnX[last] + columnWidth[last] - columnX[(size_t) w.column];
        jassert (w.span >= 1 && last < columnX.size() && widget.width <= spanWidth);
        const float left = columnX[(size_t) w.column] + std::round ((spanWidth - widget.width) / 2.0f);
        jassert (line - widget.height / 2.0f >= 0.0f && line + widget.height / 2.0f <= panelHeight);
        // The top is rounded to a whole pixel: a Sitli knob 45 high on the line at 456 has its top
        // at 433.5, written as 434.
        rows.push_back ({ widget.element, widget.id, "", texts.number (left), texts.number (std::round (line - widget.height / 2.0f)),
                          texts.number (widget.width), texts.number (widget.height), texts.keep (widget.image), backgroundId,
                          widget.options });
    }

    // The rows point into texts, so the layout has to be written before this function returns and
    // the keeper goes away.
    return GearTexts::writeLayout ({ .widgets = rows });
}

// The grid's size before each push is the next free column, so widgets stand from left to right in
// list order on the middle line.
juce::String writeRow (const juce::String& backgroundImage, std::span<const RowWidget> widgets)
{
    std::vector<GridWidget> grid;
    for (const auto& w : widgets)
        grid.push_back ({ w, (int) grid.size() });
    return writeGrid (backgroundImage, grid);
}

juce::String strusnar() { return mutzel ("Strusnar", 52.0f, 54.0f); }
juce::String lutwen() { return mutzel ("Lutwen", 48.0f, 47.0f); }
juce::String slisper() { return mutzel ("Slisper", 51.0f, 53.0f); }

// The call with five arguments goes to the helper of the same name above.
juce::String brovel() { return brovel ("Brovel", "Brovel", 46.0f, 50.0f, false); }
// The background and the other images spell the model name in different case, which is why the
// helper takes two names. This panel is also the one written line by line.
juce::String hetlund() { return brovel ("HETLUND", "Hetlund", 42.0f, 44.0f, true); }

juce::String nisrelMetal() { return nisrel ("NisrelMetalTank", "NisrelMetalTankBG.png", 50.0f, 69.0f, 51.0f); }
juce::String nisrelFunk() { return nisrel ("NisrelFunkyTank", "NisrelFunckyTankBG.png", 49.0f, 70.0f, 48.0f); }

// Vildar: power; bold over watts; the channel toggle; the voice switches of the first over the second
// channel; then the first channel's knobs over the second's ("depth" and "depth2" have no widget).
juce::String vildar()
{
    const auto toggle = [] (const char* id, const char* image) { return RowWidget { "toggle", id, image, 30.0f, 44.0f }; };
    const auto mode = [] (const char* id) { return RowWidget { "switch3", id, "VildarSwitchMode.png", 40.0f, 40.0f }; };
    const auto knob = [] (const char* id) { return RowWidget { "knob", id, "VildarKnob.png", 46.0f, 48.0f }; };

    std::vector<GridWidget> grid {
        { toggle ("power", "VildarSwitchPower.png"), 0 },
        { toggle ("bold", "VildarSwitchBold.png"), 1, Line::upper },
        { toggle ("watts", "VildarSwitchAtenuator.png"), 1, Line::lower },
        { toggle ("nochannel", "VildarSwitchChannel.png"), 2 },
        { mode ("channelc"), 3, Line::upper },
        { mode ("channelc2"), 3, Line::lower },
    };
    // Entry i of both lists shares column 4 + i, so each knob of the second channel sits under its
    // counterpart.
    constexpr const char* upper[] = { "master", "presence", "bass", "mid", "treble", "gain" };
    constexpr const char* lower[] = { "master2", "presence2", "bass2", "mid2", "treble2", "gain2" };
    // Two loops rather than one keep all the first channel's knobs ahead of the second's in the
    // written rows.
    for (int i = 0; i < 6; ++i)
        grid.push_back ({ knob (upper[i]), 4 + i, Line::upper });
    for (int i = 0; i < 6; ++i)
        grid.push_back ({ knob (lower[i]), 4 + i, Line::lower });

    // This panel gives its background an id of its own, which writeGrid repeats in the widget
    // rows.
    return writeGrid ("VildarBG.png", grid, "bgpanel");
}

juce::String prarsor()
{
    // The values follow the field order of StripImages: three image names, then the power toggle's
    // size and the knob's size.
    const StripImages images { "PrarsorBG.png", "PrarsorSwitch.png", "PrarsorKnob.png", 36.0f, 56.0f, 54.0f, 56.0f };
    return writeRow (images.background, strip (images, { "gain", "mid", "master" }));
}

juce::String stimlexHeavy()
{
    const StripImages images { "1StimlexPermunBG.png", "StimlexPermunSwitch.png", "StimlexPermunKnob.png", 36.0f, 56.0f, 50.0f, 52.0f };
    return writeRow (images.background, strip (images, { "gain", "bass", "mid", "treble", "presence", "depth", "master" }));
}
// Skumnis: the channel switch above the Lead controls (gain over volume, edge over high gain), the Rhythm
// controls (the same, its boost over the shift) and the Clean volume under the shift; then the shared tone
// knobs, the Clean tone knobs, the Clean bright and boost switches, the six faders, presence over master over
// depth, and power.
juce::String skumnis()
{
    const auto knob = [] (const char* id) { return RowWidget { "knob", id, "SkumnisKnob.png", 47.0f, 49.0f }; };
    const auto button = [] (const char* id) { return RowWidget { "toggle", id, "SkumnisButton.png", 33.0f, 28.0f }; };
    const auto highGain = [] (const char* id) { return RowWidget { "toggle", id, "SkumnisSwitch.png", 28.0f, 26.0f }; };
    // The hotspot positions are passed on as text and do not follow changes to the grid.
    const RowWidget channel { "hotspot", "channel", "SkumnisChannelSwitch.png", 297.0f, 22.0f,
                              { { { "hotspots", "8,13,24,24;178,13,24,24;547,13,24,24" } } } };

    // The channel switch spans columns 0 to 5, whose widths 47, 33, 47, 33, 33 and 47 plus five
    // gaps make 310. Its 297 pixels fit with 13 to spare, so narrower controls in these columns
    // could break the fit.
    std::vector<GridWidget> grid {
        { channel, 0, Line::upper, 6 },
        { knob ("gainlead"), 0 }, { knob ("volumelead"), 0, Line::lower },
        { button ("edgelead"), 1 }, { highGain ("highgainlead"), 1, Line::lower },
        { knob ("gainrhythm"), 2 }, { knob ("volumerhythm"), 2, Line::lower },
        { button ("edgerhythm"), 3 }, { highGain ("highgainrhythm"), 3, Line::lower },
        { button ("boostlead"), 4 }, { button ("shiftlead"), 4, Line::lower },
        { button ("shiftclean"), 5 }, { knob ("volumeclean"), 5, Line::lower },
        { knob ("treble"), 6, Line::upper }, { knob ("middle"), 6 }, { knob ("bass"), 6, Line::lower },
        { knob ("trebleclean"), 7, Line::upper }, { knob ("middleclean"), 7 }, { knob ("bassclean"), 7, Line::lower },
        { button ("bright"), 8, Line::upper }, { button ("boostclean"), 8 },
    };
    // The faders take columns 9 to 14, which is why the knobs after them are placed in 15 and the
    // power toggle in 16.
    for (int band = 0; band < 6; ++band)
    {
        static constexpr const char* ids[] = { "b1", "b2", "b3", "b4", "b5", "b6" };
        grid.push_back ({ { "knob", ids[band], "SkumnisFader.png", 23.0f, 56.0f }, 9 + band });
    }
    grid.push_back ({ knob ("presence"), 15, Line::upper });
    grid.push_back ({ knob ("master"), 15 });
    grid.push_back ({ knob ("depth"), 15, Line::lower });
    grid.push_back ({ { "toggle", "power", "SkumnisSwitchPower.png", 42.0f, 50.0f }, 16 });
    return writeGrid ("SkumnisBG.png", grid);
}

// Sitli: power, the channel switch, the lead knobs above the rhythm knobs (mid weight, gain, bass, mid,
// treble) with their shift and equaliser switches, the five band faders, presence over master over depth.
juce::String sitli()
{
    const auto knob = [] (const char* id) { return RowWidget { "knob", id, "KnobSitli.png", 46.0f, 45.0f }; };
    const auto shift = [] (const char* id) { return RowWidget { "toggle", id, "SwitchShiftSitli.png", 27.0f, 25.0f }; };

    std::vector<GridWidget> grid {
        { { "toggle", "power", "SwitchPowerSitli.png", 45.0f, 47.0f }, 0 },
        { { "toggle", "channel", "SwitchChannelSitli.png", 25.0f, 43.0f }, 1 },
    };
    // As in the lists of the other two-channel panels, the index gives the column, here 2 + i, for
    // a lead knob and the rhythm knob below it.
    constexpr const char* lead[] = { "gain1lead", "gain2lead", "basslead", "midlead", "treblelead" };
    constexpr const char* rhythm[] = { "gain1rhythm", "gain2rhythm", "bassrhythm", "midrhythm", "treblerhythm" };
    for (int i = 0; i < 5; ++i)
    {
        grid.push_back ({ knob (lead[i]), 2 + i, Line::upper });
        grid.push_back ({ knob (rhythm[i]), 2 + i, Line::lower });
    }
    grid.insert (grid.end(), { { shift ("shiftbasslead"), 7, Line::upper }, { shift ("britelead"), 7 },
                               { shift ("shiftbassrhythm"), 7, Line::lower }, { shift ("shifttreblelead"), 8, Line::upper },
                               { shift ("shifttreblerhythm"), 8, Line::lower }, { shift ("eq"), 9, Line::upper },
                               { shift ("eq2"), 9, Line::lower } });
    // Counts on from the equaliser switches in column 9. The five faders use 10 to 14, and the
    // value left after the loop, 15, places the last three knobs.
    int column = 10;
    for (const char* id : { "lowband", "lowmidband", "midband", "himidband", "hiband" })
    {
        // At 115 high the fader is the tallest widget and sets the line spacing to 129, which puts
        // the lines at 198, 327 and 456. A much taller one would push the lower knobs off the
        // panel.
        RowWidget fader { "knob", id, "FaderbSitli.png", 33.0f, 115.0f };
        fader.options[0] = { "fat", "true" };
        grid.push_back ({ fader, column++ });
    }
    grid.insert (grid.end(), { { knob ("presence"), column, Line::upper }, { knob ("master"), column },
                               { knob ("depth"), column, Line::lower } });
    return writeGrid ("SitliBG.png", grid);
}

// Bumfen: power, the MDRN knobs, the channel switch, the VNTG knobs, and the three shared switches stacked.
juce::String bumfen()
{
    const auto knob = [] (const char* id) { return RowWidget { "knob", id, "BumfenKnob.png", 40.0f, 41.0f }; };
    const auto toggle = [] (const char* id) { return RowWidget { "toggle", id, "BumfenSwitch.png", 34.0f, 25.0f }; };

    std::vector<GridWidget> grid { { { "toggle", "power", "BumfenPower.png", 41.0f, 77.0f }, 0 } };
    // The running number gives the MDRN knobs columns 1 to 7, the channel switch 8, the VNTG knobs
    // 9 to 13 and the three switches 14.
    int column = 1;
    for (const char* id : { "_CR_gain", "_CR_bass", "_CR_mid", "_CR_treble", "_CR_presence", "_CR_resonance", "_CR_master" })
        grid.push_back ({ knob (id), column++ });
    grid.push_back ({ { "toggle", "channel", "BumfenChannel.png", 23.0f, 62.0f }, column++ });
    // No presence or resonance here, as the VNTG channel ignores both ids.
    for (const char* id : { "_LD_gain", "_LD_bass", "_LD_mid", "_LD_treble", "_LD_master" })
        grid.push_back ({ knob (id), column++ });
    // The column is not advanced between these three, so they stack on the three lines.
    grid.insert (grid.end(), { { toggle ("aggr"), column, Line::upper }, { toggle ("react"), column },
                               { toggle ("cap"), column, Line::lower } });
    return writeGrid ("BumfenBG.png", grid);
}

juce::String spatla()
{
    // Columns follow the order of pushing: both toggles first, then the knobs in signal and tone
    // order as listed.
    std::vector<RowWidget> row;
    for (const char* id : { "power", "boost" })
        row.push_back ({ "toggle", id, "SpatlaSwitch.png", 36.0f, 56.0f });
    for (const char* id : { "gain", "bass", "mid", "treble", "depth", "presence", "master" })
        row.push_back ({ "knob", id, "SpatlaKnob.png", 50.0f, 52.0f });
    return writeRow ("SpatlaBG.png", row);
}

// Tultis: power, the channel toggle, then the seven knobs of the playing channel (the selector prefixes
// their ids): gain and master large, the tone, presence and reverb knobs small.
juce::String tultis()
{
    std::vector<RowWidget> row { { "toggle", "power", "TultisSwitchPower.png", 32.0f, 58.0f },
                                 { "toggle", "channel", "TultisSwitchChannel.png", 36.0f, 44.0f } };
    // Appends straight to row, so the order of the calls is the order on the panel. The flag
    // switches image and size together, 58 x 60 or 42 x 44.
    const auto knob = [&] (const char* id, bool big)
    { row.push_back ({ "knob", id, big ? "TultisKnobBig.png" : "TultisKnobSmall.png", big ? 58.0f : 42.0f, big ? 60.0f : 44.0f }); };
    knob ("gain", true);
    for (const char* id : { "bass", "mid", "treble", "presence", "reverb" })
        knob (id, false);
    knob ("master", true);
    return writeRow ("TultisBG.png", row);
}

// Remnel: power, then drive, level, bass, low-mid, high-mid, treble and master.
juce::String remnel()
{
    std::vector<GridWidget> grid { { { "toggle", "power", "RemnelPower.png", 87.0f, 66.0f }, 0 } };
    // The grid's size works as the next column because each column holds one widget and power
    // already fills column 0.
    for (const char* id : { "drive", "level", "bass", "lowmid", "highmid", "treble", "master" })
        grid.push_back ({ { "knob", id, "RemnelKnob.png", 47.0f, 48.0f }, (int) grid.size() });
    return writeGrid ("RemnelBG.png", grid, "BG");
}

// Slekus: the smooth and vintage switches and the drive, mix, low and high knobs above the drive and power
// stomps and the bass, mid, treble, presence and master faders.
juce::String slekus()
{
    std::vector<GridWidget> grid;
    int column = 0;
    for (const char* id : { "smooth", "vintage" })
        grid.push_back ({ { "toggle", id, "SlekusSwitch.png", 35.0f, 46.0f }, column++, Line::upper });
    for (const char* id : { "drive", "mix", "low", "high" })
        grid.push_back ({ { "knob", id, "SlekusKnob.png", 100.0f, 99.0f }, column++, Line::upper });
    // Restarting at 0 puts the middle line under the upper one in the same columns. The wider
    // widget sets each width: 83 for the first two, from the stomps, 100 for the next four, from
    // the knobs, and 26 for the last fader.
    column = 0;
    for (const char* id : { "drivepower", "power" })
        grid.push_back ({ { "toggle", id, "SlekusStomp.png", 83.0f, 113.0f }, column++ });
    for (const char* id : { "bass", "mid", "tre", "pres", "master" })
        grid.push_back ({ { "knob", id, "SlekusFader.png", 26.0f, 166.0f }, column++ });
    // The faders' height of 166 gives a spacing of 180, so the upper line lies at 147. A lower
    // line would fall at 507, too close to the panel's edge for these widgets.
    return writeGrid ("SlekusBG.png", grid);
}

juce::String stimlexClean()
{
    const StripImages images { "StimlexVelvorBG.png", "StimlexVelvorSwitch.png", "StimlexVelvorKnob.png", 36.0f, 56.0f, 50.0f, 52.0f };
    return writeRow (images.background, strip (images, { "gain", "bass", "mid", "treble", "chorus", "reverb", "master" }));
}

// Uses the same sizes as stimlexClean, with its own images and a presence knob where that panel
// has chorus.
juce::String stimlexCrunch()
{
    const StripImages images { "StimlexKlombanBG.png", "StimlexKlombanSwitch.png", "StimlexKlombanKnob.png", 36.0f, 56.0f, 50.0f, 52.0f };
    return writeRow (images.background, strip (images, { "gain", "bass", "mid", "treble", "presence", "reverb", "master" }));
}

namespace
{
    // Holds function pointers, so setting up the table builds no layout. A new panel needs a row
    // here to be found through texts(), under a name in the exact spelling and case wanted.
    constexpr GearLayouts::LayoutText rows[] = {
        { "Strusnar", nullptr, &CoreBasedLayouts::strusnar },
        { "Lutwen", nullptr, &CoreBasedLayouts::lutwen },
        { "Slisper", nullptr, &CoreBasedLayouts::slisper },
        { "Brovel", nullptr, &CoreBasedLayouts::brovel },
        { "HETLUND", nullptr, &CoreBasedLayouts::hetlund },
        { "NisrelMetal", nullptr, &CoreBasedLayouts::nisrelMetal },
        { "NisrelFunk", nullptr, &CoreBasedLayouts::nisrelFunk },
        { "Vildar", nullptr, &CoreBasedLayouts::vildar },
        { "Prarsor", nullptr, &CoreBasedLayouts::prarsor },
        { "StimlexHeavy", nullptr, &CoreBasedLayouts::stimlexHeavy },
        { "Skumnis", nullptr, &CoreBasedLayouts::skumnis },
        { "Sitli", nullptr, &CoreBasedLayouts::sitli },
        { "Bumfen", nullptr, &CoreBasedLayouts::bumfen },
        { "Spatla", nullptr, &CoreBasedLayouts::spatla },
        { "Tultis", nullptr, &CoreBasedLayouts::tultis },
        { "REMNEL", nullptr, &CoreBasedLayouts::remnel },
        { "SLEKUS", nullptr, &CoreBasedLayouts::slekus },
        { "StimlexClean", nullptr, &CoreBasedLayouts::stimlexClean },
        { "StimlexCrunch", nullptr, &CoreBasedLayouts::stimlexCrunch },
    };
} // namespace

const GearLayouts::Texts& texts()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
    static const GearLayouts::Texts texts (rows);
    return texts;
}
} // namespace CoreBasedLayouts
