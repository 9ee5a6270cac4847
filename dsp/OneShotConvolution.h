#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Offline convolution of a whole buffer with an impulse response, as one block: what a fresh framework
// convolution engine (zero latency, mono, no trimming) gives when it is prepared for the buffer's length and
// run over it once, but computed at once on the calling thread, with nothing queued.
//
// Channel 0 of `target` becomes channel 0 of target convolved with channel 0 of `impulse`, cut to the
// target's length; `target` keeps its length and becomes one channel. `normalise` scales the response as the
// framework does (0.125 / sqrt (sum of its squares), unless that sum is below 1e-8). An empty response
// silences the target. Allocates: never call it on the audio thread.
void convolveOneShot (juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& impulse, bool normalise);

// The framework's normalisation factor of a response of `numSamples` samples.
float convolutionNormalisationFactor (const float* samples, int numSamples) noexcept;
