#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One-shot sample-rate conversion of impulse responses (libsoxr, very high quality, linear phase).
// Every impulse-response user converts through this one function.

// Converts channel 0 of `in` from fromRate to toRate into `out` (resized to one channel; other input channels
// are ignored). The output length is (int) (float) (toRate / fromRate x input length), and the samples are
// scaled by sqrt (fromRate / toRate) so that the energy per second of audio is kept. Equal rates copy the
// channel unchanged. A rate that is not a positive finite number, or an empty input, gives one channel of
// 0 samples. Allocates: never call it on the audio thread.
void resampleBuffer (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, float fromRate, float toRate);

// The output length resampleBuffer gives for `inLength` samples between two valid rates.
int resampledLength (int inLength, float fromRate, float toRate) noexcept;
