// vandrel-default-impulse OUT.wav: writes the IR loader's built-in response. The file is written beside the
// target and renamed over it only when complete, so a failure keeps an earlier output.
#include "tools/default-impulse/DefaultImpulse.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vandrel-default-impulse OUT.wav\n";
        return 2;
    }

    const std::filesystem::path target (argv[1]);
    const std::filesystem::path temporary = target.string() + ".part";
    const auto bytes = vandrel::defaultimpulse::makeWavFile();

    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        out.flush();

        if (! out)
        {
            std::error_code ignored;
            std::filesystem::remove (temporary, ignored);
            std::cerr << "vandrel-default-impulse: cannot write " << temporary << "\n";
            return 1;
        }
    }

    std::error_code error;
    std::filesystem::rename (temporary, target, error);

    if (error)
    {
        std::filesystem::remove (temporary, error);
        std::cerr << "vandrel-default-impulse: cannot replace " << target << "\n";
        return 1;
    }

    return 0;
}
