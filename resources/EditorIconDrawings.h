#pragma once

#include <juce_graphics/juce_graphics.h>

// The drawings of the editor's header and footer icons, for the compiled-in image table
// (resources/ImageDrawings.cpp). Each draws white on a transparent image of width x height pixels,
// except the lit power switch, which is the accent orange.
namespace vandrel::resources::editor
{
void drawJackIcon (juce::Graphics& g, float w, float h);   // a jack plug: sleeve, ring, tip
void drawTunerIcon (juce::Graphics& g, float w, float h);  // a tuning fork
void drawMidiIcon (juce::Graphics& g, float w, float h);   // a five-pin socket
void drawHQIcon (juce::Graphics& g, float w, float h);     // the letters H and Q as strokes
void drawWideIcon (juce::Graphics& g, float w, float h);   // two arrows pointing apart
void drawHelpIcon (juce::Graphics& g, float w, float h);   // a question mark in a circle
void drawCogIcon (juce::Graphics& g, float w, float h);    // a cog wheel
void drawMenuIcon (juce::Graphics& g, float w, float h);   // three bars
void drawPedalIcon (juce::Graphics& g, float w, float h);  // a stomp box with its knobs and switch
void drawAmpIcon (juce::Graphics& g, float w, float h);    // an amp head with a knob row
void drawFXIcon (juce::Graphics& g, float w, float h);     // a rack unit with sliders
void drawPowerIconOff (juce::Graphics& g, float w, float h);
void drawPowerIconOrange (juce::Graphics& g, float w, float h);
} // namespace vandrel::resources::editor
