#pragma once

#include <juce_core/juce_core.h>

namespace vandrel
{
// Starts programs from an argument vector, never through a shell: no character of an argument (quotes,
// "$(...)", backticks) has any meaning. Tests put a recording launcher in its place.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher();

    // [message thread] Starts arguments[0] (looked up on PATH) with the rest as its arguments, its
    // output discarded; false when nothing could be started.
    virtual bool start (const juce::StringArray& arguments);

private:
    // Kept until they end, so that each is reaped and leaves no zombie behind.
    juce::OwnedArray<juce::ChildProcess> started;
};

// Shows an existing folder in the desktop's file manager ("xdg-open" with the folder's full path as its
// one argument). Anything but an existing folder starts nothing and gives false.
bool showFolderInFileManager (const juce::File& folder, ProcessLauncher& launcher);

// Opens a web page in the desktop's browser ("xdg-open" with the address as its one argument). Only
// "https://" and "http://" addresses are started; anything else gives false.
bool showWebPage (const juce::String& address, ProcessLauncher& launcher);
} // namespace vandrel
