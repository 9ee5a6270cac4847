#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrel::gui
{
// The plug-in's typeface, made from the compiled-in font file with juce::Typeface::createSystemTypefaceFor
// and registered nowhere. The font holds Latin text only; characters it lacks ("▶", "◀") come from the
// framework's fallback font (juce::Font::setFallbackFontName) instead of the font's empty-box glyph.
// Null when the font file cannot be read.
juce::Typeface::Ptr createEmbeddedTypeface();
} // namespace vandrel::gui
