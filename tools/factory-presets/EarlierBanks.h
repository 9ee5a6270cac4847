#pragma once

#include <juce_core/juce_core.h>

// The files that factory banks installed, this one and every earlier one, recorded so that an install
// tells a factory file the user never changed (this bank's version replaces it) from a file the user
// changed or made (kept as it is). A test fails when a file this bank writes is missing from the record,
// and prints the rows to add.
namespace vandrel::factory
{
// Whether `bytes` are what a bank installed at `relativePath` (relative to the data folder, as
// "Presets/Clean/Glass Clean.zqpreset") of `dataFolder`. The first bank's "Neural Drive" named the model
// by its absolute path in the data folder it went to: it is recognised with this data folder's path.
bool isFactoryFile (const juce::String& relativePath, const juce::MemoryBlock& bytes, const juce::File& dataFolder);

// Every path, relative to the data folder, at which a bank installed a file.
juce::StringArray recordedFactoryPaths();

// The most bytes a recorded factory file has, for a bounded read of a file at one of those paths.
constexpr size_t maxFactoryFileBytes = 64 * 1024;

// The record's row for a file, as the record's source writes it: its path, size and 64-bit FNV-1a hash.
juce::String recordRow (const juce::String& relativePath, const juce::MemoryBlock& bytes);
} // namespace vandrel::factory
