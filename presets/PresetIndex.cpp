#include "presets/PresetIndex.h"

#include "core/FileReading.h"
#include "core/FolderWalk.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"
#include "presets/PresetManager.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace vandrel
{
namespace
{
const juce::String presetPattern ("*.zqpreset");

struct ByPathIgnoringCase
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
    }
};

// The sibling preset as a "RadeRedavuvo2" tree written over the file; its bytes as they were go to
// "<file>.bak" first (beside an older backup, never over it). Nothing is written unless the converted
// tree is valid, and the file is replaced whole or not at all.
void convertInPlace (const juce::File& file, const juce::MemoryBlock& original, juce::ValueTree sibling,
                     const juce::String& baseName, PresetManager& converter)
{
    converter.importTessmarkState (sibling, baseName, 1);
    if (! sibling.hasType ("RadeRedavuvo2"))
        return;
    sibling.setProperty ("version", 129, nullptr);

    juce::MemoryOutputStream out;
    sibling.writeToStream (out);
    if (! state::readBinaryTree (out.getData(), out.getDataSize()).hasType ("RadeRedavuvo2"))
        return;

    // A name that holds anything, a symlink too (dangling or not), is taken: the copy never goes
    // through a link to somewhere else.
    const auto folder = file.getParentDirectory();
    if (! resolvesInside (file, folder))
        return;  // a link to a file elsewhere is left as it is
    auto backup = folder.getChildFile (file.getFileName() + ".bak");
    for (int i = 2; ! isFreeName (backup); ++i)
    {
        if (i > 1000)
            return;
        backup = folder.getChildFile (file.getFileName() + " (" + juce::String (i) + ").bak");
    }
    if (! replaceFileContent (backup, original.getData(), original.getSize()))
        return;
    replaceFileContent (file, out.getData(), out.getDataSize());
}

// A regular file read forwards in pieces of `chunk` bytes; skipping moves past bytes without reading them.
// At most maxBytes are read and maxItems values walked: a head that needs more is refused, so a crafted
// file (millions of empty values before the name) costs no more than one of ours.
class PieceReader
{
public:
    static constexpr size_t chunk = 4096, maxBytes = 64 * chunk, maxItems = 1 << 16;

    explicit PieceReader (const files::RandomAccessReader& f) : file (f) {}

    bool byte (uint8_t& b)
    {
        if (position - start >= filled && ! fill())
            return false;
        b = (uint8_t) buffer[(size_t) (position++ - start)];
        return true;
    }

    bool skip (uint64_t n)
    {
        if (n > file.size() - position)
            return false;
        position += n;
        return true;
    }

    // A text ended by a zero byte, at most `maxLength` bytes before it.
    bool text (std::string& out, size_t maxLength)
    {
        out.clear();
        for (uint8_t b = 0;;)
        {
            if (! byte (b))
                return false;
            if (b == 0)
                return true;
            if (out.size() == maxLength)
                return false;
            out += (char) b;
        }
    }

    // The framework's compressed int: a size byte (sign in bit 7, 0..4 value bytes), little endian.
    bool compressedInt (int64_t& result)
    {
        uint8_t sizeByte = 0;
        if (! byte (sizeByte) || (sizeByte & 0x7f) > 4)
            return false;
        uint32_t magnitude = 0;
        for (int i = 0; i < (sizeByte & 0x7f); ++i)
        {
            uint8_t b = 0;
            if (! byte (b))
                return false;
            magnitude |= (uint32_t) b << (8 * i);
        }
        if (magnitude > 0x7fffffffu)
            return false;
        result = (sizeByte & 0x80) != 0 ? -(int64_t) magnitude : (int64_t) magnitude;
        return true;
    }

    // One more value walked; false once the head holds more than maxItems.
    bool item() noexcept { return ++items <= maxItems; }

    uint64_t left() const noexcept { return file.size() - position; }
    size_t bytesRead = 0, items = 0;

private:
    bool fill()
    {
        if (bytesRead >= maxBytes)
            return false;
        start = position;
        filled = file.read (position, buffer, chunk);
        bytesRead += filled;
        return filled > 0;
    }

    const files::RandomAccessReader& file;
    char buffer[chunk];
    uint64_t position = 0, start = 0;
    size_t filled = 0;
};

// Longest property or type name and stored preset name the index reads; anything longer is refused.
constexpr size_t maxNameBytes = 1024, maxPresetNameBytes = 64 * 1024;

// Moves past one value as the framework's reader consumes it: an array by its elements (the reader
// ignores an array's stored length), anything else by its stored length.
const char* skipValue (PieceReader& in, int depth)
{
    int64_t numBytes = 0;
    if (depth > state::maxNesting)
        return "values nested too deep";
    if (! in.item())
        return "more values than a preset's head holds";
    if (! in.compressedInt (numBytes) || numBytes < 0)
        return "a broken value length";
    if (numBytes == 0)
        return nullptr;
    uint8_t marker = 0;
    if (! in.byte (marker))
        return "truncated in a value";
    if (marker != 7)
        return in.skip ((uint64_t) numBytes - 1) ? nullptr : "a value longer than the file";
    int64_t count = 0;
    if (! in.compressedInt (count) || count < 0 || (uint64_t) count > in.left())
        return "a broken array count";
    for (int64_t i = 0; i < count; ++i)
        if (const auto* problem = skipValue (in, depth + 1))
            return problem;
    return nullptr;
}

// The root's type and properties, "presetName" read and the others skipped; no child is read.
const char* readNameFromTree (PieceReader& in, juce::String& name)
{
    std::string text;
    if (! in.text (text, maxNameBytes) || text.empty() || ! state::isValidUtf8 (text.data(), text.size()))
        return "no valid tree type";
    int64_t numProperties = 0;
    if (! in.compressedInt (numProperties) || numProperties < 0 || numProperties > state::maxTreeProperties)
        return "a broken property count";
    std::set<std::string> seen;
    for (int64_t i = 0; i < numProperties; ++i)
    {
        if (! in.text (text, maxNameBytes) || text.empty() || ! state::isValidUtf8 (text.data(), text.size()))
            return "a broken property name";
        if (! seen.insert (text).second)
            return "a property named twice";
        if (text != "presetName")
        {
            if (const auto* problem = skipValue (in, 1))
                return problem;
            continue;
        }
        int64_t numBytes = 0;
        uint8_t marker = 0;
        if (! in.compressedInt (numBytes) || numBytes < 2 || (uint64_t) numBytes > in.left())
            return "a broken preset name";
        if (! in.byte (marker) || marker != 5)
            return "a preset name that is no text";
        if ((uint64_t) numBytes - 1 > maxPresetNameBytes)
            return "a preset name too long to list";
        std::string stored ((size_t) numBytes - 1, '\0');
        for (auto& c : stored)
            if (! in.byte (reinterpret_cast<uint8_t&> (c)))
                return "truncated in the preset name";
        stored.resize (std::strlen (stored.c_str()));  // the framework's text ends at its zero
        if (! state::isValidUtf8 (stored.data(), stored.size()))
            return "a preset name that is not valid UTF-8";
        name = juce::String::fromUTF8 (stored.data(), (int) stored.size());
    }
    return nullptr;
}

// Whether the text of an XML-in-binary file may have the sibling product's root "Tessmark2" (only such a
// file is read whole): true when the file's first piece shows that root (after white space, the
// declaration and comments); false for any other root and whenever the piece does not settle it, so a
// crafted head never makes the index read a large file.
bool mayBeSiblingPreset (const files::RandomAccessReader& file)
{
    char head[PieceReader::chunk];
    const std::string_view text (head, file.read (0, head, sizeof (head)));
    size_t at = 8;
    for (;;)
    {
        at = text.find_first_not_of (" \t\r\n", at);
        if (at == std::string_view::npos)
            return false;
        const auto skipPast = [&] (std::string_view opener, std::string_view closer)
        {
            if (text.substr (at, opener.size()) != opener)
                return false;
            const auto end = text.find (closer, at + opener.size());
            at = end == std::string_view::npos ? text.size() : end + closer.size();
            return true;
        };
        if (! skipPast ("<?", "?>") && ! skipPast ("<!--", "-->") && ! skipPast ("<!DOCTYPE", ">"))
            break;
    }
    if (at >= text.size() || text[at] != '<')
        return false;
    // The tag's name as the framework's parser takes it, compared as it compares (ignoring case, so a
    // letter past ASCII may fold to one of "Tessmark2"): every byte past ASCII counts as part of it.
    const std::string_view tessmark ("Tessmark2");
    size_t end = at + 1;
    while (end < text.size() && end - at <= 4 * tessmark.size())
    {
        const auto c = (unsigned char) text[end];
        if (c < 0x80 && ! std::isalnum (c) && c != '_' && c != '-' && c != ':' && c != '.')
            break;
        ++end;
    }
    if (end == at + 1 || end >= text.size() || end - at > 4 * tessmark.size())
        return false;  // no name, one cut by the piece's end, or too long to be that root
    const auto name = text.substr (at + 1, end - at - 1);
    return state::textFromBytes (name.data(), name.size()).equalsIgnoreCase (juce::String (tessmark.data(), tessmark.size()));
}

// Every folder below `root` within the bounded walk's limits (hidden ones too), sorted by path ignoring case, after the
// root itself. False when stopped.
bool addFolders (const juce::File& root, juce::Array<juce::File>& folders, const std::atomic<bool>& keepRunning)
{
    auto below = vandrel::files::findFoldersInside (root, true, &keepRunning);
    if (! keepRunning.load())
        return false;
    ByPathIgnoringCase order;
    below.sort (order, true);
    folders.add (root);
    folders.addArray (below);
    return true;
}
} // namespace

PresetNameRead readStoredPresetName (const juce::File& file)
{
    PresetNameRead result;
    files::RandomAccessReader reader;
    if (const auto status = reader.open (file.getFullPathName().toStdString()); status != ReadStatus::ok)
        result.refusal = files::describe (status);
    else if (reader.size() > state::maxStateBytes)
        result.refusal = "larger than a preset may be";
    else
    {
        PieceReader in (reader);
        juce::String name;
        if (const auto* problem = readNameFromTree (in, name))
            result.refusal = in.bytesRead >= PieceReader::maxBytes ? "a head longer than the index reads" : problem;
        else
            result.name = name;
        result.bytesRead = in.bytesRead;
    }
    return result;
}

juce::String readIndexedPreset (const juce::File& file, PresetManager& converter)
{
    const auto baseName = file.getFileNameWithoutExtension();
    {
        // The sibling's XML-in-binary presets are converted here, which needs them whole; ours give
        // their name from the first properties.
        files::RandomAccessReader reader;
        char magic[9] = {};
        if (reader.open (file.getFullPathName().toStdString()) != ReadStatus::ok
            || reader.read (0, magic, sizeof (magic)) != sizeof (magic) || ! state::hasXmlBinaryMagic (magic, sizeof (magic))
            || ! mayBeSiblingPreset (reader))
        {
            const auto stored = readStoredPresetName (file).name;
            return stored.isNotEmpty() ? stored : baseName;
        }
    }

    juce::MemoryBlock bytes;
    if (readFileBytes (file, state::maxStateBytes, bytes) != ReadStatus::ok || bytes.isEmpty())
        return baseName;

    if (const auto text = state::xmlTextFromBinary (bytes.getData(), bytes.getSize()); text.isNotEmpty())
    {
        if (const auto xml = state::parseXml (text))
        {
            if (xml->hasTagName ("Tessmark2"))
                convertInPlace (file, bytes, juce::ValueTree::fromXml (*xml), baseName, converter);
            return baseName;
        }
    }

    const auto stored = state::readBinaryTree (bytes)["presetName"].toString();
    return stored.isNotEmpty() ? stored : baseName;
}

std::shared_ptr<const PresetIndexLists> PresetIndexScanner::scan (const juce::File& factoryRoot, const juce::File& userRoot,
                                                                  PresetManager& converter, const std::atomic<bool>& keepRunning)
{
    if (! keepRunning.load())
        return nullptr;

    juce::Array<juce::File> folders;
    for (const auto* root : { &factoryRoot, &userRoot })
        if (! keepRunning.load() || ! addFolders (*root, folders, keepRunning))
            return nullptr;

    auto lists = std::make_shared<PresetIndexLists>();
    for (const auto& folder : folders)
    {
        if (! keepRunning.load())
            return nullptr;
        auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern, juce::File::FollowSymlinks::noCycles);
        if (! keepRunning.load())
            return nullptr;
        ByPathIgnoringCase order;
        files.sort (order, true);

        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getFullPathName());
        lists->presetFolders.add (paths);
    }

    for (const auto& paths : lists->presetFolders)
    {
        for (const auto& path : paths)
        {
            if (! keepRunning.load())
                return nullptr;

            // A path read before keeps its name: a stored name that differs from the base name would
            // otherwise be read and added again at every scan.
            if (const auto known = nameOfPath.find (path); known != nameOfPath.end())
            {
                lists->presetPaths.add (path);
                lists->presetPathNames.add (known->second);
                continue;
            }

            const juce::File file (path);
            const auto baseName = file.getFileNameWithoutExtension();
            if (nameSet.count (baseName) != 0)
            {
                lists->presetPaths.add (path);
                lists->presetPathNames.add (baseName);
                continue;
            }

            if (! keepRunning.load())
                return nullptr;
            const auto name = readIndexedPreset (file, converter);
            if (! keepRunning.load())
                return nullptr;

            names.add (name);
            nameSet.insert (name);
            nameOfPath[path] = name;
            lists->presetPaths.add (path);
            lists->presetPathNames.add (name);
        }
    }

    if (! keepRunning.load())
        return nullptr;
    lists->presetNames = names;
    return lists;
}

//==============================================================================
std::shared_ptr<const PresetIndexLists> PresetIndexBoard::lists() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return current;
}

void PresetIndexBoard::setOnPresetIndexReady (std::function<void()> callback)
{
    std::function<void()> old;
    {
        const std::lock_guard<std::mutex> guard (lock);
        old = std::exchange (onPresetIndexReady, std::move (callback));
    }
    // The old function (and what it holds) goes outside the lock.
}

void PresetIndexBoard::publish (std::shared_ptr<const PresetIndexLists> completed)
{
    if (completed == nullptr)
        return;
    std::shared_ptr<const PresetIndexLists> old;
    {
        const std::lock_guard<std::mutex> guard (lock);
        old = std::exchange (current, std::move (completed));
        presetIndexReady = true;
        if (onPresetIndexReady)
            onPresetIndexReady();
    }
}
} // namespace vandrel
