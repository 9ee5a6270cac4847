#pragma once

#include "gear/effects/DrivePedal.h"

namespace CoreBased
{
// The two bass units hold their whole chain themselves (no channel, no amp core): the step chain of the drive
// pedals around the oversampled ScreamerDistortion stage, whose host takes the slot's choice 0..4 (clamped)
// and switches with a 50 ms fade. Both share the level law and the distortion constants.
namespace bass
{
    // Level and master: -70 dB at knob 0 (not silence), 0 dB at 5, +18 dB at 10, as a linear factor.
    float levelFactor (float knob);

    extern const Effects::DrivePedalModel remnel, slekus;

    // Members by index in the two models.
    namespace remnelIndex
    {
        enum Bank { driveCut, highMid, lowMid };
        enum Group { bassGroup, trebleGroup };
        enum Ramp { level, master };
    } // namespace remnelIndex

    namespace slekusIndex
    {
        enum Bank { scoop, lowCut, driveCut, treble, mid, voicing };
        enum Group { bassGroup, presenceGroup };
        enum Ramp { master, level };
        enum Switch { scoopIn, driveOn, driveOff, vintage };
    } // namespace slekusIndex
} // namespace bass

// The Remnel: 229 Hz drive cut, level, distortion, IR B of its table (IR A is the same response), bass and
// treble groups, low-mid and high-mid peaks, x 2.6, master.
class RemnelProcessor final : public Effects::DrivePedal
{
public:
    RemnelProcessor() : DrivePedal (bass::remnel) {}
};

// The Slekus: a dry copy; x 9, the 539.5 Hz scoop (out with "smooth"), IR A, distortion (x 4 in its place
// with "drivepower" off), IR B, the voicing bank ("vintage"), low cut, high cut, x 4.34; the mix with the
// dry copy; bass and presence groups, mid and treble peaks, master. Its level gain and 229 Hz drive cut
// follow their knobs but stay out of the chain.
class SlekusProcessor final : public Effects::DrivePedal
{
public:
    SlekusProcessor() : DrivePedal (bass::slekus) {}
};
} // namespace CoreBased
