#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reading and replacing files that come from outside. Plain POSIX, no JUCE: the neural-model runtime
// and the tools use it as well as the plug-in. Every file the program reads goes through readFile
// (or readFileHead); every file it writes goes through replaceFile.
namespace vandrel::files
{
enum class ReadStatus
{
    ok,
    missing,     // no such file, or a link to nothing
    notRegular,  // a folder, FIFO, device or socket: its data is never read
    tooLarge,    // above the caller's cap, known before a byte is read
    unreadable,  // no permission, or an I/O error while reading
    cancelled    // the caller's keep-going flag went false between chunks
};

// A short English reason for a status ("no such file", "not a regular file", ...).
const char* describe (ReadStatus status) noexcept;

// Grows the caller's buffer to `size` bytes, keeping what it holds, and returns its data.
using Resize = std::function<char* (std::size_t size)>;

// Reads a whole regular file of at most maxBytes. The file is opened without blocking (a FIFO never
// stalls the caller), the open handle must be a regular file, its size is checked against the cap
// before reading, and at most maxBytes are ever read: a file that grows past the cap while it is read
// is refused too. keepGoing, when given, is tested between chunks of 1 MiB. Returns the number of
// bytes read through `numRead`; on any status but ok the buffer's content is unspecified.
ReadStatus readFile (const std::string& path, std::size_t maxBytes, const Resize& resize, std::size_t& numRead,
                     const std::atomic<bool>* keepGoing = nullptr);
ReadStatus readFile (const std::string& path, std::size_t maxBytes, std::vector<char>& bytes,
                     const std::atomic<bool>* keepGoing = nullptr);

// The first maxBytes of a regular file (all of it when it is shorter), whatever its size.
ReadStatus readFileHead (const std::string& path, std::size_t maxBytes, std::vector<char>& bytes);

// A regular file opened for reads at any offset, with the checks of readFile: opened without blocking,
// the open handle must be a regular file, and its size is taken from the handle. For files of which only
// some parts are wanted (the directory and icons of a cabinet pack).
class RandomAccessReader
{
public:
    RandomAccessReader() = default;
    ~RandomAccessReader();
    RandomAccessReader (const RandomAccessReader&) = delete;
    RandomAccessReader& operator= (const RandomAccessReader&) = delete;

    ReadStatus open (const std::string& path);
    void close() noexcept;

    // The size when opened; 0 when closed.
    std::size_t size() const noexcept { return fileSize; }

    // Up to `n` bytes from `offset` into `into`, never past the size the file had when opened; the number
    // read (fewer at the end of the file or on an error).
    std::size_t read (std::uint64_t offset, char* into, std::size_t n) const noexcept;

private:
    int fd = -1;
    std::size_t fileSize = 0;
};

// Replaces a file's content. The bytes go to a hidden temporary file beside the target; the write
// counts only when every byte reached it and it was flushed to disk, and only then is it renamed over
// the target, keeping the target's permissions. A symlink is written through to the file it names
// (a regular file or a missing one; any other target is refused). On failure the old file is left as
// it was and no temporary file remains. Temporary files left by a killed process are removed on the
// next replace of the same file. Returns an empty string on success, else the reason.
std::string replaceFile (const std::string& path, const void* data, std::size_t numBytes);

// The same inside an open folder, by the folder's descriptor: the name is replaced whatever stands
// there (a link there is replaced, never written through) and a folder renamed or swapped for a link
// meanwhile cannot move the write elsewhere. `shownAs` names the file in the reason.
std::string replaceFileAt (int folderFd, const std::string& name, const void* data, std::size_t numBytes,
                           const std::string& shownAs);

// Replaces `root`/`folders`.../`name` opening each of `folders` from the one before without following a
// link (a missing one is made, a link or a file there refuses the write), then replaceFileAt in the last:
// nothing is written outside `root` whatever is swapped below it while this runs.
std::string replaceFileBelow (const std::string& root, const std::vector<std::string>& folders, const std::string& name,
                              const void* data, std::size_t numBytes);

// Removes the regular file `root`/`folders`.../`name`, reaching it as replaceFileBelow does (no folder is
// made): a link on the way or at the name, a folder or a special file there is left and refused.
std::string removeFileBelow (const std::string& root, const std::vector<std::string>& folders, const std::string& name);

// True when both paths name the same existing file (after following links).
bool isSameFile (const std::string& a, const std::string& b) noexcept;
} // namespace vandrel::files
