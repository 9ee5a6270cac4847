// vandrel-resource-images OUT.cpp
// Draws every picture of the compiled-in image table (resources/ImageDrawings.cpp), encodes each as PNG
// and writes a C++ source that holds the bytes. The output is replaced only when everything was written.

#include "resources/ImageDrawings.h"
#include "tools/GeneratedSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>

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

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    std::ostringstream source;
    source << "// Written by vandrel-resource-images from resources/ImageDrawings.cpp. Do not edit.\n"
           << "#include \"resources/EmbeddedFiles.h\"\n\n"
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

        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (image, png))
            return fail (juce::String ("could not encode ") + drawing.fileName);

        source << "const unsigned char file" << index << "[] = {";
        vandrel::tools::writeByteArray (source, static_cast<const unsigned char*> (png.getData()), png.getDataSize(), 20);
        source << "};\n\n";

        table << "    { " << cString (drawing.fileName) << ", file" << index << ", sizeof (file" << index << ") },\n";
        ++index;
    }

    source << "} // namespace\n\n"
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
