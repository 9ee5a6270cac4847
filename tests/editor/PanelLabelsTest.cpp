// Every knob, switch and selector of every unit of the catalogue, as the editor shows its panel at 100 %
// (922 x 530), carries a label a player reads: capitals at least 7 pixels high, at least 4.5:1 against the
// face behind them, nearer to it than to any other control. Read from the editor's pixels: each panel is
// painted twice, as shown and with its labels taken away (its picture drawn again without them, its text
// labels hidden), and the pixels that differ are the labels.

#include "tests/editor/EditorRig.h"

#include "browser/MenuCatalogue.h"
#include "editor/slots/AmpHelperMenu.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Knob.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/TextLabel.h"
#include "gui/widgets/Toggle.h"
#include "players/snapshot/SnapshotWidgets.h"
#include "tests/support/RegisteredPack.h"
#include "tools/vandrel-panel-images/PanelImages.h"

#include <algorithm>
#include <map>

using RadeRedavuvo2::ZevoZeveviz;

namespace
{
using namespace vandrel::panelimages;

// A line of label text as read from the pixels (editor pixels).
struct TextLine
{
    juce::Rectangle<int> box;
    int capital = 0;        // the height of its first letter (its width when upright)
    double contrast = 1.0;  // of its strokes against the face behind them
};

// The gap between two rectangles, 0 where they meet.
double gap (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const int dx = juce::jmax (0, juce::jmax (a.getX() - b.getRight(), b.getX() - a.getRight()));
    const int dy = juce::jmax (0, juce::jmax (a.getY() - b.getBottom(), b.getY() - a.getBottom()));
    return std::hypot ((double) dx, (double) dy);
}

// The lines of text that `shown` holds and `bare` does not, inside `region`: the differing pixels in
// 8-connected glyphs, glyphs side by side in one row joined into a line, single glyphs stacked closely in one
// column into an upright line (read upwards: its first letter lowest).
std::vector<TextLine> readLines (const juce::Image& shown, const juce::Image& bare, juce::Rectangle<int> region)
{
    region = region.getIntersection (shown.getBounds());
    const int w = region.getWidth(), h = region.getHeight();
    std::vector<juce::Colour> inShown ((size_t) (w * h)), inBare ((size_t) (w * h));
    std::vector<int> diff ((size_t) (w * h));
    {
        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly), b (bare, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto i = (size_t) (y * w + x);
                inShown[i] = a.getPixelColour (region.getX() + x, region.getY() + y);
                inBare[i] = b.getPixelColour (region.getX() + x, region.getY() + y);
                diff[i] = juce::jmax (std::abs ((int) inShown[i].getRed() - (int) inBare[i].getRed()),
                                      std::abs ((int) inShown[i].getGreen() - (int) inBare[i].getGreen()),
                                      std::abs ((int) inShown[i].getBlue() - (int) inBare[i].getBlue()));
            }
    }

    struct Glyph
    {
        juce::Rectangle<int> box;
        std::vector<int> pixels;
    };
    std::vector<Glyph> glyphs;
    std::vector<int> owner ((size_t) (w * h), -1);
    for (int start = 0; start < w * h; ++start)
    {
        if (diff[(size_t) start] < 40 || owner[(size_t) start] >= 0)
            continue;
        Glyph glyph;
        std::vector<int> stack { start };
        owner[(size_t) start] = (int) glyphs.size();
        while (! stack.empty())
        {
            const int p = stack.back();
            stack.pop_back();
            glyph.pixels.push_back (p);
            const int px = p % w, py = p / w;
            glyph.box = glyph.box.isEmpty() ? juce::Rectangle<int> (px, py, 1, 1) : glyph.box.getUnion ({ px, py, 1, 1 });
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = px + dx, ny = py + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const auto n = (size_t) (ny * w + nx);
                    if (diff[n] >= 40 && owner[n] < 0)
                    {
                        owner[n] = owner[(size_t) start];
                        stack.push_back ((int) n);
                    }
                }
        }
        glyphs.push_back (std::move (glyph));
    }

    // Lines: union-find over the glyphs.
    std::vector<size_t> root (glyphs.size());
    for (size_t i = 0; i < root.size(); ++i)
        root[i] = i;
    const auto find = [&root] (size_t i) { while (root[i] != i) i = root[i] = root[root[i]]; return i; };
    const auto overlap = [] (int a0, int a1, int b0, int b1) { return juce::jmin (a1, b1) - juce::jmax (a0, b0); };
    // Two glyphs of one line along x (`level`) or along y: across the line they share half the smaller one,
    // along it they lie at most half the larger one apart.
    const auto oneLine = [&overlap] (juce::Rectangle<int> a, juce::Rectangle<int> b, bool level) {
        if (! level)
            a = { a.getY(), a.getX(), a.getHeight(), a.getWidth() }, b = { b.getY(), b.getX(), b.getHeight(), b.getWidth() };
        const int across = overlap (a.getY(), a.getBottom(), b.getY(), b.getBottom());
        const int apart = juce::jmax (a.getX() - b.getRight(), b.getX() - a.getRight());
        return across * 2 >= juce::jmin (a.getHeight(), b.getHeight()) && apart <= juce::jmax (2, juce::jmax (a.getHeight(), b.getHeight()) / 2);
    };
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j)
            if (oneLine (glyphs[i].box, glyphs[j].box, true))
                root[find (i)] = find (j);
    std::map<size_t, std::vector<size_t>> rowsOf;
    for (size_t i = 0; i < glyphs.size(); ++i)
        rowsOf[find (i)].push_back (i);
    for (auto& [r, members] : rowsOf)
        for (auto& [s, others] : rowsOf)
            if (r < s && members.size() == 1 && others.size() == 1 && find (r) != find (s)
                && oneLine (glyphs[members[0]].box, glyphs[others[0]].box, false))
                root[find (r)] = find (s);
    std::map<size_t, std::vector<size_t>> linesOf;
    for (size_t i = 0; i < glyphs.size(); ++i)
        linesOf[find (i)].push_back (i);

    std::vector<TextLine> lines;
    for (const auto& [r, members] : linesOf)
    {
        juce::Rectangle<int> box;
        std::vector<int> strengths;
        for (auto g : members)
        {
            box = box.isEmpty() ? glyphs[g].box : box.getUnion (glyphs[g].box);
            for (int p : glyphs[g].pixels)
                strengths.push_back (diff[(size_t) p]);
        }
        std::sort (strengths.begin(), strengths.end());
        const int peak = strengths[strengths.size() * 95 / 100];
        // Upright: several glyphs, one above the other.
        bool upright = false;
        if (members.size() >= 2)
        {
            const auto a = glyphs[members[0]].box, b = glyphs[members[1]].box;
            upright = overlap (a.getY(), a.getBottom(), b.getY(), b.getBottom()) <= 0;
        }
        // Its letters: its glyphs, those that meet or overlap along the line joined (a thin stroke's smoothing
        // may split a letter).
        std::vector<std::vector<size_t>> letters;
        {
            auto order = members;
            const auto start = [&] (size_t g) { return upright ? -glyphs[g].box.getBottom() : glyphs[g].box.getX(); };
            const auto end = [&] (size_t g) { return upright ? -glyphs[g].box.getY() : glyphs[g].box.getRight(); };
            std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return start (a) < start (b); });
            int reach = 0;
            for (auto g : order)
            {
                if (letters.empty() || start (g) > reach)
                    letters.push_back ({});
                letters.back().push_back (g);
                reach = letters.back().size() == 1 ? end (g) : juce::jmax (reach, end (g));
            }
        }
        // A letter's height: the rows (or columns) where its ink reaches a third of the line's.
        const auto heightOf = [&] (const std::vector<size_t>& letter) {
            int from = 1 << 20, to = -1;
            for (auto g : letter)
                for (int p : glyphs[g].pixels)
                    if (diff[(size_t) p] * 3 >= peak)
                    {
                        const int along = upright ? p % w : p / w;
                        from = juce::jmin (from, along);
                        to = juce::jmax (to, along);
                    }
            return to >= from ? to - from + 1 : 0;
        };
        // The first letter: the first at least half as high as the line (not a speck of smoothing).
        int tallest = 0;
        for (const auto& letter : letters)
            tallest = juce::jmax (tallest, heightOf (letter));
        const auto first = std::find_if (letters.begin(), letters.end(), [&] (const auto& letter) { return heightOf (letter) * 2 >= tallest; });
        TextLine line;
        line.box = box + region.getPosition();
        line.capital = first != letters.end() ? heightOf (*first) : 0;
        std::vector<double> contrasts;
        for (auto g : members)
            for (int p : glyphs[g].pixels)
                if (diff[(size_t) p] * 5 >= peak * 4)
                    contrasts.push_back (contrastRatio (inShown[(size_t) p], inBare[(size_t) p]));
        std::sort (contrasts.begin(), contrasts.end());
        line.contrast = contrasts.empty() ? 1.0 : contrasts[contrasts.size() * 9 / 10];
        lines.push_back (line);
    }
    return lines;
}

// A control of a panel and what a player takes it for (editor pixels): a rotary knob the square centred in
// its bounds, hot spots their areas, the others their bounds.
struct Control
{
    juce::String name, id;
    juce::Rectangle<int> box;
};

void collectControls (juce::Component& editor, juce::Component& component, std::vector<Control>& controls)
{
    if (! component.isVisible() || dynamic_cast<AmpHelperMenu*> (&component) != nullptr)
        return; // the strip of the amp view is the editor's, not the unit's
    using namespace BrastokGUI::Widgets;
    const auto inEditor = [&] (juce::Rectangle<int> r) { return editor.getLocalArea (&component, r); };
    const auto named = [&component] (const char* kind) { return juce::String (kind) + " \"" + component.getComponentID() + "\""; };
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
        const auto name = named (dynamic_cast<Switch3*> (slider) != nullptr ? "switch" : "knob");
        const auto* knob = dynamic_cast<Knob*> (slider);
        auto r = component.getLocalBounds();
        if (slider->isRotary() && (knob == nullptr || ! knob->fat))
            r = r.withSizeKeepingCentre (juce::jmin (r.getWidth(), r.getHeight()), juce::jmin (r.getWidth(), r.getHeight()));
        controls.push_back ({ name, component.getComponentID(), inEditor (r) });
        return;
    }
    if (auto* hotSpot = dynamic_cast<HotSpot*> (&component))
    {
        const auto name = named ("hot spots");
        juce::Rectangle<int> areas;
        for (int i = 0; i < hotSpot->areaCount; ++i)
            if (const auto a = hotSpot->scaledArea (i))
                areas = areas.isEmpty() ? *a : areas.getUnion (*a);
        controls.push_back ({ name, component.getComponentID(),
                              inEditor (areas.isEmpty() ? component.getLocalBounds() : areas.getIntersection (component.getLocalBounds())) });
        return;
    }
    if (dynamic_cast<Toggle*> (&component) != nullptr || dynamic_cast<ComboBoxButtons*> (&component) != nullptr)
    {
        const auto name = named (dynamic_cast<Toggle*> (&component) != nullptr ? "toggle" : "selector");
        controls.push_back ({ name, component.getComponentID(), inEditor (component.getLocalBounds()) });
        return;
    }
    for (auto* child : component.getChildren())
        collectControls (editor, *child, controls);
}

// What a panel draws as text beside the picture: hidden (or emptied) for the painting without labels, then
// shown again.
struct WithoutTextLabels
{
    explicit WithoutTextLabels (juce::Component& root) { hide (root); }

    ~WithoutTextLabels()
    {
        for (auto& component : hidden)
            if (component != nullptr)
                component->setVisible (true);
        for (auto& [strip, names] : emptied)
            if (strip != nullptr)
                dynamic_cast<ProfilingPlayerGUI::AmpPlayerGUI::AmpControlWidget*> (strip.getComponent())->labels = names;
    }

    void hide (juce::Component& component)
    {
        if (dynamic_cast<BrastokGUI::Widgets::TextLabel*> (&component) != nullptr
            || dynamic_cast<ProfilingPlayerGUI::AmpPlayerGUI::TextLabel*> (&component) != nullptr)
        {
            if (component.isVisible())
            {
                component.setVisible (false);
                hidden.push_back (&component);
            }
            return;
        }
        if (auto* strip = dynamic_cast<ProfilingPlayerGUI::AmpPlayerGUI::AmpControlWidget*> (&component))
        {
            emptied.push_back ({ strip, strip->labels });
            for (auto& name : strip->labels)
                name = {};
            strip->repaint();
        }
        for (auto* child : component.getChildren())
            hide (*child);
    }

    std::vector<juce::Component::SafePointer<juce::Component>> hidden;
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, juce::StringArray>> emptied;
};

// The slots of one kind of unit and the catalogue rows they show.
enum class Place { amp, gearSlot, cabinet };

struct Kind
{
    const char* name;
    int view;
    Place place;
    ZevoZeveviz* slot;
    juce::StringArray ids;
};

// Checks every unit of `kinds` in its slot; returns the ids of the units whose panels show no control.
juce::StringArray checkLabels (vandrel::test::EditorRig& rig, const std::vector<Kind>& kinds)
{
    auto& editor = *rig.editor;
    GraphicsStore store;
    const auto result = vandrel::test::registeredPanelImages (registeredLayouts(), store, false); // the pack's own tests check it
    std::map<juce::String, juce::Image> bareBackgrounds; // by store name, drawn when first needed
    juce::StringArray withoutControls;

    for (const auto& kind : kinds)
    {
        editor.viewController.setView (kind.view);
        auto& slot = *kind.slot;
        if (kind.place != Place::cabinet) // the cabinet slots load no pictures
            slot.graphicsStore = &store;
        // The pedals' and rack units' labels are drawn for the gear slots' height at 100 %.
        if (kind.place == Place::gearSlot)
            EXPECT_EQ (slot.getHeight(), BrastokGUI::GearView::slotHeight) << kind.name;
        // What a player sees of the slot: on the amp view the rows between the strip and the footer's band.
        auto visible = editor.getLocalArea (&slot, slot.getLocalBounds());
        if (kind.place == Place::amp)
            visible = visible.getIntersection (editor.getLocalArea (&editor.content, BrastokGUI::AmpView::clearArea()));

        for (const auto& id : kind.ids)
        {
            if (! vandrel::test::buildsPanelFor (slot, id))
            {
                ADD_FAILURE() << id << ": no panel";
                continue;
            }
            std::vector<Control> all, controls;
            for (auto* child : slot.getChildren())
                collectControls (editor, *child, all);
            // Controls of one parameter stacked on each other (a switch and its hot spots) take one label.
            for (const auto& c : all)
                if (const auto seen = c.box.getIntersection (visible); seen.getWidth() * seen.getHeight() * 2 >= c.box.getWidth() * c.box.getHeight())
                    if (std::none_of (controls.begin(), controls.end(), [&c] (const Control& other) {
                            return c.id.isNotEmpty() && other.id == c.id && other.box.intersects (c.box); }))
                        controls.push_back (c);
            if (controls.empty())
            {
                withoutControls.add (id);
                continue;
            }

            const auto shown = vandrel::test::paintToImage (editor);
            juce::Image bare;
            {
                // The panel's picture drawn again without its labels.
                BrastokGUI::GearPanelBackground background;
                juce::OwnedArray<juce::Component> widgets;
                juce::Array<juce::Rectangle<int>> rectangles;
                juce::Rectangle<int> area;
                BrastokGUI::createComponentsFromXml (background, slot.guiXml, widgets, rectangles, area, nullptr);
                const auto name = background.imageName.fromLastOccurrenceOf ("/", false, false);
                if (name.isNotEmpty() && bareBackgrounds.count (name) == 0)
                    for (const auto& plan : result.images)
                        if (plan.name == name && store.getImage (name).isValid())
                            bareBackgrounds[name] = withoutLabels (plan, store.getImage (name));
                const WithoutTextLabels withoutText (slot);
                if (bareBackgrounds.count (name) > 0)
                    slot.backgroundView.setImage (bareBackgrounds[name]);
                bare = vandrel::test::paintToImage (editor);
                slot.backgroundView.setImage (slot.backgroundImage);
            }

            juce::Rectangle<int> near; // the labels lie within 32 pixels of their controls
            for (const auto& c : controls)
                near = near.isEmpty() ? c.box.expanded (40) : near.getUnion (c.box.expanded (40));
            const auto lines = readLines (shown, bare, visible.getIntersection (near));
            bool failed = false;
            for (const auto& control : controls)
            {
                // Its labels: lines within 32 pixels of it that no control not stacked with it lies nearer to
                // (by more than the pixel the scaled picture may round off).
                const TextLine* best = nullptr;
                for (const auto& line : lines)
                {
                    const double own = gap (line.box, control.box);
                    if (own > 32.0)
                        continue;
                    const bool nearest = std::none_of (controls.begin(), controls.end(), [&] (const Control& other) {
                        return ! other.box.intersects (control.box) && gap (line.box, other.box) < own - 1.0;
                    });
                    if (! nearest)
                        continue;
                    const auto reads = [] (const TextLine& l) { return l.capital >= minimumCapPixels && l.contrast >= minimumContrast; };
                    if (best == nullptr || (reads (line) && ! reads (*best)) || (reads (line) == reads (*best) && line.capital > best->capital))
                        best = &line;
                }
                if (best == nullptr)
                {
                    // The nearest line and the control nearer to it, to tell why.
                    juce::String nearest;
                    double least = 1e9;
                    for (const auto& line : lines)
                        if (const double d = gap (line.box, control.box); d < least)
                        {
                            least = d;
                            nearest = "the nearest text, at " + line.box.toString() + " (" + juce::String (d, 1) + " px away)";
                            for (const auto& other : controls)
                                if (! other.box.intersects (control.box) && gap (line.box, other.box) < d - 1.0)
                                    nearest << ", lies nearer " << other.name << " at " << other.box.toString();
                        }
                    ADD_FAILURE() << kind.name << " " << id << ": " << control.name << " at " << control.box.toString() << " has no label; "
                                  << nearest;
                    failed = true;
                }
                else if (best->capital < minimumCapPixels || best->contrast < minimumContrast)
                {
                    ADD_FAILURE() << kind.name << " " << id << ": " << control.name << "'s label at " << best->box.toString()
                                  << " has capitals " << best->capital << " px high and a contrast of " << best->contrast;
                    failed = true;
                }
            }
            if (failed)
            {
                vandrel::test::saveSnapshot (shown, juce::String (kind.name) + "-" + juce::File::createLegalFileName (id));
                vandrel::test::saveSnapshot (bare, juce::String (kind.name) + "-" + juce::File::createLegalFileName (id) + "-bare");
            }
        }
    }
    return withoutControls;
}

juce::StringArray idsOf (std::span<const MenuCatalogue::Row> rows)
{
    juce::StringArray ids;
    for (const auto& row : rows)
        if (juce::String (row.id) != MenuCatalogue::headerId)
            ids.add (row.id);
    return ids;
}

// The units of the catalogue whose panels show no knob, switch or selector: none (every amp, pedal, rack
// effect, mixing unit, cabinet and player has controls). A unit that loses its controls fails below.
const juce::StringArray unitsWithoutControls {};

struct PanelLabels : ::testing::Test
{
    vandrel::test::EditorRig rig;

    void SetUp() override { rig.open().setSize (922, 530); }
};
} // namespace

TEST_F (PanelLabels, EveryAmpAndPlayerOfTheAmpListLabelsEveryControl)
{
    auto& p = *rig.processor;
    EXPECT_EQ (checkLabels (rig, { { "amp", 1, Place::amp, &p.ampSlot, idsOf (MenuCatalogue::ampRows()) } }), unitsWithoutControls);
}

TEST_F (PanelLabels, EveryPedalLabelsEveryControl)
{
    auto& p = *rig.processor;
    EXPECT_EQ (checkLabels (rig, { { "pedal", 0, Place::gearSlot, p.preSlots[0], idsOf (MenuCatalogue::pedalRows()) } }), unitsWithoutControls);
}

// The rack effects and mixing units, and the cabinets' panels (which draw their own captions).
TEST_F (PanelLabels, EveryPostUnitAndCabinetLabelsEveryControl)
{
    auto& p = *rig.processor;
    EXPECT_EQ (checkLabels (rig, { { "effect", 3, Place::gearSlot, p.postSlots[0], idsOf (MenuCatalogue::fxRows()) },
                                   { "cabinet", 2, Place::cabinet, p.cabSlots[0], { "IRLoader", "CabLoader" } } }),
               unitsWithoutControls);
}
