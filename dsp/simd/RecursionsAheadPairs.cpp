/*
 * Runs four kinds of recursion over two channels at once, with the first channel in lane 0 and the
 * second in lane 1 of each double pair. Each loop loads four samples of both channels, works out
 * what the inputs alone contribute, adds the part due to the carried state, and stores the results
 * as floats; leftover samples go one at a time. The general two-state loop also serves the
 * biquads, which feed it their feed-forward sums as input. States stay in registers during a call
 * and reach the caller's references only at its end.
 */
#include "dsp/simd/RecursionsAhead.h"

// The SSE2 recursions of a stereo pair four samples ahead, one channel in each lane.

#if defined(__x86_64__)
 #include "dsp/simd/FloatVectors.h"

namespace ModellingDSP::BrastokDSP::ahead
{
namespace
{
namespace f4 = vandrel::simd::sse2;
namespace d2 = vandrel::simd::sse2Double;
using Pair = d2::Vec;

inline Pair pack (double first, double second) noexcept { return d2::lanes (first, second); }
inline double lane0 (Pair v) noexcept { return d2::firstLane (v); }
// Interleaving the high lane with itself brings it down to the first lane, the one that can be
// read out.
inline double lane1 (Pair v) noexcept { return d2::firstLane (d2::interleaveHigh (v, v)); }

// Lanes (first[j], second[j]) of four samples from two channels.
inline void loadFour (const float* first, const float* second, Pair (&x)[4]) noexcept
{
    // Both channels are read before anything is stored, and interleaving turns time order into
    // channel pairs: lo holds a0 b0 a1 b1, so widening its halves gives (a0, b0) and (a1, b1).
    const f4::Vec a = f4::load (first), b = f4::load (second);
    const f4::Vec lo = f4::interleaveLow (a, b), hi = f4::interleaveHigh (a, b);
    x[0] = f4::toDoubleLow (lo);
    x[1] = f4::toDoubleHigh (lo);
    x[2] = f4::toDoubleLow (hi);
    x[3] = f4::toDoubleHigh (hi);
}

// The inverse of loadFour: narrows to float, then the even lanes of a0 b0 a1 b1 and a2 b2 a3 b3
// are the first channel and the odd lanes the second.
inline void storeFour (const Pair (&y)[4], float* first, float* second) noexcept
{
    const f4::Vec lo = f4::lowHalves (d2::toFloat (y[0]), d2::toFloat (y[1]));
    const f4::Vec hi = f4::lowHalves (d2::toFloat (y[2]), d2::toFloat (y[3]));
    f4::store (first, f4::evenLanes (lo, hi));
    f4::store (second, f4::oddLanes (lo, hi));
}

inline Pair loadPair (const float* first, const float* second) noexcept
{
    return f4::toDoubleLow (f4::interleaveLow (f4::loadScalar (first), f4::loadScalar (second)));
}

inline void storePair (Pair y, float* first, float* second) noexcept
{
    const f4::Vec v = d2::toFloat (y);
    f4::storeScalar (first, v);
    f4::storeScalar (second, f4::broadcastLane<1> (v));
}

// Two sections (one per lane) over n samples into outA and outB. s1, s2: the sections' states, read and
// written back. The inputs come from loadGroup (i, x) (samples i .. i + 3 of both channels into x[4], in
// order) and loadOne (i), each sample read once and before its output is stored, so out may be the input.
template <typename LoadGroup, typename LoadOne>
inline void runStateSpacePairWith (const StateSpace2& first, double& firstS1, double& firstS2, float* outA,
                                   const StateSpace2& second, double& secondS1, double& secondS2, float* outB,
                                   int n, LoadGroup&& loadGroup, LoadOne&& loadOne) noexcept
{
    
    // The matrix powers are worked out anew on each call, whatever n is, so very short blocks pay
    // for them without gaining much from the groups.
    const Ahead fa (first), sa (second);

    Pair p[4][2], h[4], g[4][2];
    for (int j = 0; j < 4; ++j)
    {
        p[j][0] = pack (fa.p[j][0], sa.p[j][0]);
        p[j][1] = pack (fa.p[j][1], sa.p[j][1]);
        g[j][0] = pack (fa.g[j][0], sa.g[j][0]);
        g[j][1] = pack (fa.g[j][1], sa.g[j][1]);
        h[j] = pack (fa.h[j], sa.h[j]);
    }
    const Pair a11 = pack (fa.a4[0][0], sa.a4[0][0]), a12 = pack (fa.a4[0][1], sa.a4[0][1]);
    const Pair a21 = pack (fa.a4[1][0], sa.a4[1][0]), a22 = pack (fa.a4[1][1], sa.a4[1][1]);

    Pair s1 = pack (firstS1, secondS1), s2 = pack (firstS2, secondS2);
    int i = 0;
    // For n = 10 this takes the groups at 0 and 4 and leaves samples 8 and 9 to the loop below;
    // for n = 0 neither loop runs and the states go back unchanged.
    for (; i + 4 <= n; i += 4)
    {
        Pair x[4];
        loadGroup (i, x);

        // The inputs' parts first: they do not wait for the state.
        Pair y[4];
        // Convolution of the group with the impulse response. With a11 = 0.5, b1 = 1, c1 = 0.5, d
        // = 1 and the other terms zero, h is 1, 0.5, 0.25, 0.125, so inputs 1, 0, 0, 0 add just
        // those values to the four outputs.
        y[0] = d2::mul (h[0], x[0]);
        y[1] = d2::mulAdd (h[1], x[0], d2::mul (h[0], x[1]));
        y[2] = d2::mulAdd (h[2], x[0], d2::mulAdd (h[1], x[1], d2::mul (h[0], x[2])));
        y[3] = d2::mulAdd (h[3], x[0], d2::mulAdd (h[2], x[1], d2::mulAdd (h[1], x[2], d2::mul (h[0], x[3]))));
        // What the four inputs leave in the state after the group. The oldest input has passed
        // through A three times and the newest not at all; in the example above, an input of 1 at
        // x[0] leaves 0.125 in the first state.
        const Pair v1 = d2::mulAdd (g[0][0], x[0], d2::mulAdd (g[1][0], x[1], d2::mulAdd (g[2][0], x[2], d2::mul (g[3][0], x[3]))));
        const Pair v2 = d2::mulAdd (g[0][1], x[0], d2::mulAdd (g[1][1], x[1], d2::mulAdd (g[2][1], x[2], d2::mul (g[3][1], x[3]))));

        for (int j = 0; j < 4; ++j)
            y[j] = d2::add (y[j], d2::mulAdd (p[j][0], s1, d2::mul (p[j][1], s2)));
        // Both new states need the old s1, so the new one waits in next1 until s2 is done. The
        // outputs above must also have been formed from the old pair.
        const Pair next1 = d2::add (v1, d2::mulAdd (a11, s1, d2::mul (a12, s2)));
        s2 = d2::add (v2, d2::mulAdd (a21, s1, d2::mul (a22, s2)));
        s1 = next1;

        storeFour (y, outA + i, outB + i);
    }

    // The last samples one step at a time.
    const Pair c1 = pack (first.c1, second.c1), c2 = pack (first.c2, second.c2), d = pack (first.d, second.d);
    // The tail uses the sections' own one-step matrices, since a11 to a22 above hold the fourth
    // power and would jump the state four samples.
    const Pair m11 = pack (first.a11, second.a11), m12 = pack (first.a12, second.a12);
    const Pair m21 = pack (first.a21, second.a21), m22 = pack (first.a22, second.a22);
    const Pair b1 = pack (first.b1, second.b1), b2 = pack (first.b2, second.b2);
    for (; i < n; ++i)
    {
        const Pair x = loadOne (i);
        const Pair y = d2::mulAdd (d, x, d2::mulAdd (c1, s1, d2::mul (c2, s2)));
        const Pair next1 = d2::mulAdd (b1, x, d2::mulAdd (m11, s1, d2::mul (m12, s2)));
        s2 = d2::mulAdd (b2, x, d2::mulAdd (m21, s1, d2::mul (m22, s2)));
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
                           [=] (int i, Pair (&x)[4]) { loadFour (inA + i, inB + i, x); },
                           [=] (int i) { return loadPair (inA + i, inB + i); });
}

void runDirectFormPair (DirectForm first, const float* inA, float* outA, DirectForm second, const float* inB, float* outB, int n) noexcept
{
        // The feedback half as a section whose states are the last two outputs: the first row and
        // the output row are the same sum, and the second row moves y1 into y2. With a1 = -0.5, a2
        // = 0.25, y1 = 2, y2 = 4 and w = 1, the output is 1 + 1 - 1 = 1 and the states become 1
        // and 2.
        const auto allPole = [] (const DirectForm& f) { return StateSpace2 { -f.a1, -f.a2, 1.0, 0.0, 1.0, 0.0, -f.a1, -f.a2, 1.0 }; };
    const Pair b0 = pack (first.b0, second.b0), b1 = pack (first.b1, second.b1), b2 = pack (first.b2, second.b2);
    Pair last = pack (first.x1, second.x1), beforeLast = pack (first.x2, second.x2);

    // The loaders advance the input history as they run, so they rely on being called once per
    // group or sample, in rising order. Only y1 and y2 are the section's states.
    runStateSpacePairWith (allPole (first), first.y1, first.y2, outA, allPole (second), second.y1, second.y2, outB, n,
                           [&] (int i, Pair (&w)[4])
                           {
                               Pair x[4];
                               loadFour (inA + i, inB + i, x);
                               w[0] = d2::mulAdd (b2, beforeLast, d2::mulAdd (b1, last, d2::mul (b0, x[0])));
                               w[1] = d2::mulAdd (b2, last, d2::mulAdd (b1, x[0], d2::mul (b0, x[1])));
                               w[2] = d2::mulAdd (b2, x[0], d2::mulAdd (b1, x[1], d2::mul (b0, x[2])));
                               w[3] = d2::mulAdd (b2, x[1], d2::mulAdd (b1, x[2], d2::mul (b0, x[3])));
                               // Taken from the loaded copies, not from the input array, which the
                               // outputs overwrite when a channel runs in place.
                               beforeLast = x[2];
                               last = x[3];
                           },
                           [&] (int i)
                           {
                               const Pair x = loadPair (inA + i, inB + i);
                               const Pair w = d2::mulAdd (b2, beforeLast, d2::mulAdd (b1, last, d2::mul (b0, x)));
                               beforeLast = last;
                               last = x;
                               return w;
                           });

    // The forms are passed by value, but their histories are references, so these writes reach the
    // caller.
    first.x1 = lane0 (last), second.x1 = lane1 (last);
    first.x2 = lane0 (beforeLast), second.x2 = lane1 (beforeLast);
}

// Two first-order recursions y = (x - x1) + r y1 (a DC blocker, in double), one per lane, in place.
void runDifferencePair (double rA, double& xA, double& yA, float* a, double rB, double& xB, double& yB, float* b, int n) noexcept
{
    
    const Pair r1 = pack (rA, rB);
    const Pair r2 = d2::mul (r1, r1);
    const Pair r3 = d2::mul (r2, r1);
    const Pair r4 = d2::mul (r2, r2);
    Pair last = pack (xA, xB), y = pack (yA, yB);

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Pair x[4];
        loadFour (a + i, b + i, x);

        // The group's response from a zero state, then the state's part.
        const Pair e0 = d2::sub (x[0], last);
        // With r = 0.5, last = 0, y = 8 and four inputs of 1, e0 to e3 are 1, 0.5, 0.25, 0.125.
        // Adding 8 times 0.5, 0.25, 0.125 and 0.0625 gives 5, 2.5, 1.25, 0.625, as single steps
        // would.
        const Pair e1 = d2::mulAdd (r1, e0, d2::sub (x[1], x[0]));
        const Pair e2 = d2::mulAdd (r1, e1, d2::sub (x[2], x[1]));
        const Pair e3 = d2::mulAdd (r1, e2, d2::sub (x[3], x[2]));
        const Pair out[4] = { d2::mulAdd (r1, y, e0), d2::mulAdd (r2, y, e1), d2::mulAdd (r3, y, e2), d2::mulAdd (r4, y, e3) };
        // The carried output is the double, not the stored float, so rounding to float does not
        // feed back within the recursion.
        y = out[3];
        last = x[3];
        storeFour (out, a + i, b + i);
    }
    for (; i < n; ++i)
    {
        const Pair x = loadPair (a + i, b + i);
        y = d2::mulAdd (r1, y, d2::sub (x, last));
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
    
    // Folding the 2 into b saves a multiplication per sample, and doubling in double is exact.
    const Pair a1 = pack (aA, aB), twoB = pack (2.0 * (double) bA, 2.0 * (double) bB);
    const Pair a2 = d2::mul (a1, a1), a3 = d2::mul (a2, a1), a4 = d2::mul (a2, a2);
    Pair y = pack (stateA, stateB);

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Pair x[4];
        loadFour (inA + i, inB + i, x);
        const Pair e0 = d2::mul (twoB, x[0]);
        const Pair e1 = d2::mulAdd (a1, e0, d2::mul (twoB, x[1]));
        const Pair e2 = d2::mulAdd (a1, e1, d2::mul (twoB, x[2]));
        const Pair e3 = d2::mulAdd (a1, e2, d2::mul (twoB, x[3]));
        // Only these sums wait for the previous group's y; e0 to e3 depend on the inputs alone.
        const Pair out[4] = { d2::mulAdd (a1, y, e0), d2::mulAdd (a2, y, e1), d2::mulAdd (a3, y, e2), d2::mulAdd (a4, y, e3) };
        y = out[3];
        storeFour (out, outA + i, outB + i);
    }
    for (; i < n; ++i)
    {
        y = d2::mulAdd (a1, y, d2::mul (twoB, loadPair (inA + i, inB + i)));
        storePair (y, outA + i, outB + i);
    }

    // The state is rounded to float here, once per call, so cutting a signal into different blocks
    // can change the last bits.
    stateA = (float) lane0 (y), stateB = (float) lane1 (y);
}
} // namespace ModellingDSP::BrastokDSP::ahead
#endif
