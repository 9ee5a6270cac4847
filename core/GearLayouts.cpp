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
} // namespace

const juce::String& blankFX()
{
    static const juce::String text = juce::String::fromUTF8 (blankFXText);
    return text;
}
} // namespace GearLayouts
