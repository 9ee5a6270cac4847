// Precompiled once per build for the signal code: the JUCE modules it uses, none of the drawing ones.
#pragma once

#include "dsp/JuceIncludes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>
