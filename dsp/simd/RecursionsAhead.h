#pragma once

// Linear recursions of a stereo pair run four samples ahead, one channel in each lane of an SSE2 register:
// a group's four outputs and the state after it come from the state before it and the group's inputs, so
// the chain from one group to the next is one step instead of four and the recursion is no longer bound by
// the latency of its arithmetic. The sums are ordered differently from the sample step, so the results
// agree with it to within rounding (in double), not to the bit.

#include "dsp/simd/SimdPath.h"

#if defined(__SSE2__)

namespace ModellingDSP::BrastokDSP::ahead
{
// A section with two states: s' = A s + B x, y = C s + D x.
struct StateSpace2
{
    double a11 = 1.0, a12 = 0.0, a21 = 0.0, a22 = 1.0, b1 = 0.0, b2 = 0.0, c1 = 0.0, c2 = 0.0, d = 1.0;
};

// A section run four samples ahead: C A^j (state to output j), the impulse response h, A^4 and A^(3 - i) B
// (input i to the state after the group).
struct Ahead
{
    double p[4][2], h[4], a4[2][2], g[4][2];

    explicit Ahead (const StateSpace2& m) noexcept
    {
        double power[5][2][2] = { { { 1.0, 0.0 }, { 0.0, 1.0 } } };
        for (int k = 1; k <= 4; ++k)
        {
            const auto& q = power[k - 1];
            power[k][0][0] = q[0][0] * m.a11 + q[0][1] * m.a21;
            power[k][0][1] = q[0][0] * m.a12 + q[0][1] * m.a22;
            power[k][1][0] = q[1][0] * m.a11 + q[1][1] * m.a21;
            power[k][1][1] = q[1][0] * m.a12 + q[1][1] * m.a22;
        }
        for (int j = 0; j < 4; ++j)
        {
            p[j][0] = m.c1 * power[j][0][0] + m.c2 * power[j][1][0];
            p[j][1] = m.c1 * power[j][0][1] + m.c2 * power[j][1][1];
            g[j][0] = power[3 - j][0][0] * m.b1 + power[3 - j][0][1] * m.b2;
            g[j][1] = power[3 - j][1][0] * m.b1 + power[3 - j][1][1] * m.b2;
        }
        h[0] = m.d;
        for (int k = 1; k < 4; ++k)
            h[k] = p[k - 1][0] * m.b1 + p[k - 1][1] * m.b2;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                a4[r][c] = power[4][r][c];
    }
};

// Two sections (one per lane) over n samples, in to out for each channel (out may be in). s1, s2: the
// sections' states, read and written back.
void runStateSpacePair (const StateSpace2& first, double& firstS1, double& firstS2, const float* inA, float* outA,
                        const StateSpace2& second, double& secondS1, double& secondS2, const float* inB, float* outB,
                        int n) noexcept;

// Two direct-form biquads y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 (one per lane; the coefficients as
// {b0, b1, b2, a1, a2}): the feed-forward sum in double, then the recursion on (y1, y2) four samples ahead.
// The histories are read and written back.
struct DirectForm
{
    double b0, b1, b2, a1, a2;
    double& x1; double& x2; double& y1; double& y2;
};

void runDirectFormPair (DirectForm first, const float* inA, float* outA, DirectForm second, const float* inB, float* outB, int n) noexcept;

// Two first-order recursions y = (x - x1) + r y1 (a DC blocker, in double), one per lane, in place.
void runDifferencePair (double rA, double& xA, double& yA, float* a, double rB, double& xB, double& yB, float* b, int n) noexcept;

// Two one-pole low-passes y = a y1 + b (2 x) (OnePoleSection's step, here in double), one per lane, from in
// to out; the states are read and written back as floats.
void runOnePolePair (float aA, float bA, float& stateA, const float* inA, float* outA,
                            float aB, float bB, float& stateB, const float* inB, float* outB, int n) noexcept;

#if defined(__x86_64__)
// The same recursions on AVX2 and FMA with time in the lanes: the four outputs of a group of one channel in
// one register, the inputs' parts summed apart from the state's. Up to two channels run in one loop so that
// their recursions overlap. Sections k = 0 .. count - 1 (count 1 or 2) run in[k] to out[k] (out may be in);
// the states are read and written back. Only on the AVX2 path (simd::onAvx2()).
void runStateSpaceAvx2 (const StateSpace2* sections, double* const* s1, double* const* s2, const float* const* in,
                        float* const* out, int count, int n) noexcept;
void runDirectFormAvx2 (const DirectForm* forms, const float* const* in, float* const* out, int count, int n) noexcept;
// runDifferencePair's DC blockers y = (x - x1) + r y1 in place, and runOnePolePair's low-passes y = a y1 + b (2 x)
// from in to out, their states written back as floats, on count (1 or 2) channels.
void runDifferenceAvx2 (const double* r, double* const* x1, double* const* y1, float* const* data, int count, int n) noexcept;
void runOnePoleAvx2 (const float* a, const float* b, float* const* state, const float* const* in, float* const* out,
                     int count, int n) noexcept;
#endif
} // namespace ModellingDSP::BrastokDSP::ahead
#endif
