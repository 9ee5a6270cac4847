#include "core/SafeFileWrite.h"
#include "dsp/FileAccess.h"

namespace vandrel
{
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (! target.getParentDirectory().createDirectory())
        return false;
    const auto problem = files::replaceFile (target.getFullPathName().toStdString(), data, numBytes);
    if (! problem.empty())
        DBG ("vandrel: " << juce::String (problem));
    return problem.empty();
}

juce::MemoryBlock textFileBytes (const juce::String& text)
{
    const auto crlf = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    return { crlf.toRawUTF8(), crlf.getNumBytesAsUTF8() };
}

bool replaceFileText (const juce::File& target, const juce::String& text)
{
    const auto bytes = textFileBytes (text);
    return replaceFileContent (target, bytes.getData(), bytes.getSize());
}
} // namespace vandrel
