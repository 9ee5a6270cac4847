#pragma once

#include <juce_core/juce_core.h>

namespace vandrel
{
// Replaces a file's content through vandrel::files::replaceFile: a temporary file beside it that
// takes the old one's place only once every byte reached the disk; a symlink is written through.
// Creates the parent folder when missing. Returns false (and leaves the old file) when it fails.
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes);

// Replaces `target`, a file below `folder` (made when missing), through folder descriptors: each folder
// between them is opened without following a link (a missing one is made) and the file is written
// through the last one, so a folder swapped for a link while this runs cannot move the write outside
// `folder`. False (nothing written) when `target` is not below `folder`, a folder on the way is a link or
// no folder, or the write fails.
bool replaceFileBelow (const juce::File& folder, const juce::File& target, const void* data, size_t numBytes);

// Removes the regular file `target` below `folder` through the same descriptor walk (no folder is made):
// false, and nothing removed, when a folder on the way or the name itself is a link, or no regular file
// stands there.
bool removeFileBelow (const juce::File& folder, const juce::File& target);

// True when nothing at all is at the path: no file, no folder, no symlink (not even a dangling one,
// which juce::File::exists does not see and a write would follow).
bool isFreeName (const juce::File& file);

// True when the path, with every symlink on it followed (a dangling last one too), lies inside
// `folder` (itself resolved). A write to a path for which this is false would land elsewhere.
bool resolvesInside (const juce::File& file, const juce::File& folder);

// Text form: UTF-8 without a byte-order mark, every line end written as CR LF.
bool replaceFileText (const juce::File& target, const juce::String& text);

// The bytes replaceFileText writes for a text.
juce::MemoryBlock textFileBytes (const juce::String& text);
} // namespace vandrel
