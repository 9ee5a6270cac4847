#pragma once

// OnePoleLP and OnePoleHP live with the single-sample interface; this header is the name other
// parts include.
#include "dsp/SingleSampleProcess.h"
