#pragma once

#include "tools/vandrel-panel-images/PanelImages.h"
#include "gui/layout/PanelBuilder.h"

#include <vector>

// What the widgets of a built panel ask of their pictures: each use's plan (kind, frames, size), the parts
// of the widgets a background shows and the labels its controls want, and whether a widget can draw itself
// from the picture it was given. All on the message thread.
namespace vandrel::panelimages::uses
{
// A picture's name in the store: the text after the last "/".
juce::String storeName (const juce::String& imageName);
// A widget kind's name in the lists ("knob", "toggle", ...).
juce::String kindName (Kind kind);

struct BuiltPanel
{
    explicit BuiltPanel (const juce::String& text)
    {
        BrastokGUI::createComponentsFromXml (background, text, components, rectangles, backgroundRectangle, nullptr);
    }

    BrastokGUI::GearPanelBackground background;
    juce::OwnedArray<juce::Component> components;
    juce::Array<juce::Rectangle<int>> rectangles;
    juce::Rectangle<int> backgroundRectangle;
};

struct Use
{
    ImagePlan plan;              // the picture this use asks for
    juce::String description;    // kind and id, for the lists
    juce::Component* widget = nullptr; // null for the background
    juce::String problem;        // why no picture can be planned for it
};

// The image name, kind and frames of a widget; an empty name when it names no picture.
ImagePlan describeWidget (const juce::Component& widget);

// Every use of a picture on `panel`: the background first, then the widgets in their order.
std::vector<Use> usesOf (BuiltPanel& panel, const Layout& layout);

// The parts of a panel's widgets that show on its background's picture and what a player takes them for
// (image pixels), added to `plan`; those off the picture are left out.
void addWidgetAreas (const BuiltPanel& panel, Look look, ImagePlan& plan);

// What a background shows of its first layout's widgets: the labels wanted, the knobs' scales and the
// meters' bezels.
void describeFace (const BuiltPanel& panel, const Layout& layout, ImagePlan& plan);

// Whether two layouts of one background want the same labels, scales and bezels on it.
bool sameFace (const ImagePlan& a, const ImagePlan& b);

// The picture a widget was given (none for a widget that draws without one).
juce::Image imageOf (const juce::Component& widget);

// Why the widget of `use` cannot draw its picture from `image`, or empty.
juce::String drawingProblem (const Use& use, const juce::Image& image);
} // namespace vandrel::panelimages::uses
