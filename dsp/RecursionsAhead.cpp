/*
 * Runs first- and second-order recursions four samples at a time in AVX2 doubles, for one channel
 * or two side by side. The functions at the end choose the template for the count; its block loop
 * widens up to 64 input samples to doubles on the stack, forms the feed-forward part there if the
 * filter has one, and passes them to a lane kernel. The kernel works out each group's four outputs
 * straight from the inputs and the state before the group, finishes the last samples singly and
 * stores the state back, so that the next block carries on from it.
 */
#include "dsp/RecursionsAhead.h"

#if defined(__x86_64__)
 #include "dsp/FirKernel.h"

 #include <immintrin.h>

 #include <algorithm>

namespace ModellingDSP::BrastokDSP::ahead
{
// Read once at load time (the CPU model initialised first: this may run before the runtime's constructor).
const bool avx2Available = []
{
    __builtin_cpu_init();
    return vandrel::fir::avx2Supported();
}();

namespace
{
// A multiple of 4, so that only the last block of a call can have samples left over for the scalar
// loops and each row of the stack arrays starts on 32 bytes, as the aligned stores need.
constexpr int block = 64;

// One section's constants with the group's outputs in the lanes: p1, p2 the states' parts of outputs 0..3,
// h[i] input i's part of them (zero before i), and for the state after the group (in lanes 0 and 1) g[i]
// input i's part and a1, a2 the states' parts.
struct Lanes
{
    __m256d p1, p2, h[4], g[4], a1, a2;
};

[[gnu::target ("avx2,fma")]] inline Lanes lanesOf (const StateSpace2& m) noexcept
{
    const Ahead c (m);
    Lanes l;
    l.p1 = _mm256_setr_pd (c.p[0][0], c.p[1][0], c.p[2][0], c.p[3][0]);
    l.p2 = _mm256_setr_pd (c.p[0][1], c.p[1][1], c.p[2][1], c.p[3][1]);
    for (int i = 0; i < 4; ++i)
    {
        // Column i starts with i zeros, as an input cannot reach outputs before it: for i = 2 it
        // is 0, 0, h[0], h[1].
        double column[4];
        for (int j = 0; j < 4; ++j)
            column[j] = j >= i ? c.h[j - i] : 0.0;
        l.h[i] = _mm256_loadu_pd (column);
        l.g[i] = _mm256_setr_pd (c.g[i][0], c.g[i][1], 0.0, 0.0);
    }
    l.a1 = _mm256_setr_pd (c.a4[0][0], c.a4[1][0], 0.0, 0.0);
    l.a2 = _mm256_setr_pd (c.a4[0][1], c.a4[1][1], 0.0, 0.0);
    return l;
}

// K sections over n <= block samples of double inputs.
template <int K>
[[gnu::target ("avx2,fma")]] void runLanes (const StateSpace2* m, double* const* s1, double* const* s2,
                                            const double* const* x, float* const* out, int n) noexcept
{
    Lanes c[K];
    __m256d t[K];
    for (int k = 0; k < K; ++k)
    {
        c[k] = lanesOf (m[k]);
        t[k] = _mm256_setr_pd (*s1[k], *s2[k], 0.0, 0.0);
    }

    // Inside each group of four the sections take turns, so that one's arithmetic can run while
    // the other waits for its state.
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < K; ++k)
        {
            const double* xi = x[k] + i;
            const __m256d x0 = _mm256_broadcast_sd (xi), x1 = _mm256_broadcast_sd (xi + 1);
            const __m256d x2 = _mm256_broadcast_sd (xi + 2), x3 = _mm256_broadcast_sd (xi + 3);

            // The inputs' parts first: they do not wait for the state.
            __m256d y = _mm256_fmadd_pd (c[k].h[1], x1, _mm256_mul_pd (c[k].h[0], x0));
            y = _mm256_fmadd_pd (c[k].h[3], x3, _mm256_fmadd_pd (c[k].h[2], x2, y));
            __m256d v = _mm256_fmadd_pd (c[k].g[1], x1, _mm256_mul_pd (c[k].g[0], x0));
            v = _mm256_fmadd_pd (c[k].g[3], x3, _mm256_fmadd_pd (c[k].g[2], x2, v));

            // Spread the two states over all lanes before t is overwritten: both the outputs and
            // the next state need the old values.
            const __m256d first = _mm256_permute4x64_pd (t[k], 0x00), second = _mm256_permute4x64_pd (t[k], 0x55);
            y = _mm256_fmadd_pd (c[k].p1, first, _mm256_fmadd_pd (c[k].p2, second, y));
            t[k] = _mm256_fmadd_pd (c[k].a1, first, _mm256_fmadd_pd (c[k].a2, second, v));
            // Only the output is rounded to float; the state goes on in double.
            _mm_storeu_ps (out[k] + i, _mm256_cvtpd_ps (y));
        }

    // The n % 4 samples left over, one by one with the section's plain equations: n = 22 runs five
    // groups and then samples 20 and 21. With none left this only writes the state back.
    for (int k = 0; k < K; ++k)
    {
        alignas (32) double state[4];
        _mm256_store_pd (state, t[k]);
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

[[gnu::target ("avx2,fma")]] inline void toDouble (const float* in, double* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd (out + i, _mm256_cvtps_pd (_mm_loadu_ps (in + i)));
    for (; i < n; ++i)
        out[i] = in[i];
}

template <int K>
[[gnu::target ("avx2,fma")]] void runStateSpaceBlocks (const StateSpace2* m, double* const* s1, double* const* s2,
                                                       const float* const* in, float* const* out, int n) noexcept
{
    alignas (32) double x[K][block];
    const double* xs[K];
    for (int k = 0; k < K; ++k)
        xs[k] = x[k];

    for (int start = 0; start < n; start += block)
    {
        // n = 150 gives blocks of 64, 64 and 22; with n = 0 the loop does not run and the state
        // stays as it was.
        const int m_ = std::min (block, n - start);
        float* o[K];
        for (int k = 0; k < K; ++k)
        {
            // All inputs of the block are copied before any output is written, so out may be the
            // same arrays as in, but one channel cannot feed the other.
            toDouble (in[k] + start, x[k], m_);
            o[k] = out[k] + start;
        }
        runLanes<K> (m, s1, s2, xs, o, m_);
    }
}

// The feed-forward sum of each direct form in double (its two inputs of history in front), then its all-pole
// recursion as a section with the outputs as its state.
template <int K>
[[gnu::target ("avx2,fma")]] void runDirectFormBlocks (const DirectForm* f, const float* const* in, float* const* out, int n) noexcept
{
    alignas (32) double x[K][block + 4], w[K][block];
    StateSpace2 allPole[K];
    double* y1[K];
    double* y2[K];
    const double* ws[K];
    for (int k = 0; k < K; ++k)
    {
        // With the last two outputs as states, y = w - a1 y1 - a2 y2 is both the output and the
        // new first state, and the old y1 moves to the second. For a1 = -0.5, a2 = 0 and w = 1, 0
        // from rest this gives 1, 0.5.
        allPole[k] = StateSpace2 { -f[k].a1, -f[k].a2, 1.0, 0.0, 1.0, 0.0, -f[k].a1, -f[k].a2, 1.0 };
        y1[k] = &f[k].y1;
        y2[k] = &f[k].y2;
        ws[k] = w[k];
    }

    for (int start = 0; start < n; start += block)
    {
        const int m_ = std::min (block, n - start);
        float* o[K];
        for (int k = 0; k < K; ++k)
        {
            double* h = x[k] + 2;
            h[-2] = f[k].x2;
            h[-1] = f[k].x1;
            toDouble (in[k] + start, h, m_);
            const __m256d b0 = _mm256_set1_pd (f[k].b0), b1 = _mm256_set1_pd (f[k].b1), b2 = _mm256_set1_pd (f[k].b2);
            int i = 0;
            for (; i + 4 <= m_; i += 4)
                _mm256_store_pd (w[k] + i, _mm256_fmadd_pd (b2, _mm256_loadu_pd (h + i - 2),
                                                            _mm256_fmadd_pd (b1, _mm256_loadu_pd (h + i - 1),
                                                                             _mm256_mul_pd (b0, _mm256_loadu_pd (h + i)))));
            for (; i < m_; ++i)
                w[k][i] = f[k].b2 * h[i - 2] + f[k].b1 * h[i - 1] + f[k].b0 * h[i];
            // Right for a block of one sample too: x1 becomes h[0] and x2 becomes h[-1], the
            // former x1. The history is written although f is const.
            f[k].x1 = h[m_ - 1];
            f[k].x2 = h[m_ - 2];
            o[k] = out[k] + start;
        }
        runLanes<K> (allPole, y1, y2, ws, o, m_);
    }
}
// K first-order recursions y = r y1 + e over n <= block samples of double inputs e, the outputs as floats;
// y holds each one's last output, read and written back.
template <int K>
[[gnu::target ("avx2,fma")]] void runFirstOrderLanes (const double* r, double* const* y, const double* const* e,
                                                      float* const* out, int n) noexcept
{
    // powers[j] = r^(j + 1) take the state to output j; h[i] lane j = r^(j - i) takes input i to output j.
    __m256d powers[K], h[K][4], last[K];
    for (int k = 0; k < K; ++k)
    {
        // For r = 0.5: p = 1, 0.5, 0.25, 0.125, 0.0625, so powers holds 0.5 .. 0.0625 and the
        // column for i = 1 is 0, 1, 0.5, 0.25.
        const double p[5] = { 1.0, r[k], r[k] * r[k], r[k] * r[k] * r[k], (r[k] * r[k]) * (r[k] * r[k]) };
        powers[k] = _mm256_setr_pd (p[1], p[2], p[3], p[4]);
        for (int i = 0; i < 4; ++i)
        {
            double column[4];
            for (int j = 0; j < 4; ++j)
                column[j] = j >= i ? p[j - i] : 0.0;
            h[k][i] = _mm256_loadu_pd (column);
        }
        last[k] = _mm256_set1_pd (*y[k]);
    }

    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < K; ++k)
        {
            const double* ei = e[k] + i;
            __m256d sum = _mm256_fmadd_pd (h[k][1], _mm256_broadcast_sd (ei + 1), _mm256_mul_pd (h[k][0], _mm256_broadcast_sd (ei)));
            sum = _mm256_fmadd_pd (h[k][3], _mm256_broadcast_sd (ei + 3), _mm256_fmadd_pd (h[k][2], _mm256_broadcast_sd (ei + 2), sum));
            const __m256d group = _mm256_fmadd_pd (powers[k], last[k], sum);
            // Output 3 of this group, in all lanes, is the state for the next.
            last[k] = _mm256_permute4x64_pd (group, 0xff);
            _mm_storeu_ps (out[k] + i, _mm256_cvtpd_ps (group));
        }

    for (int k = 0; k < K; ++k)
    {
        double v = _mm256_cvtsd_f64 (last[k]);
        for (int j = i; j < n; ++j)
        {
            v = r[k] * v + e[k][j];
            out[k][j] = (float) v;
        }
        *y[k] = v;
    }
}

// y = r y1 + x - x1, in place on data. A constant input of 1 from rest gives e = 1, 0, 0 and, for
// r = 0.5, y = 1, 0.5, 0.25: a steady level dies away.
template <int K>
[[gnu::target ("avx2,fma")]] void runDifferenceBlocks (const double* r, double* const* x1, double* const* y1, float* const* data, int n) noexcept
{
    alignas (32) double x[K][block + 4], e[K][block];
    const double* es[K];
    for (int k = 0; k < K; ++k)
        es[k] = e[k];

    for (int start = 0; start < n; start += block)
    {
        const int m_ = std::min (block, n - start);
        float* o[K];
        for (int k = 0; k < K; ++k)
        {
            double* h = x[k] + 1;
            h[-1] = *x1[k];
            toDouble (data[k] + start, h, m_);
            int i = 0;
            for (; i + 4 <= m_; i += 4)
                _mm256_store_pd (e[k] + i, _mm256_sub_pd (_mm256_loadu_pd (h + i), _mm256_loadu_pd (h + i - 1)));
            for (; i < m_; ++i)
                e[k][i] = h[i] - h[i - 1];
            *x1[k] = h[m_ - 1];
            o[k] = data[k] + start;
        }
        runFirstOrderLanes<K> (r, y1, es, o, m_);
    }
}

// y = a y1 + 2 b x. The state is a float outside and a double during the call, rounded just once
// at the end, so cutting a signal into other call lengths can change the last bits.
template <int K>
[[gnu::target ("avx2,fma")]] void runOnePoleBlocks (const float* a, const float* b, float* const* state, const float* const* in,
                                                    float* const* out, int n) noexcept
{
    alignas (32) double e[K][block];
    double r[K], y[K];
    double* ys[K];
    const double* es[K];
    __m256d twoB[K];
    for (int k = 0; k < K; ++k)
    {
        r[k] = a[k];
        y[k] = *state[k];
        ys[k] = &y[k];
        es[k] = e[k];
        twoB[k] = _mm256_set1_pd (2.0 * (double) b[k]);
    }

    for (int start = 0; start < n; start += block)
    {
        const int m_ = std::min (block, n - start);
        float* o[K];
        for (int k = 0; k < K; ++k)
        {
            const float* x = in[k] + start;
            int i = 0;
            for (; i + 4 <= m_; i += 4)
                _mm256_store_pd (e[k] + i, _mm256_mul_pd (twoB[k], _mm256_cvtps_pd (_mm_loadu_ps (x + i))));
            // The same product as in the lanes: 2 b and its product with a float are exact in
            // double.
            for (; i < m_; ++i)
                e[k][i] = 2.0 * (double) b[k] * (double) x[i];
            o[k] = out[k] + start;
        }
        runFirstOrderLanes<K> (r, ys, es, o, m_);
    }

    for (int k = 0; k < K; ++k)
        *state[k] = (float) y[k];
}
} // namespace

// count must be 1 or 2: any other value runs the first channel alone.
void runDifferenceAvx2 (const double* r, double* const* x1, double* const* y1, float* const* data, int count, int n) noexcept
{
    if (count == 2)
        runDifferenceBlocks<2> (r, x1, y1, data, n);
    else
        runDifferenceBlocks<1> (r, x1, y1, data, n);
}

void runOnePoleAvx2 (const float* a, const float* b, float* const* state, const float* const* in, float* const* out,
                     int count, int n) noexcept
{
    if (count == 2)
        runOnePoleBlocks<2> (a, b, state, in, out, n);
    else
        runOnePoleBlocks<1> (a, b, state, in, out, n);
}

// Two sections must not share state: each one's is read at the start of a block and written at its
// end.
void runStateSpaceAvx2 (const StateSpace2* sections, double* const* s1, double* const* s2, const float* const* in,
                        float* const* out, int count, int n) noexcept
{
    if (count == 2)
        runStateSpaceBlocks<2> (sections, s1, s2, in, out, n);
    else
        runStateSpaceBlocks<1> (sections, s1, s2, in, out, n);
}

void runDirectFormAvx2 (const DirectForm* forms, const float* const* in, float* const* out, int count, int n) noexcept
{
    if (count == 2)
        runDirectFormBlocks<2> (forms, in, out, n);
    else
        runDirectFormBlocks<1> (forms, in, out, n);
}
} // namespace ModellingDSP::BrastokDSP::ahead
#endif
