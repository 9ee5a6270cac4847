/*
 * Builds folder paths on two XDG base folders and creates most of them as they are asked for.
 * Nothing is cached, so each call reads the environment again. The MIDI and scene folders are
 * built on the per-user folder, so asking for one creates that folder too.
 */
#include "core/FolderPaths.h"

#include <cstdlib>

namespace vandrel
{
namespace
{
juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
{
    // The environment holds UTF-8 (a folder named "Musik/Übungen" stays that, not its bytes read one by one).
    if (const auto* value = std::getenv (variable); value != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (value)))
        return juce::File (juce::String::fromUTF8 (value));
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
}
} // namespace

juce::File xdgDataHome() { return xdgFolder ("XDG_DATA_HOME", ".local/share"); }
juce::File xdgConfigHome() { return xdgFolder ("XDG_CONFIG_HOME", ".config"); }
} // namespace vandrel

juce::String getDataFolder()
{
    // The base path has no trailing separator, hence the leading slash: with XDG_DATA_HOME=/data
    // this gives "/data/Brastok/VandrelData".
    const auto path = vandrel::xdgDataHome().getFullPathName() + "/Brastok/" + "VandrelData";
    juce::File (path).createDirectory();
    return path;
}

juce::File getUserSupportFolder()
{
    // juce::File drops the trailing slash, so callers that extend this path start with "/".
    return juce::File (vandrel::xdgConfigHome().getFullPathName() + "/Brastok/");
}

juce::String getAppDataFolder()
{
    const auto path = getUserSupportFolder().getFullPathName() + "/Vandrel/";
    juce::File (path).createDirectory();
    return path;
}

juce::String getUserPresetsFolder()
{
    const auto path = getUserSupportFolder().getFullPathName() + "/Vandrel/User Presets/";
    juce::File (path).createDirectory();
    return path;
}

juce::String getMidiSettingsFolder()
{
    // Directly below the config home, so not the folder getAppDataFolder() returns.
    const auto path = vandrel::xdgConfigHome().getFullPathName() + "/Vandrel/";
    juce::File (path).createDirectory();
    return path;
}

namespace
{
juce::String perUserSubfolder (const char* name)
{
    const auto path = getAppDataFolder() + name;
    juce::File (path).createDirectory();
    return path;
}
} // namespace

juce::String getMidiFolder() { return perUserSubfolder ("Midi/"); }
juce::String getSceneFolder() { return perUserSubfolder ("Scene/"); }
