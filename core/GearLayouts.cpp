/*
 * Turns tables of layout rows into texts that are looked up by gear name. All texts are built in
 * the constructor, so find() only searches and returns a reference.
 */
#include "core/GearLayouts.h"

namespace GearLayouts
{
namespace
{
    constexpr const char* blankFXText = R"(<Components>
  <background id="FXPanel" parameter="" x="0" y="0" w="248.5" h="649.0"/>
  <knob id="depth" parameter="" x="-200.5" y="-118.5" w="55" h="58" background="FXPanel"/>
</Components>
)";

    // A plain writer wins over one that takes the gear name, and the literal is used only when
    // both are null.
    juce::String textOf (const LayoutText& row)
    {
        if (row.write != nullptr)
            return row.write();
        if (row.writeFor != nullptr)
            return row.writeFor (row.gear);
        return juce::String::fromUTF8 (row.text);
    }
} // namespace

const juce::String& blankFX()
{
    static const juce::String text = juce::String::fromUTF8 (blankFXText);
    return text;
}

Texts::Texts (std::span<const LayoutText> rows) : table (rows)
{
    for (const auto& row : rows)
    {
        jassert (! gears.contains (row.gear));  // one text per gear
        gears.add (row.gear);
        texts.push_back (textOf (row));
    }
}

const juce::String& Texts::find (const juce::String& gear) const
{
    // Static, so the returned reference outlives the call.
    static const juce::String none;
    const int index = gears.indexOf (gear);
    return index >= 0 ? texts[(size_t) index] : none;
}
} // namespace GearLayouts
