/*
 * Exposes the file tables and font bytes that the build compiles in, and finds a file in those
 * tables by its name.
 */
#include "resources/EmbeddedFiles.h"

namespace vandrel::resources
{
// Written by the build (tools/resource-images) into the build folder.
extern const EmbeddedFile generatedImageFiles[];
extern const std::size_t numGeneratedImageFiles;
extern const EmbeddedFile generatedDataFiles[];
extern const std::size_t numGeneratedDataFiles;
// Written by the build (vandrel-embed) from fonts/montserrat-latin-500-normal.woff.
extern const unsigned char typefaceFont[];
extern const std::size_t typefaceFontSize;

std::span<const EmbeddedFile> embeddedImageFiles() noexcept
{
    return { generatedImageFiles, numGeneratedImageFiles };
}

const EmbeddedFile& embeddedTypefaceFile() noexcept
{
    // Kept for the life of the program, so the returned reference stays valid.
    static const EmbeddedFile file { "montserrat-latin-500-normal.woff", typefaceFont, typefaceFontSize };
    return file;
}

std::span<const EmbeddedFile> embeddedDataFiles() noexcept
{
    return { generatedDataFiles, numGeneratedDataFiles };
}

const EmbeddedFile* findEmbeddedFile (const juce::String& fileName) noexcept
{
    // Images are searched first, so an image hides a data file of the same name. The result points
    // into the generated table and needs no freeing.
    for (auto files : { embeddedImageFiles(), embeddedDataFiles() })
        for (const auto& file : files)
            if (fileName == file.fileName)
                return &file;
    return nullptr;
}
} // namespace vandrel::resources
