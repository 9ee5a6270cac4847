#pragma once

#include "resources/EmbeddedFile.h"

#include <juce_core/juce_core.h>

#include <span>

namespace vandrel::resources
{
// The compiled-in image files (PNG), one per entry of imageDrawings(), in the same order.
std::span<const EmbeddedFile> embeddedImageFiles() noexcept;

// The compiled-in font file of the plug-in's typeface (resources/fonts/, with its licence).
const EmbeddedFile& embeddedTypefaceFile() noexcept;

// The compiled-in data files (resources/DataFiles.h), in the order of dataFileMakers().
std::span<const EmbeddedFile> embeddedDataFiles() noexcept;

// The compiled-in image or data file whose name equals `fileName` exactly (case-sensitive), or null.
const EmbeddedFile* findEmbeddedFile (const juce::String& fileName) noexcept;
} // namespace vandrel::resources
