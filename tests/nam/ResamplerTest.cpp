// The live resampler around an identity model: level, aliasing, latency and frame counts.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "nam/resampling_container.h"
#include "tests/support/AllocGuard.h"

namespace
{
struct Run
{
    std::vector<double> out;
    long modelFrames = 0;
    int largestCall = 0;
};

// Plays the input through the resampler with a model that only copies, so whatever changes in the
// output comes from the two conversions. Block sizes are taken from the list in turn, starting
// over at its end, and may exceed maxBlock.
Run run_identity (double hostRate, double modelRate, const std::vector<double>& in, std::vector<int> blocks, int maxBlock)
{
    dsp::ResamplingContainer<double, 1, 12> resampler (modelRate);
    resampler.Reset (hostRate, maxBlock);
    Run r;
    r.out.assign (in.size(), 0.0);
    // ProcessBlock takes pointers to non-const samples, so it works on a copy and the caller's
    // input stays as it was.
    auto x = in;
    for (std::size_t pos = 0, b = 0; pos < in.size(); ++b)
    {
        // The last block is cut to what remains: 44100 samples in blocks of 1000 end with one of
        // 100.
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blocks[b % blocks.size()]), in.size() - pos));
        double* ip = x.data() + pos;
        double* op = r.out.data() + pos;
        resampler.ProcessBlock (&ip, &op, n, [&] (double** mi, double** mo, int frames) {
            std::copy (mi[0], mi[0] + frames, mo[0]);
            r.modelFrames += frames;
            r.largestCall = std::max (r.largestCall, frames);
            // Checked inside the callback, so it also holds the limit for host blocks longer than
            // the prepared size.
            EXPECT_LE (frames, resampler.GetMaxModelFrames());
        });
        pos += static_cast<std::size_t> (n);
    }
    return r;
}

// Phase is zero at index 0. fit_sine counts its phase from the same index, which makes its delay
// the shift against this input.
std::vector<double> sine (double freq, double rate, std::size_t n, double amp = 0.5)
{
    std::vector<double> x (n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amp * std::sin (2.0 * std::numbers::pi * freq * double (i) / rate);
    return x;
}

struct SineFit
{
    double amplitude, residual, delay; // residual rms; delay in samples, modulo a period
};

// Least-squares fit of amplitude * sin (w (i - delay)) over [from, from + n).
SineFit fit_sine (const std::vector<double>& y, double freq, double rate, std::size_t from, std::size_t n)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t i = from; i < from + n; ++i)
    {
        const double w = 2.0 * std::numbers::pi * freq * double (i) / rate;
        const double s = std::sin (w), c = std::cos (w);
        // Sums for the normal equations of y = a sin + b cos. The sine and cosine are not quite
        // orthogonal when the window holds a broken number of periods, so the mixed sum sc is
        // kept.
        ss += s * s, cc += c * c, sc += s * c, ys += y[i] * s, yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double res = 0;
    for (std::size_t i = from; i < from + n; ++i)
    {
        const double w = 2.0 * std::numbers::pi * freq * double (i) / rate;
        const double e = y[i] - a * std::sin (w) - b * std::cos (w);
        res += e * e;
    }
    const double w = 2.0 * std::numbers::pi * freq / rate;
    // A sin (w (i - d)) expands to a = A cos (w d) and b = -A sin (w d), hence atan2 (-b, a) = w
    // d. The angle covers half a period either way: at 200 Hz and 48 kHz a period is 240 samples,
    // so delays up to 120 are unambiguous.
    return { std::hypot (a, b), std::sqrt (res / double (n)), std::atan2 (-b, a) / w };
}

double db (double x) { return 20.0 * std::log10 (x); }

TEST (NamResampler, SineKeepsItsLevelAndFrequency)
{
    const struct
    {
        double host, model;
    } rates[] = { { 44100, 48000 }, { 96000, 48000 }, { 48000, 44100 }, { 88200, 48000 } };
    for (const auto& r : rates)
    {
        SCOPED_TRACE (std::to_string (r.host) + " -> " + std::to_string (r.model));
        const auto n = static_cast<std::size_t> (r.host);
        const auto run = run_identity (r.host, r.model, sine (1000.0, r.host, n), { 256 }, 256);
        // Fits the middle half only, which leaves out the start, where the filters still fill. At
        // 44.1 kHz that is 22050 samples, or 500 whole periods.
        const auto fit = fit_sine (run.out, 1000.0, r.host, n / 4, n / 2);
        EXPECT_NEAR (db (fit.amplitude / 0.5), 0.0, 0.1);
        // Everything that is not the 1 kHz tone: the interpolation error of the two conversions,
        // measured at -70 to -71 dB below the tone.
        EXPECT_LT (db (fit.residual / (0.5 / std::sqrt (2.0))), -67.0);
    }
}

TEST (NamResampler, SuppressesToneAboveModelNyquist)
{
    // 30 kHz at a 96 kHz host cannot pass a 48 kHz model: what comes back is its alias at 18 kHz
    // and what is left of the tone itself.
    const double host = 96000;
    const auto run = run_identity (host, 48000, sine (30000.0, host, 48000), { 128 }, 128);
    double sum = 0;
    // Takes the plain rms of 24000 samples, not a fit, so that the alias and the remaining tone
    // both count.
    for (std::size_t i = 12000; i < 36000; ++i)
        sum += run.out[i] * run.out[i];
    const double rms = std::sqrt (sum / 24000.0);
    EXPECT_LT (db (rms / (0.5 / std::sqrt (2.0))), -54.0); // measured -56.6 dB
}

TEST (NamResampler, ReportsItsLatency)
{
    const struct
    {
        double host, model;
    } rates[] = { { 44100, 48000 }, { 96000, 48000 }, { 48000, 44100 }, { 48000, 48000 } };
    for (const auto& r : rates)
    {
        SCOPED_TRACE (std::to_string (r.host) + " -> " + std::to_string (r.model));
        dsp::ResamplingContainer<double, 1> probe (r.model);
        probe.Reset (r.host, 64);
        const double latency = probe.GetLatency();
        // With equal rates the delay must be exactly zero, so no tolerance is given.
        if (r.host == r.model)
            EXPECT_EQ (latency, 0.0);
        else
            EXPECT_GT (latency, 12.0);

        // The phase delay of a 200 Hz tone (linear-phase kernels: the same at every frequency).
        const auto n = static_cast<std::size_t> (r.host / 2);
        const auto run = run_identity (r.host, r.model, sine (200.0, r.host, n), { 64 }, 64);
        // The window is 20 periods long, 4410 samples at 44.1 kHz, and starts a quarter of a
        // second in.
        const auto fit = fit_sine (run.out, 200.0, r.host, n / 2, static_cast<std::size_t> (r.host / 200.0 * 20.0));
        EXPECT_NEAR (fit.delay, latency, 0.01);
    }
}

TEST (NamResampler, ReturnsEveryFrameAndRunsTheModelAtItsRate)
{
    const std::vector<std::vector<int>> patterns { { 1 }, { 64 }, { 7, 300, 1, 33 }, { 1000 } }; // 1000 > the prepared 300
    for (const auto& p : patterns)
    {
        const std::size_t n = 44100;
        auto in = sine (440.0, 44100.0, n);
        const auto run = run_identity (44100, 48000, in, p, 300);
        EXPECT_EQ (run.out.size(), n);
        // One second at 44.1 kHz should give the model 48000 frames. The tolerance of 2 leaves
        // room for frames still held at the fractional position between the rates.
        EXPECT_NEAR (double (run.modelFrames), double (n) * 48000.0 / 44100.0, 2.0);
        // Output never stalls: the tail carries the delayed sine, not zeros or repeats.
        EXPECT_NEAR (fit_sine (run.out, 440.0, 44100, n - 4410, 4410).amplitude, 0.5, 0.005);
    }
}

TEST (NamResampler, ProcessDoesNotAllocate)
{
    if (! vandrel::test::AllocGuard::available())
        GTEST_SKIP() << "allocation counting needs the sanitizer build";
    dsp::ResamplingContainer<double, 2> resampler (48000.0);
    resampler.Reset (44100.0, 128);
    // 1000 frames against the 128 prepared, so the splitting of a long block is measured too. The
    // buffers are made here, before counting starts.
    std::vector<double> l (1000, 0.1), r (1000, -0.1), ol (1000), orr (1000);
    double* in[2] = { l.data(), r.data() };
    double* out[2] = { ol.data(), orr.data() };
    EXPECT_NO_ALLOCATION (resampler.ProcessBlock (in, out, 1000, [] (double** x, double** y, int n) {
        std::copy (x[0], x[0] + n, y[0]);
        std::copy (x[1], x[1] + n, y[1]);
    }));
}

} // namespace
