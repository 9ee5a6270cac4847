#pragma once

// What the build's generators share: replacing an output through the project's safe writer (the bytes go
// to a temporary file renamed over the target only once every byte reached the disk, so a failure keeps
// an earlier output and leaves no partial file), writing bytes as the body of a C++ array, and padding an
// encoded PNG to an exact file size. Standard library and dsp/FileAccess only.

#include "dsp/FileAccess.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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

// An unsigned char array initialiser holding `bytes`: string literals of octal escapes, 64 bytes to a line,
// which compilers read several times faster than a list of numbers. The array gets one more element (the
// literal's closing zero), so its users take the size from `size`, not from sizeof.
inline void writeByteString (std::ostream& out, const unsigned char* bytes, std::size_t size)
{
    static constexpr char octal[] = "01234567";
    constexpr std::size_t perLine = 64;
    std::string line;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (i % perLine == 0)
            line += i == 0 ? "\n    \"" : "\"\n    \"";
        const unsigned value = bytes[i];
        line += '\\';
        if (value >= 64)
            line += octal[value >> 6];
        if (value >= 8)
            line += octal[(value >> 3) & 7];
        line += octal[value & 7];
    }
    out << (size == 0 ? "\n    \"\"" : line + "\"");
}

inline std::uint32_t crc32 (const unsigned char* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu)
{
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

inline void appendBigEndian (std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((unsigned char) (value >> shift));
}

// Grows an encoded PNG to exactly `fileBytes` with a "tEXt" chunk (keyword "Comment", blanks) placed
// before the closing IEND chunk. False when the file is already too large for one.
inline bool padPng (std::vector<unsigned char>& png, std::size_t fileBytes)
{
    constexpr std::size_t iendBytes = 12, chunkOverhead = 12;
    const std::string keyword ("Comment");
    if (png.size() < 8 + iendBytes || png.size() + chunkOverhead + keyword.size() + 1 > fileBytes)
        return false;

    std::vector<unsigned char> chunk;
    const auto dataBytes = fileBytes - png.size() - chunkOverhead;
    appendBigEndian (chunk, (std::uint32_t) dataBytes);
    for (char c : std::string ("tEXt") + keyword)
        chunk.push_back ((unsigned char) c);
    chunk.push_back (0);
    chunk.resize (8 + dataBytes, (unsigned char) ' ');
    appendBigEndian (chunk, crc32 (chunk.data() + 4, chunk.size() - 4) ^ 0xFFFFFFFFu);

    png.insert (png.end() - (std::ptrdiff_t) iendBytes, chunk.begin(), chunk.end());
    return png.size() == fileBytes;
}
} // namespace vandrel::tools
