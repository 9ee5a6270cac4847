// vandrel-default-impulse OUT.wav: writes the IR loader's built-in response. A failure keeps an earlier output.
#include "resources/generators/GeneratedSource.h"
#include "resources/generators/DefaultImpulse.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vandrel-default-impulse OUT.wav\n";
        return 2;
    }

    const auto bytes = vandrel::defaultimpulse::makeWavFile();
    const bool written = vandrel::tools::replaceFile (argv[1], [&] (std::ostream& out) {
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    });

    if (! written)
    {
        std::cerr << "vandrel-default-impulse: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
