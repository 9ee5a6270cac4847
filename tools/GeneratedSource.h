#pragma once

// What the build's generators share: writing an output beside its target and renaming it over the target
// only when every byte was written (a failure keeps an earlier output and leaves no partial file), and
// writing bytes as the body of a C++ array. Standard library only.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>

namespace vandrel::tools
{
inline bool replaceFile (const std::filesystem::path& target, const std::function<void (std::ostream&)>& write)
{
    const std::filesystem::path temporary = target.string() + ".part";
    std::error_code error;
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        write (out);
        out.flush();

        if (! out)
        {
            std::filesystem::remove (temporary, error);
            return false;
        }
    }

    std::filesystem::rename (temporary, target, error);
    if (error)
        std::filesystem::remove (temporary, error);
    return ! error;
}

inline bool replaceFile (const std::filesystem::path& target, const std::string& content)
{
    return replaceFile (target, [&] (std::ostream& out) { out.write (content.data(), (std::streamsize) content.size()); });
}

// The elements of an unsigned char array initialiser, `perLine` to a line; "0" for no bytes, so the array
// stays valid C++.
inline void writeByteArray (std::ostream& out, const unsigned char* bytes, std::size_t size, int perLine = 24)
{
    for (std::size_t i = 0; i < size; ++i)
        out << ((i % (std::size_t) perLine) == 0 ? "\n    " : " ") << (unsigned) bytes[i] << ",";
    out << (size == 0 ? "\n    0" : "") << "\n";
}
} // namespace vandrel::tools
