#pragma once

#include "dsp/Filter.h"
#include "dsp/Gates.h"
#include "dsp/ValueState.h"

namespace ModellingDSP
{
// Impact's parameters (its setParameter and getParameter take only these names).
enum class ImpactParam : int
{
    amount = 0, algorithm = 1
};

// Level-dependent attack emphasis of the cabinet units: a bass- and treble-boosted copy of the input,
// saturated by tanh, is mixed back in proportion to the input's envelope, and the whole is lowered as the
// amount rises. Parameters: 0 amount (0..1.5; the units pass "impact" / 100), 1 algorithm (0..5: the
// detector's times, mode and time constant; other values are stored and change nothing else).
// [audio thread] like every single-sample block. A pair with the same input, settings and state plays one
// side and copies it (runInStep): a mono DI on a stereo bus costs one channel.
class Impact final : public BrastokDSP::NamedParameters<ImpactParam>, public BrastokDSP::ZeroFilledStorage
{
public:
    Impact();

    // Stores the rate (Hz), clears the detector, recomputes its coefficients from the stored times and
    // redesigns both filters at the rate.
    void prepare (float sampleRate) override;
    float processSample (float x) override;
    // [audio thread] processSample over n samples in place: the filters run as passes over chunks, the
    // detector and the mix in one loop after them; the same steps per sample.
    void process (float* data, int n) noexcept;
    // process on two units in one pass (a stereo pair): their filter recurrences overlap. [audio thread]
    static void processPair (Impact& first, float* a, Impact& second, float* b, int n) noexcept;
    void setNumberedParameter (int index, float value) override;
    using NamedParameters::setParameter;
    // 0: amount, 1: algorithm.
    float getNumberedParameter (int index) const override;

    float getOutputGain() const noexcept { return outputGain; }
    float getSensitivity() const noexcept { return sensitivity; }
    int getAlgorithm() const noexcept { return algorithm; }
    float getSampleRate() const noexcept { return sampleRate; }
    const BrastokDSP::EnvelopeFollower& getDetector() const noexcept { return detector; }

private:
    template <int N>
    static void runChunks (Impact* const* units, float* const* data, int n) noexcept;

    float outputGain = 1.0f;   // linear, 10^(-1.1 x amount / 20)
    float sensitivity = 0.0f;  // 0.08 x amount
    int algorithm = 0;
    float sampleRate = 44100.0f;
    BrastokDSP::EnvelopeFollower detector;
    BrastokDSP::Filter toneHigh; // 3266 Hz high shelf, second in the saturated path
    BrastokDSP::Filter toneLow;  // 60 Hz peak, first in the saturated path
};
} // namespace ModellingDSP

template <>
inline constexpr bool ModellingDSP::BrastokDSP::holdsOnlyValues<ModellingDSP::Impact> =
    ModellingDSP::BrastokDSP::valuesOnly<float, int, ModellingDSP::BrastokDSP::EnvelopeFollower, ModellingDSP::BrastokDSP::Filter>;

// The stereo loop on the block path (defined with processSample).
template <>
void ModellingDSP::BrastokDSP::StereoProcessor<ModellingDSP::Impact>::processChannels (float* left, float* right, size_t numSamples) noexcept;
