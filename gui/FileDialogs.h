#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrel
{
// What a file dialog is asked to show.
struct FileDialogRequest
{
    juce::String title;
    juce::String folder;   // where the dialog opens
    juce::String patterns; // wildcards, such as "*.zqpreset"
    int flags = 0;         // juce::FileBrowserComponent::FileChooserFlags
};

// Shows file dialogs and warnings without blocking the message thread: plug-in hosts forbid modal
// loops. The native runner is the framework's file chooser and alert window; tests put a scripted one
// in its place.
class FileDialogRunner
{
public:
    virtual ~FileDialogRunner() = default;

    // [message thread] Returns at once. `chosen` runs once, later, with the full path of the chosen
    // file when the user confirms, and never when the user cancels. Whoever gives a callback that
    // refers to a component checks that it still exists when the callback runs.
    virtual void showFileDialog (const FileDialogRequest& request, std::function<void (juce::String)> chosen) = 0;

    // [message thread] A warning with one button; returns at once.
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;
};

// The framework's dialogs (the desktop's own file chooser where one is installed). One at a time: a new
// file dialog closes an open one. Deleted when the framework shuts down.
FileDialogRunner& nativeFileDialogs();
} // namespace vandrel

// [message thread] A dialog to pick an existing file (flags openMode | canSelectFiles); on confirm the
// callback gets the chosen file's full path.
void openFileChooser (juce::String title, juce::String folder, juce::String patterns,
                      std::function<void (juce::String)> callback,
                      vandrel::FileDialogRunner& runner = vandrel::nativeFileDialogs());

// [message thread] A dialog to name a file to write (saveMode | canSelectFiles | warnAboutOverwriting:
// the dialog asks before an existing file is replaced); on confirm the callback gets the path as
// chosen, no extension added.
void saveFileChooser (juce::String title, juce::String folder, juce::String patterns,
                      std::function<void (juce::String)> callback,
                      vandrel::FileDialogRunner& runner = vandrel::nativeFileDialogs());

// [message thread] A dialog to pick an existing folder (openMode | canSelectDirectories); on confirm the
// callback gets the chosen folder's full path.
void chooseFolder (juce::String title, juce::String folder,
                   std::function<void (juce::String)> callback,
                   vandrel::FileDialogRunner& runner = vandrel::nativeFileDialogs());
