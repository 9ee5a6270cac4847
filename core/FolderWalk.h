#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

// The one walk through a user's folder tree (cabinets, snapshots). It never leaves the folder it was asked
// for: a symbolic link is followed only when its target lies inside that folder, and a folder already
// walked (a link back up the tree) is not walked again. It is bounded in depth and in the entries it looks
// at, so a hostile or enormous tree costs a fixed amount of time. [any thread but audio]
namespace vandrel::files
{
struct WalkLimits
{
    int maxDepth = 16;              // folders below the starting one
    std::size_t maxEntries = 50000; // names looked at, files and folders, matching or not
};

// The regular files below `folder` (at any depth within the limits) whose names match `wildcard`
// (case-sensitive, as the file system is), in walk order: each folder's entries as the system lists them,
// a sub-folder's files where the sub-folder comes. Paths are spelt through the links they were found by.
// Stops early, with what it found so far, when the limits are reached or `keepGoing` goes false.
juce::Array<juce::File> findFilesInside (const juce::File& folder, const juce::String& wildcard,
                                         const std::atomic<bool>* keepGoing = nullptr, const WalkLimits& limits = {});

// The folders below `folder` (at any depth within the limits), in walk order, under the same rules; without
// `includeHidden` a folder whose name starts with "." is neither listed nor entered. Files count towards
// the entry limit but are not listed.
juce::Array<juce::File> findFoldersInside (const juce::File& folder, bool includeHidden,
                                           const std::atomic<bool>* keepGoing = nullptr, const WalkLimits& limits = {});
} // namespace vandrel::files
