/*
 * Checks names by their characters before a path is built from them, then checks the built path as
 * well.
 */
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

bool isSafeFileName (const juce::String& name)
{
    // A name such as "a..b" passes isPlainName and is refused here.
    return isPlainName (name) && ! name.contains ("..");
}

juce::File safeChildFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    if (folder == juce::File() || ! isSafeFileName (name))
        return {};

    const auto child = folder.getChildFile (name + extension);
    // Also catches an extension with a separator, which would put the child one folder deeper.
    return child.getParentDirectory() == folder ? child : juce::File();
}
} // namespace vandrel
