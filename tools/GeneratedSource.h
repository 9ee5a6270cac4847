#pragma once

// What the build's generators share: replacing an output through the project's safe writer (the bytes go
// to a temporary file renamed over the target only once every byte reached the disk, so a failure keeps
// an earlier output and leaves no partial file), and writing bytes as the body of a C++ array. Standard
// library and core/FileAccess only.

#include "core/FileAccess.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

namespace vandrel::tools
{
inline bool replaceFile (const std::filesystem::path& target, const std::function<void (std::ostream&)>& write)
{
    std::ostringstream out;
    write (out);
    if (! out)
        return false;
    const auto content = out.str();
    return vandrel::files::replaceFile (target.string(), content.data(), content.size()).empty();
}

inline bool replaceFile (const std::filesystem::path& target, const std::string& content)
{
    return vandrel::files::replaceFile (target.string(), content.data(), content.size()).empty();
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
