#include "core/GearLayouts.h"

#include <vector>

namespace GearLayouts
{
namespace
{
    constexpr const char* blankFXText = R"(<Components>
  <background id="FXPanel" parameter="" x="0" y="0" w="248.5" h="649.0"/>
  <knob id="depth" parameter="" x="-200.5" y="-118.5" w="55" h="58" background="FXPanel"/>
</Components>
)";

    // In build order of the panels; one row per gear.
    constexpr LayoutText layoutTable[] = {
        { "BlankFXProcessor", blankFXText },
    };

    struct Built
    {
        Built()
        {
            for (const auto& row : layoutTable)
            {
                jassert (! gears.contains (row.gear));  // one text per gear
                gears.add (row.gear);
                texts.push_back (juce::String::fromUTF8 (row.text));
            }
        }
        juce::StringArray gears;
        std::vector<juce::String> texts;
    };

    const Built& built()
    {
        static const Built b;
        return b;
    }
} // namespace

const juce::String& blankFX()
{
    return find ("BlankFXProcessor");
}

std::span<const LayoutText> registry()
{
    return layoutTable;
}

const juce::String& find (const juce::String& gear)
{
    static const juce::String none;
    const auto& b = built();
    const int index = b.gears.indexOf (gear);
    return index >= 0 ? b.texts[(size_t) index] : none;
}
} // namespace GearLayouts
