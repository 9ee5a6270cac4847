#include "tests/support/TestFolders.h"

#include <cstdlib>

namespace vandrel::test
{
namespace
{
std::optional<std::string> readEnv (const char* name)
{
    if (const auto* v = std::getenv (name))
        return std::string (v);
    return std::nullopt;
}

void restoreEnv (const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv (name, value->c_str(), 1);
    else
        unsetenv (name);
}
} // namespace

ScopedXdgFolders::ScopedXdgFolders()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vandrel-test", "")),
      oldData (readEnv ("XDG_DATA_HOME")),
      oldConfig (readEnv ("XDG_CONFIG_HOME"))
{
    dataHome().createDirectory();
    configHome().createDirectory();
    setenv ("XDG_DATA_HOME", dataHome().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", configHome().getFullPathName().toRawUTF8(), 1);
}

ScopedXdgFolders::~ScopedXdgFolders()
{
    restoreEnv ("XDG_DATA_HOME", oldData);
    restoreEnv ("XDG_CONFIG_HOME", oldConfig);
    root.deleteRecursively();
}
} // namespace vandrel::test
