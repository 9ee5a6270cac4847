#pragma once

// Real FFT of a power-of-two size and the spectral multiply-add of the partitioned convolution.
//
// Spectra are split and packed: re[0] holds bin 0 (DC), im[0] holds bin size/2 (Nyquist), both real; re[k]
// and im[k] hold bin k for 0 < k < size/2. A spectrum is size/2 floats of each.
//
// Built on the loading thread (allocates); forward and inverse never allocate, lock or wait.

#include <memory>
#include <vector>

namespace vandrel::fft
{
class RealFft
{
public:
    static constexpr int minOrder = 4;  // 16 points
    static constexpr int maxOrder = 17; // 131072 points

    // order is limited to minOrder .. maxOrder.
    explicit RealFft (int order);
    ~RealFft();
    RealFft (RealFft&&) noexcept;
    RealFft& operator= (RealFft&&) noexcept;

    int size() const noexcept { return n; }

    // [any thread] in: size() samples; re, im: size()/2 each. in may not alias re or im.
    void forward (const float* in, float* re, float* im) noexcept;

    // [any thread] The unscaled inverse: inverse (forward (x)) = size() * x. re and im are left as they are.
    void inverse (const float* re, const float* im, float* out) noexcept;

private:
    int n = 0;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// acc += x * h over a packed spectrum of `bins` (= size/2) complex values; bin 0's two real parts multiply
// on their own. Any of the arrays may be unaligned; acc may not alias x or h.
void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins) noexcept;
} // namespace vandrel::fft
