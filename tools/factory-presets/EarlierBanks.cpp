/*
 * Decides whether a file's bytes are exactly what some bank put at that path, by looking up path,
 * size and hash in a constant table. One preset held an absolute path, so its bytes differ from
 * one data folder to the next; it is rebuilt in memory and compared whole instead. The install in
 * FactoryPresets.cpp may replace or remove a file on a true answer and keeps it on a false one, so
 * a row must describe bytes a bank really wrote. The lookup and the row printer share one hash
 * function, so a printed row matches the file it came from.
 */
#include "tools/factory-presets/EarlierBanks.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vandrel::factory
{
namespace
{
// A fingerprint in place of the contents. One path may have several rows, one for each version
// installed there, and a file needs to match just one of them.
struct RecordedFile
{
    const char* path;  // relative to the data folder
    // In bytes, and no more than maxFactoryFileBytes, the bound on the install's read.
    size_t size;
    juce::uint64 hash;  // FNV-1a, 64 bits
};

// Changing this function would invalidate every hash in the record.
juce::uint64 fnv1a (const void* data, size_t size)
{
    // The starting value is also the result for empty input. The multiplication wraps modulo 2^64,
    // which is well defined for an unsigned type.
    juce::uint64 hash = 14695981039346656037ull;
    // Bytes are read as unsigned, so 0x80 and above are not sign-extended before the XOR. The XOR
    // comes before the multiplication, as FNV-1a requires.
    for (auto* p = static_cast<const unsigned char*> (data); size-- > 0; ++p)
        hash = (hash ^ *p) * 1099511628211ull;
    return hash;
}

// Every file of every bank, in the order the banks were installed.
const RecordedFile record[] = {
    // The first bank (from 15 December 2026): every unit at its defaults, both cabinets the loader's
    // default. Its "Neural Drive" is firstBankNeuralDrive.
    { "NAMs/Factory/Tanh Drive.nam", 354, 0x97626cb33ce1778eull },
    { "Presets/Ambient/Harmony Lead.zqpreset", 461, 0x87cb6901b459192eull },
    { "Presets/Ambient/Shimmer Pad.zqpreset", 523, 0x15ab8839d3e39967ull },
    { "Presets/Bass/Bass Growl.zqpreset", 350, 0x85042f25f5103b0dull },
    { "Presets/Bass/Bass Round.zqpreset", 351, 0x5fe5b93b122b039aull },
    { "Presets/Clean/Glass Clean.zqpreset", 416, 0xa46e005c403a8e4dull },
    { "Presets/Clean/Spring Surf.zqpreset", 350, 0x6f953336790ae2c4ull },
    { "Presets/Crunch/Blues Drive.zqpreset", 403, 0x8f03e97edbd9e689ull },
    { "Presets/Crunch/British Edge.zqpreset", 351, 0x825eda91477a79b4ull },
    { "Presets/Crunch/Plexi Crunch.zqpreset", 357, 0xbb12135a02701b32ull },
    { "Presets/High Gain/Lead Solo.zqpreset", 494, 0xfcf1253ae6d16a98ull },
    { "Presets/High Gain/Modern Metal.zqpreset", 446, 0xd2ea0c79e13d23c2ull },
    { "Presets/Models/Skanfen Crunch.zqpreset", 301, 0x7e83e6cebda9e2e5ull },
    { "Presets/Models/Snapshot Player.zqpreset", 309, 0x688cdee1c8e4e2a2ull },
    { "Presets/Models/Snapshot Razel.zqpreset", 299, 0xb8302a8df412a794ull },
    { "Presets/Studio/Mixing Chain.zqpreset", 465, 0xd0ee848499d735b6ull },

    // The voiced bank (from 17 December 2026): knobs set per preset, both cabinets named with their own
    // microphones, the model named relative to the data folder.
    { "NAMs/Factory/Tanh Drive.nam", 354, 0x97626cb33ce1778eull },
    { "Presets/Ambient/Harmony Lead.zqpreset", 1181, 0xa2dfe03d1df32a82ull },
    { "Presets/Ambient/Shimmer Pad.zqpreset", 1445, 0xfa035201cb4f3a40ull },
    { "Presets/Bass/Bass Growl.zqpreset", 983, 0x502ac30995c0907aull },
    { "Presets/Bass/Bass Round.zqpreset", 995, 0xc4db0a160f4cf8dfull },
    { "Presets/Clean/Glass Clean.zqpreset", 1168, 0x451f16991217c082ull },
    { "Presets/Clean/Spring Surf.zqpreset", 1034, 0xe67b9d8a9ed098fcull },
    { "Presets/Crunch/Blues Drive.zqpreset", 1125, 0xd8acde94c4146dfbull },
    { "Presets/Crunch/British Edge.zqpreset", 965, 0x1e293652db8fa5a0ull },
    { "Presets/Crunch/Plexi Crunch.zqpreset", 957, 0x50dd5e4a400c9dbcull },
    { "Presets/High Gain/Lead Solo.zqpreset", 1275, 0xa2dbf79b54ad4651ull },
    { "Presets/High Gain/Modern Metal.zqpreset", 1062, 0x612b97bdc872a9deull },
    { "Presets/Models/Neural Drive.zqpreset", 883, 0x49236e3f9c6b1624ull },
    { "Presets/Models/Skanfen Crunch.zqpreset", 916, 0xea26df18e4bb7e62ull },
    { "Presets/Models/Snapshot Player.zqpreset", 567, 0xa96af1d8c0c164eaull },
    { "Presets/Models/Snapshot Razel.zqpreset", 703, 0x9627d31ab474f5f4ull },
    { "Presets/Studio/Mixing Chain.zqpreset", 1240, 0xbd31e6bbe79be380ull },

    // This bank (the cleans on two amps with body, Harmony Lead in "Lead").
    { "NAMs/Factory/Tanh Drive.nam", 354, 0x97626cb33ce1778eull },
    { "Presets/Ambient/Shimmer Pad.zqpreset", 1445, 0x87f2b6179c8f531full },
    { "Presets/Bass/Bass Growl.zqpreset", 983, 0x502ac30995c0907aull },
    { "Presets/Bass/Bass Round.zqpreset", 995, 0xc4db0a160f4cf8dfull },
    { "Presets/Clean/Glass Clean.zqpreset", 1416, 0x89a68effb16f6cdbull },
    { "Presets/Clean/Spring Surf.zqpreset", 1210, 0xd1f8f32f4314d7f4ull },
    { "Presets/Crunch/Blues Drive.zqpreset", 1125, 0xd8acde94c4146dfbull },
    { "Presets/Crunch/British Edge.zqpreset", 965, 0x1e293652db8fa5a0ull },
    { "Presets/Crunch/Plexi Crunch.zqpreset", 957, 0x50dd5e4a400c9dbcull },
    { "Presets/High Gain/Lead Solo.zqpreset", 1275, 0xa2dbf79b54ad4651ull },
    { "Presets/High Gain/Modern Metal.zqpreset", 1062, 0x612b97bdc872a9deull },
    { "Presets/Lead/Harmony Lead.zqpreset", 1181, 0xa2dfe03d1df32a82ull },
    { "Presets/Models/Neural Drive.zqpreset", 883, 0x49236e3f9c6b1624ull },
    { "Presets/Models/Skanfen Crunch.zqpreset", 916, 0xea26df18e4bb7e62ull },
    { "Presets/Models/Snapshot Player.zqpreset", 567, 0xa96af1d8c0c164eaull },
    { "Presets/Models/Snapshot Razel.zqpreset", 703, 0x9627d31ab474f5f4ull },
    { "Presets/Studio/Mixing Chain.zqpreset", 1240, 0xbd31e6bbe79be380ull },
};

// Later banks' files at this same path have ordinary rows in the record.
constexpr const char* firstBankNeuralDrivePath = "Presets/Models/Neural Drive.zqpreset";

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The first bank's "Neural Drive" as it was installed into a data folder whose model lies at `modelPath`:
// the rig state of its generator, units at their defaults and the model named by that absolute path.
juce::MemoryBlock firstBankNeuralDrive (const juce::String& modelPath)
{
    // The result must equal the installed file byte for byte. The stream holds properties and
    // children in the order they were added, along with each value's type, so reordering a call or
    // turning a number into text would stop the match.
    juce::ValueTree state ("RadeRedavuvo2");
    state.setProperty ("version", 129, nullptr);
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "outVolume" }, { "value", -4.0f } }), nullptr);
    // Empty slots are stored as empty strings; leaving the properties out would change the bytes.
    for (int i = 0; i < 5; ++i)
        state.setProperty ("pedal" + juce::String (i), juce::String(), nullptr);
    juce::ValueTree amp ("NAMPlayer");
    amp.setProperty ("filename", modelPath, nullptr);
    state.setProperty ("amp", amp.toXmlString(), nullptr);
    state.setProperty ("fx0", juce::ValueTree ("ZQVerb").toXmlString(), nullptr);
    for (int i = 1; i < 5; ++i)
        state.setProperty ("fx" + juce::String (i), juce::String(), nullptr);
    // Cabinets are nested as binary trees, whereas the amp and effects are nested as XML text.
    for (int i = 0; i < 2; ++i)
        state.setProperty ("cab" + juce::String (i), bytesOf (juce::ValueTree ("CabLoader")), nullptr);
    state.setProperty ("presetName", "Neural Drive", nullptr);
    return bytesOf (state);
}
} // namespace

bool isFactoryFile (const juce::String& relativePath, const juce::MemoryBlock& bytes, const juce::File& dataFolder)
{
    // The path is tested first, so the state is built for this one name only. If the data folder
    // has moved since the install, the rebuilt path differs and the file has to match a row below
    // or count as the user's.
    if (relativePath == firstBankNeuralDrivePath
        && bytes == firstBankNeuralDrive (dataFolder.getChildFile ("NAMs/Factory/Tanh Drive.nam").getFullPathName()))
        return true;
    const auto hash = fnv1a (bytes.getData(), bytes.getSize());
    // Glass Clean, for example, has rows of 416, 1168 and 1416 bytes; a 1168-byte file there has
    // its hash compared with the second alone. Factory bytes copied to an unrecorded path match
    // nothing.
    for (const auto& file : record)
        if (relativePath == file.path && bytes.getSize() == file.size && hash == file.hash)
            return true;
    return false;
}

// The install goes through these to find names the current bank no longer writes, such as Harmony
// Lead under Ambient, so rows of old banks have to stay.
juce::StringArray recordedFactoryPaths()
{
    juce::StringArray paths (firstBankNeuralDrivePath);
    // A path repeated across banks is listed once.
    for (const auto& file : record)
        paths.addIfNotAlreadyThere (file.path);
    return paths;
}

juce::String recordRow (const juce::String& relativePath, const juce::MemoryBlock& bytes)
{
    // The hex text drops leading zeros, so it is padded to 16 digits: 0xabc becomes
    // 0x0000000000000abc. The cast to a signed type keeps the bits, so a hash with its top bit set
    // prints the same digits.
    return "    { \"" + relativePath + "\", " + juce::String (bytes.getSize()) + ", 0x"
           + juce::String::toHexString ((juce::int64) fnv1a (bytes.getData(), bytes.getSize())).paddedLeft ('0', 16) + "ull },";
}
} // namespace vandrel::factory
