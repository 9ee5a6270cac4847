#pragma once

#include "tools/factory-presets/FactoryPresets.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// What a factory preset does to a guitar: its renders of the DI phrase and of held sines, and the figures
// the bank is voiced by. The check command prints them; the bank's test holds them to their bounds.
namespace vandrel::factory
{
// The third-octave bands from 80 Hz to 8 kHz (centres 1000 * 2^(k/3), k = -11..9).
constexpr int spectrumBands = 21;

struct SineProbe
{
    double hz;
    float peakDb;  // of the input
};

// The held sines: 110 Hz and 330 Hz at -30, -20 and -10 dBFS peak, in that order.
constexpr std::array<SineProbe, 6> sineProbes { { { 110.0, -30.0f }, { 110.0, -20.0f }, { 110.0, -10.0f },
                                                  { 330.0, -30.0f }, { 330.0, -20.0f }, { 330.0, -10.0f } } };

struct ProbeLengths
{
    double diStart = 0.0;      // where the stretch of the DI phrase played starts, in seconds
    double diSeconds = 6.0;    // of the DI phrase
    double sineSeconds = 2.0;  // each sine; the figures take its last 32768 samples (0.68 s at 48 kHz)
};

struct PresetFigures
{
    float loudnessDb = 0;      // RMS of the DI render, both channels
    float diPeakDb = 0;
    std::array<float, sineProbes.size()> sinePeakDb {};
    std::array<float, sineProbes.size()> sineRmsDb {};  // over the measured stretch
    float thdDb = 0;           // of the -20 dBFS 110 Hz sine
    float compressionDb = 0;   // output rise from the -30 to the -10 dBFS sine, the larger of the two frequencies
    float bassShareDb = 0;     // energy below 150 Hz over all the energy of the DI render
    std::array<float, spectrumBands> bandsDb {};  // the DI render's band levels
};

enum class Probes
{
    diPhrase = 1,  // loudness, DI peak, bass share, band levels
    sines = 2,     // sine peaks and levels, THD, compression
    all = 3
};

// [message thread] Plays the preset's state at 48 kHz in 512-sample blocks, as a host's offline bounce
// does, the model it names found in the shared data folder: the DI phrase and/or each sine after a
// quarter second of silence, all through one processor. `problem` gets a reason when the preset has one.
PresetFigures measurePreset (const FactoryPreset& preset, const ProbeLengths& lengths, Probes probes, juce::String& problem);

// The DI phrase's own share of energy below 150 Hz and its band levels, over the same stretch.
PresetFigures measureDi (const ProbeLengths& lengths);

// The distance between two band spectra: the RMS over the bands of their dB difference after the level
// match that brings them closest (the mean difference taken away).
float spectrumDistance (const std::array<float, spectrumBands>& a, const std::array<float, spectrumBands>& b);

// THD of a held sine: the energy at harmonics 2.. (up to 16 kHz) over the energy at the fundamental, in dB,
// each within +/-12 Hz of its frequency (a chorus's wobble stays inside), Blackman-Harris window.
float harmonicDistortionDb (const juce::AudioBuffer<float>& audio, int start, int length, double hz, double rate);
} // namespace vandrel::factory
