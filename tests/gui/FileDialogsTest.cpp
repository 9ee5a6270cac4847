/*
 * Checks saveFileChooser and openFileChooser from two sides. With a ScriptedDialogs passed in, the
 * requests are recorded and the test decides how they end; without one, JUCE's own modal dialog
 * opens and the test drives it through its component tree. That second way is asynchronous, so the
 * test pumps the message loop until a state is reached before it looks at results.
 */
#include "gui/FileDialogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace vandrel::test;

namespace
{
// Searches depth-first in child order and stops at the first match. The parent itself is not
// tested, and nullptr means that nothing below it matched.
template <typename Target>
Target* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Target*> (child))
            return found;
        if (auto* found = findChild<Target> (*child))
            return found;
    }
    return nullptr;
}

// Index 0 is the frontmost modal component. The result is nullptr while nothing is modal or
// something else is in front, so it can serve as a wait condition.
juce::FileChooserDialogBox* openDialog()
{
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    return dynamic_cast<juce::FileChooserDialogBox*> (modal);
}
} // namespace

TEST (FileDialogs, RequestsCarryTitleFolderPatternsAndFlags)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScriptedDialogs dialogs;
    juce::StringArray calls;
    const auto record = [&] (juce::String path) { calls.add (path); };

    saveFileChooser ("Save Preset", "/tmp/presets/", "*.zqpreset", record, dialogs);
    openFileChooser ("Load Map", "/tmp/midi/", "*.zqmidi", record, dialogs);
    ASSERT_EQ (dialogs.shown.size(), 2u);

    const auto& save = dialogs.shown[0].request;
    EXPECT_EQ (save.title, "Save Preset");
    EXPECT_EQ (save.folder, "/tmp/presets/");
    EXPECT_EQ (save.patterns, "*.zqpreset");
    // In JUCE's file browser flags, 134 is saveMode 2 + canSelectFiles 4 + warnAboutOverwriting
    // 128, and the 5 below is openMode 1 + canSelectFiles 4.
    EXPECT_EQ (save.flags, 134);
    EXPECT_EQ (dialogs.shown[1].request.flags, 5);

    dialogs.cancel();
    EXPECT_TRUE (calls.isEmpty());
}

// The framework's own dialog (no desktop chooser is installed here), run asynchronously.
TEST (FileDialogs, NativeRunnerHandsOverAConfirmedPathOnceAndNothingOnCancel)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("dialogs");
    folder.createDirectory();

    juce::StringArray calls;
    saveFileChooser ("Save Preset", folder.getFullPathName(), "*.zqpreset", [&] (juce::String path) { calls.add (path); });
    ASSERT_TRUE (pumpUntil ([] { return openDialog() != nullptr; }));

    auto* box = openDialog();
    EXPECT_EQ (box->getName(), "Save Preset");
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode());
    EXPECT_EQ (browser->getRoot(), folder);

    browser->setFileName ("MyTone");
    box->exitModalState (1);
    ASSERT_TRUE (pumpUntil ([&] { return calls.size() == 1; }));
    EXPECT_EQ (calls[0], folder.getChildFile ("MyTone").getFullPathName()) << "no extension added";

    openFileChooser ("Load", folder.getFullPathName(), "*.zqpreset", [&] (juce::String path) { calls.add (path); });
    ASSERT_TRUE (pumpUntil ([] { return openDialog() != nullptr; }));
    openDialog()->exitModalState (0);
    ASSERT_TRUE (pumpUntil ([] { return openDialog() == nullptr; }));
    // A cancel shows only as a call that does not come, so the loop runs on for a while after the
    // dialog has gone to let a late callback arrive.
    pumpFor (100);
    EXPECT_EQ (calls.size(), 1) << "cancel calls nothing";

    folder.deleteRecursively();
}
