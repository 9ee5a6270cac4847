#include "core/StateReading.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>
#include <unordered_set>
#include <limits>

#include <strings.h>

namespace vandrel::state
{
namespace
{
// Walks the framework's binary value-tree layout, consuming exactly what its reader consumes.
class TreeChecker
{
public:
    TreeChecker (const void* d, size_t n, const TreeLimits& l) : data (static_cast<const uint8_t*> (d)), size (n), limits (l) {}

    bool tree (int depth)
    {
        if (depth > maxNesting || ++nodes > limits.maxNodes)
            return false;

        size_t typeLength = 0;
        if (! string (typeLength) || typeLength == 0 || ! knownName (typeLength))
            return false;

        uint32_t numProperties = 0;
        if (! count (numProperties) || numProperties > (uint32_t) juce::jmax (0, limits.maxProperties))
            return false;
        // A node's property names are distinct in every tree the framework writes; a repeated one makes
        // its reader compare the two values, which for two empty binary values is undefined behaviour.
        nodeNames.clear();
        for (uint32_t i = 0; i < numProperties; ++i)
        {
            size_t nameLength = 0;
            if (! string (nameLength) || nameLength == 0 || ! knownName (nameLength))
                return false;
            nodeNames.emplace_back (reinterpret_cast<const char*> (data + position - nameLength - 1), nameLength);
            if (! value (depth + 1))
                return false;
        }
        std::sort (nodeNames.begin(), nodeNames.end());
        if (std::adjacent_find (nodeNames.begin(), nodeNames.end()) != nodeNames.end())
            return false;

        uint32_t numChildren = 0;
        if (! count (numChildren))
            return false;
        for (uint32_t i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;
        return true;
    }

private:
    size_t left() const noexcept { return size - position; }

    // The name just read (it ends one byte before `position`): the framework keeps every distinct type and
    // property name for the life of the process, so a tree may use only so many.
    bool knownName (size_t length)
    {
        names.emplace (reinterpret_cast<const char*> (data + position - length - 1), length);
        return names.size() <= (size_t) maxDistinctNames;
    }

    bool bytes (size_t n) noexcept
    {
        if (n > left())
            return false;
        position += n;
        return true;
    }

    // A text ended by a zero byte; the zero must be there.
    bool string (size_t& length)
    {
        const auto* start = data + position;
        const auto* end = static_cast<const uint8_t*> (std::memchr (start, 0, left()));
        if (end == nullptr)
            return false;
        length = (size_t) (end - start);
        if (! isValidUtf8 (reinterpret_cast<const char*> (start), length))
            return false;
        position += length + 1;
        return true;
    }

    // The framework's compressed int: a size byte (sign in bit 7, 0..4 value bytes), little endian.
    bool compressedInt (int64_t& result)
    {
        if (left() < 1)
            return false;
        const uint8_t sizeByte = data[position++];
        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || left() < (size_t) numBytes)
            return false;
        uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= (uint32_t) data[position++] << (8 * i);
        if (magnitude > 0x7fffffffu)
            return false;  // the framework would negate INT_MIN
        result = (sizeByte & 0x80) != 0 ? -(int64_t) magnitude : (int64_t) magnitude;
        return true;
    }

    // A count of items that each take at least one byte: never more than the bytes left.
    bool count (uint32_t& result)
    {
        int64_t n = 0;
        if (! compressedInt (n) || n < 0 || (uint64_t) n > left())
            return false;
        result = (uint32_t) n;
        return true;
    }

    bool value (int depth)
    {
        if (depth > maxNesting)
            return false;

        int64_t numBytes = 0;
        if (! compressedInt (numBytes) || numBytes < 0)
            return false;
        if (numBytes == 0)
            return true;
        if (left() < 1)
            return false;

        const uint8_t marker = data[position++];
        const auto payload = (size_t) (numBytes - 1);
        switch (marker)
        {
            case 1: return bytes (4);                  // int
            case 6: return bytes (8);                  // int64
            case 2: case 3: return true;               // bools
            case 4: return bytes (8);                  // double
            case 5:                                    // string
                if (payload > left() || ! isValidUtf8 (reinterpret_cast<const char*> (data + position), payload))
                    return false;
                position += payload;
                return true;
            case 8: return bytes (payload);            // binary
            case 7:                                    // array
            {
                uint32_t numElements = 0;
                if (! count (numElements))
                    return false;
                for (uint32_t i = 0; i < numElements; ++i)
                    if (! value (depth + 1))
                        return false;
                return true;
            }
            default: return bytes (payload);           // skipped by the reader
        }
    }

    const uint8_t* data;
    size_t size;
    const TreeLimits& limits;
    size_t position = 0, nodes = 0;
    std::unordered_set<std::string_view> names;
    std::vector<std::string_view> nodeNames;  // the property names of the node being read
};

// Length of the well-formed reference at p (p[0] == '&'): one of the five named ones (any case, as
// the framework reads them) or a decimal or hex character reference to a valid code point. 0 when
// there is none.
size_t referenceLength (const char* p) noexcept
{
    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (const auto n = std::strlen (name); strncasecmp (p + 1, name, n) == 0)
            return 1 + n;

    if (p[1] != '#')
        return 0;
    const bool hex = p[2] == 'x' || p[2] == 'X';
    const size_t first = hex ? 3 : 2, maxDigits = hex ? 6 : 7;
    juce::int64 code = 0;
    size_t i = first;
    for (; i < first + maxDigits; ++i)
    {
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) p[i])
                              : (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : -1);
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + digit;
    }
    const bool validCode = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    return i > first && p[i] == ';' && validCode ? i + 1 : 0;
}

// The framework's parser expands an unknown "&name;" to its name and parses that as markup when it
// starts with '<', outside the bounds checked here, and steps past the end on broken character
// references. True when every '&' starts a well-formed reference. Comments and CDATA sections are not
// exempt: a comment opener inside an attribute value would hide what follows from a scan that skips them.
bool referencesAreWellFormed (const juce::String& text)
{
    for (const char* p = text.toRawUTF8(); *p != 0; ++p)
        if (*p == '&' && referenceLength (p) == 0)
            return false;
    return true;
}

// What parsing an XML text costs the framework beyond its length. Its parser grows an attribute value by
// one copy of exactly the size needed per reference ("&lt;", ...) in it, so a value of n bytes holding k
// references costs about k·n bytes of copying; and every element and attribute name becomes a name the
// process keeps. Comments and CDATA sections are skipped as the parser skips them.
struct XmlShape
{
    std::uint64_t attributeCopyBytes = 0;
    int mostAttributes = 0;     // on one element
    size_t distinctNames = 0;   // element and attribute names
    size_t elements = 0;
};

XmlShape xmlShape (const juce::String& text)
{
    XmlShape shape;
    std::unordered_set<std::string_view> names;
    const auto isNameChar = [] (char c) { return c != 0 && std::strchr (" \t\r\n=/<>\"'?!", c) == nullptr; };
    const auto readName = [&] (const char*& p) {
        const char* start = p;
        while (isNameChar (*p))
            ++p;
        return std::string_view (start, (size_t) (p - start));
    };

    bool inTag = false;
    int attributes = 0;
    std::string_view lastName;
    for (const char* p = text.toRawUTF8(); *p != 0;)
    {
        if (! inTag)
        {
            const char* end = nullptr;
            if (std::strncmp (p, "<!--", 4) == 0)
                end = std::strstr (p + 4, "-->");
            else if (std::strncmp (p, "<![CDATA[", 9) == 0)
                end = std::strstr (p + 9, "]]>");
            else
            {
                if (*p++ == '<')
                {
                    inTag = true;
                    attributes = 0;
                    const bool closing = *p == '/';
                    if (closing)
                        ++p;
                    if (const auto name = readName (p); ! name.empty())
                    {
                        names.insert (name);
                        shape.elements += closing ? 0 : 1;
                    }
                }
                continue;
            }
            if (end == nullptr)
                break;
            p = end + 3;
        }
        else if (*p == '"' || *p == '\'')
        {
            const char quote = *p;
            const char* start = ++p;
            std::uint64_t references = 0;
            for (; *p != 0 && *p != quote; ++p)
                references += *p == '&' ? 1 : 0;
            shape.attributeCopyBytes += references * (std::uint64_t) (p - start);
            shape.mostAttributes = std::max (shape.mostAttributes, ++attributes);
            if (*p != 0)
                ++p;
        }
        else if (isNameChar (*p))
        {
            lastName = readName (p);
        }
        else
        {
            if (*p == '=' && ! lastName.empty())
                names.insert (lastName);
            inTag = *p != '>';
            ++p;
        }
    }
    shape.distinctNames = names.size();
    return shape;
}

// Deepest element nesting of an XML text, counted from "<name", "</" and "/>". Text inside
// comments, CDATA and attribute values may miscount, which only makes the check stricter.
int xmlNesting (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();
    juce::juce_wchar previous = 0;
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            break;
        if (previous == '<')
        {
            if (c == '/')
                --depth;
            else if (juce::CharacterFunctions::isLetter (c) || c == '_' || c == ':')
                deepest = juce::jmax (deepest, ++depth);
        }
        else if (previous == '/' && c == '>')
        {
            --depth;
        }
        previous = c;
    }
    return deepest;
}
} // namespace

// Length of the valid UTF-8 sequence at s[i] (1 to 4), or 0 when none starts there.
static size_t utf8SequenceAt (const uint8_t* s, size_t i, size_t numBytes) noexcept
{
    const uint8_t lead = s[i];
    if (lead < 0x80)
        return 1;

    int extra = 0;
    uint32_t code = 0, minimum = 0;
    if ((lead & 0xe0) == 0xc0) { extra = 1; code = lead & 0x1fu; minimum = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0fu; minimum = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07u; minimum = 0x10000; }
    else return 0;

    if (numBytes - i <= (size_t) extra)
        return 0;
    for (int k = 1; k <= extra; ++k)
    {
        const uint8_t next = s[i + (size_t) k];
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3fu);
    }
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return (size_t) extra + 1;
}

bool isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* s = reinterpret_cast<const uint8_t*> (text);
    for (size_t i = 0; i < numBytes;)
    {
        const auto length = utf8SequenceAt (s, i, numBytes);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

juce::StringArray splitFields (const juce::String& text)
{
    juce::StringArray fields;
    FieldReader reader (text);
    for (juce::String field; reader.next (field);)
        fields.add (field);
    return fields;
}

FieldReader::FieldReader (const juce::String& text) noexcept
    : position (text.getCharPointer()), done (text.isEmpty())
{
}

bool FieldReader::next (juce::String& field)
{
    if (done)
        return false;
    auto end = position;
    while (*end != 0 && *end != ';')
        ++end;
    field = juce::String (position, end);
    done = *end == 0;
    position = done ? end : end + 1;
    return true;
}

bool readIntegerInRange (const juce::String& text, int minimum, int maximum, int& result) noexcept
{
    if (! isIntegerText (text))
        return false;
    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Saturates past the int range: every such value is out of range anyway.
    juce::int64 value = 0;
    for (; *p != 0; ++p)
        value = juce::jmin (value * 10 + (*p - '0'), (juce::int64) 1 << 40);
    value = negative ? -value : value;
    if (value < minimum || value > maximum)
        return false;
    result = (int) value;
    return true;
}

bool isIntegerText (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == 0)
        return false;
    for (; *p != 0; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

int readInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    juce::int64 value = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = juce::jmin (value * 10 + (c - '0'), (juce::int64) 0x80000000LL);

    value = negative ? -value : value;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), value);
}

namespace
{
struct NumberShape
{
    bool negative = false, nonZero = false, negativeExponent = false, overlongExponent = false;
};

// The parts of the number at the start of a text that the framework's reader would take.
NumberShape numberShape (const juce::String& text) noexcept
{
    NumberShape shape;
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        shape.negative = p.getAndAdvance() == '-';
    bool digits = false, point = false;
    for (;; ++p)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
        {
            digits = true;
            shape.nonZero = shape.nonZero || c != '0';
        }
        else if (c == '.' && ! point)
            point = true;
        else
            break;
    }
    if (digits && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (*p == '-' || *p == '+')
            shape.negativeExponent = p.getAndAdvance() == '-';
        while (*p == '0')
            ++p;
        int exponentDigits = 0;
        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
            ++exponentDigits;
        shape.overlongExponent = exponentDigits > 9;
    }
    return shape;
}
} // namespace

bool hasOverlongExponent (const juce::String& text) noexcept
{
    return numberShape (text).overlongExponent;
}

double readDouble (const juce::String& text) noexcept
{
    const auto shape = numberShape (text);
    if (! shape.overlongExponent)
        return text.getDoubleValue();
    const double magnitude = shape.nonZero && ! shape.negativeExponent ? std::numeric_limits<double>::infinity() : 0.0;
    return shape.negative ? -magnitude : magnitude;
}

double readDouble (const juce::var& value) noexcept
{
    return value.isString() ? readDouble (value.toString()) : (double) value;
}

bool readFlag (const juce::var& value) noexcept
{
    if (! value.isString())
        return (bool) value;
    const auto text = value.toString();
    const auto trimmed = text.trim();
    return readInteger (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
}

bool isWellFormedBinaryTree (const void* data, size_t numBytes, const TreeLimits& limits)
{
    if (data == nullptr || numBytes == 0 || numBytes > juce::jmin (limits.maxBytes, maxStateBytes))
        return false;
    TreeChecker checker (data, numBytes, limits);
    return checker.tree (0);
}

juce::ValueTree readBinaryTree (const void* data, size_t numBytes, const TreeLimits& limits)
{
    if (! isWellFormedBinaryTree (data, numBytes, limits))
        return {};
    return juce::ValueTree::readFromData (data, numBytes);
}

juce::ValueTree readBinaryTree (const juce::MemoryBlock& block, const TreeLimits& limits)
{
    return readBinaryTree (block.getData(), block.getSize(), limits);
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, size_t maxElements)
{
    if (text.isEmpty() || text.getNumBytesAsUTF8() > maxStateBytes || xmlNesting (text) > maxNesting)
        return nullptr;

    // The framework's parser can loop forever on a stray processing instruction; our texts and the
    // sibling's carry none beyond the leading declaration.
    auto body = text.trimStart();
    if (body.startsWith ("<?xml"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);
    if (body.contains ("<?"))
        return nullptr;

    if (! referencesAreWellFormed (text))
        return nullptr;
    if (const auto shape = xmlShape (text); shape.attributeCopyBytes > maxXmlAttributeCopyBytes
                                            || shape.mostAttributes > maxTreeProperties || shape.distinctNames > (size_t) maxDistinctNames
                                            || shape.elements > maxElements)
        return nullptr;
    return juce::parseXML (text);
}

juce::String textFromBytes (const void* data, size_t numBytes, bool* wasValid)
{
    if (wasValid != nullptr)
        *wasValid = true;
    if (data == nullptr || numBytes == 0)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max());
    // A String ends at a zero byte: a text holding one would lose what follows it without a sign.
    const bool holdsZero = std::memchr (bytes, 0, (size_t) length) != nullptr;
    if (! holdsZero && isValidUtf8 (bytes, (size_t) length))
        return juce::String::fromUTF8 (bytes, length);

    // A damaged text: every valid sequence but a zero byte stays, each byte that starts none becomes U+FFFD.
    if (wasValid != nullptr)
        *wasValid = false;
    const auto* s = reinterpret_cast<const uint8_t*> (data);
    juce::MemoryOutputStream cleaned ((size_t) length + 16);
    for (size_t i = 0; i < (size_t) length;)
    {
        if (const auto sequence = s[i] != 0 ? utf8SequenceAt (s, i, (size_t) length) : 0; sequence > 0)
        {
            cleaned.write (s + i, sequence);
            i += sequence;
        }
        else
        {
            cleaned.write ("\xef\xbf\xbd", 3);
            ++i;
        }
    }
    return juce::String::fromUTF8 (static_cast<const char*> (cleaned.getData()), (int) cleaned.getDataSize());
}

bool hasXmlBinaryMagic (const void* data, size_t numBytes)
{
    return data != nullptr && numBytes > 8 && juce::ByteOrder::littleEndianInt (data) == 0x21324356u;
}

juce::String xmlTextFromBinary (const void* data, size_t numBytes)
{
    if (! hasXmlBinaryMagic (data, numBytes) || numBytes > maxStateBytes)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length < 1 || length > 0x7fffffffu)
        return {};
    const auto take = juce::jmin ((size_t) length, numBytes - 8);
    const auto* text = static_cast<const char*> (data) + 8;
    if (! isValidUtf8 (text, take))
        return {};
    return juce::String::fromUTF8 (text, (int) take);
}
} // namespace vandrel::state
