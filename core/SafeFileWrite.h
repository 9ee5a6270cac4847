#pragma once

#include <juce_core/juce_core.h>

namespace vandrel
{
// Replaces a file's content through vandrel::files::replaceFile: a temporary file beside it that
// takes the old one's place only once every byte reached the disk; a symlink is written through.
// Creates the parent folder when missing. Returns false (and leaves the old file) when it fails.
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes);

// Text form: UTF-8 without a byte-order mark, every line end written as CR LF.
bool replaceFileText (const juce::File& target, const juce::String& text);

// The bytes replaceFileText writes for a text.
juce::MemoryBlock textFileBytes (const juce::String& text);
} // namespace vandrel
