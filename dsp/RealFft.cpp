#include "dsp/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace vandrel::fft
{
struct RealFft::Impl
{
    explicit Impl (int order) : engine (order), work ((size_t) (2 << order), 0.0f) {}
    juce::dsp::FFT engine;
    std::vector<float> work; // interleaved complex, 2 * size floats
};

RealFft::RealFft (int order)
{
    order = std::clamp (order, minOrder, maxOrder);
    n = 1 << order;
    impl = std::make_unique<Impl> (order);
}

RealFft::~RealFft() = default;
RealFft::RealFft (RealFft&&) noexcept = default;
RealFft& RealFft::operator= (RealFft&&) noexcept = default;

void RealFft::forward (const float* in, float* re, float* im) noexcept
{
    float* w = impl->work.data();
    std::copy (in, in + n, w);
    std::fill (w + n, w + 2 * n, 0.0f);
    impl->engine.performRealOnlyForwardTransform (w, true);
    const int half = n / 2;
    re[0] = w[0];
    im[0] = w[2 * half];
    for (int k = 1; k < half; ++k)
    {
        re[k] = w[2 * k];
        im[k] = w[2 * k + 1];
    }
}

void RealFft::inverse (const float* re, const float* im, float* out) noexcept
{
    float* w = impl->work.data();
    const int half = n / 2;
    w[0] = re[0];
    w[1] = 0.0f;
    w[2 * half] = im[0];
    w[2 * half + 1] = 0.0f;
    for (int k = 1; k < half; ++k)
    {
        w[2 * k] = re[k];
        w[2 * k + 1] = im[k];
        w[2 * (n - k)] = re[k];
        w[2 * (n - k) + 1] = -im[k];
    }
    impl->engine.performRealOnlyInverseTransform (w);
    // The framework's inverse divides by the size.
    for (int i = 0; i < n; ++i)
        out[i] = w[i] * (float) n;
}

void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins) noexcept
{
    if (bins < 1)
        return;
    const float dc = accRe[0] + xRe[0] * hRe[0];
    const float nyquist = accIm[0] + xIm[0] * hIm[0];
    for (int k = 0; k < bins; ++k)
    {
        const float r = xRe[k] * hRe[k] - xIm[k] * hIm[k];
        const float i = xRe[k] * hIm[k] + xIm[k] * hRe[k];
        accRe[k] += r;
        accIm[k] += i;
    }
    accRe[0] = dc;
    accIm[0] = nyquist;
}
} // namespace vandrel::fft
