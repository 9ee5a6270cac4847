#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes snapshot images in the ".ZQSnapshot" layout (see players/snapshot/SnapshotFormat.h): the magic, the
// Info and SnapshotSettings texts, the picture, the response rate, the float count and the sample pairs,
// the output response stored back to front, and trailing zero bytes up to an exact size when asked. The
// same input gives the same bytes on every run. Standard library only.
namespace vandrel::snapshotwriter
{
struct Attribute
{
    std::string name, value;
};

// An XML text with the declaration, CR LF, and one empty root element carrying the attributes in order
// (values escaped), then CR LF.
std::string elementText (const std::string& root, const std::vector<Attribute>& attributes);

// The shortest decimal text that reads back as the same double ("0.5862103700637817", "15000").
std::string numberText (double value);

struct Snapshot
{
    std::string magic = "ZQSnapshotv2";
    std::string info;     // the Info text, usually elementText ("Info", ...)
    std::string settings; // the SnapshotSettings text
    std::vector<unsigned char> picture;
    std::int32_t sampleRate = 44100;
    std::vector<float> input;   // played before the amp core, in playing order
    std::vector<float> output;  // played after it, in playing order; stored back to front
    std::size_t totalBytes = 0; // above 0: zero bytes follow the pairs up to exactly this many bytes
};

// Where the fields after the texts start, for callers that patch a field.
struct Layout
{
    std::size_t pictureSize = 0, rate = 0, floatCount = 0, pairs = 0, end = 0; // end: first byte after the pairs
};

// The snapshot's bytes. Refused (false, `bytes` untouched, the reason in `problem`): a text holding a zero
// byte, responses of different lengths or longer than 2^21 samples, a picture over 2^31 - 1 bytes, or more
// bytes than totalBytes.
bool write (const Snapshot& snapshot, std::vector<unsigned char>& bytes, std::string& problem, Layout* layout = nullptr);

// A snapshot pack (".SnapshotPack"): the name and its zero byte, the entry count as a little-endian signed
// 64-bit integer, then per entry its size (the same form) and its bytes, nothing after. Refused (false,
// `bytes` untouched): a name holding a zero byte.
bool writePack (const std::string& name, const std::vector<std::vector<unsigned char>>& entries,
                std::vector<unsigned char>& bytes, std::string& problem);
} // namespace vandrel::snapshotwriter
