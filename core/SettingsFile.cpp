#include "core/SettingsFile.h"
#include "core/StateReading.h"

namespace vandrel
{
juce::ValueTree settingsFromBytes (const juce::MemoryBlock& bytes, bool& whole)
{
    whole = true;
    if (bytes.isEmpty())
        return juce::ValueTree ("settings");

    auto read = state::readBinaryTree (bytes);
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

juce::MemoryBlock settingsBytes (const juce::ValueTree& settings)
{
    juce::MemoryOutputStream out;
    settings.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace vandrel
