/*
 * Turns the open, save and folder functions into one request that differs in flags and patterns,
 * and passes it to a FileDialogRunner. The native runner is a singleton made at first use; it owns
 * the current juce::FileChooser and passes the chosen path to the callback after the launching
 * call has returned.
 */
#include "gui/FileDialogs.h"

#include <memory>
#include <utility>

namespace vandrel
{
namespace
{
class NativeFileDialogs final : public FileDialogRunner, private juce::DeletedAtShutdown
{
public:
    // Resets the singleton's pointer, which would otherwise still refer to the deleted object.
    ~NativeFileDialogs() override { clearSingletonInstance(); }

    void showFileDialog (const FileDialogRequest& request, std::function<void (juce::String)> chosen) override
    {
        // A relative folder is not resolved against the working folder; the empty File leaves the
        // starting place to the chooser.
        const auto folder = juce::File::isAbsolutePath (request.folder) ? juce::File (request.folder) : juce::File();

        // The chooser is kept here, not by its own callback: it must outlive the call that reports
        // its result. Replacing it closes a dialog that is still open.
        chooser = std::make_unique<juce::FileChooser> (request.title, folder, request.patterns, true, false, nullptr);
        chooser->launchAsync (request.flags, [chosen = std::move (chosen)] (const juce::FileChooser& finished)
        {
            const auto result = finished.getResult();
            // A cancelled dialog yields an empty File, so the callback is not run.
            if (result != juce::File())
                chosen (result.getFullPathName());
        });
    }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    }

    // This form takes no lock, so getInstance() belongs on the message thread alone.
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (NativeFileDialogs)

private:
    std::unique_ptr<juce::FileChooser> chooser;
};

JUCE_IMPLEMENT_SINGLETON (NativeFileDialogs)

void showFileDialog (int flags, juce::String title, juce::String folder, juce::String patterns,
                     std::function<void (juce::String)> callback, FileDialogRunner& runner)
{
    // A missing callback is a caller's mistake: debug builds assert, and in release builds no
    // dialog appears.
    jassert (callback != nullptr);
    if (callback == nullptr)
        return;
    runner.showFileDialog ({ std::move (title), std::move (folder), std::move (patterns), flags }, std::move (callback));
}
} // namespace

FileDialogRunner& nativeFileDialogs()
{
    return *NativeFileDialogs::getInstance();
}
} // namespace vandrel

void openFileChooser (juce::String title, juce::String folder, juce::String patterns,
                      std::function<void (juce::String)> callback, vandrel::FileDialogRunner& runner)
{
    vandrel::showFileDialog (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             std::move (title), std::move (folder), std::move (patterns), std::move (callback), runner);
}

void saveFileChooser (juce::String title, juce::String folder, juce::String patterns,
                      std::function<void (juce::String)> callback, vandrel::FileDialogRunner& runner)
{
    vandrel::showFileDialog (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                             std::move (title), std::move (folder), std::move (patterns), std::move (callback), runner);
}

void chooseFolder (juce::String title, juce::String folder,
                   std::function<void (juce::String)> callback, vandrel::FileDialogRunner& runner)
{
    // The patterns stay empty because only directories can be selected, which leaves no files to
    // filter.
    vandrel::showFileDialog (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                             std::move (title), std::move (folder), {}, std::move (callback), runner);
}
