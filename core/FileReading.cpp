/*
 * Loads file contents into JUCE memory blocks by passing the full path to the files:: readers and
 * returning their ReadStatus.
 */
#include "core/FileReading.h"

namespace vandrel
{
ReadStatus readFileBytes (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes, const std::atomic<bool>* keepGoing)
{
    size_t numRead = 0;
    const auto status = files::readFile (
        file.getFullPathName().toStdString(), maxBytes,
        [&bytes] (size_t n) {
            bytes.setSize (n, false);
            return static_cast<char*> (bytes.getData());
        },
        numRead, keepGoing);
    // A read can stop after the callback has sized the block, so partial contents are dropped
    // here.
    if (status != ReadStatus::ok)
        bytes.reset();
    return status;
}

ReadStatus readFileHeadBytes (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    std::vector<char> head;
    const auto status = files::readFileHead (file.getFullPathName().toStdString(), maxBytes, head);
    bytes.replaceAll (head.data(), head.size());
    return status;
}
} // namespace vandrel
