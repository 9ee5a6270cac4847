#include "core/SettingsFile.h"
#include "core/SafeFileWrite.h"

namespace vandrel
{
juce::ValueTree readSettingsTree (const juce::File& file)
{
    juce::ValueTree settings ("settings");
    juce::FileInputStream in (file);
    if (in.openedOk())
    {
        auto read = juce::ValueTree::readFromStream (in);
        if (read.isValid() && read.hasType ("settings"))
            settings = read;
    }
    return settings;
}

bool writeSettingsTree (const juce::File& file, const juce::ValueTree& settings)
{
    juce::MemoryOutputStream out;
    settings.writeToStream (out);
    return replaceFileContent (file, out.getData(), out.getDataSize());
}
} // namespace vandrel
