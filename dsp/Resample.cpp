#include "dsp/Resample.h"

#include <soxr.h>

#include <cmath>

void resampleBuffer (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, float fromRate, float toRate)
{
    const bool ratesValid = std::isfinite (fromRate) && std::isfinite (toRate) && fromRate > 0.0f && toRate > 0.0f;

    if (! ratesValid || in.getNumChannels() < 1 || in.getNumSamples() < 1)
    {
        out.setSize (1, 0);
        return;
    }

    const float ratio = fromRate / toRate;
    const double step = 1.0 / (double) ratio;
    const int inLength = in.getNumSamples();
    const int outLength = (int) (float) (step * (double) inLength);

    out.setSize (1, std::max (outLength, 0));
    out.clear();

    if (outLength <= 0)
        return;

    if (fromRate == toRate)
    {
        out.copyFrom (0, 0, in, 0, 0, std::min (inLength, outLength));
        return;
    }

    // Pass band up to 98 % of the lower Nyquist frequency (a 2 % transition band), 28-bit stop band.
    soxr_quality_spec_t quality = soxr_quality_spec (SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    quality.passband_end = 0.98;
    const soxr_io_spec_t io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec (1);

    size_t consumed = 0, produced = 0;
    const soxr_error_t error = soxr_oneshot (1.0, step, 1,
                                             in.getReadPointer (0), (size_t) inLength, &consumed,
                                             out.getWritePointer (0), (size_t) outLength, &produced,
                                             &io, &quality, &runtime);
    if (error != nullptr)
    {
        out.clear();
        return;
    }

    out.applyGain (std::sqrt (ratio));
}
