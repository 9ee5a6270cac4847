#pragma once

#include "dsp/FileAccess.h"

#include <juce_core/juce_core.h>

namespace vandrel
{
using files::ReadStatus;

// The whole of a regular file of at most maxBytes, through vandrel::files::readFile (no FIFO or
// device is ever read, the size is checked before reading). On any status but ok `bytes` is empty.
ReadStatus readFileBytes (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes,
                          const std::atomic<bool>* keepGoing = nullptr);

// The first maxBytes of a regular file, whatever its size.
ReadStatus readFileHeadBytes (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);
} // namespace vandrel
