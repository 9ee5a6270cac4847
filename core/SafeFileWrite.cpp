#include "core/SafeFileWrite.h"
#include "dsp/FileAccess.h"

#include <filesystem>

namespace vandrel
{
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (! target.getParentDirectory().createDirectory())
        return false;
    const auto problem = files::replaceFile (target.getFullPathName().toStdString(), data, numBytes);
    if (! problem.empty())
    {
        DBG ("vandrel: " << juce::String (problem));
    }
    return problem.empty();
}

bool replaceFileBelow (const juce::File& folder, const juce::File& target, const void* data, size_t numBytes)
{
    // The folder itself is the caller's (it may be a link); only what lies below it is opened link-free.
    if (! target.isAChildOf (folder) || ! folder.createDirectory())
        return false;
    const auto parts = juce::StringArray::fromTokens (target.getParentDirectory().getRelativePathFrom (folder), "/", {});
    std::vector<std::string> folders;
    for (const auto& part : parts)
        if (part.isNotEmpty() && part != ".")
            folders.push_back (part.toStdString());
    const auto problem = files::replaceFileBelow (folder.getFullPathName().toStdString(), folders,
                                                  target.getFileName().toStdString(), data, numBytes);
    if (! problem.empty())
    {
        DBG ("vandrel: " << juce::String (problem));
    }
    return problem.empty();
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
