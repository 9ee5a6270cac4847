#include "dsp/simd/RecursionsAhead.h"

#if defined(__x86_64__)
 #include "dsp/simd/FloatVectors.h"

 #include <algorithm>
 #include <type_traits>

namespace ModellingDSP::BrastokDSP::ahead
{
namespace
{
namespace d4 = vandrel::simd::avx2Double;

constexpr int block = 64;

// One section's constants with the group's outputs in the lanes: p1, p2 the states' parts of outputs 0..3,
// h[i] input i's part of them (zero before i), and for the state after the group (in lanes 0 and 1) g[i]
// input i's part and a1, a2 the states' parts.
struct Lanes
{
    d4::Vec p1, p2, h[4], g[4], a1, a2;
};

VANDREL_SIMD_AVX2 inline Lanes lanesOf (const StateSpace2& m) noexcept
{
    const Ahead c (m);
    Lanes l;
    l.p1 = d4::lanes (c.p[0][0], c.p[1][0], c.p[2][0], c.p[3][0]);
    l.p2 = d4::lanes (c.p[0][1], c.p[1][1], c.p[2][1], c.p[3][1]);
    for (int i = 0; i < 4; ++i)
    {
        double column[4];
        for (int j = 0; j < 4; ++j)
            column[j] = j >= i ? c.h[j - i] : 0.0;
        l.h[i] = d4::load (column);
        l.g[i] = d4::lanes (c.g[i][0], c.g[i][1], 0.0, 0.0);
    }
    l.a1 = d4::lanes (c.a4[0][0], c.a4[1][0], 0.0, 0.0);
    l.a2 = d4::lanes (c.a4[0][1], c.a4[1][1], 0.0, 0.0);
    return l;
}

// K sections over n <= block samples of double inputs.
template <int K>
VANDREL_SIMD_AVX2 void runLanes (const StateSpace2* m, double* const* s1, double* const* s2,
                                  const double* const* x, float* const* out, int n) noexcept
{
    Lanes c[K];
    d4::Vec t[K];
    for (int k = 0; k < K; ++k)
    {
        c[k] = lanesOf (m[k]);
        t[k] = d4::lanes (*s1[k], *s2[k], 0.0, 0.0);
    }

    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < K; ++k)
        {
            const double* xi = x[k] + i;
            const d4::Vec x0 = d4::splat (xi[0]), x1 = d4::splat (xi[1]);
            const d4::Vec x2 = d4::splat (xi[2]), x3 = d4::splat (xi[3]);

            // The inputs' parts first: they do not wait for the state.
            d4::Vec y = d4::mulAdd (c[k].h[1], x1, d4::mul (c[k].h[0], x0));
            y = d4::mulAdd (c[k].h[3], x3, d4::mulAdd (c[k].h[2], x2, y));
            d4::Vec v = d4::mulAdd (c[k].g[1], x1, d4::mul (c[k].g[0], x0));
            v = d4::mulAdd (c[k].g[3], x3, d4::mulAdd (c[k].g[2], x2, v));

            const d4::Vec first = d4::broadcastLane<0> (t[k]), second = d4::broadcastLane<1> (t[k]);
            y = d4::mulAdd (c[k].p1, first, d4::mulAdd (c[k].p2, second, y));
            t[k] = d4::mulAdd (c[k].a1, first, d4::mulAdd (c[k].a2, second, v));
            d4::storeFloats (out[k] + i, y);
        }

    for (int k = 0; k < K; ++k)
    {
        alignas (32) double state[4];
        d4::storeAligned (state, t[k]);
        double a = state[0], b = state[1];
        const StateSpace2& s = m[k];
        for (int j = i; j < n; ++j)
        {
            const double xj = x[k][j];
            out[k][j] = (float) (s.d * xj + s.c1 * a + s.c2 * b);
            const double next = s.b1 * xj + s.a11 * a + s.a12 * b;
            b = s.b2 * xj + s.a21 * a + s.a22 * b;
            a = next;
        }
        *s1[k] = a;
        *s2[k] = b;
    }
}

VANDREL_SIMD_AVX2 inline void toDouble (const float* in, double* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        d4::store (out + i, d4::loadFloats (in + i));
    for (; i < n; ++i)
        out[i] = in[i];
}

// K first-order recursions y = r y1 + e over n <= block samples of double inputs e, the outputs as floats;
// y holds each one's last output, read and written back.
template <int K>
VANDREL_SIMD_AVX2 void runFirstOrderLanes (const double* r, double* const* y, const double* const* e,
                                            float* const* out, int n) noexcept
{
    // powers[j] = r^(j + 1) take the state to output j; h[i] lane j = r^(j - i) takes input i to output j.
    d4::Vec powers[K], h[K][4], last[K];
    for (int k = 0; k < K; ++k)
    {
        const double p[5] = { 1.0, r[k], r[k] * r[k], r[k] * r[k] * r[k], (r[k] * r[k]) * (r[k] * r[k]) };
        powers[k] = d4::lanes (p[1], p[2], p[3], p[4]);
        for (int i = 0; i < 4; ++i)
        {
            double column[4];
            for (int j = 0; j < 4; ++j)
                column[j] = j >= i ? p[j - i] : 0.0;
            h[k][i] = d4::load (column);
        }
        last[k] = d4::splat (*y[k]);
    }

    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < K; ++k)
        {
            const double* ei = e[k] + i;
            d4::Vec sum = d4::mulAdd (h[k][1], d4::splat (ei[1]), d4::mul (h[k][0], d4::splat (ei[0])));
            sum = d4::mulAdd (h[k][3], d4::splat (ei[3]), d4::mulAdd (h[k][2], d4::splat (ei[2]), sum));
            const d4::Vec group = d4::mulAdd (powers[k], last[k], sum);
            last[k] = d4::broadcastLane<3> (group);
            d4::storeFloats (out[k] + i, group);
        }

    for (int k = 0; k < K; ++k)
    {
        double v = d4::firstLane (last[k]);
        for (int j = i; j < n; ++j)
        {
            v = r[k] * v + e[k][j];
            out[k][j] = (float) v;
        }
        *y[k] = v;
    }
}

// The recursions' double inputs, channel k's samples start .. start + m - 1 into x:
// the float input itself,
struct Widened
{
    const float* const* in;

    VANDREL_SIMD_AVX2 void operator() (int k, int start, int m, double* x) const noexcept { toDouble (in[k] + start, x, m); }
};

// a direct form's feed-forward sum b0 x + b1 x1 + b2 x2 in double (its histories carried),
struct FeedForward
{
    const DirectForm* forms;
    const float* const* in;

    VANDREL_SIMD_AVX2 void operator() (int k, int start, int m, double* w) const noexcept
    {
        const DirectForm& f = forms[k];
        alignas (32) double history[block + 2];
        double* h = history + 2;
        h[-2] = f.x2;
        h[-1] = f.x1;
        toDouble (in[k] + start, h, m);
        const d4::Vec b0 = d4::splat (f.b0), b1 = d4::splat (f.b1), b2 = d4::splat (f.b2);
        int i = 0;
        for (; i + 4 <= m; i += 4)
            d4::store (w + i, d4::mulAdd (b2, d4::load (h + i - 2), d4::mulAdd (b1, d4::load (h + i - 1), d4::mul (b0, d4::load (h + i)))));
        for (; i < m; ++i)
            w[i] = f.b2 * h[i - 2] + f.b1 * h[i - 1] + f.b0 * h[i];
        f.x1 = h[m - 1];
        f.x2 = h[m - 2];
    }
};

// a DC blocker's difference x - x1 (its history carried),
struct Differences
{
    double* const* last;
    const float* const* in;

    VANDREL_SIMD_AVX2 void operator() (int k, int start, int m, double* e) const noexcept
    {
        alignas (32) double history[block + 1];
        double* h = history + 1;
        h[-1] = *last[k];
        toDouble (in[k] + start, h, m);
        int i = 0;
        for (; i + 4 <= m; i += 4)
            d4::store (e + i, d4::sub (d4::load (h + i), d4::load (h + i - 1)));
        for (; i < m; ++i)
            e[i] = h[i] - h[i - 1];
        *last[k] = h[m - 1];
    }
};

// a one-pole's input 2 b x.
struct Scaled
{
    const float* b;
    const float* const* in;

    VANDREL_SIMD_AVX2 void operator() (int k, int start, int m, double* e) const noexcept
    {
        const double twoB = 2.0 * (double) b[k];
        const float* x = in[k] + start;
        int i = 0;
        for (; i + 4 <= m; i += 4)
            d4::store (e + i, d4::mul (d4::splat (twoB), d4::loadFloats (x + i)));
        for (; i < m; ++i)
            e[i] = twoB * (double) x[i];
    }
};

// Blocks of at most `block` samples on K channels: form (k, start, m, x[k]) gives channel k's inputs, then
// kernel (K, x, o, m) runs the recursions into o[k], channel k's outputs at the block's start.
template <int K, typename Form, typename Kernel>
VANDREL_SIMD_AVX2 void overBlocks (float* const* out, int n, const Form& form, const Kernel& kernel) noexcept
{
    alignas (32) double x[K][block];
    const double* xs[K];
    for (int k = 0; k < K; ++k)
        xs[k] = x[k];

    for (int start = 0; start < n; start += block)
    {
        const int m = std::min (block, n - start);
        float* o[K];
        for (int k = 0; k < K; ++k)
        {
            form (k, start, m, x[k]);
            o[k] = out[k] + start;
        }
        kernel (std::integral_constant<int, K> {}, xs, o, m);
    }
}

// overBlocks on count (1 or 2) channels.
template <typename Form, typename Kernel>
void overBlocks (int count, float* const* out, int n, const Form& form, const Kernel& kernel) noexcept
{
    if (count == 2)
        overBlocks<2> (out, n, form, kernel);
    else
        overBlocks<1> (out, n, form, kernel);
}
} // namespace

void runDifferenceAvx2 (const double* r, double* const* x1, double* const* y1, float* const* data, int count, int n) noexcept
{
    overBlocks (count, data, n, Differences { x1, data }, [=] (auto channels, const double* const* e, float* const* o, int m)
    {
        runFirstOrderLanes<decltype (channels)::value> (r, y1, e, o, m);
    });
}

void runOnePoleAvx2 (const float* a, const float* b, float* const* state, const float* const* in, float* const* out,
                     int count, int n) noexcept
{
    // The states in double over the whole call, as floats between calls.
    double r[2] = {}, y[2] = {};
    double* ys[] = { &y[0], &y[1] };
    for (int k = 0; k < count; ++k)
    {
        r[k] = a[k];
        y[k] = *state[k];
    }
    overBlocks (count, out, n, Scaled { b, in }, [&] (auto channels, const double* const* e, float* const* o, int m)
    {
        runFirstOrderLanes<decltype (channels)::value> (r, ys, e, o, m);
    });
    for (int k = 0; k < count; ++k)
        *state[k] = (float) y[k];
}

void runStateSpaceAvx2 (const StateSpace2* sections, double* const* s1, double* const* s2, const float* const* in,
                        float* const* out, int count, int n) noexcept
{
    overBlocks (count, out, n, Widened { in }, [=] (auto channels, const double* const* x, float* const* o, int m)
    {
        runLanes<decltype (channels)::value> (sections, s1, s2, x, o, m);
    });
}

// The direct form's feed-forward sum, then its all-pole recursion as a section with the outputs as its state.
void runDirectFormAvx2 (const DirectForm* forms, const float* const* in, float* const* out, int count, int n) noexcept
{
    StateSpace2 allPole[2];
    double* y1[2] = {};
    double* y2[2] = {};
    for (int k = 0; k < count; ++k)
    {
        allPole[k] = StateSpace2 { -forms[k].a1, -forms[k].a2, 1.0, 0.0, 1.0, 0.0, -forms[k].a1, -forms[k].a2, 1.0 };
        y1[k] = &forms[k].y1;
        y2[k] = &forms[k].y2;
    }
    overBlocks (count, out, n, FeedForward { forms, in }, [&] (auto channels, const double* const* w, float* const* o, int m)
    {
        runLanes<decltype (channels)::value> (allPole, y1, y2, w, o, m);
    });
}
} // namespace ModellingDSP::BrastokDSP::ahead
#endif
