#pragma once

#include "gear/mixing/TubeChannelUnit.h"

// The Nuvnel console preamp: a sub-sonic high-pass, a broad presence bell and a slight air shelf cut at the
// host rate, then the tube channel with a gentle low pre-emphasis (+2.47 dB at 4.41 Hz) and a -3 dB shelf at
// 10 kHz before the tube, mirrored after it.
class NuvnelProcessor : public Mixing::TubePreamp
{
public:
    NuvnelProcessor();
};
