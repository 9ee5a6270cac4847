#include "core/SafeFileWrite.h"
#include "dsp/FileAccess.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vandrel
{
namespace
{
// The folders between `folder` and `target`'s name, for the descriptor walk; none when `target` is not
// below `folder`.
std::optional<std::vector<std::string>> foldersBetween (const juce::File& folder, const juce::File& target)
{
    if (! target.isAChildOf (folder))
        return std::nullopt;
    std::vector<std::string> folders;
    for (const auto& part : juce::StringArray::fromTokens (target.getParentDirectory().getRelativePathFrom (folder), "/", {}))
        if (part.isNotEmpty() && part != ".")
            folders.push_back (part.toStdString());
    return folders;
}

bool reported (const std::string& problem)
{
    if (! problem.empty())
    {
        DBG ("vandrel: " << juce::String (problem));
    }
    return problem.empty();
}
} // namespace

bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (! target.getParentDirectory().createDirectory())
        return false;
    return reported (files::replaceFile (target.getFullPathName().toStdString(), data, numBytes));
}

bool replaceFileBelow (const juce::File& folder, const juce::File& target, const void* data, size_t numBytes)
{
    // The folder itself is the caller's (it may be a link); only what lies below it is opened link-free.
    const auto folders = foldersBetween (folder, target);
    return folders.has_value() && folder.createDirectory()
        && reported (files::replaceFileBelow (folder.getFullPathName().toStdString(), *folders, target.getFileName().toStdString(),
                                              data, numBytes));
}

bool removeFileBelow (const juce::File& folder, const juce::File& target)
{
    const auto folders = foldersBetween (folder, target);
    return folders.has_value()
        && reported (files::removeFileBelow (folder.getFullPathName().toStdString(), *folders, target.getFileName().toStdString()));
}

bool isFreeName (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status (file.getFullPathName().toStdString(), error);
    return status.type() == std::filesystem::file_type::not_found;
}

bool resolvesInside (const juce::File& file, const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path (file.getFullPathName().toStdString());
    // The kernel's own bound on links followed in one lookup.
    for (int links = 0;; ++links)
    {
        const auto parent = fs::weakly_canonical (path.parent_path(), error);
        if (error)
            return false;
        path = parent / path.filename();
        if (! fs::is_symlink (fs::symlink_status (path, error)))
            break;
        const auto target = fs::read_symlink (path, error);
        if (error || links == 40)
            return false;
        path = target.is_absolute() ? target : parent / target;
    }
    const auto base = fs::weakly_canonical (fs::path (folder.getFullPathName().toStdString()), error);
    if (error)
        return false;
    const auto relative = path.lexically_normal().lexically_relative (base);
    return ! relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// One pass over the UTF-8 bytes: the framework's String::replace copies the whole text per match.
juce::MemoryBlock textFileBytes (const juce::String& text)
{
    const auto* s = text.toRawUTF8();
    const auto n = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream out (n + n / 8 + 16);
    size_t start = 0;  // first byte not written yet
    for (size_t i = 0; i < n; ++i)
    {
        if (s[i] != '\n')
            continue;
        const auto end = i > start && s[i - 1] == '\r' ? i - 1 : i;  // a CR LF stays one line end
        out.write (s + start, end - start);
        out.write ("\r\n", 2);
        start = i + 1;
    }
    out.write (s + start, n - start);
    return out.getMemoryBlock();
}

bool replaceFileText (const juce::File& target, const juce::String& text)
{
    const auto bytes = textFileBytes (text);
    return replaceFileContent (target, bytes.getData(), bytes.getSize());
}
} // namespace vandrel
