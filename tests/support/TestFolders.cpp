/*
 * Swaps two process-wide environment variables for an object's life: the constructor saves the old
 * values before overwriting them and the destructor puts them back, so nested scopes must end in
 * reverse order.
 */
#include "tests/support/TestFolders.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace vandrel::test
{
namespace
{
std::optional<std::string> readEnv (const char* name)
{
    // Copied at once, since a later setenv may invalidate getenv's pointer.
    if (const auto* v = std::getenv (name))
        return std::string (v);
    return std::nullopt;
}

// Test processes run side by side: the folder is made atomically, so no two of them ever share one.
juce::File makeUniqueRoot()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("vandrel-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back (0);
    if (mkdtemp (buffer.data()) == nullptr)
        throw std::runtime_error ("cannot make a temporary test folder");
    return juce::File (juce::String::fromUTF8 (buffer.data()));
}

void restoreEnv (const char* name, const std::optional<std::string>& value)
{
    // A variable that was unset is removed again, not left empty.
    if (value)
        setenv (name, value->c_str(), 1);
    else
        unsetenv (name);
}
} // namespace

// If makeUniqueRoot throws, neither variable has been changed yet.
ScopedXdgFolders::ScopedXdgFolders()
    : root (makeUniqueRoot()),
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
