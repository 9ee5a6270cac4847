/*
 * Drives the tremolo's three control ramps through setParameter and processSample, and reads their
 * progress back with getRamp. A ramp moves only as samples are processed, so the test must run a
 * full glide before it can check where the ramp ended.
 */
#include "dsp/Tremolo.h"

#include <gtest/gtest.h>

using TremoloParam = ModellingDSP::BrastokDSP::TremoloParam;

using ModellingDSP::BrastokDSP::Tremolo;

// Each control glides over 20 ms; giving a control the value it already has starts no glide, even while
// another one runs.
TEST (Tremolo, ControlsGlideAndTheSameValueStartsNoRamp)
{
    Tremolo tremolo;
    tremolo.prepare (48000.0f);
    // 48000 samples per second x 0.02 s = 960 steps.
    for (int index : { 0, 1, 2 })
        EXPECT_EQ (tremolo.getRamp (index).getStepsPerRamp(), 960) << index;

    tremolo.setParameter (TremoloParam::depth, 0.8f);
    tremolo.setParameter (TremoloParam::rate, 1.0f);
    EXPECT_TRUE (tremolo.getRamp (2).isRamping());
    for (int i = 0; i < 960; ++i)
        tremolo.processSample (1.0f);
    EXPECT_FALSE (tremolo.getRamp (2).isRamping());
    EXPECT_EQ (tremolo.getRamp (2).getCurrent(), 0.8f);
    // The ramp carries the mapped rate, not the knob: a knob of 1 ends at 12.98.
    EXPECT_EQ (tremolo.getRamp (1).getCurrent(), 12.98f);

    // Only wave is new here; depth and rate repeat the values they have already reached.
    tremolo.setParameter (TremoloParam::wave, 0.3f);
    tremolo.setParameter (TremoloParam::depth, 0.8f);
    tremolo.setParameter (TremoloParam::rate, 1.0f);
    EXPECT_TRUE (tremolo.getRamp (0).isRamping());
    EXPECT_FALSE (tremolo.getRamp (2).isRamping());
    EXPECT_FALSE (tremolo.getRamp (1).isRamping());
}
