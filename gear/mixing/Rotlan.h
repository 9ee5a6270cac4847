#pragma once

#include "gear/mixing/ShaperStrip.h"

// The Rotlan tube preamp: a fixed four-filter voicing at the host rate (a gentle high shelf, a low bell, a
// low all-pass and a sub-sonic low shelf), then a pair of dynamics shapers voiced as a tube stage with bias
// feedback, nearly linear at small levels; "gain" drives them by 0 to 48 dB, "trim" sets the output level.
class RotlanProcessor : public Mixing::ShaperStrip
{
public:
    RotlanProcessor();
};
