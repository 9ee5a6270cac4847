#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace vandrel::test
{
// Points XDG_DATA_HOME and XDG_CONFIG_HOME at a fresh temporary folder for the scope's life,
// so code that reads or writes the user's folders touches nothing real.
class ScopedXdgFolders
{
public:
    ScopedXdgFolders();
    ~ScopedXdgFolders();

    juce::File dataHome() const { return root.getChildFile ("data"); }
    juce::File configHome() const { return root.getChildFile ("config"); }

private:
    juce::File root;
    std::optional<std::string> oldData, oldConfig;
};
} // namespace vandrel::test
