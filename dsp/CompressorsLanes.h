#pragma once

// The dynamics shaper's vector half (dsp/CompressorsLanes.cpp) as its piece pass (dsp/Compressors.cpp) calls
// it. Private to those two sources.

#include <cstdint>

namespace ModellingDSP::BrastokDSP::compressorLanes
{
// DynamicsShaper::shapeOutput of up to 64 samples, four at a time in SSE2 lanes where the active path has them, each
// lane its arithmetic in its order (the float quotients, then the blend and the division by the gain in
// double, two lanes a register): the same floats. steps holds each sample's g, y, beta and blend; curves its
// tanh of k (y + beta) at i, of k beta at stride + i and of k y at 2 stride + i; gainTanh is the channel's
// tanh of its gain. A group with a gain g near 0 (below 1e-6) is left for the caller, its bit set in
// `skipped` (group k, samples 4 k .. 4 k + 3: bit k). Returns how many samples the groups covered (none on the
// plain path). [audio thread]
int outputGroups (const float* steps, const float* curves, int stride, float gainTanh, float* samples, int length,
                  std::uint32_t& skipped) noexcept;
} // namespace ModellingDSP::BrastokDSP::compressorLanes
