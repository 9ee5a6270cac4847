/*
 * Serialises snapshots and packs of them into byte vectors, and builds the XML and number texts
 * that can go inside. The append helpers fix the byte forms: zero-terminated text, and
 * little-endian integers and floats whatever the host's byte order. write and writePack build in a
 * local vector and hand it over only after the last check, so a refusal leaves the caller's bytes
 * as they were.
 */
#include "resources/generators/SnapshotWriter.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace vandrel::snapshotwriter
{
namespace
{
constexpr std::size_t maxResponseSamples = std::size_t (1) << 21;

// The zero byte alone marks where a text ends, so text with a zero inside must be refused
// beforehand, as write and writePack do.
void appendText (std::vector<unsigned char>& out, const std::string& text)
{
    out.insert (out.end(), text.begin(), text.end());
    out.push_back (0);
}

void appendInt (std::vector<unsigned char>& out, std::int32_t value)
{
    // Shifts work on the unsigned value, low byte first: 258 becomes 02 01 00 00 and -1 four FF
    // bytes.
    const auto v = (std::uint32_t) value;
    for (int i = 0; i < 4; ++i)
        out.push_back ((unsigned char) (v >> (8 * i)));
}

void appendInt64 (std::vector<unsigned char>& out, std::int64_t value)
{
    const auto v = (std::uint64_t) value;
    for (int i = 0; i < 8; ++i)
        out.push_back ((unsigned char) (v >> (8 * i)));
}

void appendFloat (std::vector<unsigned char>& out, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    appendInt (out, (std::int32_t) bits);
}

// Works in one pass, so the ampersand of an inserted reference is not escaped again. Line breaks
// and tabs become numeric references because an XML reader turns raw ones in an attribute into
// spaces. An apostrophe can stay, as elementText delimits values with double quotes.
std::string escaped (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\r': out += "&#13;"; break;
            case '\n': out += "&#10;"; break;
            case '\t': out += "&#9;"; break;
            default: out += c; break;
        }
    }
    return out;
}
} // namespace

std::string elementText (const std::string& root, const std::vector<Attribute>& attributes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root;
    for (const auto& a : attributes)
        text += " " + a.name + "=\"" + escaped (a.value) + "\"";
    return text + "/>\r\n";
}

std::string numberText (double value)
{
    std::array<char, 64> buffer {};
    // to_chars ignores the locale and writes no closing zero, so the text's end comes from
    // result.ptr.
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value);
    return std::string (buffer.data(), result.ptr);
}

bool write (const Snapshot& s, std::vector<unsigned char>& bytes, std::string& problem, Layout* layout)
{
    for (const auto* text : { &s.magic, &s.info, &s.settings })
    {
        if (text->find ('\0') != std::string::npos)
        {
            problem = "a text holds a zero byte";
            return false;
        }
    }

    if (s.input.size() != s.output.size())
    {
        problem = "the input and output responses differ in length";
        return false;
    }

    // This limit also keeps the doubled float count in range: at most 2 * 2^21 = 4194304, well
    // within 32 bits.
    if (s.input.size() > maxResponseSamples)
    {
        problem = "a response is longer than 2^21 samples";
        return false;
    }

    if (s.picture.size() > (std::size_t) std::numeric_limits<std::int32_t>::max())
    {
        problem = "the picture is larger than 2^31 - 1 bytes";
        return false;
    }

    std::vector<unsigned char> out;
    Layout where;

    appendText (out, s.magic);
    appendText (out, s.info);
    appendText (out, s.settings);

    where.pictureSize = out.size();
    appendInt (out, (std::int32_t) s.picture.size());
    out.insert (out.end(), s.picture.begin(), s.picture.end());

    where.rate = out.size();
    appendInt (out, s.sampleRate);
    where.floatCount = out.size();
    appendInt (out, (std::int32_t) (2 * s.input.size()));

    where.pairs = out.size();
    const std::size_t n = s.input.size();
    // For three samples the order is output[2], input[0], output[1], input[1], output[0],
    // input[2].
    for (std::size_t i = 0; i < n; ++i)
    {
        appendFloat (out, s.output[n - 1 - i]);
        appendFloat (out, s.input[i]);
    }
    where.end = out.size();

    if (s.totalBytes > 0)
    {
        if (out.size() > s.totalBytes)
        {
            problem = "the snapshot needs " + std::to_string (out.size()) + " bytes, more than the " + std::to_string (s.totalBytes) + " asked for";
            return false;
        }
        // This can only grow the vector, since a larger one was refused above; no pair is cut off.
        out.resize (s.totalBytes, 0);
    }

    bytes = std::move (out);
    if (layout != nullptr)
        *layout = where;
    return true;
}

bool writePack (const std::string& name, const std::vector<std::vector<unsigned char>>& entries,
                std::vector<unsigned char>& bytes, std::string& problem)
{
    if (name.find ('\0') != std::string::npos)
    {
        problem = "the pack name holds a zero byte";
        return false;
    }

    std::vector<unsigned char> out;
    appendText (out, name);
    appendInt64 (out, (std::int64_t) entries.size());
    for (const auto& entry : entries)
    {
        // Entries may contain zero bytes, so the size marks their end. A pack named "P" with one
        // 3-byte entry takes 2 + 8 + 8 + 3 = 21 bytes.
        appendInt64 (out, (std::int64_t) entry.size());
        out.insert (out.end(), entry.begin(), entry.end());
    }

    bytes = std::move (out);
    return true;
}
} // namespace vandrel::snapshotwriter
