#include "dsp/HalfBandOversampler.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/ScopedSimdPath.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

using ModellingDSP::BrastokDSP::HalfBandOversampler;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Magnitude of one frequency component (Hz) of a signal at rate fs; exact for whole cycles over the span.
std::complex<double> toneComponent (const float* x, size_t n, double frequency, double fs)
{
    std::complex<double> acc;
    for (size_t i = 0; i < n; ++i)
        acc += (double) x[i] * std::polar (1.0, -2.0 * pi * frequency * (double) i / fs);
    return acc;
}

double toneMagnitude (const float* x, size_t n, double frequency, double fs)
{
    return 2.0 * std::abs (toneComponent (x, n, frequency, fs)) / (double) n;
}

double dB (double ratio) { return 20.0 * std::log10 (ratio); }

std::vector<float> sine (size_t n, double frequency, double fs)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (float) std::sin (2.0 * pi * frequency * (double) i / fs);
    return v;
}

// Runs a mono signal through up- and down-sampling in blocks of `block` samples. Returns the round trip;
// the oversampled signal is appended to `oversampled` when given.
std::vector<float> roundTrip (HalfBandOversampler& os, const std::vector<float>& in, int block,
                              std::vector<float>* oversampled = nullptr)
{
    std::vector<float> out (in.size());
    std::vector<float> chunk ((size_t) block);

    for (size_t start = 0; start < in.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, in.size() - start);
        std::copy_n (in.begin() + (long) start, n, chunk.begin());
        float* ch[] = { chunk.data() };
        juce::dsp::AudioBlock<float> b (ch, 1, (size_t) n);

        os.ensureCapacity (n);
        os.upsample (b);
        if (oversampled != nullptr)
            oversampled->insert (oversampled->end(), os.getChannelPointers()[0],
                                 os.getChannelPointers()[0] + os.getOversampledLength());
        float* destination[] = { out.data() + start };
        os.downsample (destination, 1);
    }

    return out;
}
} // namespace

TEST (HalfBandOversampler, DesignsTheFirstAndLaterStageCoefficients)
{
    const double first[] = { 0.0316, 0.1186, 0.2421, 0.3795, 0.5121, 0.6288, 0.7249,
                             0.8008, 0.8591, 0.9035, 0.9377, 0.9651, 0.9887 };
    const double later[] = { 0.0419, 0.1689, 0.3906, 0.7439 };

    HalfBandOversampler os;
    os.prepare (2, 1, 16);
    const auto& c = os.getCoefficients();

    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR (c[(size_t) i], first[i], 1e-4) << "first stage " << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (c[(size_t) (13 + i)], later[i], 1e-4) << "later stage " << i;
}

// Unity gain, and the delay it reports (3.79, 4.90, 5.45, 5.73 samples) measured from the phase of the tone.
TEST (HalfBandOversampler, RoundTripHasUnityGainAndTheReportedDelayAtLowFrequencies)
{
    const double fs = 44100.0;
    const auto in = sine (8820, 441.0, fs);

    for (int factor : { 2, 4, 8, 16 })
    {
        HalfBandOversampler os;
        os.prepare (factor, 1, 256);
        EXPECT_EQ (os.getFactor(), factor);
        EXPECT_EQ (os.getStageCount(), (int) std::log2 (factor));

        const auto out = roundTrip (os, in, 256);
        // Skip the start-up transient; the span holds whole cycles of 441 Hz.
        const double gain = toneMagnitude (out.data() + 4410, 4410, 441.0, fs);
        EXPECT_NEAR (gain, 1.0, 1e-3) << "factor " << factor;

        const double phase = std::arg (toneComponent (in.data() + 4410, 4410, 441.0, fs))
                           - std::arg (toneComponent (out.data() + 4410, 4410, 441.0, fs));
        const double delay = phase / (2.0 * pi * 441.0 / fs);
        EXPECT_NEAR (delay, os.getLatencyInSamples(), 0.02) << "factor " << factor;
        EXPECT_GT (os.getLatencyInSamples(), 3.7);
    }
}

TEST (HalfBandOversampler, ImpulseComesBackDelayedWithItsEnergy)
{
    HalfBandOversampler os;
    os.prepare (2, 1, 512);

    std::vector<float> in (4096, 0.0f);
    in[0] = 1.0f;
    const auto out = roundTrip (os, in, 512);

    size_t peak = 0;
    double sum = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        sum += out[i];
        if (std::abs (out[i]) > std::abs (out[peak]))
            peak = i;
    }

    EXPECT_GT (peak, 0u);       // delayed
    EXPECT_NEAR (sum, 1.0, 1e-3); // DC gain 1
}

// The 15 kHz tone's image at 29.1 kHz after 2x up-sampling, and a 29.1 kHz tone's alias at 15 kHz after 2x
// down-sampling, relative to the tone: the stop band of the 13-coefficient first stage, 117.7 dB there by
// design (113.4 dB at its worst, just past the transition band).
TEST (HalfBandOversampler, RejectsTheImageOfA15kHzToneAt44100)
{
    const double fs = 44100.0;
    HalfBandOversampler os;
    os.prepare (2, 1, 441);

    std::vector<float> up;
    const auto in = sine (44100, 15000.0, fs);
    const auto back = roundTrip (os, in, 441, &up);

    // Last 0.1 s, whole cycles of both frequencies at 10 Hz resolution.
    const float* tail = up.data() + up.size() - 8820;
    const double tone = toneMagnitude (tail, 8820, 15000.0, 2 * fs);
    const double image = toneMagnitude (tail, 8820, 29100.0, 2 * fs);
    const double upRejection = dB (tone / image);

    // Down-sampling alone: a tone at 29.1 kHz in the 88.2 kHz domain folds to 15 kHz.
    HalfBandOversampler down;
    down.prepare (2, 1, 441);
    const auto high = sine (88200, 29100.0, 2 * fs);
    std::vector<float> decimated (44100);
    for (size_t start = 0; start < 44100; start += 441)
    {
        std::vector<float> dummy (441, 0.0f);
        float* ch[] = { dummy.data() };
        down.ensureCapacity (441);
        down.upsample (juce::dsp::AudioBlock<float> (ch, 1, 441));
        std::copy_n (high.begin() + (long) (2 * start), 882, down.getChannelPointers()[0]);
        float* destination[] = { decimated.data() + start };
        down.downsample (destination, 1);
    }
    const double alias = toneMagnitude (decimated.data() + 44100 - 4410, 4410, 15000.0, fs);
    const double downRejection = dB (1.0 / alias);

    // The round trip keeps the tone (15 kHz is well inside the pass band).
    EXPECT_NEAR (toneMagnitude (back.data() + back.size() - 4410, 4410, 15000.0, fs), 1.0, 1e-3);

    std::printf ("image rejection of 15 kHz at 44.1 kHz, 2x: up %.1f dB, down %.1f dB\n", upRejection, downRejection);
    EXPECT_NEAR (upRejection, 117.8, 1.0);
    EXPECT_NEAR (downRejection, 117.8, 1.0);
}

TEST (HalfBandOversampler, ProcessesOnlyThePreparedChannels)
{
    HalfBandOversampler os;
    os.prepare (4, 2, 64);

    std::vector<float> data (4 * 64, 0.5f);
    float* ch[] = { data.data(), data.data() + 64, data.data() + 128, data.data() + 192 };
    juce::dsp::AudioBlock<float> block (ch, 4, 64);

    EXPECT_NO_ALLOCATION ({
        os.ensureCapacity (64);
        os.upsample (block);
        os.downsample (ch, 4);
    });

    EXPECT_EQ (os.getNumChannels(), 2);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (ch[2][i], 0.5f);
        EXPECT_EQ (ch[3][i], 0.5f);
    }
}

TEST (HalfBandOversampler, SecondPrepareWithTheSameShapeOnlyClearsState)
{
    HalfBandOversampler os;
    os.prepare (8, 2, 128);
    float* const before = os.getChannelPointers()[1];

    std::vector<float> in (128, 1.0f);
    float* ch[] = { in.data(), in.data() };
    os.ensureCapacity (128);
    os.upsample (juce::dsp::AudioBlock<float> (ch, 2, 128));

    EXPECT_NO_ALLOCATION (os.prepare (8, 2, 100));
    EXPECT_EQ (os.getChannelPointers()[1], before);

    // Cleared: silence in gives silence out.
    std::vector<float> zeros (128, 0.0f), out (128, 1.0f);
    float* zc[] = { zeros.data() };
    os.ensureCapacity (128);
    os.upsample (juce::dsp::AudioBlock<float> (zc, 1, 128));
    float* destination[] = { out.data() };
    os.downsample (destination, 1);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
}

TEST (HalfBandOversampler, DoesNothingBeforePrepare)
{
    HalfBandOversampler os;
    std::vector<float> in (16, 1.0f), out (16, 7.0f);
    float* ch[] = { in.data() };
    os.upsample (juce::dsp::AudioBlock<float> (ch, 1, 16));
    float* destination[] = { out.data() };
    os.downsample (destination, 1);
    EXPECT_EQ (out[0], 7.0f);
}

// Channels run two at a time in one vector: each channel of a stereo or three-channel engine plays exactly
// what a mono engine plays of it, at every factor, so no lane leaks into another and a lone last channel
// runs as a pair's first.
TEST (HalfBandOversampler, ChannelsRunInPairsAsIfAlone)
{
    constexpr int n = 300, block = 64;
    std::vector<std::vector<float>> input;
    for (unsigned c = 0; c < 3; ++c)
        input.push_back (vandrel::test::uniformNoise (n, 11u + c, 0.8f));

    for (const int factor : { 2, 4, 8, 16 })
        for (const int channels : { 2, 3 })
        {
            SCOPED_TRACE (::testing::Message() << "factor " << factor << ", " << channels << " channels");
            HalfBandOversampler together;
            together.prepare (factor, channels, block);
            auto data = input;
            for (int start = 0; start < n; start += block)
            {
                const int len = std::min (block, n - start);
                float* ch[] = { data[0].data() + start, data[1].data() + start, data[2].data() + start };
                together.ensureCapacity (len);
                together.upsample (juce::dsp::AudioBlock<float> (ch, (size_t) channels, (size_t) len));
                for (int c = 0; c < channels; ++c) // a step at the raised rate that differs per channel
                    for (int i = 0; i < together.getOversampledLength(); ++i)
                        together.getChannelPointers()[c][i] *= 1.0f + 0.5f * (float) c;
                together.downsample (ch, channels);
            }

            for (int c = 0; c < channels; ++c)
            {
                HalfBandOversampler alone;
                alone.prepare (factor, 1, block);
                auto mono = input[(size_t) c];
                for (int start = 0; start < n; start += block)
                {
                    const int len = std::min (block, n - start);
                    float* ch[] = { mono.data() + start };
                    alone.ensureCapacity (len);
                    alone.upsample (juce::dsp::AudioBlock<float> (ch, 1, (size_t) len));
                    for (int i = 0; i < alone.getOversampledLength(); ++i)
                        alone.getChannelPointers()[0][i] *= 1.0f + 0.5f * (float) c;
                    alone.downsample (ch, 1);
                }
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (data[(size_t) c][(size_t) i], mono[(size_t) i]) << "channel " << c << " sample " << i;
            }
        }
}

// A mono block through a stereo engine runs channel 0 only: channel 1 then plays on as if the block had
// never come, at every factor (its lanes share the pair's vectors with channel 0).
TEST (HalfBandOversampler, AMonoBlockLeavesTheSecondChannelAsItWas)
{
    constexpr int block = 32;
    const auto left = vandrel::test::uniformNoise (3 * block, 21u, 0.8f);
    const auto right = vandrel::test::uniformNoise (3 * block, 22u, 0.8f);

    for (const int factor : { 2, 16 })
    {
        SCOPED_TRACE (factor);
        HalfBandOversampler withMono, stereoOnly;
        auto l1 = left, r1 = right, l2 = left, r2 = right;

        auto stereoBlock = [] (HalfBandOversampler& os, float* l, float* r)
        {
            float* ch[] = { l, r };
            os.ensureCapacity (block);
            os.upsample (juce::dsp::AudioBlock<float> (ch, 2, block));
            os.downsample (ch, 2);
        };

        withMono.prepare (factor, 2, block);
        stereoOnly.prepare (factor, 2, block);
        stereoBlock (withMono, l1.data(), r1.data());
        stereoBlock (stereoOnly, l2.data(), r2.data());

        float* mono[] = { l1.data() + block };
        withMono.ensureCapacity (block);
        withMono.upsample (juce::dsp::AudioBlock<float> (mono, 1, block));
        withMono.downsample (mono, 1);

        stereoBlock (withMono, l1.data() + 2 * block, r1.data() + 2 * block);
        stereoBlock (stereoOnly, l2.data() + 2 * block, r2.data() + 2 * block);

        for (int i = 2 * block; i < 3 * block; ++i)
            ASSERT_EQ (r1[(size_t) i], r2[(size_t) i]) << "sample " << i;
    }
}

// The pair chains on the plain path, lane by lane, give the SSE2 path's bits, up and down at every factor
// (three channels: a pair and one alone).
TEST (HalfBandOversampler, EveryPathGivesThePlainPathsBits)
{
    using vandrel::simd::SimdPath;
    constexpr int n = 301, block = 64, channels = 3;

    const auto render = [&] (SimdPath path, int factor)
    {
        vandrel::test::ScopedSimdPath on (path);
        std::vector<std::vector<float>> data;
        for (unsigned c = 0; c < channels; ++c)
            data.push_back (vandrel::test::uniformNoise (n, 21u + c, 0.9f));
        std::vector<float> raised;
        HalfBandOversampler os;
        os.prepare (factor, channels, block);
        for (int start = 0; start < n; start += block)
        {
            const int len = std::min (block, n - start);
            float* ch[] = { data[0].data() + start, data[1].data() + start, data[2].data() + start };
            os.ensureCapacity (len);
            os.upsample (juce::dsp::AudioBlock<float> (ch, channels, (size_t) len));
            for (int c = 0; c < channels; ++c)
                raised.insert (raised.end(), os.getChannelPointers()[c], os.getChannelPointers()[c] + os.getOversampledLength());
            os.downsample (ch, channels);
        }
        for (const auto& channel : data)
            raised.insert (raised.end(), channel.begin(), channel.end());
        return raised;
    };

    for (const int factor : { 2, 4, 8, 16 })
    {
        const auto plain = render (SimdPath::plain, factor);
        for (const auto path : { SimdPath::sse2, SimdPath::avx2 })
        {
            SCOPED_TRACE (::testing::Message() << "factor " << factor << ", path " << (int) vandrel::simd::supportedPath (path));
            const auto other = render (path, factor);
            ASSERT_EQ (other.size(), plain.size());
            EXPECT_EQ (std::memcmp (other.data(), plain.data(), plain.size() * sizeof (float)), 0);
        }
    }
}
