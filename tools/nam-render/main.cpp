// nam-render MODEL.nam IN.wav OUT.wav: runs a mono WAV through a neural amp model in blocks of 64.

#include <cstdio>
#include <exception>

#include "nam/render.h"

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: nam-render MODEL.nam IN.wav OUT.wav\n");
        return 2;
    }
    try
    {
        nam::render_file (argv[1], argv[2], argv[3], 64);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "nam-render: %s\n", e.what());
        return 1;
    }
    return 0;
}
