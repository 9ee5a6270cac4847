#pragma once

// The drive stage's vector half (dsp/DriveLanes.cpp) as its block pass (dsp/Drive.cpp) calls it. Private to
// those two sources.

namespace ModellingDSP::BrastokDSP::driveLanes
{
// Four samples at a time in SSE2 lanes where the active path has them, each lane the sample step's arithmetic in its
// order (the same floats); each returns how many samples it did (none on the plain path), the caller runs the
// rest one by one. [audio thread]

// u[i] = x[i] > 0 ? x[i] gridCompressionFactorInline (x[i] - knee) : x[i].
int compressedGroups (const float* x, float* u, int n, float knee) noexcept;

// w[i] = c - 0.3333333 c c c - offsetShape, c = std::clamp (w[i], -1, 1).
int cubicGroups (float* w, int n, float offsetShape) noexcept;
} // namespace ModellingDSP::BrastokDSP::driveLanes
