#pragma once

// The power amp's vector half (dsp/PowerAmpLanes.cpp) as its block pass (dsp/PowerAmp.cpp) calls it. Private to
// those two sources.

namespace ModellingDSP::BrastokDSP::powerAmpLanes
{
// The rational push-pull pair's constants.
struct RationalPair
{
    float k1, k2, k3, k4, k5, k6, linearExtra, positiveExtra;
};

// The pair's two stages in SSE2 lanes where the active path has them, lane by lane the sample loop's arithmetic (the
// same floats); each returns how many samples it did (none on the plain path), the caller runs the rest one by
// one. [audio thread]

// The first stage (before the DC blockers) of y into A and B, two samples at a time.
int firstStages (const RationalPair& pair, const float* y, float* A, float* B, int n) noexcept;

// out = second stage (A) + second stage (B) + linearOutput y, four samples at a time.
int outputs (const RationalPair& pair, const float* A, const float* B, const float* y, float linearOutput, float* out, int n) noexcept;
} // namespace ModellingDSP::BrastokDSP::powerAmpLanes
