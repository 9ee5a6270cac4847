#pragma once

// A file dialog runner for tests: it records every dialog and warning it is asked to show, and the test
// then confirms the last dialog with a path or cancels it. Header only; its users link vandrel_gui.

#include "gui/FileDialogs.h"

#include <utility>
#include <vector>

namespace vandrel::test
{
struct ScriptedDialogs : FileDialogRunner
{
    struct Shown
    {
        FileDialogRequest request;
        std::function<void (juce::String)> chosen;
    };

    void showFileDialog (const FileDialogRequest& request, std::function<void (juce::String)> chosen) override
    {
        shown.push_back ({ request, std::move (chosen) });
    }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        warnings.add (title + ": " + message);
    }

    // The user confirms the last dialog with `path`: its callback runs, once.
    void answer (const juce::String& path)
    {
        if (auto chosen = std::exchange (shown.back().chosen, nullptr))
            chosen (path);
    }

    // The user cancels the last dialog: its callback is dropped unrun.
    void cancel() { shown.back().chosen = nullptr; }

    std::vector<Shown> shown;
    juce::StringArray warnings;
};
} // namespace vandrel::test
