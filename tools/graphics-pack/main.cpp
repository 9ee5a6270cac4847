// Writes a graphics pack from a folder of images: one record per file, named by its file name.
//   vandrel-graphics-pack OUT.dat IMAGE_DIR

#include "gui/GraphicsPack.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: vandrel-graphics-pack OUT.dat IMAGE_DIR\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto out = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));

    if (const auto problem = GraphicsPack::writeFromFolder (out, folder); problem.isNotEmpty())
    {
        std::cerr << "vandrel-graphics-pack: " << problem << "; " << out.getFullPathName() << " is left as it was\n";
        return 1;
    }
    return 0;
}
