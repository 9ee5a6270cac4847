#pragma once

#include "tools/vandrel-panel-images/PanelImages.h"

#include <vector>

// The labels and titles of the panel pictures: their words, their size (capitals a player reads at the
// editor's 100 % scale), their place beside their widgets and their ink (a contrast a player reads against
// the face behind them). All on the message thread, as the drawing.
namespace vandrel::panelimages::labels
{
// "lowCut" -> "Low Cut", "CRGain" -> "CR Gain", "hp_freq" -> "Hp Freq", "gain2" -> "Gain 2".
juce::String wordsOf (const juce::String& id);

// The text that a panel shows for widget `id`: what the layout's help text says it does, else the
// parameter's display name, else the id; in words with spaces (an id's or a run-together name's words
// split apart); in capitals.
juce::String labelText (const Layout& layout, const juce::String& id, const juce::String& help);

// The bold font of a label or title `height` picture pixels high (its glyphs fill 0.78 of it).
juce::Font boldFont (float height);
// The width a label or title of `height` takes: its text in the bold font and half a height of margin.
int textWidth (const juce::String& text, int height);

// The part of a label (picture pixels) that its capitals ink, with a pixel of margin: what keeps off
// widgets, other labels and the face's edges.
juce::Rectangle<int> inkOf (const ImagePlan::Label& label);

// The smallest label height (picture pixels) whose capitals are at least minimumCapPixels high on the
// screen where `shownScale` screen pixels show one picture pixel.
int smallestLabelHeight (float shownScale);

bool touchesAny (juce::Rectangle<int> area, const std::vector<juce::Rectangle<int>>& taken);

// The labels of a panel's controls, all of one height, at least `smallest` (picture pixels): each below its
// widget, else above, right or left, where nothing else is; else (a small switch wedged between others, on
// another switch's plate, against a knob's box, and only for a widget in the rows shown) below or above it,
// slid along by up to half the text and moved off by up to two text heights; else in any of those places
// with its letters narrowed (down to 0.6 of their width); else the same with the leading words of a
// label of several words left off ("ORANGE PRESENCE" -> "PRESENCE"); else upright in a narrow gap beside
// it. No other widget lies nearer a label than its own (by their boxes, `boxes` beside `widgets` and
// `wantedBoxes` beside `wanted`; widgets stacked with its own do not count). When not every label finds a place so, the
// shortened texts come before the narrowed ones, then every label as wide as its widget, then the shortest
// texts first, and the labels take their places from left to right as well as smallest widget first. The
// height is the largest at which every label finds a place (at the smallest, the placing that places most
// when none does); a label that finds none is left out. `wanted` holds each widget's shown part as its area.
std::vector<ImagePlan::Label> placeLabels (const std::vector<ImagePlan::Label>& wanted, const std::vector<juce::Rectangle<int>>& wantedBoxes,
                                           juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& widgets,
                                           const std::vector<juce::Rectangle<int>>& boxes, int smallest);

// The darker or the lighter ink, whichever contrasts more with `ground`.
juce::Colour inkOn (juce::Colour ground);
// `ground` made darker or lighter, as little as it takes for inkOn to reach a contrast of `ratio` on it.
juce::Colour groundForInk (juce::Colour ground, double ratio);

// The title where no widget is: on an amp centred on its grille cloth; else (or when the grille has no
// room) the highest free band of the rows shown, centred, else at the left or right; smaller when nothing
// is free; none when no size fits.
ImagePlan::Label placeTitle (const ImagePlan& plan, const std::vector<juce::Rectangle<int>>& taken);

// A label or title: engraved on a rack face (a dark cut under light paint), printed elsewhere. A label
// squeezed into a narrow gap keeps its height and narrows its letters.
void drawText (juce::Graphics& g, const ImagePlan::Label& label, juce::Colour colour, bool engraved, bool bold = true);
} // namespace vandrel::panelimages::labels
