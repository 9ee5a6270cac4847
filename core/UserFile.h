#pragma once

#include "core/FileReading.h"

// One per-user file (settings, favourites, MIDI map, scenes): read once when its owner is built and
// written once when it goes. A file that exists but could not be read whole and valid is the user's
// data all the same: it is never overwritten by defaults. It stays byte for byte while what the owner
// would write is what it would have written right after reading; once the user changed the data, the
// old file is first set aside beside it ("<name>.damaged", then "<name>.damaged-2", ...).
namespace vandrel
{
class UserFile
{
public:
    UserFile (juce::File file, size_t maxBytes);

    // [constructing thread] Reads the file through the bounded reader. A missing or empty file gives no
    // bytes and is not damaged; a file that is not a regular file, is too large or cannot be read gives
    // no bytes and is damaged.
    juce::MemoryBlock read();
    // read() as UTF-8 text; bytes that are not valid UTF-8 become U+FFFD and mark the file damaged.
    juce::String readText();

    // The owner could not use the content whole: it does not parse, or parts of it were dropped.
    void markDamaged() noexcept { damaged = true; }
    bool isDamaged() const noexcept { return damaged; }

    // What writing would give right after reading (the owner's data as read, in file form).
    void setUnchangedContent (const juce::MemoryBlock& bytes) { unchanged = bytes; }
    void setUnchangedText (const juce::String& text);

    // Writes the content. A damaged file is left as it is while the content equals the unchanged
    // content; otherwise it is set aside first. Returns false when the file was not replaced.
    bool write (const void* data, size_t numBytes);
    bool write (const juce::MemoryBlock& bytes) { return write (bytes.getData(), bytes.getSize()); }
    // Text in the form of replaceFileText (UTF-8, CR LF line ends).
    bool writeText (const juce::String& text);

    const juce::File& getFile() const noexcept { return file; }
    // Where a damaged file was set aside; empty when it was not.
    const juce::File& getSetAsideFile() const noexcept { return setAside; }

private:
    bool moveDamagedAside();

    juce::File file;
    size_t maxBytes;
    bool damaged = false;
    juce::MemoryBlock unchanged;
    juce::File setAside;
};
} // namespace vandrel
