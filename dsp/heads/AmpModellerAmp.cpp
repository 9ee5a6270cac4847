#include "dsp/heads/AmpModellerAmp.h"

namespace ModellingDSP::BrastokDSP
{
template class AmpModellerAmp<AmpHeadMono>;
} // namespace ModellingDSP::BrastokDSP
