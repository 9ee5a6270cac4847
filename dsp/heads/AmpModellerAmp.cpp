/*
 * Instantiates the stereo channel for AmpHeadMono once, matching the header's extern template
 * declaration.
 */
#include "dsp/heads/AmpModellerAmp.h"
#include "dsp/PairRuns.h"

namespace ModellingDSP::BrastokDSP
{
template class AmpModellerAmp<AmpHeadMono>;
} // namespace ModellingDSP::BrastokDSP
