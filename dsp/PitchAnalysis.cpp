#include "dsp/PitchAnalysis.h"
#include "dsp/PitchAnalysisLanes.h"


#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>

namespace ModellingDSP::BrastokDSP::PitchAnalysis
{
Record::Record (int n, float rate) : size (n), sampleRate (rate)
{
    samples.resize ((size_t) n);
    nsdf.resize ((size_t) n);
    peaks.reserve ((size_t) n);
    periods.reserve ((size_t) n);
    amplitudes.reserve ((size_t) n);
}

namespace
{
// The sums of one lag from sample `from` on, in the order of i, into r and m.
void lagSums (const double* x, int n, int tau, int from, double& r, double& m) noexcept
{
    for (int i = from; i < n - tau; ++i)
    {
        const double a = x[i], b = x[i + tau];
        r += a * b;
        m += a * a + b * b;
    }
}

// A lag whose energy is 0 gets 0, which never counts as positive.
float normalised (double r, double m) noexcept { return m > 0.0 ? (float) (2.0 * r / m) : 0.0f; }

// Lags tau .. tau + 7 in lanes where the path has them (lanes::lagGroupSums), each lag's sums finished in the
// order of i: every value the one-lag loop's to the bit. False, having done nothing, on the plain path.
bool lagGroupInLanes (const double* x, int n, int tau, float* nsdf) noexcept
{
    double rs[lanes::lagGroup], ms[lanes::lagGroup];
    const int common = lanes::lagGroupSums (x, n, tau, rs, ms);
    if (common < 0)
        return false;
    for (int k = 0; k < lanes::lagGroup; ++k)
    {
        lagSums (x, n, tau + k, common, rs[k], ms[k]);
        nsdf[tau + k] = normalised (rs[k], ms[k]);
    }
    return true;
}
} // namespace

float estimatePitch (const float* window, Record& rec, const std::atomic<bool>& keepGoing)
{
    const int n = rec.size;
    auto& nsdf = rec.nsdf;
    if (n < 3)
        return -1.0f;

    double* const x = rec.samples.data();
    std::copy (window, window + n, x);

    // Normalised square difference, lags in groups where the path has room for them side by side.
    bool inLanes = true;
    for (int tau = 0; tau < n;)
    {
        if ((tau & 255) == 0 && ! keepGoing.load (std::memory_order_relaxed))
            return -1.0f;

        // Groups never step over a check.
        if (inLanes && tau + lanes::lagGroup <= n && (tau & 255) + lanes::lagGroup <= 256)
        {
            inLanes = lagGroupInLanes (x, n, tau, nsdf.data());
            if (inLanes)
            {
                tau += lanes::lagGroup;
                continue;
            }
        }
        double r = 0.0, m = 0.0;
        lagSums (x, n, tau, 0, r, m);
        nsdf[(size_t) tau] = normalised (r, m);
        ++tau;
    }

    // Key maxima: the highest point of each positive stretch after the first zero crossing.
    auto& peaks = rec.peaks;
    peaks.clear();
    int pos = 0, best = 0;
    while (pos < (n - 1) / 3 && nsdf[(size_t) pos] > 0.0f)
        ++pos;
    while (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
        ++pos;
    if (pos == 0)
        pos = 1;

    while (pos < n - 1)
    {
        const auto v = nsdf[(size_t) pos];
        if (v > nsdf[(size_t) pos - 1] && v >= nsdf[(size_t) pos + 1])
            if (best == 0 || v > nsdf[(size_t) best])
                best = pos;

        ++pos;
        if (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
        {
            if (best > 0)
                peaks.push_back (best);
            best = 0;
            while (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
                ++pos;
        }
    }
    if (best > 0)
        peaks.push_back (best);

    // Parabolic refinement of every peak above the small cutoff.
    rec.periods.clear();
    rec.amplitudes.clear();
    float highest = std::numeric_limits<float>::lowest();
    for (const int tau : peaks)
    {
        const float b = nsdf[(size_t) tau];
        highest = std::max (highest, b);
        if (b <= rec.smallCutoff)
            continue;

        const float a = nsdf[(size_t) tau - 1], c = nsdf[(size_t) tau + 1];
        const float bottom = a + c - 2.0f * b;
        if (bottom == 0.0f)
        {
            rec.turningPointX = (float) tau;
            rec.turningPointY = b;
        }
        else
        {
            const float delta = a - c;
            rec.turningPointX = (float) tau + delta / (2.0f * bottom);
            rec.turningPointY = b - delta * delta / (8.0f * bottom);
        }
        rec.periods.push_back (rec.turningPointX);
        rec.amplitudes.push_back (rec.turningPointY);
        highest = std::max (highest, rec.turningPointY);
    }

    if (rec.periods.empty())
        return -1.0f;

    // The first estimate close to the strongest one; later ones are multiples of the period.
    const float threshold = rec.cutoff * highest;
    float period = rec.periods.front();
    for (size_t i = 0; i < rec.amplitudes.size(); ++i)
    {
        if (rec.amplitudes[i] >= threshold)
        {
            period = rec.periods[i];
            break;
        }
    }

    if (period <= 0.0f)
        return -1.0f;
    const float estimate = rec.sampleRate / period;
    return estimate > rec.lowestPitch ? estimate : -1.0f;
}

void resampleLinear (const float* input, int inputLength, double step, float* window, int windowLength) noexcept
{
    const int last = inputLength - 1;
    if (last < 0)
    {
        std::fill (window, window + windowLength, 0.0f);
        return;
    }
    double t = 0.0;
    for (int i = 0; i < windowLength; ++i, t += step)
    {
        const int k = (int) t;
        const float f = (float) (t - k);
        const float a = input[std::min (k, last)];
        const float b = input[std::min (k + 1, last)];
        window[i] = a * (1.0f - f) + b * f;
    }
}

int noteNumber (float hz) noexcept
{
    return (int) (12.0 * std::log2 ((double) hz / 440.0) + 57.0 + 0.5);
}

bool isSilent (const float* samples, int length) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak <= silenceThreshold;
}
} // namespace ModellingDSP::BrastokDSP::PitchAnalysis
