#pragma once

#include "core/AudioWakeUp.h"
#include "dsp/MutzelPitchDetector.h"
#include "gear/effects/EffectUnit.h"

#include <array>
#include <vector>

namespace Effects
{
namespace skiswen
{
    // Semitones from a note of class `noteClass` (0..11, C = 0) to its harmony for the "shift" setting 3
    // (third above), -3 (third below), 6 (sixth above) or -6 (sixth below), in the key whose root is `key`
    // (0..11) and its major or minor scale. 0 for any other shift.
    int harmonyInterval (int noteClass, int key, bool minor, int shift) noexcept;
} // namespace skiswen

// The harmoniser: channel 0 through three delay-line voices whose taps sweep at 1 - r (r the frequency ratio
// of the interval) under raised-sine windows a third of a sweep apart; channel 1 stays dry. "shift" is the
// interval in semitones, except at +-3 and +-6, where the interval follows the note that the pitch detector
// last found in channel 0: a third or sixth within the key ("tone") and "scale". While no pitch is found the
// last harmony holds.
class SkiswenProcessor final : public EffectUnit
{
public:
    SkiswenProcessor();

    // [host's prepare thread, or message thread for a unit being built]
    void prepare (juce::dsp::ProcessSpec spec) override;

    const MutzelPitchDetector& getDetector() const noexcept { return detector; }
    bool isWorking() const noexcept override { return ! detector.isIdle(); }
    void setNonRealtime (bool offline) noexcept override
    {
        EffectUnit::setNonRealtime (offline);
        detector.inLine = offline;
    }
    // The interval the voices play, semitones (0 until one is set).
    float getVoiceInterval() const noexcept { return voices[0].interval; }
    int getControlWindowLength() const noexcept { return controlWindow; }

protected:
    void processChain (const Context& context) noexcept override;
    void applyParameter (const juce::String& id, float value) override;

private:
    struct Voice
    {
        double sampleRate = 44100.0;
        float windowSamples = 4410.0f; // W: the tap's sweep, 0.1 s
        float delay = 0.0f;            // d, samples behind the newest
        std::vector<float> buffer;
        int writeIndex = 0;
        float interval = 0.0f, ratio = 0.0f, rate = 0.0f; // semitones, r = 2^(interval / 12), 1 - r
        float phase = 0.0f;            // window phase, radians
    };

    void setInterval (int semitones) noexcept;

    int previousInterval = -1;
    int shift = 3;
    int key = 0;
    bool minor = false;
    float fadeGain = 0.0f, fadeStep = 0.0f; // input fade-in after construction
    std::array<Voice, 3> voices;
    float phaseIncrement = 0.0f;      // radians per sample
    int controlWindow = 4410;         // L, samples: 0.1 s at the host rate
    MutzelPitchDetector detector;
    // Wakes the detector's sleeping worker from the message side; declared after it, so it goes first.
    RadeRedavuvo2::AudioWakeUp workerWake { [this] { detector.wakeWorkerIfWaiting(); } };
};
} // namespace Effects
