#pragma once

#include <juce_core/juce_core.h>

namespace vandrel
{
// Whether a name read from outside (a pack, a state, a dropped file) may become one file or folder name
// inside a folder of ours, as it stands: not empty, no "/" or "\", no control character (C0, DEL or C1), and no leading
// dot (which refuses "." and ".." and hidden names). Every importer and installer asks this before a name
// becomes part of a path.
bool isPlainName (const juce::String& name);

// isPlainName, and no ".." anywhere: the check for names from a download service's reply.
bool isSafeFileName (const juce::String& name);

// `folder`'s child named `name` + `extension` (the extension is ours, not checked), or juce::File() when
// `name` fails isSafeFileName or the child would not sit directly inside `folder` (the framework reads a
// name that begins with "~" as a home folder).
juce::File safeChildFile (const juce::File& folder, const juce::String& name, const juce::String& extension = {});
} // namespace vandrel
