#pragma once

#include "gear/mixing/TubeChannelUnit.h"

// The Kliklis console preamp: a sub-sonic high-pass and a 60 Hz all-pass at the host rate, then the tube
// channel with a strong low pre-emphasis (+7.88 dB at 22 Hz) and a -8.75 dB shelf at 4977.75 Hz before the
// tube, mirrored after it; the tube clips later than Nuvnel's on both sides.
class KliklisProcessor : public Mixing::TubePreamp
{
public:
    KliklisProcessor();
};
