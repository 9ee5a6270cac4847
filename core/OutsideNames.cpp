#include "core/OutsideNames.h"

namespace vandrel
{
bool isPlainName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.'))
        return false;

    for (auto c : name)
        if (c == '/' || c == '\\' || c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;
    return true;
}
} // namespace vandrel
