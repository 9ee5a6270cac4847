// Precompiled once per build and reused by every library of ours that includes JUCE.
#pragma once

#include "dsp/JuceIncludes.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>
