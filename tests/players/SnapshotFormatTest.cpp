/*
 * Checks what readSnapshot makes of snapshot bytes, good and damaged, for both the memory and the
 * file source. Most tests write a Fixture, or a raw Snapshot where the texts must be malformed,
 * read the bytes back and compare header, responses and picture. Damage to the binary layout or to
 * response samples must refuse the whole snapshot, while unusable texts, settings or pictures must
 * leave it readable with defaults, held values or a null image. Tests that patch bytes take their
 * offsets from the Layout filled in by the same write.
 */
#include "players/snapshot/SnapshotFormat.h"
#include "tests/players/SnapshotFixtures.h"
#include "tests/support/AllocGuard.h"

#include <gtest/gtest.h>

using namespace vandrel::test::snapshots;
namespace snapshotwriter = vandrel::snapshotwriter;
using ProfilingPlayer::SnapshotSource;
using ProfilingPlayer::readSnapshot;

namespace
{
std::optional<ProfilingPlayer::SnapshotContent> read (const std::vector<unsigned char>& bytes,
                                                      SnapshotSource source = SnapshotSource::memory)
{
    return readSnapshot (bytes.data(), bytes.size(), source);
}

// Copies channel 0 only, so the buffer must have at least one channel; the vector form lets
// EXPECT_EQ compare whole responses.
std::vector<float> samples (const juce::AudioBuffer<float>& b)
{
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}
} // namespace

TEST (SnapshotFormat, AnEmptySettingsElementGivesTheDefaultColumn)
{
    const auto content = read (Fixture {}.write());
    ASSERT_TRUE (content.has_value());
    EXPECT_TRUE (content->header.hasSettings);

    const auto& s = content->header.settings;
    const std::pair<const char*, float> numbers[] = {
        { "initialGainPosition", s.initialGainPosition }, { "maxGain", s.maxGain }, { "capFreq", s.capFreq },
        { "bpos", s.bpos }, { "mpos", s.mpos }, { "tpos", s.tpos }, { "inputTrimDB", s.inputTrimDB },
        { "powerampMax", s.powerampMax }, { "powerampBias", s.powerampBias }, { "powerampInit", s.powerampInit },
        { "powerampCap", s.powerampCap }, { "compensation", s.compensation }, { "presFreq", s.presFreq },
        { "depthFreq", s.depthFreq }, { "presMax", s.presMax }, { "depthMax", s.depthMax },
        { "last field", s.triodeNegativeDrive },
    };
    const float expected[] = { 0.5f, 2.0f, 15000.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.1f, 0.5f, 22.0f, 1.0f,
                               12000.0f, 200.0f, 6.0f, 6.0f, 1.0f };
    // The two arrays are matched by position, so a field added to one needs its value at the same
    // place in the other. The comparison is exact, since defaults are not computed.
    for (size_t i = 0; i < std::size (numbers); ++i)
        EXPECT_EQ (numbers[i].second, expected[i]) << numbers[i].first;

    EXPECT_FALSE (s.capEnabled);
    EXPECT_FALSE (s.tonestackEnabled);
    EXPECT_FALSE (s.hasPoweramp);
    EXPECT_FALSE (s.hasPresenceAndDepth);
}

TEST (SnapshotFormat, FlagTextsAndNumbers)
{
    // Blanks around the text and letter case do not matter, and a whole number other than zero
    // counts as true, even one too large for 64 bits like the last entry. Words other than "true"
    // and "yes", such as "on", are false.
    const std::pair<const char*, bool> flags[] = {
        { "1", true }, { "true", true }, { "YES", true }, { " yes ", true }, { "-3", true },
        { "0", false }, { "false", false }, { "no", false }, { "", false }, { "on", false },
        { "99999999999999999999", true },
    };
    for (const auto& [text, on] : flags)
    {
        Fixture f;
        f.settings = { { "hasPoweramp", text }, { "capEnabled", text }, { "tonestackEnabled", text } };
        const auto content = read (f.write());
        ASSERT_TRUE (content.has_value()) << text;
        EXPECT_EQ (content->header.settings.hasPoweramp, on) << text;
        // The three attributes always carry the same text here, so this checks that each feature
        // follows its flag but not which position belongs to which attribute.
        EXPECT_EQ (content->header.features, (std::array<bool, 3> { on, on, on })) << text;
    }

    // Numbers are read as double and kept as float; a value that is no finite float keeps the default (a
    // field without a level range: "capFreq", default 15000 Hz).
    const std::tuple<const char*, float> numbers[] = {
        { "0.5862103700637817", 0.5862103700637817f }, { "1e3", 1000.0f }, { "abc", 0.0f },
        { "1e39", 15000.0f }, { "nan", 15000.0f }, { "1e3700637810", 15000.0f }, { "2e-99999999999", 0.0f },
    };
    // Text without a number reads as 0, which is finite and so replaces the default. "1e39" fits a
    // double but exceeds the largest float (about 3.4e38), so 15000 stays; an exponent too small
    // for a double gives 0 instead.
    for (const auto& [text, value] : numbers)
    {
        Fixture f;
        f.settings = { { "capFreq", text } };
        const auto content = read (f.write());
        ASSERT_TRUE (content.has_value()) << text;
        EXPECT_EQ (content->header.settings.capFreq, value) << text;
    }
}

TEST (SnapshotFormat, PairsHoldTheOutputResponseBackToFront)
{
    Fixture f;
    f.output = { 0.3f, 0.2f, 0.1f };
    f.input = { 1.0f, 0.5f, 0.25f };
    snapshotwriter::Layout layout;
    const auto bytes = f.write (&layout);

    // Stored: pair i = (stored output i, input i) = (0.1, 1.0), (0.2, 0.5), (0.3, 0.25).
    float first;
    // Copying the four bytes avoids reading a float through a pointer that may not be aligned for
    // it.
    std::memcpy (&first, bytes.data() + layout.pairs, 4);
    EXPECT_EQ (first, 0.1f);

    const auto content = read (bytes);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (samples (content->output), (std::vector<float> { 0.3f, 0.2f, 0.1f }));
    EXPECT_EQ (samples (content->input), (std::vector<float> { 1.0f, 0.5f, 0.25f }));
    EXPECT_EQ (content->sampleRate, 44100);
}

TEST (SnapshotFormat, FloatCountsAndTrailingBytes)
{
    // floatCount covers both responses together, so 32 floats make 16 samples each. Only the 2,049
    // case differs from twice responseLength, and its four extra bytes supply the odd float.
    struct Case { const char* name; int responseLength; std::int32_t floatCount; size_t extraBytes; int expectedLength; };
    const Case cases[] = {
        { "2,048 floats: two 1,024-sample responses", 1024, 2048, 0, 1024 },
        { "2,049 floats: the last one is not read", 1024, 2049, 4, 1024 },
        { "no floats: empty responses", 0, 0, 0, 0 },
        { "trailing bytes are ignored", 16, 32, 1000, 16 },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.input = response (c.responseLength, 3);
        f.output = response (c.responseLength, 4);
        snapshotwriter::Layout layout;
        auto bytes = f.write (&layout);
        // Filler goes on the end, so the offsets in layout stay valid for the patch that follows.
        // Four bytes of 0x7f form a float near 3.4e38, far beyond the limit of 1000 for response
        // samples, so taking the odd float into a response would get the snapshot refused.
        bytes.resize (bytes.size() + c.extraBytes, 0x7f);
        patchInt (bytes, layout.floatCount, c.floatCount);

        const auto content = read (bytes);
        ASSERT_TRUE (content.has_value()) << c.name;
        EXPECT_EQ (content->input.getNumSamples(), c.expectedLength) << c.name;
        EXPECT_EQ (content->output.getNumSamples(), c.expectedLength) << c.name;
        EXPECT_EQ (samples (content->input), f.input) << c.name;
    }
}

TEST (SnapshotFormat, DamagedDataIsRefusedWithoutAllocatingFromItsSizes)
{
    snapshotwriter::Layout layout;
    const auto good = Fixture {}.write (&layout);
    ASSERT_TRUE (read (good).has_value());

    struct Case { const char* name; std::function<void (std::vector<unsigned char>&)> damage; };
    // The inner lambda captures by value because offset and value are gone once patch returns.
    const auto patch = [] (size_t offset, std::int32_t value) {
        return [=] (std::vector<unsigned char>& b) { patchInt (b, offset, value); };
    };
    const auto magic = [] (const char* text) {
        return [=] (std::vector<unsigned char>& b) {
            Fixture f;
            f.magic = text;
            b = f.write();
        };
    };
    // Patches and cuts work on a copy of the good bytes, where the layout offsets hold; the magic
    // and long text cases replace the copy with a newly written snapshot. The count (1 << 22) + 2
    // is even, giving 2,097,153 samples per response, one more than 2^21. Cutting at rate + 2
    // leaves two of the rate's four bytes.
    const Case cases[] = {
        { "magic ZQSnapshotv1", magic ("ZQSnapshotv1") },
        { "magic with a trailing blank", magic ("ZQSnapshotv2 ") },
        { "magic in lower case", magic ("zqsnapshotv2") },
        { "empty magic", magic ("") },
        { "picture size -1", patch (layout.pictureSize, -1) },
        { "picture size 0x7FFFFFFF", patch (layout.pictureSize, 0x7FFFFFFF) },
        { "float count -2", patch (layout.floatCount, -2) },
        { "float count 0x7FFFFFFF", patch (layout.floatCount, 0x7FFFFFFF) },
        { "float count of 2^21 + 1 samples", patch (layout.floatCount, (1 << 22) + 2) },
        { "rate 0", patch (layout.rate, 0) },
        { "rate 7,999 Hz", patch (layout.rate, 7999) },
        { "rate 384,001 Hz", patch (layout.rate, 384001) },
        { "cut inside the pairs", [&] (auto& b) { b.resize (layout.end - 3); } },
        { "cut before the rate", [&] (auto& b) { b.resize (layout.rate + 2); } },
        { "cut inside the picture", [&] (auto& b) { b.resize (layout.pictureSize + 10); } },
        { "cut inside the texts", [] (auto& b) { b.resize (20); } },
        { "no bytes", [] (auto& b) { b.clear(); } },
        { "a text without its zero byte within 1 MB", [] (auto& b) {
              Fixture f;
              // The value alone fills 2^20 bytes, so with the markup around it the text's closing
              // zero byte lies beyond the first megabyte.
              f.info = { { "extra", std::string ((size_t) 1 << 20, 'x') } };
              b = f.write();
          } },
    };

    for (const auto& c : cases)
    {
        auto bytes = good;
        c.damage (bytes);

        for (auto source : { SnapshotSource::memory, SnapshotSource::file })
        {
            // A new guard for each read keeps one source's allocations out of the other's result.
            // A reader that trusted a size of 0x7FFFFFFF would ask for about 2 GB, far above the
            // limit. The 64 KB floor leaves room for small allocations when the input is short or,
            // as in "no bytes", empty.
            vandrel::test::AllocGuard guard;
            EXPECT_FALSE (read (bytes, source).has_value()) << c.name;
            if (vandrel::test::AllocGuard::available())
                EXPECT_LE (guard.largestAllocation(), std::max<size_t> (bytes.size(), 64 * 1024)) << c.name;
        }
    }
}

TEST (SnapshotFormat, TheFileReaderSkipsPresenceAndDepthInfoAndPicture)
{
    Fixture f;
    f.info = { { "name", "Crunch" }, { "kind", "Amp Head" }, { "extra", "a < b" } };
    // The four presence and depth values all differ from the defaults (12000, 200, 6, 6), so the
    // file source's result below can only come from skipping them.
    f.settings = { { "hasPresenceAndDepth", "1" }, { "presFreq", "7000" }, { "depthFreq", "220" },
                   { "presMax", "9" }, { "depthMax", "7" }, { "compensation", "0.25" } };
    const auto bytes = f.write();

    const auto memory = read (bytes, SnapshotSource::memory);
    ASSERT_TRUE (memory.has_value());
    const auto& m = memory->header.settings;
    EXPECT_TRUE (m.hasPresenceAndDepth);
    EXPECT_EQ (std::tuple (m.presFreq, m.depthFreq, m.presMax, m.depthMax), std::tuple (7000.0f, 220.0f, 9.0f, 7.0f));
    ASSERT_TRUE (memory->header.description.has_value());
    EXPECT_EQ (memory->header.description->name, "Crunch");
    EXPECT_EQ (memory->header.description->kind, "Amp Head");
    EXPECT_EQ (memory->header.description->extra, "a < b");
    EXPECT_EQ (memory->header.description->author, "");
    EXPECT_EQ (memory->picture.get().getWidth(), 4);
    EXPECT_EQ (memory->picture.get().getPixelAt (1, 2), juce::Colours::orange);

    const auto file = read (bytes, SnapshotSource::file);
    ASSERT_TRUE (file.has_value());
    const auto& s = file->header.settings;
    EXPECT_FALSE (s.hasPresenceAndDepth);
    EXPECT_EQ (std::tuple (s.presFreq, s.depthFreq, s.presMax, s.depthMax), std::tuple (12000.0f, 200.0f, 6.0f, 6.0f));
    // Compensation sits in the same element as the skipped attributes, which shows that the file
    // source still reads the rest of the settings.
    EXPECT_EQ (s.compensation, 0.25f);
    EXPECT_FALSE (file->header.description.has_value());
    EXPECT_TRUE (file->picture.isEmpty());
}

TEST (SnapshotFormat, TextsThatAreNotTheExpectedTreesKeepDefaultsAndGiveNoDescription)
{
    struct Case { const char* name; std::string info, settings; bool description, settingsTree; };
    const Case cases[] = {
        { "not XML", "Info name=x", "SnapshotSettings maxGain=9", false, false },
        { "other root elements", "<Description name=\"x\"/>", "<Settings maxGain=\"9\"/>", false, false },
        { "empty texts", "", "", false, false },
        { "deep nesting", std::string (200, '<'), std::string (3000, '<') + "a", false, false },
        { "well formed", "<Info name=\"x\"/>", "<SnapshotSettings maxGain=\"9\"/>", true, true },
    };

    for (const auto& c : cases)
    {
        // Written without elementText, which would build a proper element, so that the broken
        // texts reach the reader as they are. Each must still give a readable snapshot: maxGain is
        // 9 only if the root element is the expected one, and otherwise keeps its default of 2.
        snapshotwriter::Snapshot s;
        s.info = c.info;
        s.settings = c.settings;
        std::vector<unsigned char> bytes;
        std::string problem;
        ASSERT_TRUE (snapshotwriter::write (s, bytes, problem));

        const auto content = read (bytes);
        ASSERT_TRUE (content.has_value()) << c.name;
        EXPECT_EQ (content->header.description.has_value(), c.description) << c.name;
        EXPECT_EQ (content->header.hasSettings, c.settingsTree) << c.name;
        EXPECT_EQ (content->header.settings.maxGain, c.settingsTree ? 9.0f : 2.0f) << c.name;
        EXPECT_TRUE (content->picture.get().isNull()) << c.name;
    }
}

TEST (SnapshotFormat, AnUndecodablePictureGivesANullImage)
{
    snapshotwriter::Snapshot s;
    s.info = snapshotwriter::elementText ("Info", {});
    s.settings = snapshotwriter::elementText ("SnapshotSettings", {});
    // Starts like a PNG signature but goes wrong at the fifth byte, so it cannot be decoded. The
    // header still reports the stored size of 7 bytes.
    s.picture = { 0x89, 'P', 'N', 'G', 1, 2, 3 };
    s.input = s.output = { 1.0f };
    std::vector<unsigned char> bytes;
    std::string problem;
    ASSERT_TRUE (snapshotwriter::write (s, bytes, problem));

    const auto content = read (bytes);
    ASSERT_TRUE (content.has_value());
    EXPECT_TRUE (content->picture.get().isNull());
    EXPECT_EQ (content->header.pictureSize, 7u);
}

// Damaged values: a response sample that is not finite or lies beyond +/-1000 refuses the snapshot with its
// reason; an absurd level is held to its range.
TEST (SnapshotFormat, DamagedResponsesAreRefusedAndAbsurdLevelsHeld)
{
    struct Refused { const char* name; bool inInput; float value; };
    for (const auto& c : { Refused { "NaN in the input response", true, NAN }, Refused { "+Inf in the output response", false, INFINITY },
                           Refused { "-Inf in the input response", true, -INFINITY }, Refused { "3e38 in the output response", false, 3e38f },
                           Refused { "-3e38 in the input response", true, -3e38f } })
    {
        // Sample 10 of 64 lies well inside the response. As outputs are stored back to front, a
        // bad output value lands in pair 53 (63 - 10) and a bad input value in pair 10. The 3e38
        // values are finite floats, so only the limit on magnitude can refuse them.
        Fixture f;
        (c.inInput ? f.input : f.output)[10] = c.value;
        const auto bytes = f.write();
        for (auto source : { SnapshotSource::memory, SnapshotSource::file })
        {
            juce::String refusal;
            EXPECT_FALSE (readSnapshot (bytes.data(), bytes.size(), source, &refusal).has_value()) << c.name;
            EXPECT_EQ (refusal, "the snapshot's response holds a sample that is not a finite number or lies beyond +/-1000") << c.name;
        }
    }

    using Settings = ModellingDSP::BrastokDSP::AmpCoreSettings;
    // The member pointer lets one loop check a different field per row. Compensation is held to
    // +/-16 and the other levels listed to +/-60, while values inside the range, such as 38, pass
    // unchanged. "3e38" still fits a float and so is held at 60, unlike "1e39" for capFreq, which
    // falls back to the default.
    struct Held { const char* attribute; const char* text; float Settings::* field; float expected; };
    const Held held[] = {
        { "compensation", "1e30", &Settings::compensation, 16.0f },
        { "compensation", "-1e30", &Settings::compensation, -16.0f },
        { "compensation", "0.5862103700637817", &Settings::compensation, 0.5862103700637817f },
        { "maxGain", "1e30", &Settings::maxGain, 60.0f },
        { "maxGain", "38", &Settings::maxGain, 38.0f },
        { "inputTrimDB", "-1e30", &Settings::inputTrimDB, -60.0f },
        { "powerampMax", "3e38", &Settings::powerampMax, 60.0f },
        { "presMax", "1e9", &Settings::presMax, 60.0f },
        { "depthMax", "-1e9", &Settings::depthMax, -60.0f },
    };
    for (const auto& h : held)
    {
        Fixture f;
        f.settings = { { h.attribute, h.text } };
        const auto content = read (f.write());
        ASSERT_TRUE (content.has_value()) << h.attribute << "=" << h.text;
        EXPECT_EQ (content->header.settings.*h.field, h.expected) << h.attribute << "=" << h.text;
    }
}
