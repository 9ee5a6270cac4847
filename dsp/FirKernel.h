#pragma once

// The neural-model runtime's include of the FIR kernel, which lives in the vector layer.
#include "dsp/simd/FirKernel.h"
