#pragma once

// The level meter's vector half (dsp/LevelMeterLanes.cpp) as its steps (dsp/LevelMeter.cpp) call it. Private to
// those two sources.

#include "dsp/LevelMeter.h"

namespace ModellingDSP::BrastokDSP::levelMeterLanes
{
// m becomes the largest of m and a[i] (a > m ? a : m, so NaN never wins) over the whole groups of four of n
// samples where the active path has SSE2; returns how many samples it took (none on the plain path). [audio thread]
int maximumGroups (const float* a, int n, float& m) noexcept;

// Detector::process over a[i] on first and b[i] on second, sample by sample, the two in the lanes of one SSE2
// register where the active path has it (the coefficient picked by a mask instead of a branch: a noisy level crosses
// the envelope at random), each lane the detector's own arithmetic; false, having run nothing, on the plain
// path. [audio thread]
bool runDetectors (LevelMeter::Detector& first, const float* a, LevelMeter::Detector& second, const float* b, int n) noexcept;
} // namespace ModellingDSP::BrastokDSP::levelMeterLanes
