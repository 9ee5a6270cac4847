#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/OnePoleSection.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>

namespace ModellingDSP::BrastokDSP
{
// DC blocker in double: y = x - x1 + R y1, R = (v - 1) / v with v = fs / 1000 x p x 4.5351... samples.
struct DcBlockerRecord
{
    bool operator== (const DcBlockerRecord&) const = default;

    double sampleRate = 44100.0, p = 3.0, R = 0.0, x1 = 0.0, y1 = 0.0;

    void setup (double fs) noexcept
    {
        sampleRate = fs;
        const double v = (fs / 1000.0) * p * 4.535147190093994;
        R = (v - 1.0) / v;
        x1 = y1 = 0.0;
    }

    float process (float x) noexcept
    {
        const double in = x;
        const double y = (in - x1) + R * y1;
        x1 = in;
        y1 = y;
        return (float) y;
    }
};

// Biquad whose frequency, Q and gain follow linear ramps; it re-designs (audio-EQ cookbook, in double, stored
// as float) only while a ramp runs or after a change of type or rate. Types: 0 low-pass, 1 high-pass,
// 2 band-pass (peak gain Q), 3 band-pass (0 dB peak), 4 notch, 5 all-pass, 6 peaking, 7 low shelf,
// 8 high shelf. [audio thread] allocation-free.
class SmoothedBiquad
{
public:
    bool operator== (const SmoothedBiquad&) const = default;

    SmoothedBiquad (int filterType = 0);

    // Advances the ramps one sample and re-designs when anything changed.
    void update() noexcept;

    // update, then one step of the section: defined in AmpCore.cpp, the one source that runs it.
    inline auto processSample (float x) noexcept;

    // processSample over n samples from in to out (which may be in): while no ramp runs the design is
    // taken once and the section runs with its state in registers. [audio thread]
    void process (const float* in, float* out, int n) noexcept { processPair (*this, nullptr, in, out, nullptr, nullptr, n); }

    // process on a and b (if not null) in one loop, so that their recurrences overlap. [audio thread]
    static void processPair (SmoothedBiquad& a, SmoothedBiquad* b, const float* inA, float* outA, const float* inB,
                             float* outB, int n) noexcept;

    bool isRamping() const noexcept { return frequency.isRamping() || q.isRamping() || gain.isRamping(); }

    void clearState() noexcept { section.y1 = section.y2 = section.x1 = section.x2 = 0.0f; }

    int type = 0;
    float sampleRate = 44100.0f;
    LinearRamp frequency, q, gain; // Hz, Q, dB

    float getB0() const noexcept { return section.b0; }
    float getB1() const noexcept { return section.b1; }
    float getB2() const noexcept { return section.b2; }
    float getA1() const noexcept { return section.a1; }
    float getA2() const noexcept { return section.a2; }

private:
    // The direct-form I section in float: coefficients divided by a0, then the state.
    struct Section
    {
        bool operator== (const Section&) const = default;

        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;

        inline auto step (float x) noexcept;
    };

    int lastType = -1;
    float lastFrequency = 0.0f, lastSampleRate = 0.0f, lastQ = 0.0f, lastGain = -100.0f;
    Section section;
};

// Per-model constants of the amp core. The field names are those of the snapshot format.
struct AmpCoreSettings
{
    float initialGainPosition = 0.5f; // gain position of unity gain curve point; clamped to 0.1..0.9 where used
    float maxGain = 2.0f;             // dB at gain position 1
    bool capEnabled = false;
    float capFreq = 15000.0f;         // Hz
    bool tonestackEnabled = false;
    float bpos = 0.5f, mpos = 0.5f, tpos = 0.5f;
    float inputTrimDB = 0.0f;         // dB at initialGainPosition
    bool hasPoweramp = false;
    float powerampMax = 1.0f;         // dB of master boost at master position 1
    float powerampBias = 0.1f;
    float powerampInit = 0.5f;        // master position of unity master; clamped to 0.1..0.9 where used
    float powerampCap = 22.0f;        // Hz
    float compensation = 1.0f;
    bool hasPresenceAndDepth = false;
    float presFreq = 12000.0f;        // Hz
    float depthFreq = 200.0f;         // Hz
    float presMax = 6.0f;             // dB
    float depthMax = 6.0f;            // dB
    float triodeNegativeDrive = 1.0f;
};

// 10^(dB / 20), 0 at or below -100 dB.
float ampCoreToGain (float dB) noexcept;

// Every value of an amp core but its settings block and the clipper's envelope follower: what two cores
// compare and copy to run in step.
struct AmpCoreState
{
    bool operator== (const AmpCoreState&) const = default;

    // levels
    float gain = 1.0f, makeup = 1.0f, master = 1.0f, outputGain = 1.0f, level = 1.0f;
    float masterPosition = 0.5f, gainPosition = 0.5f;

    // input
    bool capLowCut = false;
    float capLowCutFreq = 320.0f;
    bool capEnabled = false;
    float capFreq = 15000.0f;
    float powerampCap = 22.0f;
    float sampleRate = 44100.0f;

    // preamp
    float envelopeBias = 0.0f;
    float lastTriodeOutput = 0.0f;
    bool skipFirstTriode = false;
    bool limiterEnabled = true;
    float limiterDrive = 1.0f;
    bool useTriodes = true;
    float clipKneePositive = 0.025f, clipKneeNegative = 0.025f;
    float clipSlopePositive = 1.0f, clipSlopeNegative = 1.0f;
    float triodeCoupling = 0.02f;
    float triodeBias = 1.5f;
    float triodeSpare = 1.0f;
    float triodeCeiling = 8.0f;
    float triodeFloor = -1.5f;
    std::array<OnePoleSection, 2> gridOnePoles;
    OnePoleSection capOnePole, lowCutOnePole, masterOnePole;
    DcBlockerRecord preampDcBlocker, powerDcBlocker;

    // tone
    float trebleSkewCentre = 0.5f;
    bool toneThreeBand = false;
    int toneKind = 0; // 1 tilt, otherwise the passive model
    float tilt = 0.0f;
    float directWeight = 0.0f, lowPathWeight = 0.3f, trebleWeight = 0.7f, midWeight = 0.4f;
    float trebleFreq = 1549.0f, bassFreq = 8.0f, midFreq = 289.373f, lowFreq = 219.222f; // Hz
    std::array<SmoothedBiquad, 5> toneSections { SmoothedBiquad (1), SmoothedBiquad (1), SmoothedBiquad (1),
                                                 SmoothedBiquad (1), SmoothedBiquad (0) };
    OnePoleSection tiltHigh, tiltLow;
    float toneQ = 0.5f, bassQ = 0.5f;
    float bass = 0.5f, mid = 0.5f, treble = 0.5f;

    // power
    float presenceGain = 1.0f, depthGain = 1.0f;
    OnePoleSection presenceOnePole, depthOnePole;

protected:
    // tanh of the settings' negative drive, recomputed only when the drive it was taken of changes.
    float tanhOfDriveFor = std::numeric_limits<float>::quiet_NaN(), tanhOfDrive = 0.0f;
};

// A parametric amp channel for one audio channel, run at the oversampled rate:
// input stage -> preamp (clipper or triodes) -> DC blocker -> limiter -> tone stage -> power stage or level.
// Fields are public: owners write them after construction (plain stores, read at the next sample or run).
// [audio thread] prepare, processSample and process never allocate.
class AmpCore : public AmpCoreState
{
public:
    // The settings block is not owned and must outlive the core.
    explicit AmpCore (const AmpCoreSettings* settings);

    void prepare (float sampleRate) noexcept;
    float processSample (float x) noexcept;
    // processSample over n samples in place, in passes of one stage over chunks of samples: the same
    // arithmetic in the same order per sample, so the output is identical. [audio thread]
    void process (float* samples, int n) noexcept;
    // process on a (samplesA) and b (samplesB) in one pass, so that their recurrences overlap. [audio thread]
    static void processPair (AmpCore& a, AmpCore& b, float* samplesA, float* samplesB, int n) noexcept;
    float triodeStage (float x, int stage) noexcept;
    void prepareToneSections (float sampleRate) noexcept;
    void applyCapSettings() noexcept;

    // Gain and master curves for a knob position 0..1.
    void setGain (float position) noexcept;
    void setMaster (float position) noexcept;

    // The same settings block, values and state as the other core (triode preamps only: the clipper's
    // follower is not compared): the two play the same samples from the same input. A NaN is never in step.
    bool inStepWith (const AmpCore& other) const noexcept
    {
        return settings == other.settings && useTriodes && other.useTriodes
               && static_cast<const AmpCoreState&> (*this) == static_cast<const AmpCoreState&> (other);
    }
    // The other core's values and state, after it ran what this core would have run (the follower, which
    // triode preamps leave alone, stays this core's).
    void takeStateOf (const AmpCore& other) noexcept
    {
        static_cast<AmpCoreState&> (*this) = static_cast<const AmpCoreState&> (other);
    }

    const AmpCoreSettings* settings;

    juce::dsp::BallisticsFilter<float> envelope; // peak by default; sized for one channel at construction

private:
    struct Stages;
    template <size_t numCores>
    static void processChunk (AmpCore* const (&cores)[numCores], float* const (&samples)[numCores], int n) noexcept;
    void toneChunk (float* samples, int n) noexcept;
    static void tonePair (AmpCore& a, AmpCore& b, float* samplesA, float* samplesB, int n) noexcept;
    float toneSample (float y) noexcept;
};

// Left and right cores sharing one settings block, with the tone positions copied into both per block.
class AmpCoreStereo
{
public:
    explicit AmpCoreStereo (const AmpCoreSettings* settings) : left (settings), right (settings) {}

    void prepare (float sampleRate) noexcept
    {
        left.prepare (sampleRate);
        right.prepare (sampleRate);
    }

    void setGain (float position) noexcept
    {
        left.setGain (position);
        right.setGain (position);
    }

    void setMaster (float position) noexcept
    {
        left.setMaster (position);
        right.setMaster (position);
    }

    void applyCapSettings() noexcept
    {
        left.applyCapSettings();
        right.applyCapSettings();
    }

    // [audio thread] Channel 0 through the left core, channel 1 (if any) through the right one, in place. One
    // signal through cores in step runs the left core alone: the right side takes its output and state.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    float bass = 0.5f, mid = 0.5f, treble = 0.5f;
    AmpCore left, right;
};
} // namespace ModellingDSP::BrastokDSP
