#pragma once

#include "core/DirtManager.h"
#include "core/GearProcessor.h"
#include "gui/GraphicsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The panel images of the graphics pack, drawn from the layout texts. Every image that a layout names
// is read from the widgets that createComponentsFromXml builds, as a panel reads it, and drawn with
// JUCE at twice the layout's size per frame, laid out as its widget reads it. Nothing is copied from
// anywhere: the same texts and the same generator give the same bytes. All on the message thread.
namespace vandrel::panelimages
{
// Raise when a drawing or the layout of a picture changes: installed packs are then drawn again.
constexpr int generatorVersion = 7;

// What a player reads on a panel at the editor's 100 % scale: the least height of a label's capitals
// (screen pixels) and the least contrast of its ink against the face behind it.
constexpr float minimumCapPixels = 7.0f;
constexpr double minimumContrast = 4.5;

// The contrast of two colours as the web's readability rules measure it: (L1 + 0.05) / (L2 + 0.05) of
// their relative luminances, lighter over darker; 1 to 21.
double contrastRatio (juce::Colour a, juce::Colour b);

// How a unit's panel looks: the drawing family of its layout. Player panels keep the plain look.
enum class Look
{
    plain,
    amp,   // in the rows the editor's amp view shows: a control panel (knobs with a 0-10 scale, jewel
           // lamp, every knob and switch labelled) and grille cloth with the name plate
    pedal, // enclosure in the model's colour, footswitch and LED
    rack   // rack face or mixing strip with screws, engraved labels, meter bezels
};

struct Layout
{
    struct Parameter
    {
        juce::String id;
        juce::String name;      // the parameter's display name
        float defaultValue = 0; // its default, 0..1 of its range
    };

    juce::String gear;     // the gear's catalogue name
    juce::String text;     // its layout text
    Look look = Look::plain;
    juce::String family;   // the family folder the layout comes from (faceplate colour of the amps)
    std::vector<Parameter> parameters; // the unit's parameters; a widget without one is labelled by its id
    juce::String name;     // the name the unit shows in the footer and the browser; empty: `gear`
    int slotHeight = 0;    // the height of the slot that shows the panel in the editor at 100 %; 0: the
                           // background's own height
};

// A new unit whose panel is the registered layout of `gear` (the empty unit when none is).
std::unique_ptr<GearProcessor> unitOf (const juce::String& gear);

// Every text of the layout table (gear/GearLayoutTable.h), in its order, with its look and its unit's
// parameters.
std::vector<Layout> registeredLayouts();

enum class Kind
{
    background,
    knob,
    switch3,
    toggle,
    vu,
    hotspot,
    icon // a gear browser row's icon: one frame of iconWidth x iconHeight
};

// The gear browser's rows draw icons into 36 x 28 pixels: they are drawn at twice that.
constexpr int iconWidth = 72;
constexpr int iconHeight = 56;

// Every icon file that the gear browser's catalogue names.
juce::StringArray registeredIcons();

// The picture that one store name stands for, taken from its first use.
struct ImagePlan
{
    struct Label
    {
        juce::String text;
        juce::Rectangle<int> area; // image pixels
        bool upright = false;      // turned a quarter to the left, read upwards (a label in a narrow gap);
                                   // its area is then as wide as a label is high
    };

    juce::String name;         // the store name: the text after the last "/"
    juce::String gear;         // the layout of the first use
    Kind kind = Kind::background;
    int frameWidth = 0;        // twice the layout's w and h
    int frameHeight = 0;
    int frames = 1;            // frames the widget reads (a background has one)
    bool grid = false;         // ten columns, frames down each column; else one vertical strip
    int span = 0;              // knob and meter: frame k shows min(k / span, 1) of the travel
    bool horizontal = false;   // knob: a slider
    bool fat = false;          // knob: a fader
    juce::Array<juce::Rectangle<int>> areas; // hot spot: areas at image scale, as the layout writes them
    juce::StringArray gears;   // every layout that uses the name
    juce::String unitName;     // background: the shown name of its first layout's unit
    float shownScale = 0.5f;   // background: screen pixels per picture pixel in its first layout's slot at 100 %
    Look look = Look::plain;   // of the first use
    juce::String family;       // of the first use
    juce::String id;           // widget id of the first use
    juce::Rectangle<int> face; // toggle: the part of the frame that no other widget covers
    // Background: what every widget of every layout that uses it draws (image pixels: a knob the square
    // around its disc, a stacked toggle its free part, the others their rectangles), the knob and meter
    // rectangles of its layouts, its labels (what its layouts' knobs, switches and selectors do) and its
    // title, placed where no widget is; a background whose layouts differ in these shows none of them.
    std::vector<juce::Rectangle<int>> widgets;
    std::vector<juce::Rectangle<int>> boxes; // background: what a player takes each of those widgets for (a
                                             // rotary knob the square centred in its rectangle, hot spots
                                             // their areas, the others their rectangles)
    juce::Rectangle<int> extent; // background: the union of those widgets' whole rectangles
    std::vector<juce::Rectangle<int>> knobs;
    std::vector<juce::Rectangle<int>> meters;
    std::vector<Label> labels;
    std::vector<juce::Rectangle<int>> labelBoxes; // while planning: the box (as `boxes`) of each label's widget
    Label title;
    // Amp background: the rows the editor's amp view shows, the control panel around the widgets and
    // the grille cloth that carries the name plate (image pixels; empty on other looks).
    juce::Rectangle<int> shown, controlPanel, grille;

    int width() const noexcept;
    int height() const noexcept;
    // Frame k's cell in the picture.
    juce::Rectangle<int> cell (int k) const noexcept;
};

struct Result
{
    juce::MemoryBlock pack;     // "newgfx.dat": one PNG record per image, sorted by name
    std::vector<ImagePlan> images;
    // Uses the widget cannot draw and names used with conflicting kinds or frames (the first use
    // wins), one line each in layout order.
    juce::StringArray problems;
};

// Plans, draws and packs every image that `layouts` name and every icon of `icons` (store names), then
// reads the pack back into a store and checks each use: the widget's frames at its minimum and maximum
// must lie inside its picture, and every icon must decode. The three steps follow.
Result generate (const std::vector<Layout>& layouts, const juce::StringArray& icons = {});

// The plans alone, sorted by name, and the problems found in planning; the pack stays empty.
Result planImages (const std::vector<Layout>& layouts, const juce::StringArray& icons = {});

// The pack of the pictures of `images`, one record each in their order.
juce::MemoryBlock drawPack (const std::vector<ImagePlan>& images);

// The plans of part `part` (0 to parts - 1) of `parts`: consecutive runs of about the same number of pixels,
// so that the parts drawn side by side take about the same time, and their packs, joined in order, are the
// pack of every plan byte for byte (a pack is its records one after another).
juce::Range<int> partOf (const std::vector<ImagePlan>& images, int part, int parts);

// Reads `result.pack` as a panel does and adds the problems of each use of `layouts` and of each icon.
void checkUses (Result& result, const std::vector<Layout>& layouts);
// The same with `store` holding the records of `result.pack`: the images it decodes stay in its cache.
void checkUses (Result& result, const std::vector<Layout>& layouts, const GraphicsStore& store);

// The images one layout names as the generator plans them, nothing drawn: the store names it would draw,
// and the uses it cannot draw, one line each as in Result::problems.
struct LayoutImages
{
    juce::StringArray drawn;
    juce::StringArray problems;
};

LayoutImages imagesOf (const Layout& layout);

// The picture of one plan.
juce::Image draw (const ImagePlan& plan);
// The picture `picture` of a background's plan with its labels taken away: drawn again without them where
// they lie (tests read the labels as what differs).
juce::Image withoutLabels (const ImagePlan& plan, const juce::Image& picture);

// A key over the layout texts, the icon names and generatorVersion, 16 hex digits: equal keys, equal packs.
juce::String cacheKey (const std::vector<Layout>& layouts, const juce::StringArray& icons = {});

// One panel as a gear slot of `height` pixels shows it (0: the background's own height), built, given
// its images from `store` and placed by the toolkit's own code, and painted.
struct RenderedPanel
{
    struct Widget
    {
        juce::String description; // kind and id
        juce::Rectangle<int> bounds;
        bool hasImage = false;    // the widget holds a picture
        bool visible = false;     // painting the widget alone leaves a pixel that is not transparent
    };

    juce::Image image;
    std::vector<Widget> widgets;
};

// With `unit`, every widget whose id names one of its parameters is bound to it first (at its default).
RenderedPanel renderPanel (const Layout& layout, const GraphicsStore& store, int height = 0,
                           BrastokGUI::DirtManager* unit = nullptr);
} // namespace vandrel::panelimages
