#pragma once

#include "gear/effects/DrivePedal.h"

namespace Effects
{
// The "SPELZOR PEDAL PACK": one design around the Spelzor impulse pair (IR A before the clipping stage,
// IR B after it) with four filter groups. The Boost leaves out the clipping stage, the Overdrive the
// presence group, whose knob sets its clean blend instead.
namespace spelzor
{
    extern const DrivePedalModel boost, overdrive, distortion;

    // Filter groups by number.
    enum Group { tight, presence, bass, treble };
} // namespace spelzor

class SpelzorBoostProcessor final : public DrivePedal
{
public:
    SpelzorBoostProcessor() : DrivePedal (spelzor::boost) {}
};

class SpelzorOverdriveProcessor final : public DrivePedal
{
public:
    SpelzorOverdriveProcessor() : DrivePedal (spelzor::overdrive) {}
};

class SpelzorDistortionProcessor final : public DrivePedal
{
public:
    SpelzorDistortionProcessor() : DrivePedal (spelzor::distortion) {}
};
} // namespace Effects
