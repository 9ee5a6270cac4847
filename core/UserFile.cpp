/*
 * Carries a damaged flag from reading to writing, so that whether a file may be replaced depends
 * on how reading it went. A failed read or text decode raises the flag; write() then compares the
 * new bytes with the unchanged ones and either stops or renames the old file first. Without
 * unchanged content set beforehand, only an empty write counts as unchanged.
 */
#include "core/UserFile.h"
#include "core/SafeFileWrite.h"
#include "core/StateReading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace vandrel
{
UserFile::UserFile (juce::File f, size_t cap) : file (std::move (f)), maxBytes (cap) {}

juce::MemoryBlock UserFile::read()
{
    juce::MemoryBlock bytes;
    const auto status = readFileBytes (file, maxBytes, bytes);
    // Only ever raised here: a later good read does not clear it.
    if (status != ReadStatus::ok && status != ReadStatus::missing)
        damaged = true;
    return bytes;
}

juce::String UserFile::readText()
{
    const auto bytes = read();
    bool valid = true;
    auto text = state::textFromBytes (bytes.getData(), bytes.getSize(), &valid);
    if (! valid)
        damaged = true;
    return text;
}

// Uses the same conversion as writeText(), so write() compares like with like.
void UserFile::setUnchangedText (const juce::String& text) { unchanged = textFileBytes (text); }

bool UserFile::moveDamagedAside()
{
    const auto path = file.getFullPathName();
    for (int n = 1; n <= 99; ++n)
    {
        const juce::File aside (path + ".damaged" + (n == 1 ? juce::String() : "-" + juce::String (n)));
        struct stat info {};
        // lstat also sees a dangling link, whose name rename would silently take over.
        if (::lstat (aside.getFullPathName().toRawUTF8(), &info) == 0)
            continue;
        // The name itself moves (a link stays a link), so the next write starts a fresh file.
        if (std::rename (path.toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
        {
            // ENOENT means the old file has gone: nothing to keep, so writing may go on.
            if (errno != ENOENT)
                return false;
        }
        else
        {
            setAside = aside;
        }
        // Later writes now replace the fresh file directly.
        damaged = false;
        return true;
    }
    return false;
}

bool UserFile::write (const void* data, size_t numBytes)
{
    if (damaged)
    {
        // (MemoryBlock::matches hands null pointers to memcmp when both are empty.)
        const bool same = numBytes == unchanged.getSize() && (numBytes == 0 || std::memcmp (unchanged.getData(), data, numBytes) == 0);
        if (same)
            return false;
        if (! moveDamagedAside())
            return false;
    }
    return replaceFileContent (file, data, numBytes);
}

bool UserFile::writeText (const juce::String& text)
{
    const auto bytes = textFileBytes (text);
    return write (bytes.getData(), bytes.getSize());
}
} // namespace vandrel
