/*
 * Starts ramps: a target that differs from the present one sets the countdown and step that next()
 * consumes.
 */
#include "dsp/LinearRamp.h"

#include <algorithm>
#include <limits>

namespace ModellingDSP::BrastokDSP
{
bool approximatelyEqualFloat (float a, float b) noexcept
{
    const float diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

void LinearRamp::setTarget (float value) noexcept
{
    if (approximatelyEqualFloat (value, target))
        return;

    if (stepsPerRamp <= 0)
    {
        setCurrentAndTarget (value);
        return;
    }

    target = value;
    countdown = stepsPerRamp;
    // Measured from current, so retargeting mid-ramp causes no jump: 0.5 to 0 over 4 steps gives
    // -0.125.
    step = (target - current) / (float) countdown;
}
} // namespace ModellingDSP::BrastokDSP
