#pragma once

// The pitch analysis's vector half (dsp/PitchAnalysisLanes.cpp) as its steps (dsp/PitchAnalysis.cpp) call it.
// Private to those two sources.

namespace ModellingDSP::BrastokDSP::PitchAnalysis::lanes
{
// Lags taken side by side in the lanes.
inline constexpr int lagGroup = 8;

// The sums of the lags tau .. tau + 7 over the samples i that every lag of the group still has (i < n - tau - 7),
// into r[k] and m[k] of lag tau + k: r = sum x[i] x[i + lag], m = sum (x[i] x[i] + x[i + lag] x[i + lag]), each in
// the order of i (every value the one-lag loop's to the bit), two lags to an SSE2 register so that the eight
// chains overlap. Returns how many samples each sum took (n - tau - 7), the rest for the caller; -1 on the plain
// path (no sums taken). Needs tau + 7 < n. [any thread] No allocation.
int lagGroupSums (const double* x, int n, int tau, double* r, double* m) noexcept;
} // namespace ModellingDSP::BrastokDSP::PitchAnalysis::lanes
