#include "gui/theme/MySharedData.h"

#include "gui/theme/EmbeddedTypeface.h"

#include <mutex>

namespace
{
// The embedded face covers Latin text only; any other character comes from the framework's fallback
// font. Set once per process, before any editor paints.
void useDejaVuForMissingGlyphs()
{
    static std::once_flag once;
    std::call_once (once, [] { juce::Font::setFallbackFontName ("DejaVu Sans"); });
}
} // namespace

MySharedData::MySharedData()
{
    useDejaVuForMissingGlyphs();
    typeface = vandrel::gui::createEmbeddedTypeface();
}
