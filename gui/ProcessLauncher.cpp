/*
 * Starts child processes from argument lists and keeps each one at least until it has ended; the
 * two helpers check their input, then hand it to xdg-open through the launcher.
 */
#include "gui/ProcessLauncher.h"

namespace vandrel
{
ProcessLauncher::~ProcessLauncher() = default;

bool ProcessLauncher::start (const juce::StringArray& arguments)
{
    // Goes backwards because removing an item shifts the later ones down.
    for (int i = started.size(); --i >= 0;)
        if (! started.getUnchecked (i)->isRunning()) // reaps an ended process
            started.remove (i);

    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    auto process = std::make_unique<juce::ChildProcess>();
    // Flags of 0 ask for neither output stream.
    if (! process->start (arguments, 0))
        return false;
    started.add (process.release());
    return true;
}

bool showFolderInFileManager (const juce::File& folder, ProcessLauncher& launcher)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return false;
    return launcher.start ({ "xdg-open", folder.getFullPathName() });
}

bool showWebPage (const juce::String& address, ProcessLauncher& launcher)
{
    if (! (address.startsWith ("https://") || address.startsWith ("http://")))
        return false;
    return launcher.start ({ "xdg-open", address });
}
} // namespace vandrel
