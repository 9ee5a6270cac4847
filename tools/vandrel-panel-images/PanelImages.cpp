/*
 * Turns layout texts and icon names into the picture pack and checks the result. planImages builds
 * a panel from each layout, merges the uses that share a store name into one ImagePlan, and
 * settles labels and titles once every layout has been seen. drawPack renders those plans in order
 * and encodes them as PNG records, and checkUses loads the pack back into fresh panels to test
 * what the widgets would read. generate runs the three in that order, since each works on what the
 * one before left in Result. renderPanel is separate: it paints one layout with the images of a
 * given store.
 */
#include "tools/vandrel-panel-images/PanelImages.h"
#include "tools/vandrel-panel-images/PanelDrawing.h"
#include "tools/vandrel-panel-images/PanelLabels.h"
#include "tools/vandrel-panel-images/PanelUses.h"

#include "gui/GraphicsPack.h"
#include "gui/layout/PanelPlacement.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Toggle.h"
#include "gui/widgets/VectorKnob.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <set>

namespace vandrel::panelimages
{
namespace
{
using namespace BrastokGUI::Widgets;
using namespace uses;
using drawing::drawFrame;
using drawing::hashText;
using drawing::paletteFor;

// An amp's face in the rows the editor shows of it: the control panel across the face around every
// widget (with room for a label above and below), the grille cloth in the larger part left above or
// below it.
void planAmpFace (ImagePlan& plan)
{
    const auto picture = juce::Rectangle<int> (plan.frameWidth, plan.frameHeight);
    const auto used = plan.extent;
    // The editor moves a panel whose widgets reach under its bands (SlotPanel): the rows it shows move
    // the other way on the picture.
    using AmpView = BrastokGUI::AmpView;
    // Slot pixels per picture pixel: the extent is multiplied by it to ask for the shift in slot
    // pixels, and the answer is divided by it to come back to the picture.
    const float slotPerPixel = (float) AmpView::ampSlotHeight / (float) juce::jmax (1, plan.frameHeight);
    const int shift = AmpView::shiftToShow ((used.toFloat() * slotPerPixel).toNearestInt());
    // The shift is negated because the picture stays put while the view moves. Rounding outwards
    // can step past the edge, so the result is cut to the picture.
    plan.shown = AmpView::clearAreaOf (picture.toFloat()).translated (0.0f, (float) -shift / slotPerPixel)
                     .getSmallestIntegerContainer().getIntersection (picture);
    const auto face = plan.shown.reduced (juce::jmax (4, plan.frameWidth / 120), juce::jmax (4, plan.frameHeight / 70));
    // Without widgets controlPanel stays empty, which planImages reads as no panel, and the cloth
    // fills the whole face.
    if (used.isEmpty())
    {
        plan.grille = face;
        return;
    }
    const int pad = juce::jmax (8, plan.frameHeight / 28); // a label's room
    // The band spans the face's width; the union with the widened extent keeps widgets that reach
    // past the face's sides on the panel. With a frame 560 high, pad is 20, so widgets from y 100
    // to 180 get a band from 80 to 200.
    plan.controlPanel = juce::Rectangle<int> (face.getX(), used.getY() - pad, face.getWidth(), used.getHeight() + 2 * pad)
                            .getUnion (used.expanded (pad / 2)).getIntersection (picture);
    const int gap = juce::jmax (4, pad / 2);
    // The clamps to the face's own edges leave a strip of zero height, not a negative one, when
    // the control panel reaches past that edge.
    const auto above = face.withBottom (juce::jmax (face.getY(), plan.controlPanel.getY() - gap));
    const auto below = face.withTop (juce::jmin (face.getBottom(), plan.controlPanel.getBottom() + gap));
    plan.grille = above.getHeight() >= below.getHeight() ? above : below;
    // A strip lower than a label's room is dropped; placeTitle then looks for a free band instead.
    if (plan.grille.getHeight() < pad)
        plan.grille = {};
}
} // namespace

//==============================================================================
int ImagePlan::width() const noexcept
{
    return grid ? 10 * frameWidth : frameWidth;
}

// The rows of a grid are whole tens of frames: 55 frames give 5 rows, so 50 cells. Fewer than ten
// frames still give one row of ten columns.
int ImagePlan::height() const noexcept
{
    if (kind == Kind::background || kind == Kind::icon)
        return frameHeight;
    return grid ? juce::jmax (1, frames / 10) * frameHeight : frames * frameHeight;
}

// Frames run down a column before moving right: of 100 frames in a grid, frame 23 is in column 2,
// row 3. k is not checked here, so a cell can lie outside the picture; draw tests for that.
juce::Rectangle<int> ImagePlan::cell (int k) const noexcept
{
    if (! grid)
        return { 0, k * frameHeight, frameWidth, frameHeight };
    const int rows = juce::jmax (1, frames / 10);
    return { (k / rows) * frameWidth, (k % rows) * frameHeight, frameWidth, frameHeight };
}

// Walks the same uses as planImages and words problems the same way. A name with both a drawable
// and a failing use appears in both lists.
LayoutImages imagesOf (const Layout& layout)
{
    LayoutImages images;
    BuiltPanel panel (layout.text);
    for (const auto& use : usesOf (panel, layout))
    {
        if (use.problem.isNotEmpty())
            images.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + use.problem);
        else
            images.drawn.addIfNotAlreadyThere (use.plan.name);
    }
    return images;
}

// The software image type has JUCE's own renderer fill plain memory instead of a platform's native
// image. The size is at least 1 x 1, so a plan without a size still gives a valid image.
juce::Image draw (const ImagePlan& plan)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, plan.width()), juce::jmax (1, plan.height()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    const auto palette = paletteFor (plan.name);
    const int frames = plan.kind == Kind::background || plan.kind == Kind::icon ? 1 : plan.frames;

    for (int k = 0; k < frames; ++k)
    {
        const auto cell = plan.cell (k);
        // With 55 frames in a grid, frames 50 to 54 fall in an eleventh column, past the right
        // edge.
        if (! image.getBounds().contains (cell))
            continue; // a grid that cannot hold every frame: the widget never shows those

        // Restored after each frame; otherwise the clips and origins of successive cells would add
        // up. The clip comes before the origin because the cell is in picture coordinates.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cell);
        g.setOrigin (cell.getPosition());
        drawFrame (g, plan, k, palette);
    }
    return image;
}

juce::Image withoutLabels (const ImagePlan& plan, const juce::Image& picture)
{
    // A juce::Image is a shared handle, so painting without this copy would change the caller's
    // picture too.
    auto bare = picture.createCopy();
    if (plan.kind != Kind::background || plan.labels.empty())
        return bare;
    auto unlabelled = plan;
    unlabelled.labels.clear();
    juce::RectangleList<int> where;
    // The margin takes in glyph edges and the engraved shadow, which drawText sets one pixel down
    // and right of the label's area.
    for (const auto& label : plan.labels)
        where.add (label.area.expanded (4));
    juce::Graphics g (bare);
    // The whole frame is drawn again, but the clip lets it through just around the labels, so the
    // other pixels stay as they were.
    g.reduceClipRegion (where);
    drawFrame (g, unlabelled, 0, paletteFor (plan.name));
    return bare;
}

// One running hash goes through the fields in a fixed order. The 0 byte that hashText adds after
// each text keeps "ab", "c" apart from "a", "bc". Reordering the layouts changes the key, as it
// must: the first use of a name decides its plan.
juce::String cacheKey (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    auto hash = hashText ("panel images " + juce::String (generatorVersion));
    for (const auto& layout : layouts)
    {
        hash = hashText (layout.text, hashText (layout.gear, hash));
        hash = hashText (layout.family, hashText (juce::String ((int) layout.look), hash));
        hash = hashText (layout.name, hash);
        for (const auto& parameter : layout.parameters)
            hash = hashText (parameter.name, hashText (parameter.id, hash));
    }
    // The marker before each icon name separates it from the layout fields hashed before it.
    for (const auto& icon : icons)
        hash = hashText (icon, hashText ("icon", hash));
    // Hex digits come without leading zeros, so the padding keeps the key at 16 characters.
    return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
}

// Works in three passes: the layouts' uses, then the icons, then the backgrounds. Backgrounds wait
// until last because labels and title must keep clear of the widgets of every layout that shares
// the picture.
Result planImages (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    Result result;
    std::map<juce::String, size_t> planOf; // store name -> index in result.images
    std::map<juce::String, juce::String> firstUse;
    std::set<juce::String> facesDiffer; // backgrounds whose layouts label, scale or bezel other places

    for (const auto& layout : layouts)
    {
        BuiltPanel panel (layout.text);
        for (auto& use : usesOf (panel, layout))
        {
            // Composed before the plan is moved into the result, after which its frame count could
            // not be relied on.
            const auto where = layout.gear + "'s " + use.description + " of " + juce::String (use.plan.frames) + " frames";
            if (use.problem.isNotEmpty())
            {
                result.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + use.problem);
                continue;
            }

            const auto found = planOf.find (use.plan.name);
            if (use.plan.kind == Kind::background)
            {
                // Either the new plan or the stored one, so that widgets from all layouts of a
                // background collect in a single plan. The reference must not be used after the
                // push_back below, which may move the vector's storage.
                auto& shown = found == planOf.end() ? use.plan : result.images[found->second];
                addWidgetAreas (panel, layout.look, shown);
                const auto picture = juce::Rectangle<int> (panel.backgroundRectangle.getWidth(), panel.backgroundRectangle.getHeight()) * 2;
                // Panel coordinates become picture pixels: a widget at (110, 60) of 40 x 40 on a
                // background at (100, 50) becomes (20, 20) of 80 x 80. A widget that misses the
                // picture is left out; one that overlaps its edge counts whole.
                for (auto r : panel.rectangles)
                    if (const auto area = (r - panel.backgroundRectangle.getPosition()) * 2; area.intersects (picture))
                        shown.extent = shown.extent.isEmpty() ? area : shown.extent.getUnion (area);
            }
            if (found == planOf.end())
            {
                if (use.plan.kind == Kind::background)
                    describeFace (panel, layout, use.plan);
                use.plan.gears.add (layout.gear);
                // The size before the push is the index the plan will get. The name is needed as a
                // key here, so the move comes last.
                planOf[use.plan.name] = result.images.size();
                firstUse[use.plan.name] = where;
                result.images.push_back (std::move (use.plan));
                continue;
            }

            auto& plan = result.images[found->second];
            plan.gears.addIfNotAlreadyThere (layout.gear);
            if (use.plan.kind == Kind::background)
            {
                // A blank plan receives this layout's labels, scales and bezels for the
                // comparison; the stored plan keeps those of its first layout.
                ImagePlan face;
                describeFace (panel, layout, face);
                if (! sameFace (face, plan))
                    facesDiffer.insert (plan.name);
            }
            // A knob strip that another use reads as the ten-column grid (a fat knob) is drawn as that grid
            // when it comes out wider than tall: the strip's readers then read it as the grid too.
            const bool gridServesBoth = plan.kind == Kind::knob && use.plan.kind == Kind::knob && plan.frames == use.plan.frames
                                        && plan.frames >= 10 && plan.frames % 10 == 0
                                        && 10 * (juce::int64) plan.frameWidth >= (juce::int64) (plan.frames / 10) * plan.frameHeight;
            // 100 frames of 64 x 64 make a grid of 640 x 640, which passes, as equal sides do;
            // frames of 64 x 80 make 640 x 800 and go on to the conflict below. The stored frame
            // size decides.
            if (plan.grid != use.plan.grid && gridServesBoth)
                plan.grid = true;
            // Otherwise a strip read as the grid shows slices of the other's frames.
            else if (plan.kind != use.plan.kind || plan.frames != use.plan.frames || plan.grid != use.plan.grid)
                result.problems.add (use.plan.name + ": " + where + (use.plan.grid ? " (grid)" : "") + " conflicts with "
                                     + firstUse[use.plan.name] + (plan.grid ? " (grid)" : "") + " (the first use wins)");
        }
    }

    // Icons come after the layouts, so a panel picture of the same name wins. Two icons that share
    // a store name become one plan without a problem line.
    for (const auto& icon : icons)
    {
        const auto name = storeName (icon);
        if (name.isEmpty())
            continue;
        if (const auto found = planOf.find (name); found != planOf.end())
        {
            if (result.images[found->second].kind != Kind::icon)
                result.problems.add (name + ": a browser icon conflicts with " + firstUse[name] + " (the first use wins)");
            continue;
        }
        ImagePlan plan;
        plan.name = name;
        plan.gear = "gear browser";
        plan.kind = Kind::icon;
        plan.frameWidth = iconWidth;
        plan.frameHeight = iconHeight;
        planOf[name] = result.images.size();
        firstUse[name] = "a browser icon";
        result.images.push_back (std::move (plan));
    }

    // Labels, scales and bezels only on a background whose layouts agree on them; then the labels, in a
    // size a player reads in the slot, and the title where no widget is.
    for (auto& plan : result.images)
    {
        if (plan.kind != Kind::background)
            continue;
        // Widgets, boxes and extent stay, since the title must still avoid them and an amp's
        // control panel is built around the extent.
        if (facesDiffer.count (plan.name) > 0)
        {
            result.problems.add (plan.name + ": its layouts (" + plan.gears.joinIntoString (", ") + ") differ in labels, scales or bezels: it shows none");
            plan.labels.clear();
            plan.knobs.clear();
            plan.meters.clear();
        }
        // Must run before the bounds are taken, which read the shown rows and the control panel it
        // sets.
        if (plan.look == Look::amp)
            planAmpFace (plan);
        auto bounds = juce::Rectangle<int> (plan.frameWidth, plan.frameHeight).reduced (4);
        if (! plan.controlPanel.isEmpty()) // on the control panel, in the rows the amp view shows
            bounds = plan.controlPanel.getIntersection (plan.shown).reduced (4, 2);
        // The widgets a player sees: in the rows the amp view shows, on the picture.
        const auto seen = plan.shown.isEmpty() ? juce::Rectangle<int> (plan.frameWidth, plan.frameHeight) : plan.shown;
        std::vector<ImagePlan::Label> wanted;
        std::vector<juce::Rectangle<int>> wantedBoxes;
        // Until placeLabels runs, a label's area is its widget's rectangle. Labels of widgets
        // centred outside the shown rows are dropped here without a problem line. Both vectors
        // grow together, because placeLabels pairs them by index.
        for (size_t i = 0; i < plan.labels.size(); ++i)
            if (seen.contains (plan.labels[i].area.getCentre()))
            {
                wanted.push_back (plan.labels[i]);
                wantedBoxes.push_back (plan.labelBoxes[i]);
            }
        // The least height follows from the slot's scale: at 0.5 screen pixels per picture pixel,
        // capitals of 7.5 screen pixels need 15 in the picture.
        plan.labels = labels::placeLabels (wanted, wantedBoxes, bounds, plan.widgets, plan.boxes, labels::smallestLabelHeight (plan.shownScale));
        plan.labelBoxes.clear();
        // Walks both lists in step. If "INPUT GAIN" and "BASS" are wanted and just "BASS" is
        // placed, the first does not end in "BASS" and is reported, and the second matches. "INPUT
        // GAIN" shortened to "GAIN" matches as well.
        for (size_t i = 0, placed = 0; i < wanted.size(); ++i)
        {
            // Placed labels keep the order wanted; a shortened one ends as its whole text does.
            if (placed < plan.labels.size() && wanted[i].text.endsWith (plan.labels[placed].text))
                ++placed;
            else
                result.problems.add (plan.name + ": no place for the label \"" + wanted[i].text + "\"");
        }
        // The title is placed last and gets what is left. Labels count by their ink, not their
        // whole area, which leaves it more room.
        auto taken = plan.widgets;
        for (const auto& label : plan.labels)
            taken.push_back (labels::inkOf (label));
        plan.title = labels::placeTitle (plan, taken);
    }

    // Names are unique here, so the order is fully determined. The indices in planOf no longer
    // hold after this.
    std::sort (result.images.begin(), result.images.end(), [] (const ImagePlan& a, const ImagePlan& b) { return a.name < b.name; });
    return result;
}

juce::MemoryBlock drawPack (const std::vector<ImagePlan>& images)
{
    // Drawing stays on this thread (the framework's typefaces load glyphs unguarded); PNG encoding, most of
    // the time, runs beside it on the other cores. A few images at most wait, and records keep plan order.
    // The streams write into blocks of their own (a stream's block is copied out at the end), a picture's
    // reserved ahead: left to grow itself, a stream adds at most a megabyte at a time, copying it all.
    const auto encode = [] (juce::Image image)
    {
        juce::MemoryBlock png;
        {
            juce::MemoryOutputStream stream (png, false);
            // Reserves one byte per pixel: 2,000,000 for a picture of 2000 x 1000.
            stream.preallocate ((size_t) image.getWidth() * (size_t) image.getHeight());
            juce::PNGImageFormat().writeImageToStream (image, stream);
        } // the stream trims the block to what it wrote
        return png;
    };
    const auto workers = (size_t) juce::jlimit (1, 8, juce::SystemStats::getNumCpus());
    std::deque<std::future<juce::MemoryBlock>> encoding;
    juce::MemoryBlock packed;
    {
        juce::MemoryOutputStream pack (packed, false);
        size_t written = 0;
        // Takes the oldest future and waits for it, so records follow the plans even when a later
        // picture finishes encoding first. The counter advances in step with the queue.
        const auto writeNext = [&]
        {
            const auto png = encoding.front().get();
            encoding.pop_front();
            GraphicsPack::writeRecord (pack, images[written++].name, png.getData(), png.getSize());
        };

        for (const auto& plan : images)
        {
            // draw is evaluated as an argument, so it finishes on this thread before the task
            // starts. The launch policy forces a separate thread; the default could put the
            // encoding off until get.
            encoding.push_back (std::async (std::launch::async, encode, draw (plan)));
            // With 8 workers the ninth picture makes this wait for the oldest, which bounds the
            // memory held by pictures in flight.
            if (encoding.size() > workers)
                writeNext();
        }
        // Drained inside this scope, while the pack stream still exists; its end then trims the
        // block that is returned.
        while (! encoding.empty())
            writeNext();
    }
    return packed;
}

// For plans of 100, 300, 200 and 400 pixels in two parts, the running sums are 0, 100, 400, 600
// and 1000. Half is 500, first reached at index 3, so the parts are plans 0 to 2 and plan 3. A
// part can be empty: a single plan in two parts goes to the first.
juce::Range<int> partOf (const std::vector<ImagePlan>& images, int part, int parts)
{
    parts = juce::jmax (1, parts);
    part = juce::jlimit (0, parts - 1, part);
    std::vector<juce::int64> before { 0 }; // pixels of the plans before each index
    for (const auto& plan : images)
        before.push_back (before.back() + (juce::int64) plan.width() * plan.height());
    // The first index whose plans before it hold at least k / parts of the pixels.
    const auto cut = [&] (int k)
    {
        // The last cut is the end itself: a search for the total would stop before trailing plans
        // that have no pixels.
        if (k >= parts)
            return (int) images.size();
        // Multiplied before dividing, in 64 bits, so the share is not rounded down early.
        const auto share = before.back() * k / parts;
        return (int) (std::lower_bound (before.begin(), before.end(), share) - before.begin());
    };
    return { cut (part), juce::jmax (cut (part), cut (part + 1)) };
}

void checkUses (Result& result, const std::vector<Layout>& layouts)
{
    GraphicsStore store;
    // Reads the pack in place without a copy, so result.pack must stay unchanged while the stream
    // is in use.
    juce::MemoryInputStream packStream (result.pack, false);
    GraphicsPack::readRecords (packStream, store);
    checkUses (result, layouts, store);
}

// Problems are appended to those from planning, so a second call on the same result would list
// them twice.
void checkUses (Result& result, const std::vector<Layout>& layouts, const GraphicsStore& store)
{
    for (const auto& layout : layouts)
    {
        BuiltPanel panel (layout.text);
        BrastokGUI::loadPanelImages (store, panel.background, panel.components);
        for (const auto& use : usesOf (panel, layout))
        {
            if (use.problem.isNotEmpty())
                continue; // listed by planImages
            // A use without a widget is the background's own.
            const auto image = use.widget != nullptr ? imageOf (*use.widget) : panel.background.image;
            if (const auto problem = drawingProblem (use, image); problem.isNotEmpty())
                result.problems.add (layout.gear + ": " + use.description + " cannot draw " + use.plan.name + ": " + problem);
        }
    }
    // Icons belong to no panel widget, so the loop above does not reach them; decoding is their
    // whole test.
    for (const auto& plan : result.images)
        if (plan.kind == Kind::icon && ! store.getImage (plan.name).isValid())
            result.problems.add ("gear browser: icon " + plan.name + " does not decode");
}

Result generate (const std::vector<Layout>& layouts, const juce::StringArray& icons)
{
    auto result = planImages (layouts, icons);
    result.pack = drawPack (result.images);
    checkUses (result, layouts);
    return result;
}

//==============================================================================
RenderedPanel renderPanel (const Layout& layout, const GraphicsStore& store, int height, BrastokGUI::DirtManager* unit)
{
    BuiltPanel panel (layout.text);
    BrastokGUI::loadPanelImages (store, panel.background, panel.components);
    if (unit != nullptr)
        for (auto* widget : panel.components)
            if (auto* parameter = unit->parameterState.getParameter (widget->getComponentID()))
            {
                // Widgets of other kinds stay unbound even when their id names a parameter.
                const auto id = widget->getComponentID();
                if (auto* knob = dynamic_cast<Knob*> (widget))
                    knob->attachToParameter (*parameter, id, unit);
                else if (auto* toggle = dynamic_cast<Toggle*> (widget))
                    toggle->attachToParameter (*parameter, id, unit);
                else if (auto* hotSpot = dynamic_cast<HotSpot*> (widget))
                    hotSpot->attachToParameter (*parameter, id, unit);
            }

    const int slotHeight = height > 0 ? height : juce::jmax (1, panel.backgroundRectangle.getHeight());
    // Asked with no width, just to learn how wide the panel comes out at this height; the slot is
    // then made that wide, within limits that keep the image allocatable.
    const auto probe = BrastokGUI::PanelPlacement::compute (0, slotHeight, panel.backgroundRectangle);
    const int slotWidth = juce::jlimit (1, 16384, probe.panel.getWidth());

    juce::Component slot;
    slot.setSize (slotWidth, slotHeight);
    juce::ImageComponent backgroundView;
    BrastokGUI::placePanel (slot, backgroundView, panel.background, panel.backgroundRectangle, panel.components,
                            panel.rectangles);

    RenderedPanel rendered;
    rendered.image = juce::Image (juce::Image::ARGB, slotWidth, slotHeight, true, juce::SoftwareImageType());
    {
        juce::Graphics g (rendered.image);
        slot.paintEntireComponent (g, true);
    }

    for (auto* widget : panel.components)
    {
        RenderedPanel::Widget entry;
        entry.description = kindName (describeWidget (*widget).kind) + " \"" + widget->getComponentID() + "\"";
        entry.bounds = widget->getBounds();
        // A VectorKnob counts as having no picture, whatever imageOf returns for it.
        entry.hasImage = imageOf (*widget).isValid() && dynamic_cast<VectorKnob*> (widget) == nullptr;

        if (entry.hasImage && ! entry.bounds.isEmpty())
        {
            // Painted on its own transparent image, because in the slot the background behind it
            // would hide whether the widget drew anything. Widgets with empty bounds are skipped
            // and stay not visible.
            juce::Image alone (juce::Image::ARGB, entry.bounds.getWidth(), entry.bounds.getHeight(), true, juce::SoftwareImageType());
            {
                juce::Graphics g (alone);
                widget->paintEntireComponent (g, true);
            }
            const juce::Image::BitmapData pixels (alone, juce::Image::BitmapData::readOnly);
            // Both loops stop at the first pixel that is not fully transparent.
            for (int y = 0; y < alone.getHeight() && ! entry.visible; ++y)
                for (int x = 0; x < alone.getWidth() && ! entry.visible; ++x)
                    entry.visible = pixels.getPixelColour (x, y).getAlpha() > 0;
        }
        rendered.widgets.push_back (entry);
    }

    slot.removeAllChildren(); // the widgets go with the panel, after the slot lets them go
    return rendered;
}
} // namespace vandrel::panelimages
