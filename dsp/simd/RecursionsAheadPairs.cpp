#include "dsp/simd/RecursionsAhead.h"

// The SSE2 recursions of a stereo pair four samples ahead, one channel in each lane.

#if defined(__SSE2__)
 #include <emmintrin.h>

namespace ModellingDSP::BrastokDSP::ahead
{
namespace
{
inline __m128d pack (double first, double second) noexcept { return _mm_set_pd (second, first); }
inline double lane0 (__m128d v) noexcept { return _mm_cvtsd_f64 (v); }
inline double lane1 (__m128d v) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

// Lanes (first[j], second[j]) of four samples from two channels.
inline void loadFour (const float* first, const float* second, __m128d (&x)[4]) noexcept
{
    const __m128 a = _mm_loadu_ps (first), b = _mm_loadu_ps (second);
    const __m128 lo = _mm_unpacklo_ps (a, b), hi = _mm_unpackhi_ps (a, b);
    x[0] = _mm_cvtps_pd (lo);
    x[1] = _mm_cvtps_pd (_mm_movehl_ps (lo, lo));
    x[2] = _mm_cvtps_pd (hi);
    x[3] = _mm_cvtps_pd (_mm_movehl_ps (hi, hi));
}

inline void storeFour (const __m128d (&y)[4], float* first, float* second) noexcept
{
    const __m128 lo = _mm_movelh_ps (_mm_cvtpd_ps (y[0]), _mm_cvtpd_ps (y[1]));
    const __m128 hi = _mm_movelh_ps (_mm_cvtpd_ps (y[2]), _mm_cvtpd_ps (y[3]));
    _mm_storeu_ps (first, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (second, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
}

inline __m128d loadPair (const float* first, const float* second) noexcept
{
    return _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (first), _mm_load_ss (second)));
}

inline void storePair (__m128d y, float* first, float* second) noexcept
{
    const __m128 v = _mm_cvtpd_ps (y);
    _mm_store_ss (first, v);
    _mm_store_ss (second, _mm_shuffle_ps (v, v, 1));
}

inline __m128d madd (__m128d a, __m128d b, __m128d c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }

// Two sections (one per lane) over n samples into outA and outB. s1, s2: the sections' states, read and
// written back. The inputs come from loadGroup (i, x) (samples i .. i + 3 of both channels into x[4], in
// order) and loadOne (i), each sample read once and before its output is stored, so out may be the input.
template <typename LoadGroup, typename LoadOne>
inline void runStateSpacePairWith (const StateSpace2& first, double& firstS1, double& firstS2, float* outA,
                                   const StateSpace2& second, double& secondS1, double& secondS2, float* outB,
                                   int n, LoadGroup&& loadGroup, LoadOne&& loadOne) noexcept
{
    
    const Ahead fa (first), sa (second);

    __m128d p[4][2], h[4], g[4][2];
    for (int j = 0; j < 4; ++j)
    {
        p[j][0] = pack (fa.p[j][0], sa.p[j][0]);
        p[j][1] = pack (fa.p[j][1], sa.p[j][1]);
        g[j][0] = pack (fa.g[j][0], sa.g[j][0]);
        g[j][1] = pack (fa.g[j][1], sa.g[j][1]);
        h[j] = pack (fa.h[j], sa.h[j]);
    }
    const __m128d a11 = pack (fa.a4[0][0], sa.a4[0][0]), a12 = pack (fa.a4[0][1], sa.a4[0][1]);
    const __m128d a21 = pack (fa.a4[1][0], sa.a4[1][0]), a22 = pack (fa.a4[1][1], sa.a4[1][1]);

    __m128d s1 = pack (firstS1, secondS1), s2 = pack (firstS2, secondS2);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128d x[4];
        loadGroup (i, x);

        // The inputs' parts first: they do not wait for the state.
        __m128d y[4];
        y[0] = _mm_mul_pd (h[0], x[0]);
        y[1] = madd (h[1], x[0], _mm_mul_pd (h[0], x[1]));
        y[2] = madd (h[2], x[0], madd (h[1], x[1], _mm_mul_pd (h[0], x[2])));
        y[3] = madd (h[3], x[0], madd (h[2], x[1], madd (h[1], x[2], _mm_mul_pd (h[0], x[3]))));
        const __m128d v1 = madd (g[0][0], x[0], madd (g[1][0], x[1], madd (g[2][0], x[2], _mm_mul_pd (g[3][0], x[3]))));
        const __m128d v2 = madd (g[0][1], x[0], madd (g[1][1], x[1], madd (g[2][1], x[2], _mm_mul_pd (g[3][1], x[3]))));

        for (int j = 0; j < 4; ++j)
            y[j] = _mm_add_pd (y[j], madd (p[j][0], s1, _mm_mul_pd (p[j][1], s2)));
        const __m128d next1 = _mm_add_pd (v1, madd (a11, s1, _mm_mul_pd (a12, s2)));
        s2 = _mm_add_pd (v2, madd (a21, s1, _mm_mul_pd (a22, s2)));
        s1 = next1;

        storeFour (y, outA + i, outB + i);
    }

    // The last samples one step at a time.
    const __m128d c1 = pack (first.c1, second.c1), c2 = pack (first.c2, second.c2), d = pack (first.d, second.d);
    const __m128d m11 = pack (first.a11, second.a11), m12 = pack (first.a12, second.a12);
    const __m128d m21 = pack (first.a21, second.a21), m22 = pack (first.a22, second.a22);
    const __m128d b1 = pack (first.b1, second.b1), b2 = pack (first.b2, second.b2);
    for (; i < n; ++i)
    {
        const __m128d x = loadOne (i);
        const __m128d y = madd (d, x, madd (c1, s1, _mm_mul_pd (c2, s2)));
        const __m128d next1 = madd (b1, x, madd (m11, s1, _mm_mul_pd (m12, s2)));
        s2 = madd (b2, x, madd (m21, s1, _mm_mul_pd (m22, s2)));
        s1 = next1;
        storePair (y, outA + i, outB + i);
    }

    firstS1 = lane0 (s1), secondS1 = lane1 (s1);
    firstS2 = lane0 (s2), secondS2 = lane1 (s2);
}

} // namespace

// runStateSpacePairWith on two float inputs, in to out for each channel (out may be in).
void runStateSpacePair (const StateSpace2& first, double& firstS1, double& firstS2, const float* inA, float* outA,
                               const StateSpace2& second, double& secondS1, double& secondS2, const float* inB, float* outB,
                               int n) noexcept
{
    runStateSpacePairWith (first, firstS1, firstS2, outA, second, secondS1, secondS2, outB, n,
                           [=] (int i, __m128d (&x)[4]) { loadFour (inA + i, inB + i, x); },
                           [=] (int i) { return loadPair (inA + i, inB + i); });
}

void runDirectFormPair (DirectForm first, const float* inA, float* outA, DirectForm second, const float* inB, float* outB, int n) noexcept
{
        const auto allPole = [] (const DirectForm& f) { return StateSpace2 { -f.a1, -f.a2, 1.0, 0.0, 1.0, 0.0, -f.a1, -f.a2, 1.0 }; };
    const __m128d b0 = pack (first.b0, second.b0), b1 = pack (first.b1, second.b1), b2 = pack (first.b2, second.b2);
    __m128d last = pack (first.x1, second.x1), beforeLast = pack (first.x2, second.x2);

    runStateSpacePairWith (allPole (first), first.y1, first.y2, outA, allPole (second), second.y1, second.y2, outB, n,
                           [&] (int i, __m128d (&w)[4])
                           {
                               __m128d x[4];
                               loadFour (inA + i, inB + i, x);
                               w[0] = madd (b2, beforeLast, madd (b1, last, _mm_mul_pd (b0, x[0])));
                               w[1] = madd (b2, last, madd (b1, x[0], _mm_mul_pd (b0, x[1])));
                               w[2] = madd (b2, x[0], madd (b1, x[1], _mm_mul_pd (b0, x[2])));
                               w[3] = madd (b2, x[1], madd (b1, x[2], _mm_mul_pd (b0, x[3])));
                               beforeLast = x[2];
                               last = x[3];
                           },
                           [&] (int i)
                           {
                               const __m128d x = loadPair (inA + i, inB + i);
                               const __m128d w = madd (b2, beforeLast, madd (b1, last, _mm_mul_pd (b0, x)));
                               beforeLast = last;
                               last = x;
                               return w;
                           });

    first.x1 = lane0 (last), second.x1 = lane1 (last);
    first.x2 = lane0 (beforeLast), second.x2 = lane1 (beforeLast);
}

// Two first-order recursions y = (x - x1) + r y1 (a DC blocker, in double), one per lane, in place.
void runDifferencePair (double rA, double& xA, double& yA, float* a, double rB, double& xB, double& yB, float* b, int n) noexcept
{
    
    const __m128d r1 = pack (rA, rB);
    const __m128d r2 = _mm_mul_pd (r1, r1);
    const __m128d r3 = _mm_mul_pd (r2, r1);
    const __m128d r4 = _mm_mul_pd (r2, r2);
    __m128d last = pack (xA, xB), y = pack (yA, yB);

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128d x[4];
        loadFour (a + i, b + i, x);

        // The group's response from a zero state, then the state's part.
        const __m128d e0 = _mm_sub_pd (x[0], last);
        const __m128d e1 = madd (r1, e0, _mm_sub_pd (x[1], x[0]));
        const __m128d e2 = madd (r1, e1, _mm_sub_pd (x[2], x[1]));
        const __m128d e3 = madd (r1, e2, _mm_sub_pd (x[3], x[2]));
        const __m128d out[4] = { madd (r1, y, e0), madd (r2, y, e1), madd (r3, y, e2), madd (r4, y, e3) };
        y = out[3];
        last = x[3];
        storeFour (out, a + i, b + i);
    }
    for (; i < n; ++i)
    {
        const __m128d x = loadPair (a + i, b + i);
        y = madd (r1, y, _mm_sub_pd (x, last));
        last = x;
        storePair (y, a + i, b + i);
    }

    xA = lane0 (last), xB = lane1 (last);
    yA = lane0 (y), yB = lane1 (y);
}
// Two one-pole low-passes y = a y1 + b (2 x) (OnePoleSection's step, here in double), one per lane, from in
// to out; the states are read and written back as floats.
void runOnePolePair (float aA, float bA, float& stateA, const float* inA, float* outA,
                            float aB, float bB, float& stateB, const float* inB, float* outB, int n) noexcept
{
    
    const __m128d a1 = pack (aA, aB), twoB = pack (2.0 * (double) bA, 2.0 * (double) bB);
    const __m128d a2 = _mm_mul_pd (a1, a1), a3 = _mm_mul_pd (a2, a1), a4 = _mm_mul_pd (a2, a2);
    __m128d y = pack (stateA, stateB);

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128d x[4];
        loadFour (inA + i, inB + i, x);
        const __m128d e0 = _mm_mul_pd (twoB, x[0]);
        const __m128d e1 = madd (a1, e0, _mm_mul_pd (twoB, x[1]));
        const __m128d e2 = madd (a1, e1, _mm_mul_pd (twoB, x[2]));
        const __m128d e3 = madd (a1, e2, _mm_mul_pd (twoB, x[3]));
        const __m128d out[4] = { madd (a1, y, e0), madd (a2, y, e1), madd (a3, y, e2), madd (a4, y, e3) };
        y = out[3];
        storeFour (out, outA + i, outB + i);
    }
    for (; i < n; ++i)
    {
        y = madd (a1, y, _mm_mul_pd (twoB, loadPair (inA + i, inB + i)));
        storePair (y, outA + i, outB + i);
    }

    stateA = (float) lane0 (y), stateB = (float) lane1 (y);
}
} // namespace ModellingDSP::BrastokDSP::ahead
#endif
