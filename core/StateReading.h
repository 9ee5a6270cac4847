#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <limits>

#include <cstdint>
#include <memory>

// Readers for state bytes and texts that come from outside (hosts, preset files, the sibling
// product). The framework's own readers trust their input: a hostile count allocates gigabytes, a
// deep nesting overflows the stack, a broken UTF-8 sequence reads past a buffer. These check the
// input first and hand only well-formed data to the framework.
namespace vandrel::state
{
// Largest state, preset or embedded text accepted, in bytes.
constexpr size_t maxStateBytes = 64u * 1024u * 1024u;
// Deepest nesting of trees, arrays or XML elements accepted. Real states nest three levels.
constexpr int maxNesting = 48;

// The framework sets each property by searching the ones a tree already has, and keeps every distinct
// type, property and attribute name for the life of the process: a tree (binary or XML) may hold at most
// this many properties per node and this many distinct names. Real states use a few dozen of each.
constexpr int maxTreeProperties = 128;
constexpr int maxDistinctNames = 4096;

// What one kind of tree may hold: a file the plug-in writes gets limits well above what it ever writes,
// so a hostile file is refused before the framework builds a node for each of its children (hundreds
// of bytes each, from one to three bytes of input).
struct TreeLimits
{
    size_t maxBytes = maxStateBytes;
    // Nodes in the whole tree, the root included. No bound by default: a host's state and a preset are
    // bounded by their bytes (their readers cost time and memory in proportion to them); the per-user
    // file kinds pass their own.
    size_t maxNodes = std::numeric_limits<size_t>::max();
    int maxProperties = maxTreeProperties;  // per node
};

// True when the bytes hold one complete binary value tree that the framework reader consumes
// without reading past the end, without counts larger than the bytes left, with valid UTF-8
// names and texts, no nesting deeper than maxNesting, at most maxTreeProperties properties per node
// and maxDistinctNames distinct names, within `limits` (which replace the byte and property bounds).
// Bytes after the tree are allowed.
bool isWellFormedBinaryTree (const void* data, size_t numBytes, const TreeLimits& limits = {});

// The tree, or an invalid tree when the bytes are not well formed.
juce::ValueTree readBinaryTree (const void* data, size_t numBytes, const TreeLimits& limits = {});
juce::ValueTree readBinaryTree (const juce::MemoryBlock& block, const TreeLimits& limits = {});

// Copying the framework's XML parser may do for references inside attribute values (see parseXml): a
// saved state's texts need a few kB of it.
constexpr std::uint64_t maxXmlAttributeCopyBytes = std::uint64_t (1) << 28;

// Parses an XML text; null when it is too long, nests too deep, holds so many references in long
// attribute values that parsing would copy more than maxXmlAttributeCopyBytes, has an element with more
// than maxTreeProperties attributes or more than maxDistinctNames distinct names, or does not parse.
// At most `maxElements` elements in all (a file kind with a smaller bound passes its own).
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, size_t maxElements = TreeLimits().maxNodes);

// The XML text inside binary data (a 32-bit little-endian magic 0x21324356, a 32-bit little-endian
// length, then UTF-8 text); empty when the bytes are not in that form, the length is below 1 or
// the text is not valid UTF-8. A length beyond the data takes what is there.
juce::String xmlTextFromBinary (const void* data, size_t numBytes);
bool hasXmlBinaryMagic (const void* data, size_t numBytes);

// Text from bytes that should be UTF-8. The framework keeps invalid sequences inside a String and
// later walks past its end on them, and a String ends at a zero byte, so every zero byte and every byte
// that starts no valid sequence becomes U+FFFD; the valid sequences around it stay as they are.
// wasValid, when given, tells whether all bytes were valid text (no zero byte among them).
juce::String textFromBytes (const void* data, size_t numBytes, bool* wasValid = nullptr);

// True when the bytes are valid UTF-8 in full (every sequence complete, no over-long or surrogate
// forms, nothing above U+10FFFF). Zero bytes are allowed.
bool isValidUtf8 (const char* data, size_t numBytes) noexcept;

// Fields of a ";"-separated text (MIDI map, scenes, automation bindings), split in one pass with no
// quoting. An empty text gives no field; a text ending in ";" gives a last empty field.
juce::StringArray splitFields (const juce::String& text);

// The same fields read one at a time, for texts too long to hold as a list: memory stays that of one
// field. Not copyable: it points into the text it was given, which must outlive it.
class FieldReader
{
public:
    explicit FieldReader (const juce::String& text) noexcept;
    // The next field; false once every field was read.
    bool next (juce::String& field);

private:
    juce::CharPointer_UTF8 position;
    bool done;
    JUCE_DECLARE_NON_COPYABLE (FieldReader)
};

// The whole text as a decimal integer (isIntegerText) in [minimum, maximum]; false, and `result`
// untouched, for anything else: no digits, other characters, a value out of range however long.
bool readIntegerInRange (const juce::String& text, int minimum, int maximum, int& result) noexcept;

// True when the whole text is a decimal integer: an optional sign and at least one digit, nothing else.
bool isIntegerText (const juce::String& text) noexcept;

// The integer at the start of a text, read like atoi (leading white space, an optional sign, then
// digits up to the first other character; none gives 0), saturated to the int range.
int readInteger (const juce::String& text) noexcept;

// The number at the start of a text, read as the framework's getDoubleValue reads it (leading white space,
// an optional sign, decimal digits with an optional point and exponent; none gives 0). Its reader sums the
// exponent's digits in an int, which overflows past nine digits: such an exponent gives the limit the
// value tends to, infinity or zero, with the number's sign.
double readDouble (const juce::String& text) noexcept;
// True when the number at the start of a text has an exponent of ten or more digits, on which the
// framework's own reader overflows: such a text must not reach it.
bool hasOverlongExponent (const juce::String& text) noexcept;
// A value a tree holds: a text read as above, any other kind as the framework converts it.
double readDouble (const juce::var& value) noexcept;

// A value a tree holds as a flag, as the framework converts it, with a text's integer read by readInteger
// (the framework's own reader overflows on a long one): true for a non-zero integer text, "true" or "yes"
// in any letter case.
bool readFlag (const juce::var& value) noexcept;
} // namespace vandrel::state
