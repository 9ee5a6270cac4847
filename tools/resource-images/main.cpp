// vandrel-resource-images OUT.cpp
// Draws every picture of the compiled-in image table (resources/ImageDrawings.cpp), encodes each as PNG
// (padded to the table's file size where it gives one), makes every file of the data table
// (resources/DataFiles.cpp) and writes a C++ source that holds the bytes of both tables.
// The output is replaced only when everything was written.

#include "resources/DataFiles.h"
#include "resources/ImageDrawings.h"
#include "resources/generators/GeneratedSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "vandrel-resource-images: " << message << std::endl;
    return 1;
}

juce::String cString (const char* text)
{
    juce::String quoted ("\"");
    for (auto* p = text; *p != 0; ++p)
    {
        if (*p == '"' || *p == '\\')
            quoted << "\\";
        quoted << juce::String::charToString ((juce::juce_wchar) (unsigned char) *p);
    }
    return quoted + "\"";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: vandrel-resource-images OUT.cpp");

    // The framework's shared objects the drawing makes (the typeface cache) go when this does.
    const juce::ScopedJuceInitialiser_GUI juce;

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    std::ostringstream source;
    source << "// Written by vandrel-resource-images from resources/ImageDrawings.cpp and resources/DataFiles.cpp. Do not edit.\n"
           << "#include \"resources/EmbeddedFile.h\"\n\n"
           << "namespace vandrel::resources\n{\nnamespace\n{\n";

    juce::String table;
    std::set<std::string> names;
    int index = 0;

    for (const auto& drawing : vandrel::resources::imageDrawings())
    {
        if (drawing.fileName == nullptr || *drawing.fileName == 0 || drawing.draw == nullptr)
            return fail ("image " + juce::String (index) + " has no name or no drawing function");
        if (! names.insert (drawing.fileName).second)
            return fail (juce::String ("duplicate image name ") + drawing.fileName);
        if (drawing.width <= 0 || drawing.height <= 0 || drawing.width > 4096 || drawing.height > 4096)
            return fail (juce::String ("bad size for ") + drawing.fileName);

        juce::Image image (juce::Image::ARGB, drawing.width, drawing.height, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            drawing.draw (g, (float) drawing.width, (float) drawing.height);
        }

        // Every picture is white on transparent: antialiasing leaves colour values a step below their
        // alpha, which the file would keep as off-white. White is written exactly.
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                {
                    auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                    const auto alpha = p->getAlpha();
                    p->setARGB (alpha, alpha, alpha, alpha); // premultiplied
                }
        }

        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (image, png))
            return fail (juce::String ("could not encode ") + drawing.fileName);

        const auto* encoded = static_cast<const unsigned char*> (png.getData());
        std::vector<unsigned char> bytes (encoded, encoded + png.getDataSize());
        if (drawing.fileBytes != 0 && ! vandrel::tools::padPng (bytes, (std::size_t) drawing.fileBytes))
            return fail (juce::String (drawing.fileName) + " encodes to " + juce::String ((int) bytes.size())
                         + " bytes, too many for its size of " + juce::String (drawing.fileBytes));

        source << "const unsigned char file" << index << "[] =";
        vandrel::tools::writeByteString (source, bytes.data(), bytes.size());
        source << ";\n\n";

        table << "    { " << cString (drawing.fileName) << ", file" << index << ", " << bytes.size() << " },\n";
        ++index;
    }

    juce::String dataTable;
    int dataIndex = 0;

    for (const auto& maker : vandrel::resources::dataFileMakers())
    {
        if (maker.fileName.empty() || ! maker.make)
            return fail ("data file " + juce::String (dataIndex) + " has no name or no maker");
        if (! names.insert (maker.fileName).second)
            return fail ("duplicate file name " + maker.fileName);

        const auto bytes = maker.make();
        if (bytes.empty())
            return fail ("no bytes made for " + maker.fileName);

        source << "alignas (16) const unsigned char data" << dataIndex << "[] =";
        vandrel::tools::writeByteString (source, bytes.data(), bytes.size());
        source << ";\n\n";

        dataTable << "    { " << cString (maker.fileName.c_str()) << ", data" << dataIndex << ", " << bytes.size() << " },\n";
        ++dataIndex;
    }

    source << "} // namespace\n\n"
           << "extern const EmbeddedFile generatedDataFiles[];\n"
           << "extern const std::size_t numGeneratedDataFiles;\n\n"
           << "const EmbeddedFile generatedDataFiles[] = {\n" << dataTable
           << (dataIndex == 0 ? "    { nullptr, nullptr, 0 },\n" : "") << "};\n"
           << "const std::size_t numGeneratedDataFiles = " << dataIndex << ";\n\n"
           << "extern const EmbeddedFile generatedImageFiles[];\n"
           << "extern const std::size_t numGeneratedImageFiles;\n\n"
           << "const EmbeddedFile generatedImageFiles[] = {\n" << table
           << (index == 0 ? "    { nullptr, nullptr, 0 },\n" : "") << "};\n"
           << "const std::size_t numGeneratedImageFiles = " << index << ";\n"
           << "} // namespace vandrel::resources\n";

    if (! vandrel::tools::replaceFile (output.getFullPathName().toStdString(), source.str()))
        return fail ("could not write " + output.getFullPathName());

    return 0;
}
