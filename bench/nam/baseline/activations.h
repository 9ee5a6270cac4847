#pragma once

#include <cmath>
#include <string>

#include <Eigen/Core>

#include "baseline/dsp.h"

namespace nam_baseline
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
    auto x = m.array();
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

} // namespace nam_baseline
