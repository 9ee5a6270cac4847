#pragma once

#include "gear/mixing/ShaperStrip.h"

// The Vraksel channel strip: two fixed high-pass filters at the host rate take out sub-sonic content, a pair
// of dynamics shapers saturates at the oversampled rate (transient-triggered, strongly biased, with the
// blend fed back into the bias), "trim" sets the output level.
class VrakselProcessor : public Mixing::ShaperStrip
{
public:
    VrakselProcessor();
};
