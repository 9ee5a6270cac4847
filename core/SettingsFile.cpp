#include "core/SettingsFile.h"
#include "core/StateReading.h"

#include <cmath>
#include <limits>

namespace vandrel
{
juce::ValueTree settingsFromBytes (const juce::MemoryBlock& bytes, bool& whole)
{
    whole = true;
    if (bytes.isEmpty())
        return juce::ValueTree ("settings");

    // A few properties on one node; a larger tree is no settings file of ours.
    auto read = state::readBinaryTree (bytes, { maxSettingsBytes, 64, state::maxTreeProperties });
    if (read.isValid() && read.hasType ("settings"))
        return read;
    whole = false;
    return juce::ValueTree ("settings");
}

juce::ValueTree readSettingsTree (UserFile& file)
{
    bool whole = true;
    auto settings = settingsFromBytes (file.read(), whole);
    if (! whole)
        file.markDamaged();
    return settings;
}

int settingsInteger (const juce::ValueTree& settings, const juce::Identifier& name, int fallback, int minimum, int maximum)
{
    const auto& value = settings.getProperty (name);
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return fallback;
    const auto number = (double) value;
    if (! (number >= (double) std::numeric_limits<int>::min() && number <= (double) std::numeric_limits<int>::max()))
        return fallback;  // NaN, infinities and sizes no int holds: nothing of ours wrote them
    return (int) std::round (juce::jlimit ((double) minimum, (double) maximum, number));
}

juce::MemoryBlock settingsBytes (const juce::ValueTree& settings)
{
    juce::MemoryOutputStream out;
    settings.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace vandrel
