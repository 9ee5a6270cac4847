#pragma once

// Real FFT of a power-of-two size and the spectral multiply-add of the partitioned convolution.
//
// Spectra are split and packed: re[0] holds bin 0 (DC), im[0] holds bin size/2 (Nyquist), both real; re[k]
// and im[k] hold bin k for 0 < k < size/2. A spectrum is size/2 floats of each.
//
// Built on the loading thread (allocates); forward and inverse never allocate, lock or wait.
//
// A transform of size N runs as a complex transform of N/2 points (radix-4 Stockham passes on split arrays,
// tables built in the constructor) and one split pass. Arrays may be unaligned; 32-byte aligned ones load
// fastest on AVX2.

#include <memory>
#include <vector>

namespace vandrel::simd
{
// SimdPath.h, which only the sources that choose a path include.
enum class SimdPath;
} // namespace vandrel::simd

namespace vandrel::fft
{
// Every path gives the same result within float rounding; one the processor lacks is lowered
// (simd::supportedPath).
using simd::SimdPath;

class RealFft
{
public:
    static constexpr int minOrder = 4;  // 16 points
    static constexpr int maxOrder = 17; // 131072 points

    // order is limited to minOrder .. maxOrder. On the active path; tests pick the others (path).
    explicit RealFft (int order);
    RealFft (int order, SimdPath path);
    ~RealFft();
    RealFft (RealFft&&) noexcept;
    RealFft& operator= (RealFft&&) noexcept;

    int size() const noexcept { return n; }
    SimdPath simdPath() const noexcept;

    // [any thread] in: size() samples; re, im: size()/2 each. in may not alias re or im.
    void forward (const float* in, float* re, float* im) noexcept;

    // [any thread] The unscaled inverse: inverse (forward (x)) = size() * x. re and im are left as they are;
    // out (size() samples) may not alias them.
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

// The same summed over `partitions` spectra side by side: acc += sum_p x_p * h_p, x_p = x + p * bins (likewise
// h). One pass over acc; each bin adds its products in partition order, as one call per partition would.
void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins, int partitions) noexcept;

// The same on a chosen path (lowered by simd::supportedPath).
void multiplyAccumulate (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                         float* accRe, float* accIm, int bins, int partitions, SimdPath path) noexcept;
// Two spectra x and y against one response h: acc += sum_p x_p h_p and accY += sum_p y_p h_p, each of h's
// values read once for both; every bin of each sum takes the steps multiplyAccumulate gives it. None of
// the sums may alias an input or the other sum. On the active path, or the one given.
void multiplyAccumulatePair (const float* xRe, const float* xIm, const float* yRe, const float* yIm, const float* hRe,
                             const float* hIm, float* accRe, float* accIm, float* accYRe, float* accYIm, int bins,
                             int partitions) noexcept;
void multiplyAccumulatePair (const float* xRe, const float* xIm, const float* yRe, const float* yIm, const float* hRe,
                             const float* hIm, float* accRe, float* accIm, float* accYRe, float* accYIm, int bins,
                             int partitions, SimdPath path) noexcept;
} // namespace vandrel::fft
