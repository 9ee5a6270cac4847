#pragma once

namespace ModellingDSP::BrastokDSP
{
// One step of a direct-form I biquad section held in `s` (b0, b1, b2, a1, a2 divided by a0; state x1, x2,
// y1, y2), in the arithmetic of the sample type T: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
template <typename T, typename Section>
inline T directFormStep (Section& s, T x) noexcept
{
    const T y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}
} // namespace ModellingDSP::BrastokDSP
