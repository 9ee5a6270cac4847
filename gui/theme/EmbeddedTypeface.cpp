#include "gui/theme/EmbeddedTypeface.h"

#include "resources/EmbeddedFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>

namespace vandrel::gui
{
namespace
{
// The characters that a font file maps to a glyph of its own, read from its character map.
std::set<juce::juce_wchar> charactersOf (const unsigned char* data, std::size_t size)
{
    std::set<juce::juce_wchar> characters;
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return characters;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face (library, data, (FT_Long) size, 0, &face) == 0)
    {
        FT_UInt glyph = 0;
        for (auto c = FT_Get_First_Char (face, &glyph); glyph != 0; c = FT_Get_Next_Char (face, c, &glyph))
            characters.insert ((juce::juce_wchar) c);
        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    return characters;
}

// JUCE 7.0.5 draws a character that a FreeType face lacks with the face's missing-glyph box and never
// asks its fallback font. This face splits text into runs of characters that the font holds, drawn
// from the font, and runs of others, drawn from the fallback font. Glyph numbers are character codes
// in both, as the framework's FreeType faces number them.
// [message thread: typefaces are used while painting]
class FallbackMergingTypeface : public juce::Typeface
{
public:
    FallbackMergingTypeface (juce::Typeface::Ptr ownFace, std::set<juce::juce_wchar> ownCharacters)
        : juce::Typeface (ownFace->getName(), ownFace->getStyle()),
          face (std::move (ownFace)),
          characters (std::move (ownCharacters))
    {
    }

    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }

    float getStringWidth (const juce::String& text) override
    {
        float width = 0.0f;
        forEachRun (text, [&width] (juce::Typeface* typeface, const juce::String& run)
                    { width += typeface != nullptr ? typeface->getStringWidth (run) : 0.0f; });
        return width;
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        float x = 0.0f;
        xOffsets.add (x);
        forEachRun (text,
                    [&] (juce::Typeface* typeface, const juce::String& run)
                    {
                        if (typeface == nullptr)
                        {
                            // No face draws these: empty glyphs of no width, one per character.
                            for (int i = 0; i < run.length(); ++i)
                            {
                                glyphs.add (0);
                                xOffsets.add (x);
                            }
                            return;
                        }

                        juce::Array<int> runGlyphs;
                        juce::Array<float> runOffsets;
                        typeface->getGlyphPositions (run, runGlyphs, runOffsets);
                        glyphs.addArray (runGlyphs);
                        for (int i = 1; i < runOffsets.size(); ++i)
                            xOffsets.add (x + runOffsets[i]);
                        x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
                    });
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        if (auto typeface = typefaceFor ((juce::juce_wchar) glyphNumber))
            return typeface->getOutlineForGlyph (glyphNumber, path);
        return false;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override
    {
        if (auto typeface = typefaceFor ((juce::juce_wchar) glyphNumber))
            return typeface->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
        return nullptr;
    }

private:
    bool holds (juce::juce_wchar c) const { return characters.count (c) != 0; }

    // The face that draws `c`: the font's own, else the fallback font (null when there is none).
    juce::Typeface::Ptr typefaceFor (juce::juce_wchar c)
    {
        if (holds (c))
            return face;
        auto fallback = getFallbackTypeface();
        return fallback.get() != this ? fallback : nullptr;
    }

    template <typename Fn>
    void forEachRun (const juce::String& text, Fn&& fn)
    {
        auto start = text.getCharPointer();
        while (! start.isEmpty())
        {
            const auto own = holds (*start);
            auto end = start;
            while (! end.isEmpty() && holds (*end) == own)
                ++end;

            fn ((own ? face : typefaceFor (*start)).get(), juce::String (start, end));
            start = end;
        }
    }

    juce::Typeface::Ptr face;
    std::set<juce::juce_wchar> characters;
};
} // namespace

juce::Typeface::Ptr createEmbeddedTypeface()
{
    const auto& file = resources::embeddedTypefaceFile();
    auto face = juce::Typeface::createSystemTypefaceFor (file.data, file.size);
    auto characters = charactersOf (file.data, file.size);
    if (face == nullptr || characters.empty())
        return nullptr;
    return new FallbackMergingTypeface (std::move (face), std::move (characters));
}
} // namespace vandrel::gui
