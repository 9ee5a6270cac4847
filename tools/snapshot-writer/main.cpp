// vandrel-snapshot-writer OUT [options]: writes a snapshot file (".ZQSnapshot" layout).
//   --info NAME=VALUE       an Info attribute (repeatable, kept in order)
//   --setting NAME=VALUE    a SnapshotSettings attribute (repeatable, kept in order)
//   --picture FILE          the picture bytes, as they are
//   --rate HZ               the response rate (default 44100)
//   --input FILE            the response before the amp core: 32-bit little-endian floats
//   --output FILE           the response after it, in playing order, as long as the input
//   --size BYTES            zero bytes after the pairs up to exactly this size
// Bad input is refused with one line and exit code 1 (2 for usage) before anything is written; an earlier
// output stays until the new one is complete.
#include "dsp/FileAccess.h"
#include "resources/generators/GeneratedSource.h"
#include "resources/generators/SnapshotWriter.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace
{
constexpr std::size_t maxPictureBytes = std::size_t (64) << 20;
constexpr std::size_t maxResponseBytes = (std::size_t (1) << 21) * 4;

int usage()
{
    std::cerr << "usage: vandrel-snapshot-writer OUT [--info NAME=VALUE]... [--setting NAME=VALUE]... [--picture FILE]"
                 " [--rate HZ] [--input FILE] [--output FILE] [--size BYTES]\n";
    return 2;
}

int refuse (const std::string& reason)
{
    std::cerr << "vandrel-snapshot-writer: " << reason << "\n";
    return 1;
}

template <typename Int>
std::optional<Int> parseInteger (const std::string& text)
{
    Int value {};
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars (text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

bool readBytes (const std::string& path, std::size_t cap, std::vector<char>& bytes, std::string& problem)
{
    const auto status = vandrel::files::readFile (path, cap, bytes);
    if (status != vandrel::files::ReadStatus::ok)
        problem = "cannot read " + path + ": " + vandrel::files::describe (status);
    return status == vandrel::files::ReadStatus::ok;
}

bool readSamples (const std::string& path, std::vector<float>& samples, std::string& problem)
{
    std::vector<char> bytes;
    if (! readBytes (path, maxResponseBytes, bytes, problem))
        return false;
    if (bytes.size() % 4 != 0)
    {
        problem = path + " does not hold whole 32-bit floats";
        return false;
    }

    samples.resize (bytes.size() / 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        std::uint32_t bits = 0;
        for (int b = 3; b >= 0; --b)
            bits = (bits << 8) | (std::uint8_t) bytes[4 * i + (std::size_t) b];
        std::memcpy (&samples[i], &bits, sizeof (float));
    }
    return true;
}

std::optional<vandrel::snapshotwriter::Attribute> parseAttribute (const std::string& text)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos || equals == 0)
        return std::nullopt;
    const auto name = text.substr (0, equals);
    for (const char c : name)
        if (! (std::isalnum ((unsigned char) c) || c == '_' || c == '-'))
            return std::nullopt;
    return vandrel::snapshotwriter::Attribute { name, text.substr (equals + 1) };
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || (argc % 2) != 0 || argv[1][0] == '-')
        return usage();

    const std::string target = argv[1];
    vandrel::snapshotwriter::Snapshot snapshot;
    std::vector<vandrel::snapshotwriter::Attribute> info, settings;
    std::string problem;

    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i], value = argv[i + 1];

        if (option == "--info" || option == "--setting")
        {
            const auto attribute = parseAttribute (value);
            if (! attribute.has_value())
                return refuse ("not NAME=VALUE with a plain name: " + value);
            (option == "--info" ? info : settings).push_back (*attribute);
        }
        else if (option == "--picture")
        {
            std::vector<char> bytes;
            if (! readBytes (value, maxPictureBytes, bytes, problem))
                return refuse (problem);
            snapshot.picture.assign (bytes.begin(), bytes.end());
        }
        else if (option == "--rate")
        {
            const auto rate = parseInteger<std::int32_t> (value);
            if (! rate.has_value())
                return refuse ("the rate is not a 32-bit integer: " + value);
            snapshot.sampleRate = *rate;
        }
        else if (option == "--input" || option == "--output")
        {
            if (! readSamples (value, option == "--input" ? snapshot.input : snapshot.output, problem))
                return refuse (problem);
        }
        else if (option == "--size")
        {
            const auto size = parseInteger<std::size_t> (value);
            if (! size.has_value() || *size == 0)
                return refuse ("the size is not a positive integer: " + value);
            snapshot.totalBytes = *size;
        }
        else
        {
            return usage();
        }
    }

    snapshot.info = vandrel::snapshotwriter::elementText ("Info", info);
    snapshot.settings = vandrel::snapshotwriter::elementText ("SnapshotSettings", settings);

    std::vector<unsigned char> bytes;
    if (! vandrel::snapshotwriter::write (snapshot, bytes, problem))
        return refuse (problem);

    if (! vandrel::tools::replaceFile (target, std::string (bytes.begin(), bytes.end())))
        return refuse ("cannot write " + target);

    return 0;
}
