#pragma once

// What the tube's sample steps (dsp/Tube.cpp) and its vector half (dsp/TubeLanes.cpp) share: the knee
// shaper's arctangent constants and the passes of the vector half. Private to those two sources.

#include "dsp/Tube.h"
#include "dsp/TriodeShaper.h"

namespace ModellingDSP::BrastokDSP::tubeLanes
{
// The arctangent of the knee shaper, in float: |x| reduced to at most tan (pi / 8) (through -1 / |x| past
// tan (3 pi / 8), (|x| - 1) / (|x| + 1) past tan (pi / 8)), then an odd polynomial; within two float steps of
// the true value. The sample step (atanKnee) and the lanes run the same arithmetic.
constexpr float atanPiBy2 = 1.57079632679489661923f, atanPiBy4 = 0.78539816339744830962f;
constexpr float atanBig = 2.414213562373095f, atanMid = 0.4142135623730950f;
constexpr float atanC0 = 8.05374449538e-2f, atanC1 = -1.38776856032e-1f, atanC2 = 1.99777106478e-1f,
                atanC3 = -3.33329491539e-1f;

// The passes, each over whole groups of lanes on the path given (lowered to one the processor runs; none on
// the plain path) in the arithmetic of the sample step (noted where only within float rounding of it); each
// returns how many samples it did, and the caller runs the rest one by one. [audio thread] No allocation.

// s.curve (k u[i]) into c[i]: eight lanes at a time on AVX2, then four; to the bit.
int kneeCurves (const KneeShaper& s, const float* u, float* c, int m, float k, vandrel::simd::SimdPath path) noexcept;

// KneeShaper::differences after the DC blocker: (pairs[2 i] dry + mix (k u[i])) / k - (pairs[2 i + 1] dry +
// mix (k o[i])) / k, four at a time; to the bit.
int kneeDifferences (const float* pairs, const float* u, const float* o, float* out, int m, float k, float dry, float mix,
                     vandrel::simd::SimdPath path) noexcept;

// The input gain and the grid compression of positive samples, (float) (s x factor) in double: on SSE2 to the
// bit, on AVX2 within float rounding (eight lanes a step, the same floats as four).
int compressedInputs (const float* x, float* v, int n, float inputGain, float bias, vandrel::simd::SimdPath path) noexcept;

// curve (v + offset) - curve (offset) into g, the offsets biasOffset + |min (g, 0) shiftDepth| from the grid
// filter's output in g: on SSE2 to the bit, on AVX2 within float rounding.
int piecewiseDifferences (const TriodeShaper& curve, const float* v, float* g, int n, float biasOffset, float shiftDepth,
                          vandrel::simd::SimdPath path) noexcept;

// The output stage's last pass: x = (highPass ? dry - low : gain x) - (g > 0 ? g positiveGain : g); to the
// bit.
int outputs (const float* g, const float* dry, const float* low, float* x, int n, bool highPass, float positiveGain, float gain,
             vandrel::simd::SimdPath path) noexcept;
} // namespace ModellingDSP::BrastokDSP::tubeLanes
