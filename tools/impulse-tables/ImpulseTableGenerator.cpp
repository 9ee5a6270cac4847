#include "ImpulseTableGenerator.h"

#include "resources/generators/GeneratedSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

namespace vandrel::impulse
{
namespace
{
    // splitmix64: a tiny generator with a fixed output sequence on every platform.
    struct NoiseSource
    {
        explicit NoiseSource (std::uint64_t seed) : state (seed) {}

        // Uniform in [-1, 1).
        double next() noexcept
        {
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            return (double) (z >> 11) * 0x1.0p-52 - 1.0;
        }

        std::uint64_t state;
    };

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

        void run (std::vector<double>& x) const noexcept
        {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (auto& v : x)
            {
                const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = v;
                y2 = y1;
                y1 = y;
                v = y;
            }
        }
    };

    Biquad design (const Band& band)
    {
        const double w0 = 2.0 * std::numbers::pi * band.frequency / tableRate;
        const double c = std::cos (w0), s = std::sin (w0);
        const double alpha = s / (2.0 * band.q);
        const double A = std::pow (10.0, band.gainDb / 40.0);
        const double rootA2Alpha = 2.0 * std::sqrt (A) * alpha;

        double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
        switch (band.type)
        {
            case BandType::lowPass:
                b0 = b2 = (1.0 - c) / 2.0; b1 = 1.0 - c;
                a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
                break;
            case BandType::highPass:
                b0 = b2 = (1.0 + c) / 2.0; b1 = -(1.0 + c);
                a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
                break;
            case BandType::peak:
                b0 = 1.0 + alpha * A; b1 = -2.0 * c; b2 = 1.0 - alpha * A;
                a0 = 1.0 + alpha / A; a1 = -2.0 * c; a2 = 1.0 - alpha / A;
                break;
            case BandType::lowShelf:
                b0 = A * ((A + 1) - (A - 1) * c + rootA2Alpha);
                b1 = 2 * A * ((A - 1) - (A + 1) * c);
                b2 = A * ((A + 1) - (A - 1) * c - rootA2Alpha);
                a0 = (A + 1) + (A - 1) * c + rootA2Alpha;
                a1 = -2 * ((A - 1) + (A + 1) * c);
                a2 = (A + 1) + (A - 1) * c - rootA2Alpha;
                break;
            case BandType::highShelf:
                b0 = A * ((A + 1) + (A - 1) * c + rootA2Alpha);
                b1 = -2 * A * ((A - 1) + (A + 1) * c);
                b2 = A * ((A + 1) + (A - 1) * c - rootA2Alpha);
                a0 = (A + 1) - (A - 1) * c + rootA2Alpha;
                a1 = 2 * ((A - 1) - (A + 1) * c);
                a2 = (A + 1) - (A - 1) * c - rootA2Alpha;
                break;
            case BandType::none:
                break;
        }
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    bool isIdentifier (const char* id)
    {
        if (id == nullptr || *id == 0 || ! (std::isalpha ((unsigned char) *id) || *id == '_'))
            return false;
        for (const char* p = id; *p != 0; ++p)
            if (! (std::isalnum ((unsigned char) *p) || *p == '_'))
                return false;
        return true;
    }

    std::string checkVoicing (const Voicing& v, int regionLength, const char* name)
    {
        auto bad = [name] (const std::string& what) { return std::string (name) + ": " + what; };
        if (v.length < 0 || v.length > regionLength)
            return bad ("length must be 0 .. " + std::to_string (regionLength));
        for (double x : { v.direct, v.noise, v.decayMs, v.fadeMs, v.level, v.levelAtHz })
            if (! std::isfinite (x))
                return bad ("every number must be finite");
        if (! (v.decayMs > 0.0) || v.fadeMs < 0.0 || ! (v.level > 0.0))
            return bad ("decay and level must be above 0, fade at least 0");
        if (v.levelAtHz < 0.0 || v.levelAtHz >= tableRate / 2)
            return bad ("levelAtHz must lie in 0 .. 22050");
        for (const auto& band : v.bands)
        {
            if (band.type == BandType::none)
                continue;
            if (! (band.frequency > 0.0 && band.frequency < tableRate / 2) || ! (band.q > 0.0) || ! std::isfinite (band.gainDb)
                || ! std::isfinite (band.q))
                return bad ("a band needs 0 < frequency < 22050, q > 0 and a finite gain");
        }
        double previous = 0.0;
        for (const auto& point : v.curve)
        {
            if (! (point.frequency > previous && point.frequency < tableRate / 2) || ! std::isfinite (point.gainDb))
                return bad ("curve points need rising frequencies below 22050 and finite gains");
            previous = point.frequency;
        }
        if (! v.leadingTaps.empty() && v.curve.empty())
            return bad ("leading taps need a curve");
        if ((int) v.leadingTaps.size() > v.length)
            return bad ("more leading taps than samples");
        if (v.tapSum && (v.curve.empty() || ! std::isfinite (*v.tapSum)))
            return bad ("a tap sum needs a curve and a finite value");
        for (double tap : v.leadingTaps)
            if (! std::isfinite (tap))
                return bad ("every number must be finite");
        return {};
    }

    using Complex = std::complex<double>;

    // In-place radix-2 transform of a power-of-two length; `inverse` conjugates the twiddles and divides by
    // the length.
    void fft (std::vector<Complex>& x, bool inverse)
    {
        const size_t n = x.size();
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (x[i], x[j]);
        }
        std::vector<Complex> twiddles (n / 2);
        for (size_t k = 0; k < n / 2; ++k)
            twiddles[k] = std::polar (1.0, (inverse ? 2.0 : -2.0) * std::numbers::pi * (double) k / (double) n);

        for (size_t length = 2; length <= n; length <<= 1)
        {
            const size_t stride = n / length;
            for (size_t start = 0; start < n; start += length)
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const Complex a = x[start + k], b = twiddles[k * stride] * x[start + k + length / 2];
                    x[start + k] = a + b;
                    x[start + k + length / 2] = a - b;
                }
        }
        if (inverse)
            for (auto& v : x)
                v /= (double) n;
    }

    // Linear magnitude of the voicing's curve at a frequency: dB linear in log frequency between points;
    // below the first point flat, or, with a tap sum, dB linear in frequency from the sum's level at 0 Hz.
    double curveMagnitude (const Voicing& v, double frequency)
    {
        const auto curve = v.curve;
        double db = curve.front().gainDb;
        if (v.tapSum && *v.tapSum != 0.0 && frequency < curve.front().frequency)
        {
            const double dcDb = 20.0 * std::log10 (std::abs (*v.tapSum));
            db = dcDb + (curve.front().gainDb - dcDb) * frequency / curve.front().frequency;
        }
        else if (curve.size() >= 2 && frequency > curve.front().frequency)
        {
            size_t i = 1;
            while (i + 1 < curve.size() && frequency > curve[i].frequency)
                ++i;
            const auto& a = curve[i - 1];
            const auto& b = curve[i];
            const double position = std::log (frequency / a.frequency) / std::log (b.frequency / a.frequency);
            db = a.gainDb + (b.gainDb - a.gainDb) * position;
        }
        return std::pow (10.0, db / 20.0);
    }

    constexpr size_t fitLength = 8192; // transform length of the fit: 5.4 Hz bins
    constexpr int fitRounds = 60; // the alternation settles within about 50

    // The fitted response of a voicing with a curve (see Voicing).
    std::vector<double> fitCurve (const Voicing& v)
    {
        std::vector<double> target (fitLength);
        for (size_t k = 0; k <= fitLength / 2; ++k)
            target[k] = target[(fitLength - k) % fitLength] = curveMagnitude (v, tableRate * (double) k / (double) fitLength);

        // Minimum phase through the folded real cepstrum.
        std::vector<Complex> x (fitLength);
        for (size_t k = 0; k < fitLength; ++k)
            x[k] = std::log (std::max (target[k], 1.0e-12));
        fft (x, true);
        for (size_t n = 1; n < fitLength / 2; ++n)
            x[n] *= 2.0;
        for (size_t n = fitLength / 2 + 1; n < fitLength; ++n)
            x[n] = 0.0;
        fft (x, false);
        for (auto& value : x)
            value = std::exp (value);
        fft (x, true);

        // The window of the response: `length` samples, the last ones faded.
        std::vector<double> window ((size_t) v.length, 1.0);
        const int fade = std::clamp ((int) std::lround (v.fadeMs * tableRate / 1000.0), 0, v.length);
        for (int k = 0; k < fade; ++k)
            window[(size_t) (v.length - fade + k)] = 0.5 * (1.0 + std::cos (std::numbers::pi * (k + 1) / (fade + 1)));

        auto restrict = [&]
        {
            for (size_t n = 0; n < fitLength; ++n)
                x[n] = n < window.size() ? x[n].real() * window[n] : 0.0;
            for (size_t n = 0; n < v.leadingTaps.size(); ++n)
                x[n] = v.leadingTaps[n];
        };

        for (int round = 0; round < fitRounds; ++round)
        {
            restrict();
            fft (x, false);
            for (size_t k = 0; k < fitLength; ++k)
            {
                const double magnitude = std::abs (x[k]);
                x[k] = magnitude > 0.0 ? x[k] * (target[k] / magnitude) : Complex (target[k]);
            }
            if (v.tapSum)
                x[0] = *v.tapSum;
            fft (x, true);
        }
        restrict();

        std::vector<double> out ((size_t) v.length);
        for (size_t n = 0; n < out.size(); ++n)
            out[n] = x[n].real();
        return out;
    }


    // The voiced response: `length` samples (the rest of the region stays 0).
    std::vector<double> voice (const Voicing& v, std::uint64_t streamSeed, std::string& error, const char* name)
    {
        std::vector<double> x ((size_t) v.length, 0.0);
        if (v.length == 0)
            return x;
        if (! v.curve.empty())
            return fitCurve (v);

        NoiseSource noise (streamSeed);
        const double decaySamples = v.decayMs * tableRate / 1000.0;
        for (int n = 0; n < v.length; ++n)
            x[(size_t) n] = (n == 0 ? v.direct : 0.0) + v.noise * noise.next() * std::exp (-n / decaySamples);

        for (const auto& band : v.bands)
            if (band.type != BandType::none)
                design (band).run (x);

        // Raised-cosine fade over the last samples; it stays above 0 up to the last one.
        const int fade = std::clamp ((int) std::lround (v.fadeMs * tableRate / 1000.0), 0, v.length);
        for (int k = 0; k < fade; ++k)
            x[(size_t) (v.length - fade + k)] *= 0.5 * (1.0 + std::cos (std::numbers::pi * (k + 1) / (fade + 1)));

        double reference = 0.0;
        if (v.levelAtHz > 0.0)
        {
            std::complex<double> sum;
            const double w = 2.0 * std::numbers::pi * v.levelAtHz / tableRate;
            for (size_t n = 0; n < x.size(); ++n)
                sum += x[n] * std::polar (1.0, -w * (double) n);
            reference = std::abs (sum);
        }
        else
        {
            const auto peak = std::max_element (x.begin(), x.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
            reference = *peak; // signed: the largest sample comes out positive
        }

        if (! std::isfinite (reference) || reference == 0.0)
        {
            error = std::string (name) + ": the voicing gives no signal to scale";
            return {};
        }

        const double scale = v.level / reference;
        for (auto& s : x)
            s *= scale;
        return x;
    }

    struct Span
    {
        int begin, end;
    };

    Span regionOf (const TableRecipe& recipe, const Constraint& c)
    {
        switch (c.region)
        {
            case Region::irA: return { 0, recipe.irALength };
            case Region::irB: return { irBOffset, irBOffset + irBLength };
            case Region::table: break;
        }
        if (c.index < 0 || c.index >= tableSize)
            return { 0, 0 };
        if (c.kind == ConstraintKind::zeroFrom)
            return c.index < irBOffset ? Span { 0, irBOffset } : Span { irBOffset, irBOffset + irBLength };
        return { c.index, c.index + 1 };
    }

    int largestMagnitude (const Table& t, Span s)
    {
        int best = s.begin;
        for (int i = s.begin; i < s.end; ++i)
            if (std::abs (t[(size_t) i]) > std::abs (t[(size_t) best]))
                best = i;
        return best;
    }

    bool isPeak (const Constraint& c) noexcept
    {
        return c.kind == ConstraintKind::peak || c.kind == ConstraintKind::negativePeak;
    }

    std::string describe (const TableRecipe& recipe, int constraintIndex, const std::string& what)
    {
        return std::string (recipe.id) + ", constraint " + std::to_string (constraintIndex) + ": " + what;
    }

    std::string checkConstraintShape (const TableRecipe& recipe, const Constraint& c, int number)
    {
        if (c.kind == ConstraintKind::none)
            return {};
        if (! std::isfinite (c.value))
            return describe (recipe, number, "value must be finite");

        const auto s = regionOf (recipe, c);
        if (s.end <= s.begin)
            return describe (recipe, number, "names no floats");

        switch (c.kind)
        {
            case ConstraintKind::peak:
            case ConstraintKind::negativePeak:
                if (c.region == Region::table)
                    return describe (recipe, number, "a peak needs the region irA or irB");
                if (c.kind == ConstraintKind::peak && ! (c.value > 0.0))
                    return describe (recipe, number, "a peak must be above 0");
                if (c.kind == ConstraintKind::negativePeak && ! (c.value < 0.0))
                    return describe (recipe, number, "a negative peak must be below 0");
                if (c.index >= 0 && (c.index < s.begin || c.index >= s.end))
                    return describe (recipe, number, "the peak's float lies outside its region");
                break;
            case ConstraintKind::zeroFrom:
            case ConstraintKind::value:
                if (c.region != Region::table || c.index < 0 || c.index >= tableSize)
                    return describe (recipe, number, "needs a float index 0 .. 2048 and the region table");
                break;
            case ConstraintKind::unitImpulse:
                if (c.region == Region::table)
                    return describe (recipe, number, "a unit impulse needs the region irA or irB");
                break;
            case ConstraintKind::energy:
            case ConstraintKind::sum:
            {
                if (c.region == Region::table)
                    return describe (recipe, number, "an energy or sum needs the region irA or irB");
                if (! (c.precision > 0.0) || ! std::isfinite (c.precision))
                    return describe (recipe, number, "an energy or sum needs a precision above 0");
                bool peakBefore = false;
                for (int i = 0; i < number; ++i)
                    peakBefore = peakBefore || (isPeak (recipe.constraints[(size_t) i])
                                                && recipe.constraints[(size_t) i].region == c.region);
                if (! peakBefore)
                    return describe (recipe, number, "an energy or sum needs a peak of its region before it");
                break;
            }
            case ConstraintKind::sameAsIrA:
                if (c.region != Region::irB)
                    return describe (recipe, number, "only IR B can repeat IR A");
                break;
            case ConstraintKind::irAFrom:
            {
                if (c.region != Region::irA || c.source == nullptr || c.source == &recipe)
                    return describe (recipe, number, "IR A can come only from another recipe's IR A");
                if (c.source->irALength != recipe.irALength)
                    return describe (recipe, number, "the IR A it takes must have the same length");
                for (const auto& theirs : c.source->constraints)
                    if (theirs.kind == ConstraintKind::irAFrom)
                        return describe (recipe, number, "the IR A it takes comes from a third table");
                break;
            }
            case ConstraintKind::rootSumSquare:
                if (c.region == Region::table)
                    return describe (recipe, number, "a root-sum-square needs the region irA or irB");
                if (! (c.value > 0.0) || ! (c.precision > 0.0) || ! std::isfinite (c.precision))
                    return describe (recipe, number, "a root-sum-square needs a value and a precision above 0");
                break;
            case ConstraintKind::magnitude:
                if (c.region == Region::table)
                    return describe (recipe, number, "a magnitude needs the region irA or irB");
                if (! (c.precision > 0.0) || ! std::isfinite (c.precision))
                    return describe (recipe, number, "a magnitude needs a precision above 0");
                if (! (c.frequency > 0.0 && c.frequency < tableRate / 2))
                    return describe (recipe, number, "a magnitude needs 0 < frequency < 22050");
                break;
            case ConstraintKind::pastIrANotZero:
                if (c.region != Region::irA || recipe.irALength >= irBOffset || c.value == 0.0)
                    return describe (recipe, number, "needs the region irA, an IR A length below 1024 and a level");
                break;
            case ConstraintKind::none:
                break;
        }
        return {};
    }

    // Floats 0 .. 1023 of the source's table (its IR A and the zeros after it); empty with a message when the
    // source cannot be generated.
    std::string irAOfSource (const TableRecipe& recipe, const Constraint& c, int number, Table& sourceTable)
    {
        std::string problem;
        if (c.source == nullptr)
            return describe (recipe, number, "names no table to take IR A from");
        if (! generate (*c.source, sourceTable, problem))
            return describe (recipe, number, "the table it takes IR A from fails: " + problem);
        return {};
    }

    double regionMagnitudeDb (const Table& t, Span s, double frequency)
    {
        return 20.0 * std::log10 (magnitudeAt (std::span<const float> (t.data() + s.begin, (size_t) (s.end - s.begin)), frequency));
    }

    bool hasMagnitudes (const TableRecipe& recipe, Region region)
    {
        for (const auto& c : recipe.constraints)
            if (c.kind == ConstraintKind::magnitude && c.region == region)
                return true;
        return false;
    }

    struct Measures
    {
        double energyDb, sum;
    };

    // Over the region's floats as stored, summed in double.
    Measures measure (const Table& t, Span s)
    {
        double squares = 0.0, sum = 0.0;
        for (int i = s.begin; i < s.end; ++i)
        {
            squares += (double) t[(size_t) i] * (double) t[(size_t) i];
            sum += (double) t[(size_t) i];
        }
        return { 10.0 * std::log10 (squares), sum };
    }

    // The figure as given: the measured value rounds to it at its precision.
    bool roundsTo (double measured, const Constraint& c)
    {
        return std::abs (measured - c.value) < c.precision / 2.0;
    }

    // Meets a region's energy and sum together. The peak float stays; every other float x becomes
    // a x + b w, with w an exponential decay that starts after the peak and fades out by the region's end.
    // The shortest decay that meets both figures with a > 0 and keeps every other float below the peak wins.
    std::string fitMeasures (const TableRecipe& recipe, Region region, int number, Table& t)
    {
        const Constraint *peak = nullptr, *energy = nullptr, *sum = nullptr;
        for (const auto& c : recipe.constraints)
        {
            if (c.region != region)
                continue;
            if (isPeak (c) && peak == nullptr)
                peak = &c;
            else if (c.kind == ConstraintKind::energy && energy == nullptr)
                energy = &c;
            else if (c.kind == ConstraintKind::sum && sum == nullptr)
                sum = &c;
        }

        const auto s = regionOf (recipe, *peak);
        const int p = peak->index >= 0 ? peak->index : largestMagnitude (t, s);
        const double v = t[(size_t) p];
        const double targetSum = sum != nullptr ? sum->value - v : 0.0;
        const double targetSquares = energy != nullptr ? std::pow (10.0, energy->value / 10.0) - v * v : 0.0;
        if (energy != nullptr && ! (targetSquares > 0.0))
            return describe (recipe, number, "the energy lies below the peak's own");

        const auto n = (size_t) (s.end - s.begin);
        std::vector<double> x (n), w (n, 0.0);
        for (size_t i = 0; i < n; ++i)
            x[i] = s.begin + (int) i == p ? 0.0 : (double) t[(size_t) s.begin + i];

        const int tailLength = s.end - p - 1;
        for (double decay : { 4.0, 8.0, 16.0, 32.0, 64.0, 128.0, 256.0 })
        {
            for (int k = 0; k < tailLength; ++k)
            {
                const double fade = std::cos (0.5 * std::numbers::pi * k / tailLength);
                w[(size_t) (p + 1 + k - s.begin)] = std::exp (-k / decay) * fade * fade;
            }

            double sx = 0, sw = 0, xx = 0, xw = 0, ww = 0;
            for (size_t i = 0; i < n; ++i)
            {
                sx += x[i];
                sw += w[i];
                xx += x[i] * x[i];
                xw += x[i] * w[i];
                ww += w[i] * w[i];
            }

            double a = 1.0, b = 0.0;
            if (sum != nullptr && energy != nullptr)
            {
                // b follows a along the sum's line; the energy is then a quadratic in a.
                if (! (sw > 0.0))
                    continue;
                const double b0 = targetSum / sw, b1 = -sx / sw;
                const double qa = xx + 2.0 * b1 * xw + b1 * b1 * ww;
                const double qb = 2.0 * b0 * (xw + b1 * ww);
                const double qc = b0 * b0 * ww - targetSquares;
                const double discriminant = qb * qb - 4.0 * qa * qc;
                if (! (qa > 0.0) || discriminant < 0.0)
                    continue;
                a = (-qb + std::sqrt (discriminant)) / (2.0 * qa);
                b = b0 + b1 * a;
            }
            else if (sum != nullptr)
            {
                if (! (sw > 0.0))
                    continue;
                b = (targetSum - sx) / sw;
            }
            else
            {
                if (! (xx > 0.0))
                    return describe (recipe, number, "nothing but the peak to carry the energy");
                a = std::sqrt (targetSquares / xx);
            }
            if (! (a > 0.0) || ! std::isfinite (b))
                continue;

            Table fitted = t;
            bool belowPeak = true;
            for (size_t i = 0; i < n; ++i)
            {
                if (s.begin + (int) i == p)
                    continue;
                const auto y = (float) (a * x[i] + b * w[i]);
                fitted[(size_t) s.begin + i] = y;
                belowPeak = belowPeak && std::abs (y) < std::abs ((float) v);
            }
            const auto got = measure (fitted, s);
            if (belowPeak && (energy == nullptr || roundsTo (got.energyDb, *energy)) && (sum == nullptr || roundsTo (got.sum, *sum)))
            {
                t = fitted;
                return {};
            }
        }
        return describe (recipe, number, "no decay after the peak meets both the energy and the sum");
    }

    // Applies magnitude or sum constraint `number` together with the earlier ones of its region (see
    // Constraint): the least-squares change of the free floats that meets every one of them exactly.
    std::string fitRegion (const TableRecipe& recipe, int number, Table& t)
    {
        const auto& own = recipe.constraints[(size_t) number];
        const auto s = regionOf (recipe, own);

        std::vector<bool> free ((size_t) (s.end - s.begin), true);
        // One row per real equation: coefficients over the region's floats and the value it must reach.
        std::vector<std::vector<double>> rows;
        std::vector<double> targets;

        for (int i = 0; i <= number; ++i)
        {
            const auto& c = recipe.constraints[(size_t) i];
            const auto other = regionOf (recipe, c);
            const bool inRegion = other.begin >= s.begin && other.end <= s.end;
            if (c.kind == ConstraintKind::value && c.index >= s.begin && c.index < s.end)
                free[(size_t) (c.index - s.begin)] = false;
            else if (c.kind == ConstraintKind::peak && c.index >= 0 && inRegion)
                free[(size_t) (c.index - s.begin)] = false;
            else if (c.kind == ConstraintKind::zeroFrom && c.index >= s.begin && c.index < s.end)
                std::fill (free.begin() + (c.index - s.begin), free.end(), false);
            else if ((c.kind == ConstraintKind::sum || c.kind == ConstraintKind::magnitude) && c.region == own.region)
            {
                if (c.kind == ConstraintKind::sum)
                {
                    rows.emplace_back ((size_t) (s.end - s.begin), 1.0);
                    targets.push_back (c.value);
                    continue;
                }
                // The complex response at the frequency keeps its phase and takes the magnitude.
                const double w = 2.0 * std::numbers::pi * c.frequency / tableRate;
                std::vector<double> re ((size_t) (s.end - s.begin)), im (re.size());
                Complex present;
                for (size_t n = 0; n < re.size(); ++n)
                {
                    re[n] = std::cos (w * (double) n);
                    im[n] = -std::sin (w * (double) n);
                    present += (double) t[(size_t) s.begin + n] * Complex (re[n], im[n]);
                }
                const double phase = std::abs (present) > 0.0 ? std::arg (present) : 0.0;
                const Complex wanted = std::polar (std::pow (10.0, c.value / 20.0), phase);
                rows.push_back (std::move (re));
                targets.push_back (wanted.real());
                rows.push_back (std::move (im));
                targets.push_back (wanted.imag());
            }
        }

        // Least-norm change d of the free floats with C d = r: d = C^T (C C^T)^-1 r.
        const size_t m = rows.size();
        std::vector<double> residual (m), gram (m * m, 0.0);
        for (size_t r = 0; r < m; ++r)
        {
            double present = 0.0;
            for (size_t n = 0; n < free.size(); ++n)
                present += rows[r][n] * (double) t[(size_t) s.begin + n];
            residual[r] = targets[r] - present;
            for (size_t q = 0; q <= r; ++q)
            {
                double dot = 0.0;
                for (size_t n = 0; n < free.size(); ++n)
                    if (free[n])
                        dot += rows[r][n] * rows[q][n];
                gram[r * m + q] = gram[q * m + r] = dot;
            }
        }

        // Gaussian elimination with partial pivoting; `residual` becomes the solution.
        for (size_t col = 0; col < m; ++col)
        {
            size_t pivot = col;
            for (size_t r = col + 1; r < m; ++r)
                if (std::abs (gram[r * m + col]) > std::abs (gram[pivot * m + col]))
                    pivot = r;
            if (! (std::abs (gram[pivot * m + col]) > 1.0e-12 * std::abs (gram[col * m + col]) + 1.0e-300))
                return describe (recipe, number, "the sums and magnitudes of the region cannot hold together");
            if (pivot != col)
            {
                for (size_t q = 0; q < m; ++q)
                    std::swap (gram[pivot * m + q], gram[col * m + q]);
                std::swap (residual[pivot], residual[col]);
            }
            for (size_t r = 0; r < m; ++r)
            {
                if (r == col)
                    continue;
                const double factor = gram[r * m + col] / gram[col * m + col];
                for (size_t q = col; q < m; ++q)
                    gram[r * m + q] -= factor * gram[col * m + q];
                residual[r] -= factor * residual[col];
            }
        }
        for (size_t r = 0; r < m; ++r)
            residual[r] /= gram[r * m + r];

        for (size_t n = 0; n < free.size(); ++n)
        {
            if (! free[n])
                continue;
            double change = 0.0;
            for (size_t r = 0; r < m; ++r)
                change += rows[r][n] * residual[r];
            t[(size_t) s.begin + n] = (float) ((double) t[(size_t) s.begin + n] + change);
        }
        return {};
    }

    // Whether an energy or sum constraint is the first of its region's, the one that runs the fit.
    bool firstMeasureOfRegion (const TableRecipe& recipe, int number)
    {
        const auto region = recipe.constraints[(size_t) number].region;
        for (int i = 0; i < number; ++i)
        {
            const auto& c = recipe.constraints[(size_t) i];
            if (c.region == region && (c.kind == ConstraintKind::energy || c.kind == ConstraintKind::sum))
                return false;
        }
        return true;
    }

    double rootSumSquare (const Table& t, Span s)
    {
        double squares = 0.0;
        for (int i = s.begin; i < s.end; ++i)
            squares += (double) t[(size_t) i] * (double) t[(size_t) i];
        return std::sqrt (squares);
    }

    // Scales the region's free floats (not pinned by an earlier value or indexed peak) so that the
    // region's root-sum-square meets the figure.
    std::string scaleToRootSumSquare (const TableRecipe& recipe, int number, Table& t)
    {
        const auto& own = recipe.constraints[(size_t) number];
        const auto s = regionOf (recipe, own);
        std::vector<bool> pinned ((size_t) (s.end - s.begin), false);
        for (int i = 0; i < number; ++i)
        {
            const auto& c = recipe.constraints[(size_t) i];
            if ((c.kind == ConstraintKind::value || (isPeak (c) && c.index >= 0)) && c.index >= s.begin && c.index < s.end)
                pinned[(size_t) (c.index - s.begin)] = true;
        }

        double fixedSquares = 0.0, freeSquares = 0.0;
        for (int i = s.begin; i < s.end; ++i)
        {
            const double x = t[(size_t) i];
            (pinned[(size_t) (i - s.begin)] ? fixedSquares : freeSquares) += x * x;
        }
        const double wanted = own.value * own.value - fixedSquares;
        if (! (wanted > 0.0) || ! (freeSquares > 0.0))
            return describe (recipe, number, "the pinned floats leave no room for the root-sum-square");

        const double scale = std::sqrt (wanted / freeSquares);
        for (int i = s.begin; i < s.end; ++i)
            if (! pinned[(size_t) (i - s.begin)])
                t[(size_t) i] = (float) (t[(size_t) i] * scale);
        return {};
    }

    // Empty when the constraint could be applied.
    std::string apply (const TableRecipe& recipe, const Constraint& c, int number, Table& t)
    {
        const auto s = regionOf (recipe, c);
        switch (c.kind)
        {
            case ConstraintKind::peak:
            case ConstraintKind::negativePeak:
            {
                int at = largestMagnitude (t, s);
                if (c.index >= 0 && c.index != at)
                {
                    // Moves the response so that its largest sample lands on the float asked for.
                    const int shift = c.index - at;
                    Table moved = t;
                    for (int i = s.begin; i < s.end; ++i)
                    {
                        const int from = i - shift;
                        moved[(size_t) i] = from >= s.begin && from < s.end ? t[(size_t) from] : 0.0f;
                    }
                    t = moved;
                    at = c.index;
                }
                if (t[(size_t) at] == 0.0f)
                    return describe (recipe, number, "the region is silent: no peak to scale");
                // The scale's sign turns the response over when the peak asked for has the other sign.
                const double scale = c.value / (double) t[(size_t) at];
                const float limit = (float) std::abs (c.value);
                for (int i = s.begin; i < s.end; ++i)
                    t[(size_t) i] = std::clamp ((float) (t[(size_t) i] * scale), -limit, limit);
                t[(size_t) at] = (float) c.value;
                break;
            }
            case ConstraintKind::zeroFrom:
                std::fill (t.begin() + c.index, t.begin() + s.end, 0.0f);
                break;
            case ConstraintKind::unitImpulse:
                std::fill (t.begin() + s.begin, t.begin() + s.end, 0.0f);
                t[(size_t) s.begin] = 1.0f;
                break;
            case ConstraintKind::value:
                t[(size_t) c.index] = (float) c.value;
                break;
            case ConstraintKind::energy:
            case ConstraintKind::sum:
                if (c.kind == ConstraintKind::sum && hasMagnitudes (recipe, c.region))
                    return fitRegion (recipe, number, t);
                if (firstMeasureOfRegion (recipe, number))
                    return fitMeasures (recipe, c.region, number, t);
                break;
            case ConstraintKind::magnitude:
                return fitRegion (recipe, number, t);
            case ConstraintKind::rootSumSquare:
                return scaleToRootSumSquare (recipe, number, t);
            case ConstraintKind::sameAsIrA:
                std::copy (t.begin(), t.begin() + irBOffset, t.begin() + irBOffset);
                break;
            case ConstraintKind::irAFrom:
            {
                Table source;
                if (auto problem = irAOfSource (recipe, c, number, source); ! problem.empty())
                    return problem;
                std::copy (source.begin(), source.begin() + irBOffset, t.begin());
                break;
            }
            case ConstraintKind::pastIrANotZero:
            {
                // Magnitudes from a quarter of |value| up, each with a random sign: never 0.
                NoiseSource noise (recipe.seed ^ 0x5061737449724141ull);
                const double most = std::abs (c.value);
                for (int i = recipe.irALength; i < irBOffset; ++i)
                {
                    const double u = noise.next();
                    t[(size_t) i] = (float) std::copysign (most * (0.25 + 0.75 * std::abs (u)), u);
                }
                break;
            }
            case ConstraintKind::none:
                break;
        }
        return {};
    }

    std::string formatFloat (float v)
    {
        char text[40];
        std::snprintf (text, sizeof (text), "%.9g", (double) v);
        std::string s (text);
        if (s.find_first_of (".en") == std::string::npos)
            s += ".0";
        return s + "f";
    }

    bool writeFile (const std::filesystem::path& path, const std::string& content, std::string& error)
    {
        if (vandrel::tools::replaceFile (path, content))
            return true;
        error = "cannot write " + path.string();
        return false;
    }
} // namespace

double magnitudeAt (std::span<const float> response, double frequency)
{
    std::complex<double> sum;
    const double w = 2.0 * std::numbers::pi * frequency / tableRate;
    for (size_t n = 0; n < response.size(); ++n)
        sum += (double) response[n] * std::polar (1.0, -w * (double) n);
    return std::abs (sum);
}

bool generate (const TableRecipe& recipe, Table& out, std::string& error)
{
    error.clear(); // the voicing steps report through it
    if (! isIdentifier (recipe.id))
    {
        error = "table id must be a C++ identifier";
        return false;
    }
    if (recipe.alias != nullptr && (! isIdentifier (recipe.alias) || std::string_view (recipe.alias) == recipe.id))
    {
        error = std::string (recipe.id) + ": an alias must be a C++ identifier other than the id";
        return false;
    }
    if (recipe.irALength < 1 || recipe.irALength > irBOffset)
    {
        error = std::string (recipe.id) + ": IR A length must be 1 .. 1024";
        return false;
    }
    for (const auto& [voicing, length, name] : { std::tuple { &recipe.irA, recipe.irALength, "IR A" },
                                                 std::tuple { &recipe.irB, irBLength, "IR B" } })
    {
        if (auto problem = checkVoicing (*voicing, length, name); ! problem.empty())
        {
            error = std::string (recipe.id) + ", " + problem;
            return false;
        }
    }
    for (int i = 0; i < maxConstraints; ++i)
    {
        if (auto problem = checkConstraintShape (recipe, recipe.constraints[(size_t) i], i); ! problem.empty())
        {
            error = problem;
            return false;
        }
    }

    out.fill (0.0f);
    const auto a = voice (recipe.irA, recipe.seed * 2, error, "IR A");
    const auto b = voice (recipe.irB, recipe.seed * 2 + 1, error, "IR B");
    if (! error.empty())
    {
        error = std::string (recipe.id) + ", " + error;
        return false;
    }
    std::transform (a.begin(), a.end(), out.begin(), [] (double v) { return (float) v; });
    std::transform (b.begin(), b.end(), out.begin() + irBOffset, [] (double v) { return (float) v; });

    for (int i = 0; i < maxConstraints; ++i)
    {
        error = apply (recipe, recipe.constraints[(size_t) i], i, out);
        if (! error.empty())
            return false;
    }

    error = checkConstraints (recipe, out);
    return error.empty();
}

std::string checkConstraints (const TableRecipe& recipe, const Table& t)
{
    for (float v : t)
        if (! std::isfinite (v))
            return std::string (recipe.id) + ": a float is not finite";

    // Floats past the IR A length are 0 unless a constraint says what they hold (data of their own, or those
    // of the table IR A comes from, which its own check compares).
    const bool pastIrAHoldsData = std::any_of (recipe.constraints.begin(), recipe.constraints.end(), [] (const Constraint& c)
                                               { return c.kind == ConstraintKind::pastIrANotZero || c.kind == ConstraintKind::irAFrom; });
    for (int i = recipe.irALength; i < irBOffset && ! pastIrAHoldsData; ++i)
        if (t[(size_t) i] != 0.0f)
            return std::string (recipe.id) + ": float " + std::to_string (i) + " lies past the IR A length and is not 0";

    for (int number = 0; number < maxConstraints; ++number)
    {
        const auto& c = recipe.constraints[(size_t) number];
        const auto s = regionOf (recipe, c);
        switch (c.kind)
        {
            case ConstraintKind::peak:
            case ConstraintKind::negativePeak:
            {
                const int at = c.index >= 0 ? c.index : largestMagnitude (t, s);
                const float peak = (float) c.value;
                if (t[(size_t) at] != peak || std::abs (t[(size_t) largestMagnitude (t, s)]) != std::abs (peak))
                    return describe (recipe, number, "the largest |x| is not the peak asked for");
                break;
            }
            case ConstraintKind::zeroFrom:
                for (int i = c.index; i < s.end; ++i)
                    if (t[(size_t) i] != 0.0f)
                        return describe (recipe, number, "float " + std::to_string (i) + " is not 0");
                if (c.index > s.begin && t[(size_t) (c.index - 1)] == 0.0f)
                    return describe (recipe, number, "the float before the zeros is 0 too");
                break;
            case ConstraintKind::unitImpulse:
                for (int i = s.begin; i < s.end; ++i)
                    if (t[(size_t) i] != (i == s.begin ? 1.0f : 0.0f))
                        return describe (recipe, number, "the region is not a unit impulse");
                break;
            case ConstraintKind::value:
                if (t[(size_t) c.index] != (float) c.value)
                    return describe (recipe, number, "float " + std::to_string (c.index) + " does not hold its value");
                break;
            case ConstraintKind::energy:
                if (! roundsTo (measure (t, s).energyDb, c))
                    return describe (recipe, number, "the energy does not round to its figure");
                break;
            case ConstraintKind::sum:
                if (! roundsTo (measure (t, s).sum, c))
                    return describe (recipe, number, "the sum does not round to its figure");
                break;
            case ConstraintKind::sameAsIrA:
                if (! std::equal (t.begin(), t.begin() + irBOffset, t.begin() + irBOffset))
                    return describe (recipe, number, "IR B does not repeat IR A");
                break;
            case ConstraintKind::irAFrom:
            {
                Table source;
                if (auto problem = irAOfSource (recipe, c, number, source); ! problem.empty())
                    return problem;
                if (! std::equal (source.begin(), source.begin() + irBOffset, t.begin()))
                    return describe (recipe, number, "IR A differs from the table it comes from");
                break;
            }
            case ConstraintKind::rootSumSquare:
                if (! roundsTo (rootSumSquare (t, s), c))
                    return describe (recipe, number, "the root-sum-square does not round to its figure");
                break;
            case ConstraintKind::magnitude:
                if (! roundsTo (regionMagnitudeDb (t, s, c.frequency), c))
                    return describe (recipe, number, "the magnitude at " + std::to_string (c.frequency) + " Hz does not round to its figure");
                break;
            case ConstraintKind::pastIrANotZero:
                for (int i = recipe.irALength; i < irBOffset; ++i)
                    if (t[(size_t) i] == 0.0f || std::abs (t[(size_t) i]) > std::abs ((float) c.value))
                        return describe (recipe, number, "float " + std::to_string (i) + " is 0 or above its level");
                break;
            case ConstraintKind::none:
                break;
        }
    }
    return {};
}

std::string renderHeader (std::span<const TableRecipe> recipes)
{
    std::ostringstream h;
    h << "// Generated by vandrel-impulse-tables (tools/impulse-tables) from its recipes. Do not edit.\n"
         "#pragma once\n\n"
         "#include <span>\n\n"
         "namespace vandrel::impulse_tables\n{\n"
         "inline constexpr int tableSize = "
      << tableSize
      << "; // floats at 44.1 kHz: IR A, IR B from float 1024, the level value\n\n"
         "struct Entry\n{\n    const char* id;\n    const float* data;\n    int irALength;\n};\n\n";
    for (const auto& r : recipes)
    {
        h << "extern const float " << r.id << "[tableSize];\n";
        if (r.alias != nullptr)
            h << "inline constexpr const float (&" << r.alias << ")[tableSize] = " << r.id << "; // one table, two names\n";
    }
    h << "\n// Every table, in recipe order.\nstd::span<const Entry> all();\n} // namespace vandrel::impulse_tables\n";
    return h.str();
}

std::string renderSource (std::span<const TableRecipe> recipes, std::span<const Table> tables)
{
    std::ostringstream s;
    s << "// Generated by vandrel-impulse-tables (tools/impulse-tables) from its recipes. Do not edit.\n"
         "#include \"resources/ImpulseTables.h\"\n\n"
         "namespace vandrel::impulse_tables\n{\n";
    for (size_t t = 0; t < recipes.size() && t < tables.size(); ++t)
    {
        s << "const float " << recipes[t].id << "[tableSize] = {\n";
        for (int i = 0; i < tableSize; ++i)
            s << (i % 8 == 0 ? "    " : " ") << formatFloat (tables[t][(size_t) i]) << (i + 1 < tableSize ? "," : "")
              << (i % 8 == 7 || i + 1 == tableSize ? "\n" : "");
        s << "};\n\n";
    }
    s << "namespace\n{\n    const Entry entries[] = {\n";
    for (const auto& r : recipes)
        s << "        { \"" << r.id << "\", " << r.id << ", " << r.irALength << " },\n";
    s << "    };\n} // namespace\n\nstd::span<const Entry> all()\n{\n    return entries;\n}\n} // namespace vandrel::impulse_tables\n";
    return s.str();
}

bool writeTables (std::span<const TableRecipe> recipes, const std::string& folder, std::string& error)
{
    std::set<std::string> ids;
    std::vector<Table> tables (recipes.size());
    for (size_t i = 0; i < recipes.size(); ++i)
    {
        if (! generate (recipes[i], tables[i], error))
            return false;
        for (const char* name : { recipes[i].id, recipes[i].alias })
            if (name != nullptr && ! ids.insert (name).second)
            {
                error = std::string ("table id ") + name + " appears twice";
                return false;
            }
    }

    const std::filesystem::path dir (folder);
    std::error_code ec;
    std::filesystem::create_directories (dir, ec);
    if (ec || ! std::filesystem::is_directory (dir))
    {
        error = "cannot create the folder " + folder;
        return false;
    }

    return writeFile (dir / "ImpulseTables.h", renderHeader (recipes), error)
        && writeFile (dir / "ImpulseTables.cpp", renderSource (recipes, tables), error);
}
} // namespace vandrel::impulse
