// Fuzz entry point for the sibling product's state: the XML text as it arrives, parsed with the
// checked reader and converted into our state tree.

#include "core/StateReading.h"
#include "presets/TessmarkImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! vandrel::state::isValidUtf8 (reinterpret_cast<const char*> (data), size))
        return 0;
    const auto xml = vandrel::state::parseXml (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));
    if (xml == nullptr)
        return 0;

    const auto converted = vandrel::tessmark::convertState (juce::ValueTree::fromXml (*xml), "fuzz");
    if (! converted.hasType ("RadeRedavuvo2") || ! converted.hasProperty ("presetName"))
        __builtin_trap();

    // The cabinet blocks we write must read back.
    for (const char* key : { "cab0", "cab1" })
        if (const auto* block = converted[key].getBinaryData(); block == nullptr || ! vandrel::state::readBinaryTree (*block).isValid())
            __builtin_trap();
    return 0;
}
