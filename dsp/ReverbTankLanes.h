#pragma once

// What the reverb tank's steps (dsp/ReverbTank.cpp) and its vector half (dsp/ReverbTankLanes.cpp) share.
// Private to those two sources.

#include "dsp/ReverbTank.h"

#include <array>

namespace ModellingDSP::BrastokDSP
{
// Every line of a tank, in one fixed order.
template <typename Tank>
auto linesOf (Tank& t) noexcept
{
    return std::array { &t.early1, &t.early2, &t.predelayLine, &t.diffuser1, &t.diffuser2, &t.diffuser3, &t.diffuser4,
                        &t.leftAllpass1, &t.leftDelay1, &t.leftAllpass2, &t.leftDelay2, &t.rightAllpass1, &t.rightDelay1,
                        &t.rightAllpass2, &t.rightDelay2 };
}
} // namespace ModellingDSP::BrastokDSP
