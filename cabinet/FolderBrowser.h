#pragma once

#include "gui/UserFolderBrowser.h"

// The IR loader panel's folder menu: "Factory IRs", the user's folders in "UserIRFolders.xml".
class FolderBrowser : public BrastokGUI::Widgets::UserFolderBrowser
{
public:
    FolderBrowser (juce::String text, juce::String imageName, int inset, int mode, juce::String folder,
                   juce::Justification justification, float opacity)
        : UserFolderBrowser ({ "Factory IRs", "IRs/", "Add IR Folder ...", "Add User IR Folder" }, std::move (text),
                             std::move (imageName), inset, mode, std::move (folder), justification, opacity)
    {
    }
};
