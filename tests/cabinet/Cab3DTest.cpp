#include "cabinet/Cab3D.h"
#include "core/GearNames.h"
#include "dsp/Resample.h"
#include "tests/support/CabFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace Cab3DDSP;

namespace
{
// Identity microphones and 45-degree response (a single 1.0 at 44.1 kHz) and seeded room noise.
const vandrel::test::ResourceTable& identityResources()
{
    static const auto table = [] {
        vandrel::test::ResourceTable t;
        for (const auto& name : GearNames::cabMicNames())
            t.add (name + ".wav", vandrel::test::wavOf ({ 1.0f }, 44100.0));
        t.add ("MIC45.wav", vandrel::test::wavOf ({ 1.0f }, 44100.0));
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> white (44100);
        for (auto& v : white)
            v = dist (rng);
        t.add ("White.wav", vandrel::test::wavOf (white, 44100.0));
        return t;
    }();
    return table;
}

// A cabinet whose dry response is a unit impulse at `at` of a response of `length` samples.
CabData impulseCabinet (int speakers, int length = 512, int at = 0, float rate = 44100.0f)
{
    CabData cab;
    cab.speakerCount = speakers;
    cab.sampleRate = rate;
    cab.impulse.setSize (1, length);
    cab.impulse.clear();
    cab.impulse.setSample (0, at, 1.0f);
    return cab;
}

// A one-channel buffer from values.
juce::AudioBuffer<float> bufferOf (std::initializer_list<float> values, int length)
{
    juce::AudioBuffer<float> b (1, length);
    b.clear();
    int i = 0;
    for (float v : values)
        b.setSample (0, i++, v);
    return b;
}

struct Settings
{
    float x = 0.25f, y = 0.25f;
    int mic = 1;
    bool is45 = false;
    float room = 0.0f, distance = 0.0f;
    int roomAlgorithm = 0, legacy = 2;
};

// The response a fresh cabinet state renders for one cabinet and setting, as the convolver stores it.
juce::AudioBuffer<float> regenerated (CabData cab, const Settings& s)
{
    Cab3DProcessing p;
    p.resources = identityResources().span();
    p.setCab (std::move (cab));
    p.micX = s.x, p.micY = s.y, p.micIndex = s.mic, p.is45 = s.is45, p.room = s.room, p.distance = s.distance;
    p.roomAlgorithm = s.roomAlgorithm, p.legacyMode = s.legacy;
    p.runRegeneration();
    EXPECT_FALSE (p.regenRunning.load());
    return p.convolver.copyStoredImpulse();
}

double rms (const juce::AudioBuffer<float>& b)
{
    return b.getRMSLevel (0, 0, b.getNumSamples());
}

bool waitIdle (Cab3DProcessing& p)
{
    for (int i = 0; i < 20000 && ! (p.worker.isIdle() && ! p.regenRunning.load()); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return p.worker.isIdle();
}
} // namespace

TEST (Cab3DGeometry, SpeakersAndDistances)
{
    const auto d = speakerDistances (4, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ (d[0], 0.0f);
    EXPECT_FLOAT_EQ (d[1], 1.0f);
    EXPECT_FLOAT_EQ (d[2], 1.0f);
    EXPECT_FLOAT_EQ (d[3], 1.4142135f);
    EXPECT_EQ (d[4], 0.0f) << "entries past the speaker count stay 0";

    // Two speakers sit in row 0, a third starts row 1; one speaker is top-left.
    EXPECT_EQ (speakerRectangle (0), juce::Rectangle<float> (29.25f, 4.0f, 518.0f, 518.0f));
    EXPECT_EQ (speakerRectangle (1), juce::Rectangle<float> (605.75f, 4.0f, 518.0f, 518.0f));
    EXPECT_EQ (speakerRectangle (2), juce::Rectangle<float> (29.25f, 530.0f, 518.0f, 518.0f));

    EXPECT_EQ (nearestSpeaker ({ 0.5f, 0.2f, 0.2f }, 3), 1) << "a later speaker wins only when strictly nearer";
    EXPECT_EQ (nearestSpeaker ({ 0.5f, 0.2f }, 1), 0) << "one speaker is always the nearest";
    EXPECT_EQ (microphoneName (1), "Dynamic 57M");
    EXPECT_EQ (microphoneName (11), "");
}

TEST (Cab3DRegeneration, DistanceShaper)
{
    auto input = bufferOf ({ 0.3f, -0.7f, 0.9f, 0.0f, 0.2f, -0.1f }, 64);
    for (int i = 6; i < 64; ++i)
        input.setSample (0, i, 0.6f); // the state a call leaves is far from a fresh one's

    // Amount 0 and depth 0 pass the input exactly, whatever state the shaper carries.
    DistanceShaper shaper;
    shaper.slewValue = 0.4f;
    auto exact = input;
    shaper.process (0.0f, 0.0f, exact, 44100, false);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (exact.getSample (0, i), input.getSample (0, i)) << i;

    // Peak normalisation scales by the largest magnitude of the first 512 samples.
    DistanceShaper normaliser;
    auto normalised = input;
    normaliser.process (0.0f, 0.0f, normalised, 44100, true);
    EXPECT_FLOAT_EQ (normalised.getSample (0, 2), 1.0f);

    // Past the middle the slew and feedback colour the signal, and the state carries over to the next call.
    DistanceShaper first, fresh;
    auto a = input, b = input, c = input;
    first.process (80.0f, 10.0f, a, 44100, false);
    first.process (80.0f, 10.0f, b, 44100, false);
    fresh.process (80.0f, 10.0f, c, 44100, false);
    EXPECT_NE (a.getSample (0, 1), input.getSample (0, 1));
    EXPECT_EQ (a.getSample (0, 5), c.getSample (0, 5)) << "a fresh shaper repeats the first call";
    EXPECT_NE (b.getSample (0, 0), a.getSample (0, 0)) << "the second call starts from the first one's state";
}

TEST (Cab3DRegeneration, SpeakerPassesByMode)
{
    // Four speakers all at distance 0 (weights 1, shaping exact): mode 2 sums each speaker stretched to
    // 44100 + 1000 i Hz and the direct pass, peak-normalised, at 0.32.
    const auto base = bufferOf ({}, 600);
    auto delayed = base;
    delayed.setSample (0, 200, 0.5f);

    RenderSettings s;
    s.speakerCount = 4;
    DistanceShaper shaper;
    const auto sum = renderSpeakers (delayed, 600, s, 44100, shaper);

    juce::AudioBuffer<float> expected (1, 600);
    expected.clear();
    for (int i = 0; i < 4; ++i)
    {
        juce::AudioBuffer<float> pass;
        resampleBuffer (pass, delayed, 44100.0f, 44100.0f + 1000.0f * (float) i);
        expected.addFrom (0, 0, pass, 0, 0, std::min (600, pass.getNumSamples()));
    }
    expected.addSample (0, 200, 0.32f * (0.5f / 0.5f));
    for (int i = 0; i < 600; ++i)
        ASSERT_NEAR (sum.getSample (0, i), expected.getSample (0, i), 1e-6f) << i;

    // Weights: 1 - min (1.35 d, 1). A speaker at 1.35 d >= 1 adds nothing.
    struct Case { const char* name; int mode; std::array<float, maxSpeakers> distances; int count; float sample0; };
    const Case cases[] = {
        { "mode 2, far speakers silent", 2, { 0.0f, 0.75f, 1.0f, 2.0f }, 4, 1.0f + 0.32f },
        { "mode 0, no direct pass", 0, { 0.0f, 0.75f, 1.0f, 2.0f }, 4, 1.0f },
        { "mode 1, nearest only", 1, { 0.75f, 0.0f, 1.0f }, 3, 1.0f },
        { "mode 2, no speakers: direct pass of speaker 0", 2, {}, 0, 0.32f },
        { "mode 0, no speakers: silent", 0, {}, 0, 0.0f },
        { "mode 1, no speakers: silent", 1, {}, 0, 0.0f },
    };
    const auto unit = bufferOf ({ 1.0f }, 64);
    for (const auto& c : cases)
    {
        RenderSettings settings;
        settings.speakerCount = c.count;
        settings.distances = c.distances;
        settings.legacyMode = c.mode;
        DistanceShaper fresh;
        const auto out = renderSpeakers (unit, 64, settings, 44100, fresh);
        EXPECT_NEAR (out.getSample (0, 0), c.sample0, 1e-6f) << c.name;
        EXPECT_EQ (out.getMagnitude (0, 1, 63), 0.0f) << c.name;
    }

    // Just inside the limit a speaker still sounds, at its small weight.
    RenderSettings near;
    near.speakerCount = 2;
    near.distances = { 0.0f, 0.7f };
    near.legacyMode = 0;
    DistanceShaper shaperNear;
    const auto withNear = renderSpeakers (unit, 64, near, 44100, shaperNear);
    EXPECT_GT (withNear.getMagnitude (0, 0, 64), 1.0f);

    // In mode 1 only the nearest speaker's distance counts.
    RenderSettings m1a, m1b;
    m1a.speakerCount = m1b.speakerCount = 3;
    m1a.legacyMode = m1b.legacyMode = 1;
    m1a.distances = { 0.3f, 0.1f, 0.5f };
    m1b.distances = { 0.9f, 0.1f, 0.2f };
    DistanceShaper sa, sb;
    const auto noisy = [] {
        juce::AudioBuffer<float> b (1, 256);
        std::mt19937 rng (2);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < 256; ++i)
            b.setSample (0, i, dist (rng));
        return b;
    }();
    const auto ra = renderSpeakers (noisy, 256, m1a, 44100, sa), rb = renderSpeakers (noisy, 256, m1b, 44100, sb);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (ra.getSample (0, i), rb.getSample (0, i)) << i;
}

TEST (Cab3DRegeneration, WholeJobWithIdentityMicrophones)
{
    // A unit-impulse cabinet of four speakers through the identity microphone (normalised by the framework's
    // rule: x 0.125). The microphone at speaker 0: that speaker at weight 1, the others too far away.
    struct Case { const char* name; Settings settings; float sample0; };
    const Case cases[] = {
        { "mode 2: speaker 0 and the direct pass", {}, 0.125f + 0.32f },
        { "45 degrees: a second identity", { .is45 = true }, 0.125f * 0.125f + 0.32f },
        { "mode 0", { .legacy = 0 }, 0.125f },
        { "mode 1", { .legacy = 1 }, 1.0f },
        { "a microphone missing from the table: dry", { .mic = 11 }, 1.0f + 0.32f },
    };
    for (const auto& c : cases)
    {
        const auto out = regenerated (impulseCabinet (4), c.settings);
        ASSERT_EQ (out.getNumSamples(), 512) << c.name;
        EXPECT_NEAR (out.getSample (0, 0), c.sample0, 1e-6f) << c.name;
        EXPECT_LT (out.getMagnitude (0, 1, 511), 1e-6f) << c.name;
    }

    // Room 0 ignores the room algorithm; room 1 replaces the dry sum by the room at a quarter of its level.
    const auto dry = regenerated (impulseCabinet (1, 4410), {});
    const auto dryOther = regenerated (impulseCabinet (1, 4410), { .roomAlgorithm = 5 });
    EXPECT_EQ (std::memcmp (dry.getReadPointer (0), dryOther.getReadPointer (0), 4410 * sizeof (float)), 0);

    for (int algorithm : { 0, 2, 7 })
    {
        const auto roomOnly = regenerated (impulseCabinet (1, 4410), { .room = 1.0f, .roomAlgorithm = algorithm });
        EXPECT_NEAR (rms (roomOnly), 0.25 * rms (dry), 1e-6) << "room algorithm " << algorithm;
        EXPECT_GT (roomOnly.getMagnitude (0, 1000, 3000), 1e-4f) << "the room's delayed noise sounds";
    }
}

TEST (Cab3DRegeneration, RoomMixWithoutALevelOnEitherSideKeepsTheDrySum)
{
    for (const bool silentRoom : { true, false })
    {
        auto dry = silentRoom ? bufferOf ({ 0.5f, -0.25f }, 16) : bufferOf ({}, 16);
        auto room = silentRoom ? bufferOf ({}, 16) : bufferOf ({ 0.3f }, 16);
        const auto before = dry;
        mixRoom (dry, room, 0.6f);
        for (int i = 0; i < 16; ++i)
        {
            ASSERT_TRUE (std::isfinite (dry.getSample (0, i)));
            ASSERT_EQ (dry.getSample (0, i), before.getSample (0, i)) << (silentRoom ? "silent room " : "silent dry sum ") << i;
        }
    }
}

TEST (Cab3DRegeneration, RoomImpulse)
{
    const auto files = identityResources().span();
    for (int algorithm = 0; algorithm < 8; ++algorithm)
    {
        const auto preset = roomPreset (algorithm);
        const auto room = makeRoomImpulse (preset, 8820, 44100.0f, files);
        ASSERT_EQ (room.getNumSamples(), 8820);
        EXPECT_EQ (room.getSample (0, 0), 0.0001f) << algorithm;

        // The envelope releases from 1 at once: nothing after the release time.
        const int silentFrom = (int) std::ceil (44100.0f * preset.releaseSeconds) + 1;
        if (silentFrom < 8820)
            EXPECT_EQ (room.getMagnitude (0, silentFrom, 8820 - silentFrom), 0.0f) << algorithm;
        EXPECT_GT (room.getMagnitude (0, 1, 2000), 0.0f) << algorithm;
    }

    const auto none = roomPreset (8);
    EXPECT_EQ (none.gainA, 0.0f);
    EXPECT_EQ (none.releaseSeconds, 0.0f);
}

TEST (Cab3DRegeneration, ResourcesThatDoNotRead)
{
    juce::AudioBuffer<float> out (2, 5);
    int rate = 123;
    EXPECT_FALSE (readAudioFromMemory (out, "not audio", 9, rate));
    EXPECT_EQ (out.getNumChannels(), 1);
    EXPECT_EQ (out.getNumSamples(), 0);
    EXPECT_EQ (rate, 123);

    auto target = bufferOf ({ 0.5f, 0.25f }, 8);
    EXPECT_FALSE (convolveWithNamedImpulse (44100.0f, target, "No Such Mic", identityResources().span()));
    EXPECT_EQ (target.getSample (0, 0), 0.5f);
}

TEST (Cab3DProcessing, RefusedCabinetsNeverStopLaterRegenerations)
{
    Cab3DProcessing p;
    p.resources = identityResources().span();
    p.convolver.prepare ({ 44100.0, 512, 2 });
    juce::AudioBuffer<float> block (2, 512);

    auto runUntilIdle = [&] {
        for (int i = 0; i < 6; ++i)
        {
            block.clear();
            juce::dsp::AudioBlock<float> audio (block);
            p.process (juce::dsp::ProcessContextReplacing<float> (audio));
        }
        return waitIdle (p);
    };

    // Seven speakers install as an empty cabinet; a foreign rate or a missing response keep the speakers
    // without a response. Each job renders nothing and clears its running flag.
    struct Case { CabData cab; int speakers; };
    Case cases[] = { { impulseCabinet (7), 0 }, { impulseCabinet (2, 512, 0, 1.0e9f), 2 }, { CabData(), 0 } };
    for (auto& c : cases)
    {
        const int posted = p.regenerationsPosted.load();
        p.setCab (std::move (c.cab));
        EXPECT_EQ (p.speakerCount.load(), c.speakers);
        ASSERT_TRUE (runUntilIdle());
        EXPECT_EQ (p.regenerationsPosted.load(), posted + 1);
        EXPECT_FALSE (p.regenRunning.load());
        EXPECT_FALSE (p.convolver.loaded.load());
    }

    p.setCab (impulseCabinet (2));
    ASSERT_TRUE (runUntilIdle());
    EXPECT_EQ (p.regenerationsFinished.load(), 1);
    EXPECT_TRUE (p.convolver.loaded.load());
    EXPECT_EQ (p.convolver.copyStoredImpulse().getNumSamples(), 512);

    // A response longer than 200 ms is cut to 200 ms at its own rate.
    p.setCab (impulseCabinet (1, 20000, 0, 48000.0f));
    ASSERT_TRUE (runUntilIdle());
    EXPECT_EQ (p.convolver.copyStoredImpulse().getNumSamples(), 9600);
    EXPECT_EQ (p.convolver.storedSampleRate.load(), 48000.0f);
}

// Renders are kept and reused across cabinet states: a repeat of a request gives the samples its first
// render gave, and a request that differs in any input (cabinet response, rate, each setting, the
// shaper's state carried from an earlier render) never gets another request's response.
TEST (Cab3DRegeneration, ARenderIsReusedOnlyForTheSameRequest)
{
    // A dry response no other test renders: the first render of each request below is a real one.
    std::mt19937 rng (87);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    CabData dry = impulseCabinet (4, 512);
    for (int i = 0; i < 512; ++i)
        dry.impulse.setSample (0, i, noise (rng) * std::exp (-0.01f * (float) i));

    struct Case { const char* name; Settings settings; float rate = 44100.0f; int changedSample = -1; };
    Settings room;
    room.room = 0.5f;
    const Case cases[] = {
        { "base", {} },
        { "micX", { .x = 0.3f } },
        { "micY", { .y = 0.6f } },
        { "mic", { .mic = 2 } },
        { "is45", { .is45 = true } },
        { "room", room },
        { "roomAlgorithm", { .room = 0.5f, .roomAlgorithm = 4 } },  // preset 0 adds no noise within 512 samples; 4 does
        { "distance", { .distance = 0.4f } },
        { "legacy", { .legacy = 0 } },
        { "rate", {}, 48000.0f },
        { "one sample", {}, 44100.0f, 100 },
    };

    // Two renders in one cabinet state: the second starts from the shaper's state the first left.
    const auto renderTwice = [&] (const Case& c) {
        CabData cab = dry;
        cab.impulse.makeCopyOf (dry.impulse);
        cab.sampleRate = c.rate;
        if (c.changedSample >= 0)
            cab.impulse.setSample (0, c.changedSample, cab.impulse.getSample (0, c.changedSample) + 1.0e-3f);
        Cab3DProcessing p;
        p.setCab (std::move (cab));
        const auto& s = c.settings;
        p.micX = s.x, p.micY = s.y, p.micIndex = s.mic, p.is45 = s.is45, p.room = s.room, p.distance = s.distance;
        p.roomAlgorithm = s.roomAlgorithm, p.legacyMode = s.legacy;
        p.runRegeneration();
        auto first = p.convolver.copyStoredImpulse();
        p.runRegeneration();
        return std::pair { first, p.convolver.copyStoredImpulse() };
    };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        return a.getNumSamples() == b.getNumSamples()
               && std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    };

    std::vector<juce::AudioBuffer<float>> firsts;
    int shaperMatters = 0;
    for (const auto& c : cases)
    {
        const auto [first, second] = renderTwice (c);
        ASSERT_GT (first.getNumSamples(), 0) << c.name;
        shaperMatters += same (first, second) ? 0 : 1;
        const auto [againFirst, againSecond] = renderTwice (c);
        EXPECT_TRUE (same (first, againFirst)) << c.name;
        EXPECT_TRUE (same (second, againSecond)) << c.name;
        for (size_t k = 0; k < firsts.size(); ++k)
            EXPECT_FALSE (same (first, firsts[k])) << c.name << " got the response of " << cases[k].name;
        firsts.push_back (first);
    }
    EXPECT_GT (shaperMatters, 0) << "no case's second render starts from a shaper state that changes it";
}
