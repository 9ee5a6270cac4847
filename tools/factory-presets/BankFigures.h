#pragma once

#include "tools/factory-presets/FactoryPresets.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>
#include <vector>

// What a factory preset does to a guitar: its renders of the whole DI phrase and of held sines, and the
// figures the bank is voiced by. The check command prints them; the bank's test holds them to their bounds.
namespace vandrel::factory
{
// The third-octave bands from 80 Hz to 8 kHz (centres 1000 * 2^(k/3), k = -11..9).
constexpr int spectrumBands = 21;

struct SineProbe
{
    double hz;
    float peakDb;    // of the input
    double seconds;  // held this long; the figures take its last 32768 samples (0.68 s at 48 kHz)
};

// The held sines: 110 Hz and 440 Hz at -30, -20 and -10 dBFS peak, in that order. The -20 and -10 dBFS
// notes are held for 3 s, long enough for a delay's repeats or a compressor's release to build up; the
// -30 dBFS ones only give the compression figure its low end.
constexpr std::array<SineProbe, 6> sineProbes { { { 110.0, -30.0f, 1.0 }, { 110.0, -20.0f, 3.0 }, { 110.0, -10.0f, 3.0 },
                                                  { 440.0, -30.0f, 1.0 }, { 440.0, -20.0f, 3.0 }, { 440.0, -10.0f, 3.0 } } };
constexpr size_t sine110At20 = 1, sine440At20 = 4, sine440At10 = 5;

struct PresetFigures
{
    float loudnessDb = 0;      // RMS of the DI phrase's render, both channels
    float diPeakDb = 0;        // over the phrase and the silence after it
    float tailSeconds = 0;     // from the phrase's end until the output stays 60 dB under diPeakDb; the
                               // silence played when it is still sounding at the end
    std::array<float, sineProbes.size()> sinePeakDb {};
    std::array<float, sineProbes.size()> sineRmsDb {};  // over the measured stretch
    std::array<float, sineProbes.size()> sineThdDb {};  // harmonicDistortionDb over the measured stretch
    float compressionDb = 0;   // output rise from the -30 to the -10 dBFS sine, the larger of the two frequencies
    float bassShareDb = 0;     // energy below 150 Hz over all the energy of the phrase's render
    std::array<float, spectrumBands> bandsDb {};  // the phrase's render's band levels

    float thdDb() const { return sineThdDb[sine110At20]; }  // the folders' distortion figure
};

enum class Probes
{
    diPhrase = 1,  // loudness, peak, tail, bass share, band levels
    sines = 2,     // sine peaks, levels and THD, compression
    all = 3
};

// What is played: the probes and the silence after the phrase that the tail is measured in.
struct ProbePlan
{
    Probes probes = Probes::all;
    double tailSeconds = 0;
};

// [message thread] Plays a rig at 48 kHz in 512-sample blocks, as a host's offline bounce does, the model
// it names found in the shared data folder: the whole DI phrase (then `tailSeconds` of silence) and/or
// each sine after a quarter second of silence, all through one processor. The rig is the state's, loaded
// as preset `name`, or with none the one a new instance plays.
PresetFigures measureRig (const std::optional<juce::MemoryBlock>& state, const juce::String& name, const ProbePlan& plan);

// measureRig over the preset's state; `problem` gets a reason when the preset has one.
PresetFigures measurePreset (const FactoryPreset& preset, const ProbePlan& plan, juce::String& problem);

// The DI phrase's own loudness, peak, share of energy below 150 Hz and band levels.
PresetFigures measureDi();

// The distance between two band spectra: the RMS over the bands of their dB difference after the level
// match that brings them closest (the mean difference taken away).
float spectrumDistance (const std::array<float, spectrumBands>& a, const std::array<float, spectrumBands>& b);

// THD of a held sine: the energy at harmonics 2.. (up to 16 kHz) over the energy at the fundamental, in dB,
// each within +/-12 Hz of its frequency (a chorus's wobble stays inside), Blackman-Harris window.
float harmonicDistortionDb (const juce::AudioBuffer<float>& audio, int start, int length, double hz, double rate);
} // namespace vandrel::factory
