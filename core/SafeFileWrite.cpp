#include "core/SafeFileWrite.h"

namespace vandrel
{
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (! target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (data, numBytes))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool replaceFileText (const juce::File& target, const juce::String& text)
{
    const auto crlf = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto* utf8 = crlf.toRawUTF8();
    return replaceFileContent (target, utf8, std::strlen (utf8));
}
} // namespace vandrel
