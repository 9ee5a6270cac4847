/*
 * Turns the bytes of a WAV or AIFF file into a reader by way of a rebuilt copy. openAudioFile
 * picks makeWavImage or makeAiffImage by the first four bytes, and the framework's parser sees
 * only the image these write. Both walk the chunks first, keep pointers into the caller's bytes,
 * check the fields and write the image last, so a refused file leaves the caller's image
 * untouched. openAudioFile then tests what the reader reports. The problem text must come in
 * empty, since openAudioFile takes any text in it at the end as a refusal.
 */
#include "core/AudioFileReading.h"

#include <cmath>
#include <cstring>

namespace vandrel::audio
{
namespace
{
// Whole-byte sizes only, so channels * bits / 8 divides without a remainder once this has passed.
bool isSupportedPcm (int bits) noexcept { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// A minimal AIFF (or AIFC) image of the bytes of a FORM file: its "COMM" chunk, the frame count cut to the
// sound data the "SSND" chunk holds, and that sound data in a plain "SSND" chunk. No other chunk reaches the
// framework's parser, which trusts the counts and sizes of comments, markers and instrument chunks (a
// 26-byte file declaring 63,488 comments took it seconds). Refuses, with the reason, a file without both
// chunks, a damaged one, a compression it cannot read and sound data that claims more bytes than the file
// holds.
bool makeAiffImage (const char* bytes, juce::int64 fileSize, juce::MemoryBlock& image, juce::String& problem)
{
    // openAudioFile has matched "FORM" already; the type at byte 8 tells audio from other FORM
    // files. The length is tested first so that the comparison stays inside the bytes.
    if (fileSize < 12 || (std::memcmp (bytes + 8, "AIFF", 4) != 0 && std::memcmp (bytes + 8, "AIFC", 4) != 0))
    {
        problem = "not an AIFF file";
        return false;
    }

    const char* common = nullptr;
    juce::int64 commonSize = 0, soundStart = -1, soundSize = 0;
    for (const auto& c : chunksOf (bytes, fileSize))
    {
        if (std::memcmp (c.id, "COMM", 4) == 0)
        {
            // 18 bytes, and in AIFC a compression type and its name (a Pascal string).
            if (c.declared < 18 || c.declared > 18 + 4 + 256 || c.start + c.declared > fileSize)
            {
                problem = "its common chunk is damaged";
                return false;
            }
            common = bytes + c.start;
            commonSize = c.declared;
        }
        else if (std::memcmp (c.id, "SSND", 4) == 0)
        {
            // The chunk opens with two 4-byte fields, the offset to the first sample and a block
            // size. When they do not lie wholly in the file the offset becomes -1, which the next
            // test refuses. With 108 bytes declared and an offset of 20, the sound data is 80
            // bytes.
            const auto offset = c.start + 8 <= fileSize ? (juce::int64) juce::ByteOrder::bigEndianInt (bytes + c.start) : -1;
            if (c.declared < 8 || offset < 0 || offset > c.declared - 8)
            {
                problem = "its sound data chunk is damaged";
                return false;
            }
            soundStart = c.start + 8 + offset;
            soundSize = c.declared - 8 - offset;
        }
        // The two chunks may come in either order, so the walk ends only when both are found.
        if (common != nullptr && soundStart >= 0)
            break;
    }
    if (common == nullptr || soundStart < 0)
    {
        problem = "it has no common or no sound data chunk";
        return false;
    }

    // A plain 18-byte common chunk names no compression and skips this test.
    if (commonSize > 18)
    {
        const char* type = common + 18;
        if (std::memcmp (type, "NONE", 4) != 0 && std::memcmp (type, "twos", 4) != 0 && std::memcmp (type, "sowt", 4) != 0
            && std::memcmp (type, "fl32", 4) != 0 && std::memcmp (type, "FL32", 4) != 0)
        {
            problem = "its compression type cannot be read";
            return false;
        }
    }

    // The frame count as the framework reads it (signed: a negative one is refused after), cut to the sound data.
    char commonCopy[18 + 4 + 256];
    // The new frame count goes into this copy, never into the caller's bytes. The array is as
    // large as the biggest common chunk accepted above, so the copy fits.
    std::memcpy (commonCopy, common, (size_t) commonSize);
    const auto channels = (juce::int64) juce::ByteOrder::bigEndianShort (common);
    const auto bits = (juce::int64) juce::ByteOrder::bigEndianShort (common + 6);
    const auto frameBytes = channels * bits / 8;
    auto frames = (juce::int64) (juce::int32) juce::ByteOrder::bigEndianInt (common + 2);
    juce::int64 take = 0;
    if (frames > 0 && frameBytes > 0)
    {
        // 16-bit stereo has 4 bytes a frame: 1000 declared frames over 3200 bytes of sound data
        // become 800. This cut trusts the chunk's declared size, so the end of the file is tested
        // separately below.
        frames = juce::jmin (frames, soundSize / frameBytes);
        take = frames * frameBytes;
        if (soundStart + take > fileSize)
        {
            problem = "its header claims more audio than the file holds";
            return false;
        }
        const auto count = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) frames);
        std::memcpy (commonCopy + 2, &count, 4);
    }

    image.reset();
    juce::MemoryOutputStream out (image, false);
    out.write ("FORM", 4);
    // Counts all that follows this field, padding included: an 18-byte common chunk and 3200 bytes
    // of sound give 4 + 8 + 18 + 8 + 8 + 3200 = 3246.
    out.writeIntBigEndian ((int) (4 + 8 + commonSize + (commonSize & 1) + 8 + 8 + take + (take & 1)));
    // The form type is carried over, so that an AIFC common chunk is still read with its
    // compression type.
    out.write (bytes + 8, 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian ((int) commonSize);
    out.write (commonCopy, (size_t) commonSize);
    // Chunks start at even positions: an odd one gets a zero byte that its own size leaves out.
    if ((commonSize & 1) != 0)
        out.writeByte (0);
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + take));
    // Offset and block size are zero because the copy below starts at the first sample.
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.write (bytes + soundStart, (size_t) take);
    if ((take & 1) != 0)
        out.writeByte (0);
    // Trims the block to the bytes written; while the stream grows it may be larger.
    out.flush();
    return true;
}
} // namespace

bool makeWavImage (const void* fileBytes, size_t numBytes, int maxMilliseconds, WavImage& result, juce::String& problem)
{
    const auto* bytes = static_cast<const char*> (fileBytes);
    const auto fileSize = (juce::int64) numBytes;
    if (bytes == nullptr || numBytes < 12 || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
    {
        problem = "not a WAV file";
        return false;
    }

    const char* format = nullptr;
    juce::int64 formatSize = 0, dataStart = -1, dataSize = 0;
    for (const auto& c : chunksOf (bytes, fileSize))
    {
        if (std::memcmp (c.id, "fmt ", 4) == 0)
        {
            // The first 16 bytes are read below whatever the format, so a shorter chunk is
            // refused.
            if (c.declared < 16 || c.declared > 64 || c.start + c.declared > fileSize)
            {
                problem = "its format chunk is damaged";
                return false;
            }
            format = bytes + c.start;
            formatSize = c.declared;
        }
        else if (std::memcmp (c.id, "data", 4) == 0)
        {
            // The walk ends here, so a format chunk that follows the data is not found and the
            // file is refused. The declared size is kept as it is and limited to the file further
            // down.
            dataStart = c.start;
            dataSize = c.declared;
            break;
        }
    }
    if (format == nullptr || dataStart < 0)
    {
        problem = "it has no format or no data chunk";
        return false;
    }

    const auto* f = reinterpret_cast<const juce::uint8*> (format);
    auto tag = (int) juce::ByteOrder::littleEndianShort (f);
    const auto channels = (int) juce::ByteOrder::littleEndianShort (f + 2);
    const auto rate = juce::ByteOrder::littleEndianInt (f + 4);
    const auto blockAlign = (int) juce::ByteOrder::littleEndianShort (f + 12);
    const auto bits = (int) juce::ByteOrder::littleEndianShort (f + 14);
    // The sub-format's first two bytes hold the plain format code. It replaces the tag, so the
    // image can be written with a 16-byte format chunk.
    if (tag == 0xfffe && formatSize >= 40)
        tag = (int) juce::ByteOrder::littleEndianShort (f + 24);  // sub-format of the extensible form

    if (! ((tag == 1 && isSupportedPcm (bits)) || (tag == 3 && bits == 32)))
    {
        problem = "its sample format (" + juce::String (bits) + "-bit " + (tag == 3 ? "float" : tag == 1 ? "PCM" : "code " + juce::String (tag))
                  + ") cannot be read";
        return false;
    }
    if (channels < 1 || channels > maxChannels)
    {
        problem = "it has " + juce::String (channels) + " channels (1 to " + juce::String (maxChannels) + " can be read)";
        return false;
    }
    if (rate < 1 || rate > (juce::uint32) maxSampleRate)
    {
        problem = "its sample rate of " + juce::String (rate) + " Hz is outside 1 to 768000 Hz";
        return false;
    }
    // Channels and bits have passed by now, so a matching block size is at least 1 and the
    // divisions by it below are sound.
    if (blockAlign != channels * bits / 8)
    {
        problem = "its block size does not match its channels and sample size";
        return false;
    }

    // Data cut short is only reported here, and the image takes what there is; openAudioFile
    // refuses such a file.
    const auto available = juce::jmax ((juce::int64) 0, fileSize - dataStart);
    result.dataCutShort = dataSize > available;
    // Whole frames only: 1003 bytes at a block size of 4 give 1000.
    auto take = juce::jmin (dataSize, available) / blockAlign * blockAlign;
    // The time is rounded down to a frame before it becomes bytes: 15 ms at 44100 Hz is 661
    // frames, or 2644 bytes at 4 bytes each. The 64-bit rate keeps the product from overflowing.
    if (maxMilliseconds >= 0)
        take = juce::jmin (take, (juce::int64) rate * maxMilliseconds / 1000 * blockAlign);

    result.sampleRate = (int) rate;
    result.channels = channels;
    result.bitsPerSample = bits;
    result.frames = take / blockAlign;
    result.image.reset();
    juce::MemoryOutputStream out (result.image, false);
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 8 + 16 + 8 + take + (take & 1)));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) tag);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) take);
    out.write (bytes + dataStart, (size_t) take);
    if ((take & 1) != 0)
        out.writeByte (0);
    out.flush();
    return true;
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::MemoryBlock& fileBytes, juce::String& problem)
{
    const auto* bytes = static_cast<const char*> (fileBytes.getData());
    const auto size = fileBytes.getSize();
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (size >= 12 && std::memcmp (bytes, "RIFF", 4) == 0)
    {
        WavImage wav;
        if (! makeWavImage (bytes, size, -1, wav, problem))
            return nullptr;
        if (wav.dataCutShort)
        {
            problem = "its header claims more audio than the file holds";
            return nullptr;
        }
        juce::WavAudioFormat format;
        // The stream copies the image, which ends with this block while the reader lives on. The
        // last argument deletes the stream if no reader can be made.
        reader.reset (format.createReaderFor (new juce::MemoryInputStream (wav.image, true), true));
    }
    else if (size >= 12 && std::memcmp (bytes, "FORM", 4) == 0)
    {
        juce::MemoryBlock image;
        if (! makeAiffImage (bytes, (juce::int64) size, image, problem))
            return nullptr;
        juce::AiffAudioFormat format;
        reader.reset (format.createReaderFor (new juce::MemoryInputStream (image, true), true));
    }
    else
    {
        problem = "not a WAV or AIFF file";
        return nullptr;
    }

    if (reader == nullptr)
    {
        problem = "not a readable audio file";
        return nullptr;
    }

    const auto rate = reader->sampleRate;
    const auto channels = (int) reader->numChannels;
    const auto bits = (int) reader->bitsPerSample;
    const auto frames = reader->lengthInSamples;
    // For AIFF this is the first test of rate, channels and sample size. The order matters: the
    // frame limit divides by the frame size, which is above zero only once channels and bits have
    // passed. A 4044-byte file of 16-bit stereo may report at most 1011 frames.
    if (! std::isfinite (rate) || rate <= 0.0 || rate > maxSampleRate)
        problem = "its sample rate (" + juce::String (rate) + " Hz) is outside 0 to 768000 Hz";
    else if (channels < 1 || channels > maxChannels)
        problem = "it has " + juce::String (channels) + " channels (1 to " + juce::String (maxChannels) + " can be read)";
    else if (! (reader->usesFloatingPointData ? bits == 32 : isSupportedPcm (bits)))
        problem = juce::String (bits) + "-bit samples cannot be read";
    else if (frames < 0)
        problem = "its frame count is negative";
    else if (frames > (juce::int64) size / (channels * bits / 8))
        problem = "its header claims more audio than the file holds";
    if (problem.isNotEmpty())
        return nullptr;
    return reader;
}
} // namespace vandrel::audio
