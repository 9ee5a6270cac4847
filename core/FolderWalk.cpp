/*
 * Lists the files or the folders below a starting folder by one depth-first recursion. Both public
 * functions set up a walker, call start() and then folder() at depth 0, and move the result out.
 * start() has to succeed first, because it sets the resolved root that links are checked against.
 * The entry count and the set of walked folders are shared by the whole recursion.
 */
#include "core/FolderWalk.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

namespace vandrel::files
{
namespace
{
class Walk
{
public:
    Walk (const juce::String& w, const std::atomic<bool>* k, const WalkLimits& l) : wildcard (w), keepGoing (k), limits (l) {}

    bool listFolders = false, skipHidden = false;

    bool start (const std::string& folder)
    {
        char resolved[PATH_MAX];
        struct stat info {};
        if (::realpath (folder.c_str(), resolved) == nullptr || ::stat (resolved, &info) != 0 || ! S_ISDIR (info.st_mode))
            return false;
        root = resolved;
        // Device and inode identify a folder whatever path leads to it.
        walked.insert ({ info.st_dev, info.st_ino });
        return true;
    }

    void folder (const std::string& path, int depth)
    {
        DIR* dir = ::opendir (path.c_str());
        if (dir == nullptr)
            return;

        while (const auto* entry = ::readdir (dir))
        {
            const std::string name (entry->d_name);
            if (name == "." || name == ".." || (skipHidden && name[0] == '.'))
                continue;
            // The count spans all levels, so once it is exceeded each outer loop stops at its next
            // entry as well. Leaving by break still reaches closedir().
            if (++entries > limits.maxEntries || (keepGoing != nullptr && ! keepGoing->load()))
                break;

            const auto child = path + "/" + name;
            struct stat info {};
            // lstat() reports the link itself. For an accepted link the stat() below overwrites
            // info, so the type and inode tested afterwards are the target's.
            if (::lstat (child.c_str(), &info) != 0)
                continue;
            if (S_ISLNK (info.st_mode) && (! leadsInside (child) || ::stat (child.c_str(), &info) != 0))
                continue;

            if (S_ISREG (info.st_mode) && ! listFolders)
            {
                const auto fileName = juce::String::fromUTF8 (name.c_str());
                if (fileName.matchesWildcard (wildcard, false))
                    found.add (juce::File (juce::String::fromUTF8 (child.c_str())));
            }
            else if (S_ISDIR (info.st_mode) && depth < limits.maxDepth && walked.insert ({ info.st_dev, info.st_ino }).second)
            {
                // Depth is tested before the insert, so a folder refused for its depth is not
                // marked and can still be reached by a shorter path.
                if (listFolders)
                    found.add (juce::File (juce::String::fromUTF8 (child.c_str())));
                folder (child, depth + 1);
            }
        }
        ::closedir (dir);
    }

    juce::Array<juce::File> found;

private:
    // True when the link's final target lies strictly inside the starting folder.
    bool leadsInside (const std::string& link) const
    {
        char resolved[PATH_MAX];
        if (::realpath (link.c_str(), resolved) == nullptr)
            return false;
        const std::string target (resolved);
        // The added slash keeps "/a/bc" from passing as inside "/a/b"; a root of "/" already ends
        // in one.
        const auto prefix = root == "/" ? root : root + "/";
        return target.size() > prefix.size() && target.compare (0, prefix.size(), prefix) == 0;
    }

    juce::String wildcard;
    const std::atomic<bool>* keepGoing;
    WalkLimits limits;
    std::string root;
    std::set<std::pair<dev_t, ino_t>> walked;
    std::size_t entries = 0;
};
} // namespace

juce::Array<juce::File> findFilesInside (const juce::File& folder, const juce::String& wildcard,
                                         const std::atomic<bool>* keepGoing, const WalkLimits& limits)
{
    Walk walk (wildcard, keepGoing, limits);
    const auto path = folder.getFullPathName().toStdString();
    if (path.empty() || ! walk.start (path))
        return {};
    walk.folder (path, 0);
    return std::move (walk.found);
}

juce::Array<juce::File> findFoldersInside (const juce::File& folder, bool includeHidden, const std::atomic<bool>* keepGoing,
                                           const WalkLimits& limits)
{
    Walk walk ("*", keepGoing, limits);
    // With this set the file branch is skipped, so the wildcard is not consulted.
    walk.listFolders = true;
    walk.skipHidden = ! includeHidden;
    const auto path = folder.getFullPathName().toStdString();
    if (path.empty() || ! walk.start (path))
        return {};
    walk.folder (path, 0);
    return std::move (walk.found);
}
} // namespace vandrel::files
