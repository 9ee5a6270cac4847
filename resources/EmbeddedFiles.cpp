#include "resources/EmbeddedFiles.h"

namespace vandrel::resources
{
// Written by the build (tools/resource-images) into the build folder.
extern const EmbeddedFile generatedImageFiles[];
extern const std::size_t numGeneratedImageFiles;

std::span<const EmbeddedFile> embeddedImageFiles() noexcept
{
    return { generatedImageFiles, numGeneratedImageFiles };
}

const EmbeddedFile* findEmbeddedFile (const juce::String& fileName) noexcept
{
    for (const auto& file : embeddedImageFiles())
        if (fileName == file.fileName)
            return &file;
    return nullptr;
}
} // namespace vandrel::resources
