/*
 * Feeds the state readers well-formed, damaged and oversized input and checks that each is either
 * read exactly or refused. Binary trees are built with the framework's own writer or byte by byte,
 * then go through readBinaryTree, which gives an invalid tree on refusal; XML goes through
 * parseXml, which gives a null pointer. The limits maxTreeProperties and maxDistinctNames are
 * tested on both sides of the boundary for both formats. The remaining tests cover text repair,
 * the XML-in-binary wrapper and the conversion of numbers and flags.
 */
#include "core/StateReading.h"

#include "tests/support/CostMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace vandrel::state;

namespace
{
// A state with many kinds of value in it: ints, strings, an accented name, doubles, a 64-bit int,
// an array, and a whole second tree stored as a binary property. Truncating or flipping its bytes
// therefore reaches many branches of the reader.
juce::MemoryBlock sampleState()
{
    juce::ValueTree cab ("CabLoader", { { "cabfile", "Brit" }, { "os", 1 } });
    cab.appendChild (juce::ValueTree ("PARAM", { { "id", "mic" }, { "value", 3.0 } }), nullptr);
    juce::MemoryOutputStream cabBytes;
    cab.writeToStream (cabBytes);

    juce::ValueTree state ("RadeRedavuvo2", { { "version", 129 }, { "pedal0", "<none/>" }, { "presetName", juce::String::fromUTF8 ("Lead \xc3\xa9") } });
    state.setProperty ("cab0", cabBytes.getMemoryBlock(), nullptr);
    state.setProperty ("list", juce::Array<juce::var> { 1, "two", 3.5, juce::var (juce::int64 (1) << 40) }, nullptr);
    for (const char* id : { "inVolume", "gate", "routing" })
        state.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", 1.5 } }), nullptr);

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// Keeps the lowest byte of each value, the first one in memory on a little-endian machine. Taking
// ints lets a list mix characters with values such as 0xff without narrowing errors.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (int v : values)
        block.append (&v, 1);
    return block;
}
} // namespace

TEST (StateReading, AWrittenTreeReadsBackWhole)
{
    const auto block = sampleState();
    const auto tree = readBinaryTree (block);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "RadeRedavuvo2");
    EXPECT_EQ (tree["presetName"].toString(), juce::String::fromUTF8 ("Lead \xc3\xa9"));
    EXPECT_EQ (tree.getNumChildren(), 3);
    // The framework's own reader serves as the reference, so nested values and child properties
    // not checked above are compared too.
    EXPECT_TRUE (tree.isEquivalentTo (juce::ValueTree::readFromData (block.getData(), block.getSize())));
}

TEST (StateReading, TruncatedAndBitFlippedStatesNeverReadPastTheirBytes)
{
    const auto block = sampleState();
    const auto* data = static_cast<const char*> (block.getData());

    // Every prefix: each is read or refused, exactly within its own copy (ASan watches the edges).
    for (size_t length = 0; length < block.getSize(); ++length)
    {
        // An allocation of exactly the prefix's length puts the first byte past it outside the
        // block. Length 0 still gets one byte, so that there is a real pointer to pass.
        juce::HeapBlock<char> copy (juce::jmax<size_t> (length, 1));
        std::memcpy (copy.get(), data, length);
        const auto tree = readBinaryTree (copy.get(), length);
        if (tree.isValid())
        {
            EXPECT_EQ (tree.getType().toString(), "RadeRedavuvo2");
        }
    }

    // The fixed seed makes every run damage the same bits, so a failure can be repeated.
    std::mt19937 random (7);
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock damaged (block);
        auto* d = static_cast<juce::uint8*> (damaged.getData());
        // Runs one to three times, flipping one bit each time.
        for (int flips = 1 + (int) (random() % 3); --flips >= 0;)
            d[random() % damaged.getSize()] ^= (juce::uint8) (1u << (random() % 8));
        // The result is ignored on purpose: a flipped bit inside a value can leave a tree that is
        // still valid, so only reading without a crash or overrun is asked for.
        readBinaryTree (damaged);
    }
}

TEST (StateReading, HostileCountsAndNestingAreRefused)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // Layout: type "T\0", property count, [name, value]..., child count, children...
    juce::MemoryBlock deep;
    for (int i = 0; i < 200; ++i)
        deep.append ("T\0\0\1\1", 5);  // type, 0 properties, 1 child
    // A compressed int is a byte count followed by that many little-endian bytes, with 0x80 in the
    // count byte as the sign. So 4, ff ff ff 7f is 2^31-1, and 0x84, 0 0 0 0x80 is minus 2^31. A
    // property's value is its size, then a marker (5 string, 7 array, 8 binary) that the size
    // includes: 1, 1, 8 is an empty binary value, while 1, 100, 5 promises 99 bytes of text where
    // two follow.
    const Case cases[] = {
        { "2^31-1 children", bytes ({ 'T', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "negative INT_MIN property count", bytes ({ 'T', 0, 0x84, 0, 0, 0, 0x80, 0 }) },
        { "binary of 2 GB", bytes ({ 'T', 0, 1, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 0 }) },
        { "array of 2^31-1 elements", bytes ({ 'T', 0, 1, 1, 'p', 0, 1, 2, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 }) },
        { "compressed int of 5 bytes", bytes ({ 'T', 0, 5, 1, 1, 1, 1, 1, 0 }) },
        { "type without its zero byte", bytes ({ 'T', 'T' }) },
        { "broken UTF-8 in a name", bytes ({ 'T', 0, 1, 1, 0xe2, 0x82, 0, 0, 0 }) },
        { "string running past the end", bytes ({ 'T', 0, 1, 1, 'p', 0, 1, 100, 5, 'a', 'b' }) },
        { "nesting of 200 trees", deep },
        { "one property name twice (two empty binary values)", bytes ({ 'T', 0, 1, 2, 'p', 0, 1, 1, 8, 'p', 0, 1, 1, 8, 0 }) },
    };
    for (const auto& c : cases)
    {
        // The check and the reader are asked separately, so that neither accepts what the other
        // refuses.
        EXPECT_FALSE (isWellFormedBinaryTree (c.data.getData(), c.data.getSize())) << c.what;
        EXPECT_FALSE (readBinaryTree (c.data).isValid()) << c.what;
    }
}

TEST (StateReading, XmlTextsAreBoundedAndCheckedBeforeParsing)
{
    EXPECT_NE (parseXml ("<a><b x=\"1\"/></a>"), nullptr);
    EXPECT_EQ (parseXml ("<a><b"), nullptr);
    EXPECT_EQ (parseXml (juce::String::repeatedString ("<a>", 100000)), nullptr);
    EXPECT_NE (parseXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>"), nullptr);
    EXPECT_EQ (parseXml ("<Te>x\"<?? P?> <b/>"), nullptr) << "a stray processing instruction hangs the parser";
    EXPECT_EQ (parseXml ("<Ca>x&#xA"), nullptr) << "a character reference at the end reads past the text";
    EXPECT_NE (parseXml ("<Ca a=\"&#x41;\">&#x42;</Ca>"), nullptr);

    // References: the five named ones and character references read; any other '&' is a damaged
    // text (the framework would expand an unknown "&<b>...;" into markup and parse it past its end).
    const auto read = parseXml ("<a t=\"R&amp;B &lt;&GT; &#65;&#x42;&#x1F3B8;\">&quot;&apos;<![CDATA[R&amp;B]]></a>");
    // Named references match in any case (&GT; gives >), and character references may be decimal
    // or hexadecimal: &#65; is A, &#x42; is B. Inside CDATA nothing is expanded, so R&amp;B comes
    // back as written.
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("t"), juce::String::fromUTF8 ("R&B <> AB\xf0\x9f\x8e\xb8"));
    EXPECT_EQ (read->getAllSubText(), "\"'R&amp;B");
    // Character references fail without digits or a closing semicolon, for zero, for a surrogate
    // such as D800 and above 10FFFF. A comment opener inside an attribute value starts no comment,
    // so the '&' after it is still checked, and a bare '&' is refused even within CDATA.
    for (const auto* damaged : { "<a t=\"Rock & Roll\"/>", "<a>R&B;</a>", "<a>&<b>&#x1;</a>", "<a>&#x;</a>", "<a>&#0;</a>",
                                 "<a>&#xD800;</a>", "<a>&#x110000;</a>", "<a>&#12345678;</a>", "<a>&#x41</a>",
                                 "<a t=\"<!--\">&<b>&#x1;<c/>--></a>", "<a><![CDATA[R&B]]></a>" })
        EXPECT_EQ (parseXml (damaged), nullptr) << damaged;

    // The framework copies an attribute value once per reference in it: 100,000 escaped tags in one value
    // (a Snapshot Player's "data" nested deep) are refused at once; the same references in element text,
    // which the parser reads in one pass, and an attribute of ordinary length and references read.
    const auto escaped = juce::String::repeatedString ("&lt;a&gt;", 100000);
    // Each repeat holds two references, so this single value has 200,000 of them.
    vandrel::test::expectWithin ("references in one attribute", 2.0, size_t (64) << 20,
                                 [&] { EXPECT_EQ (parseXml ("<a data=\"" + escaped + "\"/>"), nullptr); });
    EXPECT_NE (parseXml ("<a>" + escaped + "</a>"), nullptr);

    // The framework searches an element's attributes for each one it adds and keeps every name: at most
    // maxTreeProperties attributes on an element and maxDistinctNames names in a text.
    const auto attributes = [] (int n) {
        // Gives one element with n differently named attributes: for n = 2, <a p0="1" p1="1"/>.
        juce::MemoryOutputStream text;
        text << "<a";
        for (int i = 0; i < n; ++i)
            text << " p" << i << "=\"1\"";
        return text.toString() + "/>";
    };
    const auto elements = [] (int n) {
        // Gives n differently named children in a root: for n = 2, <a><e0/><e1/></a>, which holds
        // three distinct names.
        juce::MemoryOutputStream text;
        text << "<a>";
        for (int i = 0; i < n; ++i)
            text << "<e" << i << "/>";
        return text.toString() + "</a>";
    };
    EXPECT_NE (parseXml (attributes (maxTreeProperties)), nullptr);
    EXPECT_EQ (parseXml (attributes (maxTreeProperties + 1)), nullptr);
    // The root's own name counts as well, so maxDistinctNames - 1 children reach the limit exactly
    // and one more passes it.
    EXPECT_NE (parseXml (elements (maxDistinctNames - 1)), nullptr);
    EXPECT_EQ (parseXml (elements (maxDistinctNames)), nullptr);
    const auto many = attributes (200000);
    vandrel::test::expectWithin ("200,000 attributes", 3.0, size_t (64) << 20, [&] { EXPECT_EQ (parseXml (many), nullptr); });
    // The lone quote in the leading comment must not be taken for the start of an attribute value.
    // The value itself has 800 references, four per repeat, and still reads.
    EXPECT_NE (parseXml ("<!-- \" --><a data=\"" + juce::String::repeatedString ("&lt;RealPlayer level=&quot;3&quot;/&gt;", 200) + "\"/>"), nullptr);

    // Damaged UTF-8 from a file never yields a String with broken sequences: each byte that starts no
    // valid sequence becomes U+FFFD, every valid sequence (accents included) stays.
    const struct
    {
        // A std::string with an explicit length, because the last case contains zero bytes that
        // would end a C string early.
        std::string bytes;
        const char* expected;
        bool valid;
    } texts[] = {
        { "Gain \xc3\xa9", "Gain \xc3\xa9", true },
        { "Cab Mix;\xe2\x82;7;", "Cab Mix;\xef\xbf\xbd\xef\xbf\xbd;7;", false },
        { "Cr\xc3\xa8me;\xff;\xc3\xa9", "Cr\xc3\xa8me;\xef\xbf\xbd;\xc3\xa9", false },
        { "\xc0\xaf\xed\xa0\x80x", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx", false },
        { std::string (";7;\0/p;5;\0", 10), ";7;\xef\xbf\xbd/p;5;\xef\xbf\xbd", false },  // a zero byte would end the String
    };
    // Replacement goes byte by byte: the cut-off e2 82 gives two U+FFFD, and the overlong c0 af
    // plus the encoded surrogate ed a0 80 give five.
    for (const auto& t : texts)
    {
        // Starts as the opposite of the expected answer, so the test fails if textFromBytes leaves
        // it unset.
        bool valid = ! t.valid;
        EXPECT_EQ (textFromBytes (t.bytes.data(), t.bytes.size(), &valid), juce::String::fromUTF8 (t.expected)) << t.expected;
        EXPECT_EQ (valid, t.valid) << t.expected;
    }

    // Lays out a fixed four-byte number, the claimed length and then the text. The claim is
    // separate from the text's real size, so the two can disagree.
    auto wrap = [] (const juce::String& text, juce::uint32 length) {
        juce::MemoryOutputStream out;
        out.writeInt ((int) 0x21324356);
        out.writeInt ((int) length);
        out << text;
        return out.getMemoryBlock();
    };
    const auto good = wrap ("<Tessmark2 presetName=\"x\"/>", 27);
    EXPECT_EQ (xmlTextFromBinary (good.getData(), good.getSize()), "<Tessmark2 presetName=\"x\"/>");
    // A claim beyond the data is cut to the bytes present, here four. Zero, and 0x80000000, which
    // is negative as an int, give an empty text instead.
    const auto longer = wrap ("<T/>", 0x7fffffff);
    EXPECT_EQ (xmlTextFromBinary (longer.getData(), longer.getSize()), "<T/>");
    const auto zero = wrap ("<T/>", 0);
    EXPECT_TRUE (xmlTextFromBinary (zero.getData(), zero.getSize()).isEmpty());
    const auto huge = wrap ("<T/>", 0x80000000u);
    EXPECT_TRUE (xmlTextFromBinary (huge.getData(), huge.getSize()).isEmpty());
    auto broken = wrap ("<T a=\"", 10);
    // Four bytes are appended to the six already there, matching the claimed 10, so only the
    // encoding is at fault. Unlike textFromBytes, this reader does not repair broken UTF-8 but
    // returns nothing.
    broken.append ("\xe2\x82\"/>", 4);  // a three-byte sequence cut short
    EXPECT_TRUE (xmlTextFromBinary (broken.getData(), broken.getSize()).isEmpty());
}

TEST (StateReading, IntegersReadLikeAtoiAndSaturate)
{
    // Leading spaces and a sign are accepted, reading stops at the first character that is no
    // digit, and text without digits gives 0. Values outside the int range stop at its nearest end
    // instead of wrapping.
    const std::pair<const char*, int> cases[] = {
        { "7", 7 }, { "  -3x", -3 }, { "+12", 12 }, { "", 0 }, { "abc", 0 }, { "2147483647", 2147483647 },
        { "-2147483648", std::numeric_limits<int>::min() }, { "99999999999999999999", 2147483647 },
        { "-99999999999999999999", std::numeric_limits<int>::min() },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (readInteger (text), expected) << text;
}

// As the framework reads a number, except that an exponent too long for its int gives the limit.
TEST (StateReading, NumbersReadAsTheFrameworkReadsThemWhateverTheirExponent)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // Wrapped to 32 bits, the exponent 3700637810 would become -594329486 and turn infinity into
    // 0. A zero mantissa stays 0 whatever the exponent, and in 1.2.3e99999999999 the second point
    // ends the number, so the exponent is never applied.
    const std::pair<const char*, double> cases[] = {
        { "0.5", 0.5 }, { "  -3.25e2x", -325.0 }, { "1E+3", 1000.0 }, { "", 0.0 }, { "abc", 0.0 }, { "e5", 0.0 },
        { "1e3700637810", inf }, { "-12.5e+00000000000000012345678901", -inf }, { "1e-3700637810", 0.0 },
        { "0.000e99999999999", 0.0 }, { "1.2.3e99999999999", 1.2 }, { "1e999999999", inf },
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ (readDouble (juce::String (text)), expected) << text;
        EXPECT_EQ (readDouble (juce::var (juce::String (text))), expected) << text;
    }
    EXPECT_EQ (readDouble (juce::var (2.5)), 2.5);
    // NaN compares unequal even to itself, so it cannot go in the table above.
    EXPECT_TRUE (std::isnan (readDouble (juce::String ("nan"))));
}

TEST (StateReading, FlagsReadAsTheFrameworkReadsThemWhateverTheirLength)
{
    // Text is true for "1", "yes" or a nonzero integer, with case and outer spaces ignored; "on"
    // is not recognised. The twenty-digit cases fit no int, yet must still be told apart as
    // nonzero and zero.
    const std::pair<juce::var, bool> cases[] = {
        { "1", true }, { " yes ", true }, { "TRUE", true }, { "-3", true }, { "99999999999999999999", true },
        { "0", false }, { "", false }, { "on", false }, { "00000000000000000000", false }, { true, true }, { 0, false },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (readFlag (value), expected) << value.toString();
}


TEST (StateReading, BinaryTreesHoldFewPropertiesAndNames)
{
    // A root with `properties` properties of distinct names, and `children` children of distinct types.
    const auto tree = [] (int properties, int children) {
        // Writes the tree's layout directly: type, property count, name and value pairs, child
        // count, children. Each child has a type of its own and two zero counts, for no properties
        // and no children.
        juce::MemoryOutputStream out;
        out.writeString ("RadeRedavuvo2");
        out.writeCompressedInt (properties);
        for (int i = 0; i < properties; ++i)
        {
            out.writeString ("unknownParameter" + juce::String (i));
            juce::var ("value").writeToStream (out);
        }
        out.writeCompressedInt (children);
        for (int i = 0; i < children; ++i)
        {
            out.writeString ("t" + juce::String (i));
            out.writeCompressedInt (0);
            out.writeCompressedInt (0);
        }
        return out.getMemoryBlock();
    };
    struct Case { const char* name; juce::MemoryBlock bytes; bool valid; };
    // As with XML, the root's type is one of the names, so the last accepted case has
    // maxDistinctNames - 1 children.
    for (const auto& c : { Case { "as many properties as allowed", tree (maxTreeProperties, 0), true },
                           Case { "one property more", tree (maxTreeProperties + 1, 0), false },
                           Case { "as many names as allowed", tree (0, maxDistinctNames - 1), true },
                           Case { "one name more", tree (0, maxDistinctNames), false } })
        EXPECT_EQ (readBinaryTree (c.bytes).isValid(), c.valid) << c.name;

    // 200,000 distinct property names (the framework's reader alone takes minutes): refused at once.
    const auto hostile = tree (200000, 0);
    // The input is built beforehand, so only the refusal runs inside the measured call.
    vandrel::test::expectWithin ("200,000 properties", 2.0, size_t (64) << 20, [&] { EXPECT_FALSE (readBinaryTree (hostile).isValid()); });
}
