/*
 * Turns a panel's XML layout text into widgets with their rectangles, and lists the images such a
 * text names. createComponentsFromXml wraps each child of the root in an Element, which supplies
 * defaults for absent attributes, and makeWidget picks the widget class by tag. Widgets and
 * rectangles go into two arrays that share one index, while a background element fills the
 * background's own fields instead. layoutImageNames parses the text separately and makes no
 * widgets, so a new tag with an image has to be added both there and in makeWidget.
 */
#include "gui/layout/PanelBuilder.h"
#include "core/StateReading.h"
#include "gui/widgets/AreaText.h"
#include "gui/widgets/ComboBoxButtons.h"
#include "gui/widgets/HotSpot.h"
#include "gui/widgets/Meters.h"
#include "gui/widgets/Switch3.h"
#include "gui/widgets/Toggle.h"
#include "gui/widgets/VectorKnob.h"

#include <cmath>
#include <limits>

namespace BrastokGUI
{
namespace LayoutNumbers
{
// Reads a whole number from layout text, dropping any fraction: 12.9 gives 12 and -3.7 gives -3.
// NaN and infinity give 0.
int readNumber (const juce::String& text) noexcept
{
    const double value = vandrel::state::readDouble (text);
    if (! std::isfinite (value))
        return 0;
    // Limited before the cast, because converting a double outside int's range is undefined;
    // 3000000000 becomes 2147483647.
    return (int) juce::jlimit<double> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), std::trunc (value));
}
} // namespace LayoutNumbers

namespace
{
using namespace Widgets;

// The attributes of one element, with the layout's defaults for absent ones.
struct Element
{
    // Refers to the parsed document without owning it, so an Element must not outlive the tree it
    // came from.
    const juce::XmlElement& xml;

    juce::String text (const char* name) const { return xml.getStringAttribute (name); }

    // `absent` is used only when the attribute is missing; one that is present but not finite
    // gives 0 instead.
    int number (const char* name, int absent) const
    {
        return xml.hasAttribute (name) ? LayoutNumbers::readNumber (xml.getStringAttribute (name)) : absent;
    }

    // On only for exactly "true".
    bool isTrue (const char* name) const { return xml.getStringAttribute (name) == "true"; }

    // On unless exactly "false".
    bool isNotFalse (const char* name) const { return xml.getStringAttribute (name) != "false"; }

    // `absentX` stands in for a missing y as well as a missing x. With only x="5" and absentX 10
    // the result is (5, 10, 10, 10).
    juce::Rectangle<int> rectangle (int absentX) const
    {
        return { number ("x", absentX), number ("y", absentX), number ("w", 10), number ("h", 10) };
    }

    // (x2, y2, w2, h2) relative to the widget; the size defaults to the widget's.
    juce::Rectangle<int> hitRectangle() const
    {
        // Only the size of this rectangle is used. A widget with w="40" h="30" and just h2="12"
        // gets (0, 0, 40, 12).
        const auto r = rectangle (10);
        return { number ("x2", 0), number ("y2", 0), number ("w2", r.getWidth()), number ("h2", r.getHeight()) };
    }
};

// Sets what both knob tags share; VectorKnob is passed here as a Knob.
void fillKnob (Knob& knob, const Element& e, PopupManager* popup)
{
    knob.setComponentID (e.text ("id"));
    knob.imageName = e.text ("image");
    knob.frameCount = e.number ("frames", 60);
    knob.reverse = e.isTrue ("reverse");
    knob.tagText = e.text ("text");
    knob.fat = e.isTrue ("fat");
    knob.stepped = e.isTrue ("stepped");
    // Tempo mode, offset, slider style and popup manager are touched only when the layout or
    // caller asks for it; otherwise the knob keeps the values it was constructed with.
    if (e.isTrue ("tempo"))
        knob.tempoMode = true;
    if (! e.isNotFalse ("wantsOffset"))
        knob.wantsOffset = false;
    if (e.text ("orientation") == "horizontal")
        knob.setSliderStyle (juce::Slider::LinearHorizontal);
    if (popup != nullptr)
        knob.popupManager = popup;
}

// Makes the widget for one element and fills it from the attributes; position and size are left to
// the caller. An unknown tag gives null, which the caller skips.
std::unique_ptr<juce::Component> makeWidget (const Element& e, PopupManager* popup)
{
    const auto& xml = e.xml;

    if (xml.hasTagName ("knob"))
    {
        auto knob = std::make_unique<Knob>();
        fillKnob (*knob, e, popup);
        knob->hitTestRect = e.hitRectangle();
        knob->useHitTestRect = e.isTrue ("hasHitTest");
        return knob;
    }

    if (xml.hasTagName ("vectorknob"))
    {
        auto knob = std::make_unique<VectorKnob>();
        fillKnob (*knob, e, popup);
        return knob;
    }

    if (xml.hasTagName ("toggle"))
    {
        auto toggle = std::make_unique<Toggle>();
        toggle->setComponentID (e.text ("id"));
        toggle->imageName = e.text ("image");
        toggle->hitTestRect = e.hitRectangle();
        // JUCE takes group 0 to mean no radio group, so only groups from 1 up are set.
        if (const int group = AreaText::readInteger (e.text ("radio")); group >= 1)
            toggle->setRadioGroupId (group);
        return toggle;
    }

    if (xml.hasTagName ("combo"))
    {
        auto combo = std::make_unique<ComboBoxButtons>();
        combo->setComponentID (e.text ("id"));
        // Empty entries keep their place in the list: "A;;B" gives three items, of which the menu
        // shows A with id 1 and B with id 3. Without the attribute the combo's own items stay.
        if (const auto itemText = e.text ("items"); itemText.isNotEmpty())
            combo->items = juce::StringArray::fromTokens (itemText, ";", {});
        // Through the root menu: the framework's addItem refuses an empty text, which would shift the
        // ids of the items after it.
        for (int i = 0; i < combo->items.size(); ++i)
            if (combo->items[i].isNotEmpty())
                combo->getRootMenu()->addItem (i + 1, combo->items[i]);
        return combo;
    }

    if (xml.hasTagName ("hotspot"))
    {
        auto hotSpot = std::make_unique<HotSpot>();
        hotSpot->setComponentID (e.text ("id"));
        hotSpot->imageName = e.text ("image");
        // The same w and h that createComponentsFromXml stores as this widget's rectangle.
        const auto r = e.rectangle (10);
        hotSpot->referenceWidth = (float) r.getWidth();
        hotSpot->referenceHeight = (float) r.getHeight();
        // Text, parsed areas and count are set together so that they agree; without the attribute
        // all three keep their defaults.
        if (const auto areasText = e.text ("hotspots"); areasText.isNotEmpty())
        {
            hotSpot->areasText = areasText;
            hotSpot->areas = AreaText::readHalvedAreas (areasText);
            hotSpot->areaCount = hotSpot->areas.size();
        }
        return hotSpot;
    }

    if (xml.hasTagName ("switch3"))
    {
        auto toggleSwitch = std::make_unique<Switch3>();
        toggleSwitch->setComponentID (e.text ("id"));
        toggleSwitch->switchImageName = e.text ("image");
        toggleSwitch->tagText = e.text ("text");
        toggleSwitch->switchHitTestRect = e.hitRectangle();
        toggleSwitch->positionCount = e.number ("frames", 3);
        return toggleSwitch;
    }

    if (xml.hasTagName ("vu"))
    {
        auto meter = std::make_unique<VUMeter>();
        meter->setComponentID (e.text ("id"));
        meter->imageName = e.text ("image");
        meter->frameCount = e.number ("frames", 60);
        // Assigned either way, unlike in fillKnob, so the meter's own default never applies.
        meter->wantsOffset = e.isNotFalse ("wantsOffset");
        meter->fat = e.isTrue ("fat");
        return meter;
    }

    return nullptr;
}
} // namespace

// Replaces the panel's whole content. The old widgets are deleted here, so a caller must not keep
// pointers to them across this call.
void createComponentsFromXml (GearPanelBackground& background, const juce::String& layoutText,
                              juce::OwnedArray<juce::Component>& components,
                              juce::Array<juce::Rectangle<int>>& rectangles,
                              juce::Rectangle<int>& backgroundRectangle,
                              Widgets::PopupManager* popup)
{
    // A menu of an old widget refers to it (a knob's shows its value box): close them all first.
    for (auto* component : components)
        if (auto* binding = dynamic_cast<ParameterBinding*> (component); binding != nullptr && binding->isAutomationMenuShowing())
            juce::PopupMenu::dismissAllActiveMenus();

    background.image = {};
    rectangles.clear();
    components.clear (true);

    // Text that does not parse leaves both arrays empty, while backgroundRectangle and the
    // background's name and size stay as they were.
    const auto root = juce::parseXML (layoutText);
    if (root == nullptr)
        return;

    for (const auto* child : root->getChildIterator())
    {
        const Element element { *child };

        if (child->hasTagName ("background"))
        {
            // With several background elements the last one wins. Its position defaults to 0,
            // where a widget's defaults to 10.
            background.imageName = element.text ("image");
            background.width = element.number ("w", 10);
            background.height = element.number ("h", 10);
            backgroundRectangle = element.rectangle (0);
            continue;
        }

        if (auto widget = makeWidget (element, popup))
        {
            // Added only once a widget exists, so that rectangles[i] belongs to components[i] even
            // after an unknown tag. The release hands ownership to `components`.
            rectangles.add (element.rectangle (10));
            components.add (widget.release());
        }
    }
}

// Gives the image names without empty ones or repeats, the background's first; text that does not
// parse gives an empty list.
juce::StringArray layoutImageNames (const juce::String& layoutText)
{
    juce::StringArray imageNames;
    const auto root = juce::parseXML (layoutText);
    if (root == nullptr)
        return imageNames;
    // The elements whose picture the slot loads (of backgrounds the last); a combo list has none.
    juce::String background;
    for (const auto* child : root->getChildIterator())
    {
        // Overwritten by each background, matching createComponentsFromXml, where the last one
        // counts too.
        if (child->hasTagName ("background"))
            background = child->getStringAttribute ("image");
        else
            for (const auto* tag : { "knob", "vectorknob", "switch3", "toggle", "hotspot", "vu" })
                if (child->hasTagName (tag))
                    imageNames.add (child->getStringAttribute ("image"));
    }
    // Inserted even when empty, as the next step drops empty names. Backgrounds "a" and "b" with
    // two knobs using "k" give "b", "k".
    imageNames.insert (0, background);
    imageNames.removeEmptyStrings();
    // The comparison is case-sensitive: "Dial" and "dial" both stay. The first of equal names is
    // kept, so the background holds its place in front.
    imageNames.removeDuplicates (false);
    return imageNames;
}
} // namespace BrastokGUI
