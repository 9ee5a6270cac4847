/*
 * Parses a snapshot image, laid out as three zero-terminated texts (magic, Info XML, settings
 * XML), a picture size and its bytes, a sample rate, a float count and the interleaved response
 * samples. One ByteCursor carries the position from field to field, so the reads must keep this
 * order. readHeader and readSnapshot are strict: they refuse the image at the first field that
 * does not fit. readSnapshotRowInfo is lenient and takes what it can find, for callers that need
 * just the description and picture.
 */
#include "players/snapshot/SnapshotFormat.h"

#include "core/FileReading.h"
#include "core/StateReading.h"
#include "dsp/FiniteSamples.h"
#include "dsp/IRConvolver.h"

#include <cmath>
#include <cstring>

namespace ProfilingPlayer
{
namespace
{
// A read position over the bytes that never moves past their end.
class ByteCursor
{
public:
    // Borrows the bytes: the cursor and the text pointers it returns are valid only while the
    // caller's buffer lives.
    ByteCursor (const void* d, size_t n) : data (static_cast<const char*> (d)), size (n) {}

    size_t position() const noexcept { return pos; }
    // Cannot wrap, since pos stays at or below size; the checked reads see to that themselves,
    // readFloatUnchecked leaves it to its caller.
    size_t remaining() const noexcept { return size - pos; }

    // The bytes up to the next zero byte (which is consumed); none when there is no zero byte within
    // maxBytes + 1 bytes.
    std::optional<std::pair<const char*, size_t>> readText (size_t maxBytes) noexcept
    {
        // The extra byte is room for the terminator: with maxBytes 3, "abc" plus its zero byte
        // just fits. A failed search leaves the position alone, which readTextOrRest relies on.
        const size_t window = std::min (remaining(), maxBytes + 1);
        const auto* start = data + pos;
        const auto* end = static_cast<const char*> (std::memchr (start, 0, window));

        if (end == nullptr)
            return std::nullopt;

        const auto length = (size_t) (end - start);
        pos += length + 1;
        return std::pair { start, length };
    }

    // The same, but a text that runs to the end of the data (no zero byte) is taken whole; none only when it
    // is longer than maxBytes.
    std::optional<std::pair<const char*, size_t>> readTextOrRest (size_t maxBytes) noexcept
    {
        if (auto text = readText (maxBytes))
            return text;
        // Past this test the search above has covered all that is left, so the rest holds no zero
        // byte. At the end of the data the result is an empty text, not a failure.
        if (remaining() > maxBytes)
            return std::nullopt;
        const auto* start = data + pos;
        const auto length = remaining();
        pos = size;
        return std::pair { start, length };
    }

    std::optional<std::int32_t> readInt() noexcept
    {
        if (remaining() < 4)
            return std::nullopt;

        std::uint32_t v = 0;
        // Least significant byte first, whatever the host's own order: bytes 10 01 00 00 (hex)
        // give 0x110 = 272. The cast to an unsigned byte stops a negative char from filling the
        // upper bits with ones.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | (std::uint8_t) data[pos + (size_t) i];
        pos += 4;
        return (std::int32_t) v;
    }

    // Needs four bytes left; readSnapshot compares the size of all pairs with remaining() before
    // its loop.
    float readFloatUnchecked() noexcept
    {
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = (bits << 8) | (std::uint8_t) data[pos + (size_t) i];
        pos += 4;
        float v;
        std::memcpy (&v, &bits, sizeof (v));
        return v;
    }

    void skip (size_t n) noexcept { pos += std::min (n, remaining()); }

private:
    const char* data;
    size_t size;
    size_t pos = 0;
};

std::unique_ptr<juce::XmlElement> parseText (std::pair<const char*, size_t> text)
{
    return vandrel::state::parseXml (vandrel::state::textFromBytes (text.first, text.second));
}

// Numbers are decimal texts read as double and kept as float; a missing attribute, or a text whose value is not
// a finite float, takes the default.
float readNumber (const juce::XmlElement& e, const char* name, float fallback)
{
    if (! e.hasAttribute (name))
        return fallback;

    const auto value = (float) vandrel::state::readDouble (e.getStringAttribute (name));
    // Tested after the narrowing to float: 1e39 is finite as a double but not as a float, and
    // takes the fallback.
    return std::isfinite (value) ? value : fallback;
}

// A flag attribute as vandrel::state::readFlag reads it; the fallback when it is missing.
bool readFlag (const juce::XmlElement& e, const char* name, bool fallback)
{
    if (! e.hasAttribute (name))
        return fallback;

    return vandrel::state::readFlag (e.getStringAttribute (name));
}

// Each field passes its present value as the fallback, so an attribute that is missing keeps the
// default the caller's struct came with. The limits apply to that fallback too.
void readSettings (const juce::XmlElement& e, SnapshotSource source, ModellingDSP::BrastokDSP::AmpCoreSettings& s)
{
    s.initialGainPosition = readNumber (e, "initialGainPosition", s.initialGainPosition);
    s.capEnabled = readFlag (e, "capEnabled", s.capEnabled);
    s.capFreq = readNumber (e, "capFreq", s.capFreq);
    s.tonestackEnabled = readFlag (e, "tonestackEnabled", s.tonestackEnabled);
    s.bpos = readNumber (e, "bpos", s.bpos);
    s.mpos = readNumber (e, "mpos", s.mpos);
    s.tpos = readNumber (e, "tpos", s.tpos);
    s.hasPoweramp = readFlag (e, "hasPoweramp", s.hasPoweramp);
    s.powerampBias = readNumber (e, "powerampBias", s.powerampBias);
    s.powerampInit = readNumber (e, "powerampInit", s.powerampInit);
    s.powerampCap = readNumber (e, "powerampCap", s.powerampCap);
    s.compensation = juce::jlimit (-maxCompensation, maxCompensation, readNumber (e, "compensation", s.compensation));

    const auto level = [&e] (const char* name, float fallback) {
        return juce::jlimit (-maxLevelDb, maxLevelDb, readNumber (e, name, fallback));
    };
    s.maxGain = level ("maxGain", s.maxGain);
    s.inputTrimDB = level ("inputTrimDB", s.inputTrimDB);
    s.powerampMax = level ("powerampMax", s.powerampMax);

    // For a file the presence and depth fields keep their defaults, even if the XML has such
    // attributes.
    if (source == SnapshotSource::file)
        return;

    s.hasPresenceAndDepth = readFlag (e, "hasPresenceAndDepth", s.hasPresenceAndDepth);
    s.presFreq = readNumber (e, "presFreq", s.presFreq);
    s.depthFreq = readNumber (e, "depthFreq", s.depthFreq);
    s.presMax = level ("presMax", s.presMax);
    s.depthMax = level ("depthMax", s.depthMax);
}

DescriptionHolder readDescription (const juce::XmlElement& e)
{
    DescriptionHolder d;
    const std::pair<const char*, juce::String*> fields[] = {
        { "name", &d.name }, { "author", &d.author }, { "amp", &d.amp }, { "channel", &d.channel }, { "cab", &d.cab },
        { "mic", &d.mic }, { "kind", &d.kind }, { "cat", &d.cat }, { "extra", &d.extra },
    };
    // A missing attribute gives an empty string, so it cannot fail the read.
    for (const auto& [attribute, field] : fields)
        *field = e.getStringAttribute (attribute);
    return d;
}

bool readHeader (ByteCursor& in, SnapshotSource source, SnapshotHeader& header)
{
    // A longer first text has no zero byte within the limit, and a shorter one fails the length
    // test, which comes before memcmp so that no more is compared than was read.
    const auto magic = in.readText (sizeof (snapshotMagic) - 1);
    if (! magic.has_value() || magic->second != sizeof (snapshotMagic) - 1
        || std::memcmp (magic->first, snapshotMagic, magic->second) != 0)
        return false;

    const auto info = in.readText (maxTextBytes);
    // Read only if the Info text was found, so the one test below covers both.
    const auto settings = info.has_value() ? in.readText (maxTextBytes) : std::nullopt;
    if (! settings.has_value())
        return false;

    // Filled locally and moved out at the end: on a refusal the caller's header is unchanged.
    SnapshotHeader h;

    if (source == SnapshotSource::memory)
        if (const auto xml = parseText (*info); xml != nullptr && xml->hasTagName ("Info"))
            h.description = readDescription (*xml);

    // Settings that do not parse are no refusal: the defaults stay and hasSettings keeps its
    // initial value, for the caller to judge.
    if (const auto xml = parseText (*settings); xml != nullptr && xml->hasTagName ("SnapshotSettings"))
    {
        readSettings (*xml, source, h.settings);
        h.hasSettings = true;
        h.features = { h.settings.capEnabled, h.settings.tonestackEnabled, h.settings.hasPoweramp };
    }

    // The block's last field is the triodes' lower slope, 1.0 for every snapshot.
    h.settings.triodeNegativeDrive = 1.0f;

    const auto pictureSize = in.readInt();
    // The sign is tested before the cast to an unsigned size. Zero is valid and means no picture.
    if (! pictureSize.has_value() || *pictureSize < 0 || (size_t) *pictureSize > in.remaining())
        return false;

    // Offsets count from the start of the image, so readSnapshot can find the picture again after
    // the cursor has moved on. endOffset is where the sample rate begins.
    h.pictureOffset = in.position();
    h.pictureSize = (size_t) *pictureSize;
    in.skip (h.pictureSize);
    h.endOffset = in.position();

    header = std::move (h);
    return true;
}
} // namespace

// Stops after the picture: true says nothing about the sample rate or the responses behind it.
bool readSnapshotHeader (const void* data, size_t size, SnapshotSource source, SnapshotHeader& header)
{
    if (data == nullptr)
        return false;

    ByteCursor in (data, size);
    return readHeader (in, source, header);
}

// `refusal` is written only for unplayable samples; every other failure returns without touching
// it.
std::optional<SnapshotContent> readSnapshot (const void* data, size_t size, SnapshotSource source, juce::String* refusal)
{
    if (data == nullptr)
        return std::nullopt;

    ByteCursor in (data, size);
    SnapshotContent content;

    if (! readHeader (in, source, content.header))
        return std::nullopt;

    const auto rate = in.readInt();
    const auto floatCount = in.readInt();

    if (! rate.has_value() || ! floatCount.has_value() || *floatCount < 0
        || ! (*rate >= IRConvolver::minFileRate && *rate <= IRConvolver::maxFileRate))
        return std::nullopt;

    // The sizes are checked against the bytes left before the responses are allocated.
    const auto numPairs = (size_t) *floatCount / 2;
    // An odd float is left unread: a count of 5 makes 2 pairs and needs 16 bytes.
    if (numPairs > (size_t) IRConvolver::maxFileSamples || numPairs * 8 > in.remaining())
        return std::nullopt;

    content.sampleRate = *rate;
    content.input.setSize (1, (int) numPairs);
    content.output.setSize (1, (int) numPairs);

    // The output response is stored back to front: pair i holds its sample numPairs - 1 - i.
    float* input = content.input.getWritePointer (0);
    float* output = content.output.getWritePointer (0);
    for (size_t i = 0; i < numPairs; ++i)
    {
        // The output sample comes first in each pair, so these two reads must not change places.
        // Six floats a b c d e f give output {e, c, a} and input {b, d, f}.
        output[numPairs - 1 - i] = in.readFloatUnchecked();
        input[i] = in.readFloatUnchecked();
    }

    if (! ModellingDSP::BrastokDSP::allPlayable (content.input) || ! ModellingDSP::BrastokDSP::allPlayable (content.output))
    {
        if (refusal != nullptr)
            *refusal = juce::String ("the snapshot's response ") + ModellingDSP::BrastokDSP::unplayableSamplesMessage;
        return std::nullopt;
    }

    if (source == SnapshotSource::memory && content.header.pictureSize > 0)
    {
        const auto* picture = static_cast<const char*> (data) + content.header.pictureOffset;
        // MemoryBlock copies the bytes, so the content does not depend on the caller's buffer.
        content.picture = vandrel::EncodedPicture (juce::MemoryBlock (picture, content.header.pictureSize));
    }

    return content;
}

// The magic text is read past but not compared, and a damaged image yields an empty or partial
// row, not an error.
SnapshotRowInfo readSnapshotRowInfo (const void* data, size_t size)
{
    SnapshotRowInfo row;
    if (data == nullptr)
        return row;

    ByteCursor in (data, size);
    const auto magic = in.readTextOrRest (maxTextBytes);
    const auto info = magic.has_value() ? in.readTextOrRest (maxTextBytes) : std::nullopt;
    const auto settings = info.has_value() ? in.readTextOrRest (maxTextBytes) : std::nullopt;
    if (! settings.has_value())
        return row;

    if (const auto pictureSize = in.readInt(); pictureSize.has_value() && *pictureSize != 0)
    {
        // A negative size takes all that is left and one too large is cut: 5000 with 1200 bytes
        // left gives 1200. The strict reader refuses both.
        const auto bytes = *pictureSize < 0 ? in.remaining() : std::min ((size_t) *pictureSize, in.remaining());
        row.picture = vandrel::EncodedPicture (juce::MemoryBlock (static_cast<const char*> (data) + in.position(), bytes));
    }

    if (const auto xml = parseText (*info); xml != nullptr && xml->hasTagName ("Info"))
        row.description = readDescription (*xml);
    return row;
}

// On false both outputs keep their old contents. On true both are overwritten, with empty values
// when the bytes hold no description or picture.
bool readSnapshotFileInfo (const juce::File& file, size_t maxBytes, DescriptionHolder& description, vandrel::EncodedPicture& picture)
{
    juce::MemoryBlock bytes;
    if (vandrel::readFileHeadBytes (file, maxBytes, bytes) != vandrel::ReadStatus::ok)
        return false;

    auto row = readSnapshotRowInfo (bytes.getData(), bytes.getSize());
    description = std::move (row.description);
    picture = std::move (row.picture);
    return true;
}
} // namespace ProfilingPlayer
