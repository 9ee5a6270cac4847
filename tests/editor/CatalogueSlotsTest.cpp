#include "tests/editor/EditorRig.h"

#include "browser/MenuCatalogue.h"
#include "editor/slots/AmpHelperMenu.h"
#include "gui/GraphicsStore.h"
#include "gui/layout/PanelBuilder.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Knob.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/RegisteredPack.h"
#include "tools/vandrel-panel-images/PanelImages.h"
#include "tools/vandrel-panel-images/PanelLabels.h"

#include <thread>

using vandrel::test::EditorRig;
using RadeRedavuvo2::ZevoZeveviz;
using vandrel::test::buildsPanelFor;

namespace
{
// The image names a panel's widgets ask the store for (background first), without the folders.
juce::StringArray imageNamesOf (const BrastokGUI::GearPanelBackground& background, const juce::OwnedArray<juce::Component>& widgets)
{
    using namespace BrastokGUI::Widgets;
    juce::StringArray names { background.imageName };
    for (auto* c : widgets)
    {
        if (auto* s = dynamic_cast<Switch3*> (c))
            names.add (s->switchImageName);
        else if (auto* k = dynamic_cast<Knob*> (c))
            names.add (k->imageName);
        else if (auto* t = dynamic_cast<Toggle*> (c))
            names.add (t->imageName);
        else if (auto* h = dynamic_cast<HotSpot*> (c))
            names.add (h->imageName);
        else if (auto* m = dynamic_cast<VUMeter*> (c))
            names.add (m->imageName);
    }
    names.removeEmptyStrings();
    for (auto& n : names)
        n = n.fromLastOccurrenceOf ("/", false, false);
    return names;
}

// The pictures a built panel asked for and did not get.
juce::StringArray missingImages (ZevoZeveviz& slot)
{
    using namespace BrastokGUI::Widgets;
    juce::StringArray missing;
    const auto check = [&] (const juce::String& name, const juce::Image& image)
    {
        if (name.isNotEmpty() && ! image.isValid())
            missing.add (name);
    };
    BrastokGUI::GearPanelBackground background;
    juce::OwnedArray<juce::Component> widgets;
    juce::Array<juce::Rectangle<int>> rectangles;
    juce::Rectangle<int> area;
    BrastokGUI::createComponentsFromXml (background, slot.guiXml, widgets, rectangles, area, nullptr);
    check (background.imageName, slot.backgroundView.getImage());
    for (auto* c : slot.newestProcessor->panelComponents)
    {
        if (auto* s = dynamic_cast<Switch3*> (c))
            check (s->switchImageName, s->image);
        else if (auto* k = dynamic_cast<Knob*> (c))
            check (k->imageName, k->image);
        else if (auto* t = dynamic_cast<Toggle*> (c))
            check (t->imageName, t->image);
        else if (auto* h = dynamic_cast<HotSpot*> (c))
            check (h->imageName, h->image);
        else if (auto* m = dynamic_cast<VUMeter*> (c))
            check (m->imageName, m->image);
    }
    return missing;
}

// A store with a small picture under every name the panel-image generator draws: the names of the
// registered layouts.
void fillStoreFromTheRegistry (GraphicsStore& store)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    juce::StringArray names;
    for (const auto& layout : vandrel::panelimages::registeredLayouts())
    {
        BrastokGUI::GearPanelBackground background;
        juce::OwnedArray<juce::Component> widgets;
        juce::Array<juce::Rectangle<int>> rectangles;
        juce::Rectangle<int> area;
        BrastokGUI::createComponentsFromXml (background, layout.text, widgets, rectangles, area, nullptr);
        names.addArray (imageNamesOf (background, widgets));
    }
    names.removeDuplicates (false);
    for (const auto& name : names)
        store.addRecord (name, png.getMemoryBlock());
}

// Every catalogue id in the slot of its kind builds its panel: each picture its layout names is in the
// generated pack, the custom panels (cabinet and IR loaders, the model and snapshot players) fill the
// slot, and the widgets of the unit before are gone from the slot.
TEST (CatalogueSlots, EveryUnitBuildsItsPanelInItsSlot)
{
    EditorRig rig;
    auto& p = *rig.processor;
    auto& editor = rig.open();
    editor.setSize (922, 530);
    GraphicsStore store;
    fillStoreFromTheRegistry (store);

    struct Kind { ZevoZeveviz* slot; std::span<const MenuCatalogue::Row> rows; int view; };
    const Kind kinds[] = { { &p.ampSlot, MenuCatalogue::ampRows(), 1 }, { p.preSlots[0], MenuCatalogue::pedalRows(), 0 },
                           { p.postSlots[0], MenuCatalogue::fxRows(), 3 } };
    for (const auto& kind : kinds)
    {
        auto& slot = *kind.slot;
        editor.viewController.setView (kind.view);  // a panel is built once its view shows
        slot.graphicsStore = &store;
        ASSERT_FALSE (kind.rows.empty());
        for (const auto& row : kind.rows)
        {
            const juce::String id (row.id);
            if (id == MenuCatalogue::headerId)
                continue;
            ASSERT_TRUE (buildsPanelFor (slot, id));
            auto* unit = slot.newestProcessor;
            EXPECT_EQ (missingImages (slot).joinIntoString (", "), "") << id;
            for (auto* c : slot.getChildren())
                if (c != &slot.backgroundView && slot.settingsButton.get() != c && ! unit->panelComponents.contains (c))
                    ADD_FAILURE() << id << ": a component of another unit is still in the slot";
            if (auto* custom = unit->createCustomComponent())
                EXPECT_EQ (custom->getBounds(), slot.getLocalBounds()) << id;
        }
    }

    editor.viewController.setView (2);
    for (auto* id : { "IRLoader", "CabLoader" })
    {
        auto& slot = *p.cabSlots[0];
        ASSERT_TRUE (buildsPanelFor (slot, id));
        auto* custom = slot.newestProcessor->createCustomComponent();
        ASSERT_NE (custom, nullptr) << id;
        EXPECT_EQ (custom->getBounds(), slot.getLocalBounds()) << id;
        EXPECT_TRUE (slot.meters.isEmpty());
    }
}

// What a person reads on a face, by catalogue id: its plate, and labels that must be among its labels (a
// switch named by what it does, names in words with spaces).
struct FaceCase
{
    const char* id;
    const char* plate;
    std::vector<const char*> labels;
};

const FaceCase faceCases[] = {
    { "Kosdor 1959", "Kosdor 1959", { "POWER" } },
    { "StimlexClean", "Stimlex Velvor", {} },
    { "NisrelMetal", "Nisrel Metal", {} },
    { "_Brenvi", "Brenvi+", { "POWER" } },
    { "Sitvik", "Sitvik", { "TIGHT", "MID BOOST", "GAIN BOOST", "DEEP", "POWER" } },
    { "Brovel", "Brovel", { "ULTRA TREBLE", "CLEAN VOLUME", "CRUNCH GAIN", "ULTRA FAT" } },
    { "Vildar", "Vildar", { "CHANNEL", "VOICE", "VOICE 2", "GAIN 2" } },
    { "Sitli", "Sitli", { "SHIFT BASS LEAD", "BRITE LEAD", "LOW MID BAND" } },
    { "Skanfen", "Skanfen", { "BASS", "MASTER", "POWER" } },
    { "Numro", "Numro", { "GAIN", "DEPTH", "POWER" } },
};

// The amps whose pictures a person looks at (build/gui-snapshots/): five of the second generation and
// five others; and the first amp whose view fails a check.
const juce::StringArray lookedAt { "Skanfen", "Norlex", "Rikvik", "Brelrest", "Dreslen",
                                   "Kosdor 1959", "StimlexClean", "_Brenvi", "Sitvik", "Brovel" };

// The two amps whose browser row reads otherwise than the unit's own name (the footer's, on the plate):
// by catalogue id, the browser's text.
const std::pair<const char*, const char*> browserNamesApart[] = { { "_Brenvi", "Brenvi" }, { "REMNEL", "Remnel" } };

// Rows of the amp list with no amp face: the players, whose own panel fills the slot.
const juce::StringArray playersOfTheAmpList { "SnapshotPlayer", "NAMPlayer" };

// Every amp of the catalogue in the editor's amp view at 922 x 530, with the pictures the generator draws
// for it and the helper strip shown (as under the mouse): no widget, label or name plate lies under the
// header's band, the footer's band or the strip; the editor's pixels over the plate are the plate's and
// show its name, the one the footer shows; every knob and switch is labelled in one size, the power
// switch too, and its pilot lamp lights at one place of every face. A row without an amp face fails unless
// it is one of the players.
TEST (CatalogueSlots, TheAmpViewShowsEveryAmpsWholeNamePlate)
{
    using namespace vandrel::panelimages;
    EditorRig rig;
    auto& p = *rig.processor;
    auto& editor = rig.open();
    editor.setSize (922, 530);
    editor.viewController.setView (1);

    std::vector<Layout> amps;
    for (auto& layout : registeredLayouts())
        if (layout.look == Look::amp)
            amps.push_back (std::move (layout));
    GraphicsStore store;
    const auto result = vandrel::test::registeredPanelImages (amps, store);
    auto& slot = p.ampSlot;
    slot.graphicsStore = &store;
    const auto planOf = [&result] (const juce::String& imageName) -> const ImagePlan*
    {
        const auto name = imageName.fromLastOccurrenceOf ("/", false, false);
        const auto found = std::find_if (result.images.begin(), result.images.end(), [&] (const auto& i) { return i.name == name; });
        return found != result.images.end() ? &*found : nullptr;
    };

    // What covers the amp area, in content pixels (the amp slot sits at the content's origin).
    ASSERT_EQ (slot.getScreenPosition(), editor.content.getScreenPosition());
    int coveredAbove = 0, coveredBelow = editor.content.getHeight();
    for (auto* band : std::initializer_list<juce::Component*> { &editor.topBand, &editor.header, &editor.upperAmpLine })
        coveredAbove = juce::jmax (coveredAbove, band->getBottom());
    for (auto* band : std::initializer_list<juce::Component*> { &editor.bottomBand, &editor.footer, &editor.lowerAmpLine })
        coveredBelow = juce::jmin (coveredBelow, band->getY());

    int plates = 0, rows = 0;
    juce::StringArray withoutFace, checkedCases;
    for (const auto& row : MenuCatalogue::ampRows())
    {
        const juce::String id (row.id);
        if (id == MenuCatalogue::headerId)
            continue;
        ++rows;
        ASSERT_TRUE (buildsPanelFor (slot, id));
        auto* unit = slot.newestProcessor;
        const bool failingBefore = ::testing::Test::HasFailure();

        int top = coveredAbove;
        for (auto* c : unit->panelComponents)
            if (auto* strip = dynamic_cast<AmpHelperMenu*> (c))
            {
                strip->background.setVisible (true);
                top = juce::jmax (top, strip->getBottom());
            }
        const auto clear = juce::Rectangle<int> (0, top, slot.getWidth(), coveredBelow - top);

        BrastokGUI::GearPanelBackground background;
        juce::OwnedArray<juce::Component> widgets;
        juce::Array<juce::Rectangle<int>> rectangles;
        juce::Rectangle<int> area;
        BrastokGUI::createComponentsFromXml (background, slot.guiXml, widgets, rectangles, area, nullptr);
        const auto* plan = planOf (background.imageName);
        if (plan == nullptr || plan->look != Look::amp)
        {
            withoutFace.add (id);
            continue;
        }
        ++plates;

        int labelled = 0;
        BrastokGUI::Widgets::Toggle* power = nullptr;
        for (auto* c : unit->panelComponents)
        {
            if (dynamic_cast<AmpHelperMenu*> (c) != nullptr || ! c->isVisible() || c->getBounds() == slot.getLocalBounds())
                continue; // the strip, and a custom panel over the whole slot
            EXPECT_TRUE (clear.contains (c->getBounds())) << id << ": " << c->getComponentID() << " at " << c->getBounds().toString();
            const bool control = dynamic_cast<BrastokGUI::Widgets::Knob*> (c) != nullptr
                                 || dynamic_cast<BrastokGUI::Widgets::Toggle*> (c) != nullptr
                                 || dynamic_cast<BrastokGUI::Widgets::HotSpot*> (c) != nullptr
                                 || dynamic_cast<BrastokGUI::Widgets::ComboBoxButtons*> (c) != nullptr;
            labelled += control && c->getComponentID().isNotEmpty() ? 1 : 0;
            if (c->getComponentID() == "power")
                power = dynamic_cast<BrastokGUI::Widgets::Toggle*> (c);
        }

        // Picture pixels to slot pixels: the panel's place and scale (pictures are drawn at twice the layout).
        const auto inSlot = [&] (juce::Rectangle<int> r)
        {
            return (r.toFloat() * (slot.panelScale * 0.5f)).translated ((float) slot.backgroundRectangle.getX(), (float) slot.backgroundRectangle.getY())
                .getSmallestIntegerContainer();
        };
        // Every knob, switch and selector has its label, also a small switch wedged between others (Zevros'
        // boost on the channel plate, Klukra's crunch against the master knob, upright where only a narrow
        // gap is left), all in one size, the power switch's among them; their ink lies in the clear rows.
        EXPECT_EQ ((int) plan->labels.size(), labelled) << id << ": every knob, switch and selector has its label";
        juce::StringArray labels;
        const auto size = [] (const ImagePlan::Label& label) { return label.upright ? label.area.getWidth() : label.area.getHeight(); };
        for (const auto& label : plan->labels)
        {
            EXPECT_TRUE (label.text.trim().isNotEmpty()) << id;
            EXPECT_TRUE (clear.contains (inSlot (vandrel::panelimages::labels::inkOf (label)))) << id << ": label " << label.text;
            EXPECT_EQ (size (label), size (plan->labels.front())) << id << ": label " << label.text << " in another size";
            labels.add (label.text);
        }
        ASSERT_NE (power, nullptr) << id << " has no power switch";
        EXPECT_TRUE (labels.contains ("POWER")) << id << ": " << labels.joinIntoString (", ");

        // The plate prints the name the footer and the browser show, inside the view's clear rows.
        EXPECT_EQ (plan->title.text, editor.footer.nameButton.text) << id;
        EXPECT_EQ (plan->title.text, unit->getCurrentItemName()) << id;
        const auto apart = std::find_if (std::begin (browserNamesApart), std::end (browserNamesApart),
                                         [&id] (const auto& names) { return id == names.first; });
        EXPECT_EQ (juce::String (row.name), apart != std::end (browserNamesApart) ? juce::String (apart->second) : plan->title.text) << id;
        const auto plate = inSlot (plan->title.area);
        ASSERT_FALSE (plate.isEmpty()) << id;
        EXPECT_TRUE (clear.contains (plate)) << id << ": the name plate at " << plate.toString() << " lies under a band or the strip";

        // The editor shows the plate exactly as the panel's picture draws it, its lettering lit.
        const auto shown = vandrel::test::paintToImage (editor);
        const auto picture = vandrel::test::paintToImage (slot.backgroundView);
        int differing = 0, lettering = 0;
        for (int y = plate.getY(); y < plate.getBottom(); ++y)
            for (int x = plate.getX(); x < plate.getRight(); ++x)
            {
                const auto pixel = shown.getPixelAt (x, y);
                differing += pixel != picture.getPixelAt (x - slot.backgroundView.getX(), y - slot.backgroundView.getY()) ? 1 : 0;
                lettering += pixel.getBrightness() > 0.85f && pixel.getSaturation() < 0.3f ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << id << ": pixels of the plate " << plate.toString() << " are covered";
        EXPECT_GT (lettering, plan->title.text.length() * 8) << id << ": the plate's name does not show";

        // The pilot lamp: dark while off and lit while on, centred over the top of the switch's face on
        // every amp (a switch under other widgets shows its face in its free part).
        const auto* switchPlan = planOf (power->imageName);
        ASSERT_NE (switchPlan, nullptr) << id;
        const auto face = (switchPlan->face.isEmpty() ? juce::Rectangle<int> (switchPlan->frameWidth, switchPlan->frameHeight) : switchPlan->face)
                              .toFloat() * ((float) power->getWidth() / (float) switchPlan->frameWidth);
        const auto lamp = juce::Point<float> (face.getCentreX(), face.getY() + face.getHeight() * 0.21f).toInt();
        const bool wasOn = power->getToggleState();
        power->setToggleState (false, juce::dontSendNotification);
        const auto off = vandrel::test::paintToImage (*power);
        power->setToggleState (true, juce::dontSendNotification);
        const auto on = vandrel::test::paintToImage (*power);
        power->setToggleState (wasOn, juce::dontSendNotification);
        EXPECT_GT (on.getPixelAt (lamp.x, lamp.y).getBrightness(), off.getPixelAt (lamp.x, lamp.y).getBrightness() + 0.25f)
            << id << ": no lamp lights at " << lamp.toString() << " of the power switch";

        for (const auto& c : faceCases)
            if (id == c.id)
            {
                checkedCases.add (id);
                EXPECT_EQ (plan->title.text, c.plate) << id;
                for (auto* label : c.labels)
                    EXPECT_TRUE (labels.contains (label)) << id << ": no label " << label << " in " << labels.joinIntoString (", ");
            }

        if ((::testing::Test::HasFailure() && ! failingBefore) || lookedAt.contains (id))
            vandrel::test::saveSnapshot (shown, "amp-" + juce::File::createLegalFileName (id));
    }
    EXPECT_EQ (withoutFace, playersOfTheAmpList) << "amps without an amp face";
    EXPECT_EQ (plates, rows - playersOfTheAmpList.size());
    EXPECT_EQ (checkedCases.size(), (int) std::size (faceCases));
}

// While slots swap their gear, rebuild their panels and toggle their power, a render thread's blocks
// allocate nothing, and every retired unit goes on the message thread.
TEST (CatalogueSlots, RenderingStaysAllocationFreeWhilePanelsRebuild)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP();
    EditorRig rig;
    auto& p = *rig.processor;
    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    auto& editor = rig.open();
    editor.viewController.setView (0);
    juce::StringArray pedals;
    for (const auto& row : MenuCatalogue::pedalRows())
        if (juce::String (row.id) != MenuCatalogue::headerId && pedals.size() < 2)
            pedals.add (row.id);
    ASSERT_EQ (pedals.size(), 2);

    std::atomic<bool> stop { false };
    std::atomic<size_t> allocations { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);
            {
                vandrel::test::AllocGuard guard;
                p.processBlock (buffer, midi);
                allocations += guard.allocations() + guard.frees();
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    for (int i = 0; i < 2; ++i)
        p.preSlots[i]->setGear (pedals[i], nullptr, false);
    vandrel::test::pumpFor (150);
    for (int round = 0; round < 4; ++round)
    {
        DraggableHolder::swapGearSlots (editor.viewController, 0, 1, 1);
        vandrel::test::pumpFor (50);
        editor.preHolders.holders[0]->powerButton.setToggleState (round % 2 == 0, juce::sendNotificationSync);
        vandrel::test::pumpFor (50);
    }
    stop = true;
    audio.join();
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_TRUE (p.preSlots[0]->panelBuilt);
}
} // namespace
