/*
 * Reads regular files under a byte limit and replaces or removes files by folder descriptor, using
 * plain POSIX calls. Whole-file and head reads share one loop that starts from the size on the
 * open handle and lets a callback provide the memory; the offset reader opens files through the
 * same checks. A replacement goes from path to folder to a temporary file, which is written,
 * flushed, closed and then renamed over the name, in that order. Errors come back as a status for
 * reads and as text, empty on success, for writes and removals.
 */
#include "dsp/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vandrel::files
{
namespace
{
constexpr std::size_t chunkBytes = 1u << 20;

// Owns one descriptor, with -1 for none, so that early returns below close what was opened;
// copying is deleted because two owners would close the same number twice.
class ScopedFd
{
public:
    explicit ScopedFd (int d) noexcept : fd (d) {}
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close (fd);
    }
    ScopedFd (const ScopedFd&) = delete;
    ScopedFd& operator= (const ScopedFd&) = delete;

    int get() const noexcept { return fd; }
    void swap (ScopedFd& other) noexcept { std::swap (fd, other.fd); }
    int release() noexcept { return std::exchange (fd, -1); }
    // Closes now and reports the result: some file systems report a failed write only here.
    bool close() noexcept
    {
        // The member is cleared before the call, so the destructor cannot close the number again
        // even when this close fails; by then another thread may have been given it.
        const int d = fd;
        fd = -1;
        return ::close (d) == 0;
    }

private:
    int fd;
};

// Repeats a read that a signal interrupted before data came; other errors go back with errno
// intact. It may return fewer than n bytes, and 0 means end of file.
ssize_t readSome (int fd, char* into, std::size_t n) noexcept
{
    for (;;)
    {
        const auto got = ::read (fd, into, n);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// ENOTDIR counts as missing because nothing can lie below a path component that is no folder.
// ENXIO is what Linux gives for opening a socket.
ReadStatus statusForOpenError (int error) noexcept
{
    switch (error)
    {
        case ENOENT: case ENOTDIR: return ReadStatus::missing;
        case ENXIO: case EISDIR: return ReadStatus::notRegular;
        default: return ReadStatus::unreadable;
    }
}

// Opens a regular file for reading into `fd` (blocking reads from then on) and gives its size.
ReadStatus openRegular (const std::string& path, ScopedFd& fd, std::size_t& size)
{
    // A look before opening spares devices and FIFOs even the open; the check on the open handle
    // below is the one that counts (the path may change in between).
    struct stat before {};
    if (::stat (path.c_str(), &before) != 0)
        return statusForOpenError (errno);
    if (! S_ISREG (before.st_mode))
        return ReadStatus::notRegular;

    // Non-blocking keeps the open from waiting on a FIFO if the path changed since the look above;
    // O_NOCTTY keeps a terminal from becoming the process's controlling one.
    ScopedFd opened (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.get() < 0)
        return statusForOpenError (errno);

    struct stat info {};
    if (::fstat (opened.get(), &info) != 0)
        return ReadStatus::unreadable;
    if (! S_ISREG (info.st_mode))
        return ReadStatus::notRegular;
    size = info.st_size < 0 ? (std::size_t) 0 : (std::size_t) info.st_size;

    if (const int flags = ::fcntl (opened.get(), F_GETFL); flags >= 0)
        ::fcntl (opened.get(), F_SETFL, flags & ~O_NONBLOCK);

    fd.swap (opened);
    return ReadStatus::ok;
}

ReadStatus readImpl (const std::string& path, std::size_t maxBytes, bool headOnly, const Resize& resize,
                     std::size_t& numRead, const std::atomic<bool>* keepGoing)
{
    numRead = 0;

    ScopedFd fd (-1);
    std::size_t size = 0;
    if (const auto status = openRegular (path, fd, size); status != ReadStatus::ok)
        return status;
    if (! headOnly && size > maxBytes)
        return ReadStatus::tooLarge;

    // The stated size sizes the first allocation (never above the cap); files whose size says less
    // than they hold (/proc, a file growing meanwhile) grow the buffer, still never past the cap.
    std::size_t capacity = std::min (size, maxBytes);
    char* data = resize (capacity);
    std::size_t used = 0;
    for (;;)
    {
        if (keepGoing != nullptr && ! keepGoing->load (std::memory_order_relaxed))
            return ReadStatus::cancelled;

        // A full buffer does not prove the end of the file, so one probe byte decides: none means
        // done, one means the file holds more than its stated size. An empty file comes straight
        // here with capacity 0 and never touches `data`.
        if (used == capacity)
        {
            if (headOnly && used >= maxBytes)
                break;
            char probe = 0;
            const auto got = readSome (fd.get(), &probe, 1);
            if (got < 0)
                return ReadStatus::unreadable;
            if (got == 0)
                break;
            if (used >= maxBytes)
                return ReadStatus::tooLarge;
            // Doubles, but grows by at least 64 KiB so that a stated size of 0 can grow too: 0,
            // 65536, 131072 and so on, each cut to maxBytes. As used is below maxBytes here, the
            // new buffer has room for the probe byte.
            capacity = std::min (maxBytes, std::max (capacity * 2, capacity + (std::size_t) 65536));
            data = resize (capacity);
            data[used++] = probe;
            continue;
        }

        const auto got = readSome (fd.get(), data + used, std::min (capacity - used, chunkBytes));
        if (got < 0)
            return ReadStatus::unreadable;
        if (got == 0)
            break;
        used += (std::size_t) got;
    }

    resize (used);
    numRead = used;
    return ReadStatus::ok;
}

ReadStatus readIntoVector (const std::string& path, std::size_t maxBytes, bool headOnly, std::vector<char>& bytes,
                           const std::atomic<bool>* keepGoing)
{
    std::size_t numRead = 0;
    const auto status = readImpl (path, maxBytes, headOnly, [&bytes] (std::size_t n) { bytes.resize (n); return bytes.data(); },
                                  numRead, keepGoing);
    // After a failure the vector is emptied, so a partial read cannot be taken for content.
    if (status != ReadStatus::ok)
        bytes.clear();
    return status;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

std::string nameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string errorText (const std::string& what, int error) { return what + ": " + std::strerror (error); }

// Follows symlinks to the file a write must replace. Empty on success.
std::string resolveTarget (const std::string& path, std::string& target)
{
    std::string current = path;
    // The limit ends a circle of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info {};
        if (::lstat (current.c_str(), &info) != 0)
        {
            // A missing file is a valid target: the write will create it, at the end of the link
            // chain if links led here.
            if (errno == ENOENT)
            {
                target = current;
                return {};
            }
            return errorText ("cannot inspect " + current, errno);
        }
        if (! S_ISLNK (info.st_mode))
        {
            if (! S_ISREG (info.st_mode))
                return current + " is not a regular file";
            target = current;
            return {};
        }

        std::vector<char> link (4096);
        const auto length = ::readlink (current.c_str(), link.data(), link.size());
        // readlink neither terminates the text nor reports a cut, so a result that fills the
        // buffer may be incomplete and is refused.
        if (length <= 0 || (std::size_t) length >= link.size())
            return "cannot follow the link " + current;
        const std::string next (link.data(), (std::size_t) length);
        // A relative link counts from the folder the link is in: /d/a pointing to b/c gives
        // /d/b/c.
        current = next.front() == '/' ? next : folderOf (current) + "/" + next;
    }
    return "too many levels of links at " + path;
}

// Hidden temporary names of one target: ".<name>.tmp-<pid>-<unique>" (the name cut short enough to
// stay within the file-name limit).
std::string tempPrefix (const std::string& name) { return "." + name.substr (0, 160) + ".tmp-"; }

// Removes temporary files of this target that a killed writer left in the open folder: the writing
// process is gone and the file is older than a minute, or the file is older than an hour.
void removeStaleTemporaries (int folderFd, const std::string& prefix)
{
    // fdopendir takes over its descriptor and closedir closes it, so the listing needs one of its
    // own to leave folderFd open for the caller.
    const int listFd = ::openat (folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir (listFd);
    if (dir == nullptr)
    {
        ::close (listFd);
        return;
    }
    const auto now = std::chrono::system_clock::to_time_t (std::chrono::system_clock::now());
    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        if (name.compare (0, prefix.size(), prefix) != 0)
            continue;
        struct stat info {};
        if (::fstatat (folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode))
            continue;

        const auto pid = (pid_t) std::strtol (name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 sends nothing and only tests for the process. ESRCH means it does not exist,
        // whereas EPERM means it runs under another user and counts as alive.
        const bool writerGone = pid > 0 && pid != ::getpid() && ::kill (pid, 0) != 0 && errno == ESRCH;
        const auto age = now - info.st_mtime;
        // A dead writer's file goes once it is 61 seconds old; one whose process number is in use
        // stays until 3601 seconds, since that number may have passed to another process.
        if ((writerGone && age > 60) || age > 3600)
            ::unlinkat (folderFd, name.c_str(), 0);
    }
    ::closedir (dir);
}

// The process number must come first, because removeStaleTemporaries parses it right after the
// prefix. The atomic counter gives threads of one process different values even at the same clock
// tick.
std::string uniqueSuffix()
{
    static std::atomic<unsigned long long> counter { 0 };
    const auto ticks = (unsigned long long) std::chrono::steady_clock::now().time_since_epoch().count();
    char text[64];
    std::snprintf (text, sizeof (text), "%d-%llx%llx", (int) ::getpid(), ticks & 0xffffffffull, counter.fetch_add (1));
    return text;
}

// write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// is reported as a full disk, since retrying could loop forever.
bool writeAll (int fd, const char* data, std::size_t numBytes, int& error) noexcept
{
    while (numBytes > 0)
    {
        const auto n = ::write (fd, data, std::min (numBytes, chunkBytes));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0)
        {
            error = ENOSPC;
            return false;
        }
        data += n;
        numBytes -= (std::size_t) n;
    }
    return true;
}
} // namespace

const char* describe (ReadStatus status) noexcept
{
    switch (status)
    {
        case ReadStatus::ok: return "read";
        case ReadStatus::missing: return "no such file";
        case ReadStatus::notRegular: return "not a regular file";
        case ReadStatus::tooLarge: return "larger than allowed";
        case ReadStatus::unreadable: return "cannot be read";
        case ReadStatus::cancelled: return "reading was cancelled";
    }
    return "cannot be read";
}

ReadStatus readFile (const std::string& path, std::size_t maxBytes, const Resize& resize, std::size_t& numRead,
                     const std::atomic<bool>* keepGoing)
{
    return readImpl (path, maxBytes, false, resize, numRead, keepGoing);
}

ReadStatus readFile (const std::string& path, std::size_t maxBytes, std::vector<char>& bytes, const std::atomic<bool>* keepGoing)
{
    return readIntoVector (path, maxBytes, false, bytes, keepGoing);
}

ReadStatus readFileHead (const std::string& path, std::size_t maxBytes, std::vector<char>& bytes)
{
    return readIntoVector (path, maxBytes, true, bytes, nullptr);
}

RandomAccessReader::~RandomAccessReader()
{
    close();
}

void RandomAccessReader::close() noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
    fileSize = 0;
}

ReadStatus RandomAccessReader::open (const std::string& path)
{
    // Closing first means a failed open leaves the reader closed, with size 0, rather than still
    // on the previous file.
    close();
    ScopedFd opened (-1);
    std::size_t size = 0;
    const auto status = openRegular (path, opened, size);
    if (status == ReadStatus::ok)
    {
        fd = opened.release();
        fileSize = size;
    }
    return status;
}

std::size_t RandomAccessReader::read (std::uint64_t offset, char* into, std::size_t n) const noexcept
{
    if (fd < 0 || offset >= fileSize)
        return 0;

    // In a 100-byte file, 20 bytes asked for at offset 90 become 10. The subtraction cannot wrap
    // because offsets at or past the end have returned already.
    n = (std::size_t) std::min<std::uint64_t> (n, fileSize - offset);
    std::size_t done = 0;
    while (done < n)
    {
        // pread takes its own offset and does not move the file position, so reads do not depend
        // on each other's order.
        const auto got = ::pread (fd, into + done, n - done, (off_t) (offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += (std::size_t) got;
    }
    return done;
}

std::string replaceFileAt (int folderFd, const std::string& name, const void* data, std::size_t numBytes, const std::string& shownAs)
{
    // The name must be a single entry of this folder: a slash or ".." would lead the write
    // elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find ('/') != std::string::npos)
        return "no file name";

    const auto prefix = tempPrefix (name);
    removeStaleTemporaries (folderFd, prefix);

    std::string temp;
    int fdNumber = -1;
    for (int attempt = 0; attempt < 16 && fdNumber < 0; ++attempt)
    {
        temp = prefix + uniqueSuffix();
        // O_EXCL makes the create fail if the name exists, even as a link, so no existing file is
        // opened by mistake. Only that failure leads to another name, up to 16 in all.
        fdNumber = ::openat (folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fdNumber < 0 && errno != EEXIST)
            return errorText ("cannot create a file in " + folderOf (shownAs), errno);
    }
    if (fdNumber < 0)
        return "cannot create a temporary file in " + folderOf (shownAs);

    ScopedFd fd (fdNumber);
    // The reason is built as the argument, before unlinkat runs, so errno still belongs to the
    // step that failed.
    const auto fail = [folderFd, &temp] (const std::string& reason)
    {
        ::unlinkat (folderFd, temp.c_str(), 0);
        return reason;
    };

    // The old file's permissions (and owner, for root), never those of what a link names.
    struct stat old {};
    // A new file has no old mode to copy and keeps the one it was created with, 0666 less the
    // umask.
    if (::fstatat (folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (old.st_mode))
    {
        ::fchmod (fd.get(), old.st_mode & 07777);
        if (::geteuid() == 0 && ::fchown (fd.get(), old.st_uid, old.st_gid) != 0)
        {
            // Best effort: the file stays the writer's.
        }
    }

    int error = 0;
    if (! writeAll (fd.get(), static_cast<const char*> (data), numBytes, error))
        return fail (errorText ("cannot write " + shownAs, error));
    // Flushed before the rename, or a crash could leave the name on a file whose data never
    // reached the disk.
    if (::fsync (fd.get()) != 0)
        return fail (errorText ("cannot flush " + shownAs, errno));
    if (! fd.close())
        return fail (errorText ("cannot write " + shownAs, errno));
    // Both names are in one folder, so the rename is atomic: whoever opens the name gets the old
    // content or the new, not a mixture.
    if (::renameat (folderFd, temp.c_str(), folderFd, name.c_str()) != 0)
        return fail (errorText ("cannot replace " + shownAs, errno));

    // The rename itself reaches the disk with the folder.
    ::fsync (folderFd);
    return {};
}

std::string replaceFile (const std::string& path, const void* data, std::size_t numBytes)
{
    if (path.empty())
        return "no file name";

    std::string target;
    if (auto problem = resolveTarget (path, target); ! problem.empty())
        return problem;

    const auto folder = folderOf (target);
    ScopedFd folderFd (::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        return errorText ("cannot create a file in " + folder, errno);
    return replaceFileAt (folderFd.get(), nameOf (target), data, numBytes, target);
}

namespace
{
// Opens `root`, then each of `folders` from the one before without following a link (a missing one made
// when `make`), into `folderFd`; `shown` names the last folder reached. The reason when it cannot.
std::string openFolderBelow (const std::string& root, const std::vector<std::string>& folders, bool make, ScopedFd& folderFd,
                             std::string& shown)
{
    shown = root;
    // The root itself may be a link; O_NOFOLLOW applies only to the folders below it.
    ScopedFd opened (::open (root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0)
        return errorText ("cannot open " + root, errno);
    for (const auto& part : folders)
    {
        shown += "/" + part;
        if (part.empty() || part == "." || part == ".." || part.find ('/') != std::string::npos)
            return shown + " is no folder name";
        // EEXIST is accepted without a look at what stands there; the open that follows refuses
        // anything but a real folder.
        if (make && ::mkdirat (opened.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            return errorText ("cannot make " + shown, errno);
        // A link (to a folder or not) is refused by O_NOFOLLOW: ELOOP, or ENOTDIR with O_DIRECTORY.
        ScopedFd next (::openat (opened.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return errno == ELOOP || errno == ENOTDIR ? shown + " is no folder (a link or a file)" : errorText ("cannot open " + shown, errno);
        opened.swap (next);
    }
    folderFd.swap (opened);
    return {};
}
} // namespace

std::string replaceFileBelow (const std::string& root, const std::vector<std::string>& folders, const std::string& name,
                              const void* data, std::size_t numBytes)
{
    ScopedFd folderFd (-1);
    std::string shown;
    // Folders made on the way stay even when the write then fails.
    if (auto problem = openFolderBelow (root, folders, true, folderFd, shown); ! problem.empty())
        return problem;
    return replaceFileAt (folderFd.get(), name, data, numBytes, shown + "/" + name);
}

std::string removeFileBelow (const std::string& root, const std::vector<std::string>& folders, const std::string& name)
{
    ScopedFd folderFd (-1);
    std::string shown;
    if (auto problem = openFolderBelow (root, folders, false, folderFd, shown); ! problem.empty())
        return problem;
    shown += "/" + name;
    if (name.empty() || name == "." || name == ".." || name.find ('/') != std::string::npos)
        return "no file name";
    struct stat info {};
    if (::fstatat (folderFd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errorText ("cannot inspect " + shown, errno);
    // The look above does not follow links, so a link shows as itself and is refused here whatever
    // it points to.
    if (! S_ISREG (info.st_mode))
        return shown + " is not a regular file";
    if (::unlinkat (folderFd.get(), name.c_str(), 0) != 0)
        return errorText ("cannot remove " + shown, errno);
    ::fsync (folderFd.get());
    return {};
}

bool isSameFile (const std::string& a, const std::string& b) noexcept
{
    // Device and inode are compared together because inode numbers repeat across file systems.
    // Hard links to one file also count as the same, and a path that cannot be inspected gives
    // false, even against itself.
    struct stat first {}, second {};
    return ::stat (a.c_str(), &first) == 0 && ::stat (b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}
} // namespace vandrel::files
