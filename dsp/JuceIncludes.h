#pragma once

// The JUCE modules the signal code builds on: none of them draws. Code that declares plug-in parameters
// or components includes those modules on top.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
