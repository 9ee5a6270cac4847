#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include <Eigen/Core>

#include "nam/dsp.h"
#include "nam/kernels.h"

namespace nam
{
enum class Activation
{
    Tanh, // rational approximation, also used for "Fasttanh"
    Hardtanh,
    ReLU,
    LeakyReLU,
    Sigmoid,
    SiLU
};

inline Activation parse_activation (const std::string& name)
{
    if (name == "Tanh" || name == "Fasttanh")
        return Activation::Tanh;
    if (name == "Hardtanh")
        return Activation::Hardtanh;
    if (name == "ReLU")
        return Activation::ReLU;
    if (name == "LeakyReLU")
        return Activation::LeakyReLU;
    if (name == "Sigmoid")
        return Activation::Sigmoid;
    if (name == "SiLU")
        return Activation::SiLU;
    throw ModelError ("unknown activation \"" + name + "\"");
}

// The [7/6] Pade approximant of tanh. Every tanh activation of a model uses it (the trained models
// and their reference renders do); it is not bounded to [-1, 1] beyond |x| ~ 5.
inline float tanh_rational (float x) noexcept
{
    const float x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
           / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f)));
}

inline float sigmoid (float x) noexcept { return 1.0f / (1.0f + std::exp (-x)); }

// Applies an activation in place to any Eigen matrix expression (vectorised by Eigen).
template <typename Xpr>
[[gnu::always_inline]] inline void apply_activation (Activation a, Xpr&& m) noexcept
{
    auto&& x = m.array();
    switch (a)
    {
        case Activation::Tanh:
        {
            const auto x2 = x.square();
            x = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
                / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f)));
            break;
        }
        case Activation::Hardtanh: x = x.max (-1.0f).min (1.0f); break;
        case Activation::ReLU: x = x.max (0.0f); break;
        case Activation::LeakyReLU: x = (x > 0.0f).select (x, 0.01f * x); break;
        case Activation::Sigmoid: x = 1.0f / (1.0f + (-x).exp()); break;
        case Activation::SiLU: x = x / (1.0f + (-x).exp()); break;
    }
}

// Applies an activation in place to count floats, count a multiple of the packet size: the same
// arithmetic as apply_activation, one packet at a time.
inline void apply_activation (Activation a, float* data, long count) noexcept
{
    using namespace Eigen::internal;
    using P = packet_traits<float>::type;
    constexpr long lanes = packet_traits<float>::size;
    auto each = [data, count] (auto&& f) {
        for (long i = 0; i < count; i += lanes)
            pstoreu (data + i, f (ploadu<P> (data + i)));
    };
    const P one = pset1<P> (1.0f);
    switch (a)
    {
        case Activation::Tanh:
            each ([] (P x) {
                const P x2 = pmul (x, x);
                const P num = pmul (x, padd (pset1<P> (135135.0f), pmul (x2, padd (pset1<P> (17325.0f), pmul (x2, padd (pset1<P> (378.0f), x2))))));
                const P den = padd (pset1<P> (135135.0f), pmul (x2, padd (pset1<P> (62370.0f), pmul (x2, padd (pset1<P> (3150.0f), pmul (x2, pset1<P> (28.0f)))))));
                return pdiv (num, den);
            });
            break;
        case Activation::Hardtanh: each ([one] (P x) { return pmin (pmax (x, pnegate (one)), one); }); break;
        case Activation::ReLU: each ([] (P x) { return pmax (x, pset1<P> (0.0f)); }); break;
        case Activation::LeakyReLU:
            each ([] (P x) { return pselect (pcmp_lt (pset1<P> (0.0f), x), x, pmul (pset1<P> (0.01f), x)); });
            break;
        case Activation::Sigmoid: each ([one] (P x) { return pdiv (one, padd (one, pexp (pnegate (x)))); }); break;
        case Activation::SiLU: each ([one] (P x) { return pdiv (x, padd (one, pexp (pnegate (x)))); }); break;
    }
}


// Applies an activation in place to count floats of z (a multiple of kernels::kFrameTile) and, with
// sum, adds the result into sum (or, with assign, copies it there): the tanh in one pass on the
// instruction set's kernels (the same floats as apply_activation on plain and SSE2), the others through
// Eigen.
inline void activate_into (kernels::SimdPath path, Activation a, float* z, float* sum, long count, bool assign = false) noexcept
{
    if (a == Activation::Tanh)
    {
        kernels::tanh_into (path, z, sum, assign, count);
        return;
    }
    apply_activation (a, z, count);
    if (sum != nullptr && assign)
        std::copy_n (z, count, sum);
    else if (sum != nullptr)
        for (long i = 0; i < count; ++i)
            sum[i] += z[i];
}

// out = act (start + the products of multiply) for w.rows() rows, outStride apart; with sum (rows
// outStride apart), the result is also added into sum (or, with assign, copied there); then, with
// residual, that product of out. A tanh runs inside the product's tiles where the instruction set
// allows (with the residual too, for a few rows): the same floats as the separate passes.
inline void multiply_activate (kernels::SimdPath path, Activation a, const kernels::PackedTaps& w, const float* const* x, long xStride,
                               const kernels::Start& start, float* out, long outStride, int frames, float* sum = nullptr,
                               bool assign = false, const kernels::Residual* residual = nullptr) noexcept
{
    if (a == Activation::Tanh && kernels::fused (path))
    {
        const bool residualInTiles = residual != nullptr && w.rows() <= kernels::kRowTile;
        kernels::multiply_tanh (path, w, x, xStride, start, out, outStride, frames, sum, assign, residualInTiles ? residual : nullptr);
        if (residualInTiles)
            return;
    }
    else
    {
        kernels::multiply (path, w, x, xStride, start, out, outStride, frames);
        for (int r = 0; r < w.rows(); ++r)
            activate_into (path, a, out + r * outStride, sum != nullptr ? sum + r * outStride : nullptr, frames, assign);
    }
    if (residual != nullptr)
    {
        const float* in = out;
        kernels::multiply (path, *residual->w, &in, outStride, residual->start, residual->out, residual->outStride, frames);
    }
}

} // namespace nam
