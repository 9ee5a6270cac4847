#pragma once

#include <juce_core/juce_core.h>

namespace vandrel
{
// Replaces a file's content through a temporary file in the same folder, so a crash or a full disk
// never leaves a half-written file behind. Returns false (and leaves the old file) when it fails.
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes);

// Text form: UTF-8 without a byte-order mark, every line end written as CR LF.
bool replaceFileText (const juce::File& target, const juce::String& text);
} // namespace vandrel
