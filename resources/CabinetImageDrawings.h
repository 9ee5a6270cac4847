#pragma once

#include <juce_graphics/juce_graphics.h>

// The drawings of the cabinet panels' pictures, for the compiled-in image table (resources/ImageDrawings.cpp).
// Each draws white on a transparent image of width x height pixels.
namespace vandrel::resources::cabinet
{
void drawIcon45 (juce::Graphics& g, float w, float h);       // an angle of 45 degrees with its arc
void drawPhaseIcon (juce::Graphics& g, float w, float h);    // the polarity sign: a circle crossed by a slash
void drawCabIcon (juce::Graphics& g, float w, float h);      // a cabinet front with four speakers
void drawDownloadIcon (juce::Graphics& g, float w, float h); // an arrow down into a tray
void drawIRLogo (juce::Graphics& g, float w, float h);       // the letters I and R as strokes

// The speaker the 3D stage draws over the cabinet picture: basket, cone rings and dust cap.
void drawSpeaker (juce::Graphics& g, float w, float h);

// Microphone `index` of GearNames::cabMicNames() seen from above, its capsule at (w / 4, h / 8) and its
// body running down, or turned by 45 degrees about the capsule.
void drawMicrophone (juce::Graphics& g, float w, float h, int index, bool angled);
} // namespace vandrel::resources::cabinet
