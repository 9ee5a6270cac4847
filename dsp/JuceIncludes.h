#pragma once

// The JUCE modules our non-GUI code builds on. GUI code includes its own modules on top.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
