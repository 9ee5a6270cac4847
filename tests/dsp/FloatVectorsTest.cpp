/*
 * Compares vector wrappers of several instruction sets with scalar C++ computed on the same
 * inputs. Macros stamp out one runner per set; a runner loads the shared input arrays vector by
 * vector and stores the results in a struct of plain arrays. A test walks a table of sets with
 * pointers to their runners, skips those this machine cannot execute, and checks the arrays
 * element by element, so a failure names the set and the lane. Lane moves and conversions are
 * mostly written out by hand instead. AVX2 and AVX-512 code may be entered only after the machine
 * check, since an unsupported instruction would end the whole test program.
 */
#include "dsp/simd/FloatVectors.h"
#include "dsp/simd/SimdPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The arithmetic primitives of every instruction set this machine runs, lane by lane against the scalar
// definitions: the same bits (NaN as NaN), fused where the set says so, the reciprocal within its 12 bits.
namespace
{
// The runners step by the set's width with no handling of a remainder, so a count that is not a
// multiple of it would load and store past the ends: with 60 elements and eight lanes, the vector
// at 56 would reach element 63.
constexpr int count = 64;  // a whole number of vectors of every set

struct Outputs
{
    // Slot i holds the result for input element i. The run_ function sizes and zeroes all seven
    // vectors but fills the first three; full_ writes the other four through raw pointers and
    // sizes nothing itself.
    std::vector<float> div, mulAdd, negMulAdd, min, abs, withSignOf, reciprocal;
};

// The arithmetic every set has (a template cannot name a namespace, hence the macros).
#define VANDREL_RUN_SET(set, attribute)                                                                 \
    attribute void run_##set (const float* a, const float* b, const float* c, Outputs& out)                 \
    {                                                                                                         \
        namespace v = vandrel::simd::set;                                                                     \
        for (auto* o : { &out.div, &out.mulAdd, &out.negMulAdd, &out.min, &out.abs, &out.withSignOf, &out.reciprocal }) \
            o->assign (count, 0.0f);                                                                          \
        for (int i = 0; i < count; i += v::width)                                                             \
        {                                                                                                     \
            const auto x = v::load (a + i), y = v::load (b + i), z = v::load (c + i);                         \
            v::store (out.div.data() + i, v::div (x, y));                                                     \
            v::store (out.mulAdd.data() + i, v::mulAdd (x, y, z));                                            \
            v::store (out.negMulAdd.data() + i, v::negMulAdd (x, y, z));                                      \
        }                                                                                                     \
    }

// The rest of a full set (the AVX-512 set has only the products' arithmetic).
#define VANDREL_RUN_FULL(set, attribute)                                                                      \
    attribute void full_##set (const float* a, const float* b, Outputs& out)                                  \
    {                                                                                                         \
        namespace v = vandrel::simd::set;                                                                     \
        for (int i = 0; i < count; i += v::width)                                                             \
        {                                                                                                     \
            const auto x = v::load (a + i), y = v::load (b + i);                                              \
            v::store (out.min.data() + i, v::min (x, y));                                                     \
            v::store (out.abs.data() + i, v::abs (x));                                                        \
            v::store (out.withSignOf.data() + i, v::withSignOf (v::abs (x), y));                              \
            v::store (out.reciprocal.data() + i, v::approxReciprocal (x));                                    \
        }                                                                                                     \
    }

// Lane 0, aligned access, the halves' load and compare-and-select, of the sets that have them.
struct LaneOutputs
{
    // storedScalar and first receive one value per vector, so the zeros assigned beforehand stay
    // in the other slots: with four lanes, slots 0, 4, 8 and so on are written. selected is copied
    // in at the end from an aligned local array, because a std::vector's storage need not be
    // aligned for the widest stores.
    std::vector<float> selected, loadedScalar, storedScalar, first, halves;
};

// Both local arrays start on a 64-byte boundary and i moves by whole vectors, which keeps the
// aligned loads and stores valid. loadScalar's result is stored in full, to expose what it puts in
// the upper lanes, while storeScalar writes straight into the output, to expose whether it touches
// the neighbouring slots.
#define VANDREL_RUN_LANES(set, attribute)                                                                     \
    attribute void lanes_##set (const float* a, const float* b, const float* c, LaneOutputs& out)             \
    {                                                                                                         \
        namespace v = vandrel::simd::set;                                                                     \
        for (auto* o : { &out.selected, &out.loadedScalar, &out.storedScalar, &out.first, &out.halves })      \
            o->assign (count, 0.0f);                                                                          \
        alignas (64) float aligned[count], selected[count];                                                   \
        std::copy (a, a + count, aligned);                                                                    \
        for (int i = 0; i < count; i += v::width)                                                             \
        {                                                                                                     \
            const auto x = v::loadAligned (aligned + i), y = v::load (b + i), z = v::load (c + i);            \
            v::storeAligned (selected + i, v::select (v::greater (x, y), x, z));                              \
            v::store (out.loadedScalar.data() + i, v::loadScalar (a + i));                                    \
            v::storeScalar (out.storedScalar.data() + i, y);                                                  \
            out.first[(size_t) i] = v::firstLane (x);                                                         \
            v::store (out.halves.data() + i, v::loadHalves (a + i, b + i));                                   \
        }                                                                                                     \
        out.selected.assign (selected, selected + count);                                                     \
    }

// An empty second argument builds the runner without a function attribute. The AVX-512 set is
// stamped with the arithmetic runner alone, so its table row has no second function, and the lane
// runner exists for plain and sse2.
VANDREL_RUN_SET (plain, )
VANDREL_RUN_FULL (plain, )
VANDREL_RUN_LANES (plain, )
#if defined(__x86_64__)
VANDREL_RUN_SET (sse2, )
VANDREL_RUN_FULL (sse2, )
VANDREL_RUN_LANES (sse2, )
VANDREL_RUN_SET (avx2, VANDREL_SIMD_AVX2)
VANDREL_RUN_FULL (avx2, VANDREL_SIMD_AVX2)
VANDREL_RUN_SET (avx512, VANDREL_SIMD_AVX512)
#endif

bool sameFloat (float x, float y)
{
    // A plain == would reject NaN against NaN and accept -0.0 against 0.0. Here two NaNs match
    // whatever their payload, and other values must agree in all 32 bits, so 0x80000000 and
    // 0x00000000 count as different.
    return (std::isnan (x) && std::isnan (y)) || std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y);
}

// The same rule over 64 bits. Doubles must not be passed to sameFloat, which would round both
// sides and hide a difference beyond float's precision.
bool sameDouble (double x, double y)
{
    return (std::isnan (x) && std::isnan (y)) || std::bit_cast<std::uint64_t> (x) == std::bit_cast<std::uint64_t> (y);
}

// The test's inputs: the special values first, then smooth ones.
void fillInputs (std::vector<float>& a, std::vector<float>& b, std::vector<float>& c)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // 1e-40f is subnormal, so a set that flushed such values to zero would be noticed. The two
    // zeros and the infinities test signs, which an ordinary comparison can miss.
    const std::vector<float> specials { 0.0f, -0.0f, inf, -inf, nan, 1e-40f, -1e-40f, 1e30f, -3.5f, 0.1f };
    a.resize (count), b.resize (count), c.resize (count);
    for (int i = 0; i < count; ++i)
    {
        a[(size_t) i] = i < (int) specials.size() ? specials[(size_t) i] : std::sin (0.7f * (float) i) * 3.0f;
        // The step of 7 shares no factor with the list's ten entries, so ten neighbouring lanes of
        // b see all ten specials in another order: lanes 0, 1 and 2 take entries 3, 0 and 7. Lane
        // 1 thus pairs -0.0 with 0.0, and lane 4 pairs NaN with -0.0. From lane 20 a cosine is
        // added, which leaves infinities and NaN as they are.
        b[(size_t) i] = specials[(size_t) (i * 7 + 3) % specials.size()] + (i >= 20 ? std::cos (1.3f * (float) i) : 0.0f);
        // The addend stays within 0.001 of zero, so added to a product near 1 it can show in the
        // last bits whether that product was rounded first.
        c[(size_t) i] = std::sin (2.1f * (float) i + 0.3f) * 1e-3f;
    }
}
} // namespace

// A new set needs its macro lines and a row in the table below. Its fused flag must be right,
// because one rounding and two roundings give different last bits for some of these inputs.
TEST (FloatVectors, EverySetsArithmeticMatchesTheScalarDefinitions)
{
    std::vector<float> a, b, c;
    fillInputs (a, b, c);

    struct Set
    {
        std::string name;
        // fused picks the formula for the expected multiply-adds; runs holds the result of the
        // machine check and guards both calls.
        bool fused, runs;
        void (*arithmetic) (const float*, const float*, const float*, Outputs&);
        // Null for a set without these operations. Their outputs then hold nothing but the zeros
        // from the first runner and must not be compared.
        void (*rest) (const float*, const float*, Outputs&);
    };
    using vandrel::simd::SimdPath;
    std::vector<Set> sets { { "plain", false, true, run_plain, full_plain } };
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so this row needs no machine check.
    sets.push_back ({ "sse2", false, true, run_sse2, full_sse2 });
    // Taking a runner's address executes none of its instructions, so the row can be built on a
    // machine that lacks them, as long as runs is false there.
    sets.push_back ({ "avx2", true, vandrel::simd::supportedPath (SimdPath::avx2) == SimdPath::avx2, run_avx2, full_avx2 });
    sets.push_back ({ "avx512", true, vandrel::simd::machineHasAvx512(), run_avx512, nullptr });
#endif

    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        // A set the machine lacks is reported and passed over, not failed, so a passing test says
        // nothing about that set unless the message is absent.
        if (! set.runs)
        {
            std::printf ("FloatVectors: this machine lacks %s; its set is not run here\n", set.name.c_str());
            continue;
        }
        Outputs out;
        // The order matters: this call sizes the vectors that the second one writes into through
        // raw pointers. Swapped, the second runner would write into empty vectors, and the zeroing
        // here would then wipe the results.
        set.arithmetic (a.data(), b.data(), c.data(), out);
        if (set.rest != nullptr)
            set.rest (a.data(), b.data(), out);
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            const float x = a[i], y = b[i], z = c[i];
            SCOPED_TRACE (::testing::Message() << "lane " << i << ": " << x << ", " << y << ", " << z);
            // Division is correctly rounded under IEEE rules, so the exact bits can be demanded,
            // signs of zero included: lane 0 divides 0.0 by -inf and must give -0.0.
            EXPECT_TRUE (sameFloat (out.div[i], x / y));
            // Holding the product in its own variable separates its rounding from the addition's
            // for compilers that fuse only within one expression. Written as x * y + z, the
            // unfused expectation could itself become fused.
            const float product = x * y, negated = -x;
            EXPECT_TRUE (sameFloat (out.mulAdd[i], set.fused ? std::fma (x, y, z) : product + z));
            EXPECT_TRUE (sameFloat (out.negMulAdd[i], set.fused ? std::fma (negated, y, z) : z - product));
            if (set.rest == nullptr)
                continue;
            // The ternary fixes which operand wins when neither is smaller: the second. Lane 1
            // holds -0.0 and 0.0 and must give 0.0; lane 4 holds NaN and -0.0 and must give -0.0.
            // std::min would return the first operand in both cases.
            EXPECT_TRUE (sameFloat (out.min[i], x < y ? x : y));
            EXPECT_TRUE (sameFloat (out.abs[i], std::fabs (x)));
            // The runner passes withSignOf the result of abs, so the expected value also starts
            // from a magnitude without a sign and takes its sign from y, even where y is a zero.
            EXPECT_TRUE (sameFloat (out.withSignOf[i], std::copysign (std::fabs (x), y)));
            // Multiplying back by x turns the error into a relative one, so a single bound of 1.5
            // / 4096, about 0.00037, fits large and small inputs alike. isnormal drops zeros,
            // infinities, NaN and subnormals, and the strict comparison drops the 1e30f lane too.
            if (std::isnormal (x) && std::fabs (x) < 1e30f)
                EXPECT_NEAR (out.reciprocal[i] * x, 1.0f, 1.5f / 4096.0f);
        }
    }
}

// Lane 0, aligned access, the halves' load and compare-and-select of every set that has them, lane by lane:
// the vector's lane j of the load at i holds element i + j.
TEST (FloatVectors, EverySetsLaneAccessMatchesItsDefinition)
{
    std::vector<float> a, b, c;
    fillInputs (a, b, c);
    struct Set
    {
        std::string name;
        // Splits an element index into its vector and its lane; the expected values below depend
        // on both.
        int width;
        void (*run) (const float*, const float*, const float*, LaneOutputs&);
    };
    // The width is read from the set itself, so the expectations follow the same step that the
    // runner uses.
    std::vector<Set> sets { { "plain", vandrel::simd::plain::width, lanes_plain } };
#if defined(__x86_64__)
    sets.push_back ({ "sse2", vandrel::simd::sse2::width, lanes_sse2 });
#endif
    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        LaneOutputs out;
        set.run (a.data(), b.data(), c.data(), out);
        // With one lane, w / 2 is 0 and lane 0 would be looked up in b. The maximum keeps half at
        // 1, so a one-lane vector comes wholly from a; with four lanes half is 2.
        const size_t w = (size_t) set.width, half = std::max<size_t> (1, w / 2);
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            SCOPED_TRACE (::testing::Message() << "element " << i);
            // Element 6 of a four-lane set, for example, is lane 2 of the vector that starts at 4.
            const size_t lane = i % w, start = i - lane;
            // NaN is not greater than anything, so a NaN in a or b selects c.
            EXPECT_TRUE (sameFloat (out.selected[i], a[i] > b[i] ? a[i] : c[i]));
            // The whole loaded vector was stored, so these zeros must come from loadScalar itself
            // and not from the earlier assign.
            EXPECT_TRUE (sameFloat (out.loadedScalar[i], lane == 0 ? a[i] : 0.0f));
            // Here the zeros are the ones assigned before the run. A storeScalar that wrote a full
            // vector would have replaced them with values of b.
            EXPECT_TRUE (sameFloat (out.storedScalar[i], lane == 0 ? b[i] : 0.0f));
            EXPECT_TRUE (sameFloat (out.first[i], lane == 0 ? a[i] : 0.0f));
            // With four lanes, element 6 lies in the upper half and expects b[4 + 2 - 2] = b[4]:
            // both halves are read from the start of their own source.
            EXPECT_TRUE (sameFloat (out.halves[i], lane < half ? a[start + lane] : b[start + lane - half]));
        }
    }
}

#if defined(__x86_64__)
// SSE2's four-lane moves and conversions and its set of doubles: each output lane the input lane its
// definition names (0 to 3 of the first vector, 4 to 7 of the second), the doubles' arithmetic rounded once
// per operation as a scalar's is.
TEST (FloatVectors, Sse2LaneMovesAndDoublesMatchTheirDefinitions)
{
    namespace v = vandrel::simd::sse2;
    namespace d = vandrel::simd::sse2Double;
    std::vector<float> a, b, c;
    fillInputs (a, b, c);

    struct Move
    {
        const char* name;
        // The table's lambdas capture nothing and so convert to this pointer type. Moves of one
        // operand take a second vector too and ignore it, which lets one loop call them all.
        v::Vec (*move) (v::Vec, v::Vec);
        // Entry l is the index, within the eight consecutive inputs, of the value expected in
        // output lane l.
        std::array<int, 4> from;
    };
    const Move moves[] {
        { "interleaveLow", [] (v::Vec x, v::Vec y) { return v::interleaveLow (x, y); }, { 0, 4, 1, 5 } },
        { "lowHalves", [] (v::Vec x, v::Vec y) { return v::lowHalves (x, y); }, { 0, 1, 4, 5 } },
        { "highHalves", [] (v::Vec x, v::Vec y) { return v::highHalves (x, y); }, { 2, 3, 6, 7 } },
        { "swapHalves", [] (v::Vec x, v::Vec) { return v::swapHalves (x); }, { 2, 3, 0, 1 } },
        { "swapNeighbours", [] (v::Vec x, v::Vec) { return v::swapNeighbours (x); }, { 1, 0, 3, 2 } },
        { "broadcastLane<0>", [] (v::Vec x, v::Vec) { return v::broadcastLane<0> (x); }, { 0, 0, 0, 0 } },
        { "broadcastLane<1>", [] (v::Vec x, v::Vec) { return v::broadcastLane<1> (x); }, { 1, 1, 1, 1 } },
        { "broadcastLane<2>", [] (v::Vec x, v::Vec) { return v::broadcastLane<2> (x); }, { 2, 2, 2, 2 } },
        { "broadcastLane<3>", [] (v::Vec x, v::Vec) { return v::broadcastLane<3> (x); }, { 3, 3, 3, 3 } },
        { "lanes", [] (v::Vec x, v::Vec y)
          {
              // Mixed values from both inputs show that lanes takes its arguments from lane 0
              // upwards. An implementation that passed them unchanged to _mm_set_ps, which takes
              // the highest lane first, would come out reversed.
              float t[8];
              v::store (t, x);
              v::store (t + 4, y);
              return v::lanes (t[5], t[0], t[3], t[6]);
          }, { 5, 0, 3, 6 } },
    };
    // The window of eight floats advances by four, so a group in the middle is tested first as the
    // second operand and then as the first. The bound makes the last window elements 56 to 63.
    for (int i = 0; i + 8 <= count; i += 4)
    {
        const float* in = a.data() + i;
        const v::Vec x = v::load (in), y = v::load (in + 4);
        for (const auto& m : moves)
        {
            float out[4];
            v::store (out, m.move (x, y));
            for (size_t l = 0; l < 4; ++l)
                EXPECT_TRUE (sameFloat (out[l], in[m.from[l]])) << m.name << " at " << i << " lane " << l;
        }

        // Widening a float to double is exact and so is narrowing that result again, so the round
        // trip must return the original value with no tolerance.
        double wide[2];
        d::store (wide, v::toDoubleLow (x));
        float narrow[4];
        // Two doubles fill only half of a four-float vector; the other two lanes must be +0.0, and
        // sameFloat would reject -0.0 there.
        v::store (narrow, d::toFloat (d::lanes (wide[0], wide[1])));
        for (size_t l = 0; l < 2; ++l)
        {
            EXPECT_TRUE (sameDouble (wide[l], (double) in[l])) << "toDoubleLow at " << i;
            EXPECT_TRUE (sameFloat (narrow[l], in[l])) << "toFloat at " << i;
            EXPECT_TRUE (sameFloat (narrow[l + 2], 0.0f)) << "toFloat at " << i;
        }
    }

    // Doubles from the float inputs, some of them past float's range.
    for (int i = 0; i + 2 <= count; i += 2)
    {
        // -3.5 becomes -3.5e200, far over float's limit of about 3.4e38, so a step that passed
        // through float would turn it into infinity. Dividing by 3 fills the digits beyond float's
        // 24 bits, which such a step would lose.
        const double x[] { (double) a[(size_t) i] * 1e200, (double) a[(size_t) i + 1] / 3.0 };
        const double y[] { (double) b[(size_t) i], (double) b[(size_t) i + 1] * 1e-300 };
        // One operand is loaded from memory and the other built from two scalars, so the
        // arithmetic is fed by both ways of making a vector.
        const d::Vec p = d::load (x), q = d::lanes (y[0], y[1]);
        double sum[2], difference[2], product[2], splat[2];
        d::store (sum, d::add (p, q));
        d::store (difference, d::sub (p, q));
        d::store (product, d::mul (p, q));
        // The value of lane 1 is splatted, so a result that merely copied lane 0 of p would not
        // match.
        d::store (splat, d::splat (x[1]));
        EXPECT_TRUE (sameDouble (d::firstLane (p), x[0])) << i;
        for (size_t l = 0; l < 2; ++l)
        {
            SCOPED_TRACE (::testing::Message() << "doubles at " << i << " lane " << l);
            EXPECT_TRUE (sameDouble (sum[l], x[l] + y[l]));
            EXPECT_TRUE (sameDouble (difference[l], x[l] - y[l]));
            EXPECT_TRUE (sameDouble (product[l], x[l] * y[l]));
            EXPECT_TRUE (sameDouble (splat[l], x[1]));
        }
    }
}
#endif

#if defined(__x86_64__)
namespace
{
// The AVX2 set's halves, its mask of halves, its four-float set's widening and its double set's 2^n from bits.
VANDREL_SIMD_AVX2 void avx2LaneMoves (const float* x)
{
    namespace v = vandrel::simd::avx2;
    float y[8] = {};
    const auto all = v::load (x);
    // Joining the halves in swapped order makes lane l hold x[(l + 4) % 8]: lane 0 gets x[4] and
    // lane 5 gets x[1]. Joined in their own order, they could not be told from a plain copy.
    v::store (y, v::joinFours (v::highFour (all), v::lowFour (all)));
    for (int l = 0; l < 8; ++l)
        EXPECT_EQ (y[l], x[(l + 4) % 8]) << "lane " << l;
    // Lane l is bit l, so the lower half gives 0x0f and the upper half 0xf0. The four combinations
    // also cover the empty mask 0x00 and the full 0xff.
    for (const bool low : { false, true })
        for (const bool high : { false, true })
            EXPECT_EQ (v::laneBits (v::maskOfHalves (low, high)), (low ? 0x0f : 0) | (high ? 0xf0 : 0));
    double wide[4];
    vandrel::simd::avx2Double::store (wide, vandrel::simd::avx2Quad::toDouble (v::lowFour (all)));
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ (wide[l], (double) x[l]) << "lane " << l;
    // 1.5 2^52 + n, as the exponent's rounding leaves it, to 2^n.
    vandrel::simd::avx2Double::store (wide, vandrel::simd::avx2Double::powerOfTwoFromBits (vandrel::simd::avx2Double::splat (0x1.8p52 - 57.0), -1023));
    // Near 1.5 * 2^52 neighbouring doubles are 1 apart, so subtracting 57 lowers the bit pattern
    // by exactly 57. The second argument brings in the exponent bias: 1023 - 57 = 966, which in
    // the exponent field means 2^(966 - 1023) = 2^-57. Higher pattern bits leave at the top of a
    // shift by 52.
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ (wide[l], std::ldexp (1.0, -57)) << "lane " << l;
}
} // namespace
#endif

// The compare-and-select group, the bit primitives and the double sets, lane by lane against their scalar
// definitions.
namespace
{
struct MaskOutputs
{
    // One slot per input element. Compares are seen through select, so a wrong mask shows up as
    // the wrong one of two input values.
    std::vector<float> max, greater, less, lessOrEqual, greaterOrEqual, equal, both, either, firstNot, sameBits, powerOfTwo, rounded;
    // One entry per vector, not per element: 64 entries for one lane, 16 for four and 8 for eight.
    // Because the runner appends to them, it clears them first.
    std::vector<int> laneBits, any, all;
};

// Each compare picks x where it holds, else z.
#define VANDREL_RUN_MASKS(set, attribute)                                                                                  \
    attribute void masks_##set (const float* a, const float* b, const float* c, MaskOutputs& out)                          \
    {                                                                                                                      \
        namespace v = vandrel::simd::set;                                                                                  \
        for (auto* o : { &out.max, &out.greater, &out.less, &out.lessOrEqual, &out.greaterOrEqual, &out.equal, &out.both, \
                         &out.either, &out.firstNot, &out.sameBits, &out.powerOfTwo, &out.rounded })                       \
            o->assign (count, 0.0f);                                                                                       \
        out.laneBits.clear();                                                                                              \
        out.any.clear();                                                                                                   \
        out.all.clear();                                                                                                   \
        for (int i = 0; i < count; i += v::width)                                                                          \
        {                                                                                                                  \
            const auto x = v::load (a + i), y = v::load (b + i), z = v::load (c + i);                                      \
            v::store (out.max.data() + i, v::max (x, y));                                                                  \
            v::store (out.greater.data() + i, v::select (v::greater (x, y), x, z));                                        \
            v::store (out.less.data() + i, v::select (v::less (x, y), x, z));                                              \
            v::store (out.lessOrEqual.data() + i, v::select (v::lessOrEqual (x, y), x, z));                                \
            v::store (out.greaterOrEqual.data() + i, v::select (v::greaterOrEqual (x, y), x, z));                          \
            v::store (out.equal.data() + i, v::select (v::equal (x, y), x, z));                                            \
            v::store (out.both.data() + i, v::select (v::bitAnd (v::greater (x, y), v::less (x, z)), x, v::zero()));       \
            v::store (out.either.data() + i, v::select (v::bitOr (v::greater (x, y), v::less (x, z)), x, v::zero()));      \
            v::store (out.firstNot.data() + i, v::select (v::andNot (v::greater (x, y), v::less (x, z)), x, v::zero()));   \
            v::store (out.sameBits.data() + i, v::select (v::sameBits (x, v::abs (x)), x, z));                             \
            v::store (out.powerOfTwo.data() + i, v::powerOfTwoFromBits (x, 0x4b400000 - 127));                             \
            v::store (out.rounded.data() + i, v::rounded (v::mul (x, y)));                                                 \
            out.laneBits.push_back (v::laneBits (v::greater (x, y)));                                                      \
            out.any.push_back (v::anyLane (v::greater (x, y)));                                                            \
            out.all.push_back (v::allLanes (v::greater (x, y)));                                                           \
        }                                                                                                                  \
    }

struct DoubleOutputs
{
    std::vector<double> add, sub, mul, div, mulAdd, negMulAdd, abs, greater, less, lessOrEqual, equal;
    // Kept as float, so the comparison sees the narrowed bits and not a value widened again.
    std::vector<float> toFloat;
};

// toFloat returns a different type for different sets, so its result is copied as raw bytes, width
// floats long. For sse2Double that takes two floats out of a four-float vector; storing all four
// would run past the end of the array at the last step.
#define VANDREL_RUN_DOUBLES(set, attribute)                                                                           \
    attribute void doubles_##set (const double* a, const double* b, const double* c, DoubleOutputs& out)              \
    {                                                                                                                 \
        namespace v = vandrel::simd::set;                                                                             \
        for (auto* o : { &out.add, &out.sub, &out.mul, &out.div, &out.mulAdd, &out.negMulAdd, &out.abs, &out.greater, \
                         &out.less, &out.lessOrEqual, &out.equal })                                                   \
            o->assign (count, 0.0);                                                                                   \
        out.toFloat.assign (count, 0.0f);                                                                             \
        for (int i = 0; i < count; i += v::width)                                                                     \
        {                                                                                                             \
            const auto x = v::load (a + i), y = v::load (b + i), z = v::load (c + i);                                 \
            v::store (out.add.data() + i, v::add (x, y));                                                             \
            v::store (out.sub.data() + i, v::sub (x, y));                                                             \
            v::store (out.mul.data() + i, v::mul (x, y));                                                             \
            v::store (out.div.data() + i, v::div (x, y));                                                             \
            v::store (out.mulAdd.data() + i, v::mulAdd (x, y, z));                                                    \
            v::store (out.negMulAdd.data() + i, v::negMulAdd (x, y, z));                                              \
            v::store (out.abs.data() + i, v::abs (x));                                                                \
            v::store (out.greater.data() + i, v::select (v::greater (x, y), x, z));                                   \
            v::store (out.less.data() + i, v::select (v::less (x, y), x, z));                                         \
            v::store (out.lessOrEqual.data() + i, v::select (v::lessOrEqual (x, y), x, z));                           \
            v::store (out.equal.data() + i, v::select (v::equal (x, y), x, z));                                       \
            const auto f = v::toFloat (x);                                                                            \
            std::memcpy (out.toFloat.data() + i, &f, sizeof (float) * (size_t) v::width);                            \
        }                                                                                                             \
    }

// The runners with the AVX2 attribute may be called only where the table's machine check held; the
// others carry no attribute.
VANDREL_RUN_MASKS (plain, )
VANDREL_RUN_DOUBLES (plainDouble, )
#if defined(__x86_64__)
VANDREL_RUN_MASKS (sse2, )
VANDREL_RUN_MASKS (avx2, VANDREL_SIMD_AVX2)
VANDREL_RUN_DOUBLES (sse2Double, )
VANDREL_RUN_DOUBLES (avx2Double, VANDREL_SIMD_AVX2)
#endif

// The test's inputs: the special values, then waves (a in lanes, b and c offset from it).
void fillCompareInputs (std::vector<float>& a, std::vector<float>& b, std::vector<float>& c)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> specials { 0.0f, -0.0f, inf, -inf, nan, 1e-40f, -1e-40f, 1e30f, -3.5f, 0.1f };
    a.assign (count, 0.0f);
    b.assign (count, 0.0f);
    c.assign (count, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        a[(size_t) i] = i < (int) specials.size() ? specials[(size_t) i] : std::sin (0.7f * (float) i) * 3.0f;
        b[(size_t) i] = specials[(size_t) (i * 7 + 3) % specials.size()] + (i >= 20 ? std::cos (1.3f * (float) i) : 0.0f);
        // Every fifth lane repeats a in c, which puts the comparison of x with z on equality,
        // where less must be false.
        c[(size_t) i] = i % 5 == 0 ? a[(size_t) i] : std::sin (2.1f * (float) i + 0.3f) * 1e-3f;
    }
    // Lane 1 already pairs -0.0 with 0.0, which are equal with different bits. These two lanes add
    // equality of ordinary values, and must be set after the loop, which would overwrite them.
    b[40] = a[40]; // equal lanes
    b[41] = a[41];
}
} // namespace

TEST (FloatVectors, EverySetsComparesSelectsAndBitsMatchTheScalarDefinitions)
{
    std::vector<float> a, b, c;
    fillCompareInputs (a, b, c);
    struct Set
    {
        std::string name;
        // Regroups the elements when the per-vector results are checked; it has to equal the width
        // of the set's own namespace.
        int width;
        bool runs;
        void (*run) (const float*, const float*, const float*, MaskOutputs&);
    };
    using vandrel::simd::SimdPath;
    std::vector<Set> sets { { "plain", 1, true, masks_plain } };
#if defined(__x86_64__)
    sets.push_back ({ "sse2", 4, true, masks_sse2 });
    sets.push_back ({ "avx2", 8, vandrel::simd::supportedPath (SimdPath::avx2) == SimdPath::avx2, masks_avx2 });
#endif
    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        if (! set.runs)
            continue;
        // A new struct per set, so results of the previous set cannot stand in for a value this
        // one failed to write.
        MaskOutputs out;
        set.run (a.data(), b.data(), c.data(), out);
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            const float x = a[i], y = b[i], z = c[i];
            SCOPED_TRACE (::testing::Message() << "lane " << i << ": " << x << ", " << y << ", " << z);
            // As with min, the second operand wins on equality and on NaN: for NaN and -0.0 in
            // lane 4 the result is -0.0.
            EXPECT_TRUE (sameFloat (out.max[i], x > y ? x : y));
            EXPECT_TRUE (sameFloat (out.greater[i], x > y ? x : z));
            EXPECT_TRUE (sameFloat (out.less[i], x < y ? x : z));
            // Lane 4 has a NaN, so less, lessOrEqual, greater, greaterOrEqual and equal must all
            // select z. Building lessOrEqual as the inverse of greater would select x there and
            // fail.
            EXPECT_TRUE (sameFloat (out.lessOrEqual[i], x <= y ? x : z));
            EXPECT_TRUE (sameFloat (out.greaterOrEqual[i], x >= y ? x : z));
            EXPECT_TRUE (sameFloat (out.equal[i], x == y ? x : z));
            EXPECT_TRUE (sameFloat (out.both[i], x > y && x < z ? x : 0.0f));
            EXPECT_TRUE (sameFloat (out.either[i], x > y || x < z ? x : 0.0f));
            // andNot inverts its first argument, so swapping the two masks changes the meaning.
            // Inverting greater also makes it true for NaN in y, where the outcome then depends on
            // x < z.
            EXPECT_TRUE (sameFloat (out.firstNot[i], ! (x > y) && x < z ? x : 0.0f));
            // This compares patterns, not numbers. -0.0 and its absolute value are equal as
            // numbers but differ in the sign bit, so z is chosen; the NaN of lane 4 is positive
            // and matches its own bits, so x is chosen.
            EXPECT_TRUE (sameFloat (out.sameBits[i], std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (std::fabs (x)) ? x : z));
            // The unsigned subtraction wraps, which gives a defined answer for inputs outside the
            // intended range as well. In the intended use x is 1.5 * 2^23 + n, whose bits are
            // 0x4b400000 + n: for n = 3 the result is (3 + 127) << 23 = 0x41000000, which is 8.0f.
            EXPECT_EQ (std::bit_cast<std::uint32_t> (out.powerOfTwo[i]), (std::bit_cast<std::uint32_t> (x) - (0x4b400000u - 127u)) << 23);
            // rounded does not mean rounding to a whole number: the result has to be the ordinary
            // float product, fraction included.
            EXPECT_TRUE (sameFloat (out.rounded[i], x * y));
        }
        for (size_t g = 0; g < out.laneBits.size(); ++g)
        {
            int bits = 0;
            // Rebuilds the mask from the inputs with lane l at bit l, so laneBits is checked for
            // order as well as for content.
            for (int l = 0; l < set.width; ++l)
                bits |= (a[g * (size_t) set.width + (size_t) l] > b[g * (size_t) set.width + (size_t) l] ? 1 : 0) << l;
            EXPECT_EQ (out.laneBits[g], bits) << "vector " << g;
            EXPECT_EQ (out.any[g], bits != 0) << "vector " << g;
            // The full mask depends on the width: 1 for one lane, 0xf for four and 0xff for eight.
            EXPECT_EQ (out.all[g], bits == (1 << set.width) - 1) << "vector " << g;
        }
    }

    // The double sets on the same values in double (fused where the set says so).
    std::vector<double> ad (a.begin(), a.end()), bd (b.begin(), b.end()), cd (c.begin(), c.end());
    // The other elements were widened from float, so narrowing them again is exact. This value
    // needs 41 significant bits against float's 24, which makes it the one lane where toFloat has
    // to round, here to 1.0f.
    ad[11] = 1.0 + 0x1p-40; // not a float
    struct DoubleSet
    {
        std::string name;
        // As for the float sets: avx2Double is expected to round its multiply-adds once, the other
        // two twice.
        bool fused, runs;
        void (*run) (const double*, const double*, const double*, DoubleOutputs&);
    };
    std::vector<DoubleSet> doubleSets { { "plainDouble", false, true, doubles_plainDouble } };
#if defined(__x86_64__)
    doubleSets.push_back ({ "sse2Double", false, true, doubles_sse2Double });
    doubleSets.push_back ({ "avx2Double", true, vandrel::simd::supportedPath (SimdPath::avx2) == SimdPath::avx2, doubles_avx2Double });
#endif
    for (const auto& set : doubleSets)
    {
        SCOPED_TRACE (set.name);
        if (! set.runs)
            continue;
        DoubleOutputs out;
        set.run (ad.data(), bd.data(), cd.data(), out);
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            const double x = ad[i], y = bd[i], z = cd[i];
            SCOPED_TRACE (::testing::Message() << "lane " << i << ": " << x << ", " << y << ", " << z);
            EXPECT_TRUE (sameDouble (out.add[i], x + y));
            EXPECT_TRUE (sameDouble (out.sub[i], x - y));
            EXPECT_TRUE (sameDouble (out.mul[i], x * y));
            EXPECT_TRUE (sameDouble (out.div[i], x / y));
            // Kept apart from the additions below so that the unfused expectation has its separate
            // rounding of the product.
            const double product = x * y, negated = -x;
            EXPECT_TRUE (sameDouble (out.mulAdd[i], set.fused ? std::fma (x, y, z) : product + z));
            EXPECT_TRUE (sameDouble (out.negMulAdd[i], set.fused ? std::fma (negated, y, z) : z - product));
            EXPECT_TRUE (sameDouble (out.abs[i], std::fabs (x)));
            EXPECT_TRUE (sameDouble (out.greater[i], x > y ? x : z));
            EXPECT_TRUE (sameDouble (out.less[i], x < y ? x : z));
            EXPECT_TRUE (sameDouble (out.lessOrEqual[i], x <= y ? x : z));
            EXPECT_TRUE (sameDouble (out.equal[i], x == y ? x : z));
            EXPECT_TRUE (sameFloat (out.toFloat[i], (float) x));
        }
    }
}

// The conversions and lane moves: 2^n and truncation in double, float to double and back, the halves and the
// even and odd lanes.
TEST (FloatVectors, ConversionsAndLaneMovesPutEachLaneWhereTheyName)
{
    // -57.9 and 3.99 tell truncation from rounding to the nearest. -1022 and 1023 are the smallest
    // and largest exponents of normal doubles, the ends of the range tested for powerOfTwo.
    for (const double t : { -57.9, -0.5, 0.0, 3.99, -1022.0, 1023.0 })
    {
        SCOPED_TRACE (t);
        // Going through int turns -0.5 into 0 and then +0.0, whereas std::trunc would keep the
        // sign and give -0.0. sameDouble tells them apart, so the sets must follow the int route,
        // and t must fit an int.
        const double truncated = (double) (int) t;
        EXPECT_TRUE (sameDouble (vandrel::simd::plainDouble::truncated (t), truncated));
        // powerOfTwo is given a value that is already whole; the splitting off of a fraction is
        // truncated's task.
        EXPECT_EQ (vandrel::simd::plainDouble::powerOfTwo (truncated), std::ldexp (1.0, (int) truncated));
#if defined(__x86_64__)
        namespace d = vandrel::simd::sse2Double;
        double lanes[2];
        d::store (lanes, d::truncated (d::splat (t)));
        EXPECT_TRUE (sameDouble (lanes[0], truncated) && sameDouble (lanes[1], truncated));
        d::store (lanes, d::powerOfTwo (d::splat (truncated)));
        EXPECT_EQ (lanes[0], std::ldexp (1.0, (int) truncated));
        EXPECT_EQ (lanes[1], lanes[0]);
#endif
    }
#if defined(__x86_64__)
    namespace f = vandrel::simd::sse2;
    namespace d = vandrel::simd::sse2Double;
    // Eight different finite values that widen exactly, so a misplaced lane is visible and plain
    // == is enough.
    const float x[8] = { 1.5f, -2.0f, 3.25f, -4.0f, 5.0f, 6.5f, -7.0f, 8.0f };
    float y[8] = {};
    double lanes[2];
    d::store (lanes, f::toDoubleLow (f::load (x)));
    EXPECT_TRUE (lanes[0] == 1.5 && lanes[1] == -2.0);
    d::store (lanes, f::toDoubleHigh (f::load (x)));
    EXPECT_TRUE (lanes[0] == 3.25 && lanes[1] == -4.0);
    f::store (y, f::lowHalves (f::load (x), f::load (x + 4)));
    EXPECT_TRUE (y[0] == x[0] && y[1] == x[1] && y[2] == x[4] && y[3] == x[5]);
    // The even lanes of the first vector come first, then those of the second, as when separating
    // the real parts of interleaved complex numbers.
    f::store (y, f::evenLanes (f::load (x), f::load (x + 4)));
    EXPECT_TRUE (y[0] == x[0] && y[1] == x[2] && y[2] == x[4] && y[3] == x[6]);
    f::store (y, f::oddLanes (f::load (x), f::load (x + 4)));
    EXPECT_TRUE (y[0] == x[1] && y[1] == x[3] && y[2] == x[5] && y[3] == x[7]);
    // The array is filled with 9 beforehand, so the last two floats reveal whether storeTwo writes
    // more than two.
    float two[4] = { 9.0f, 9.0f, 9.0f, 9.0f };
    f::storeTwo (two, f::loadTwo (x + 2));
    EXPECT_TRUE (two[0] == x[2] && two[1] == x[3] && two[2] == 9.0f && two[3] == 9.0f);
    // loadTwo must clear the upper lanes; the full store overwrites what y held from the odd lanes
    // before.
    f::store (y, f::loadTwo (x));
    EXPECT_TRUE (y[0] == x[0] && y[1] == x[1] && y[2] == 0.0f && y[3] == 0.0f);
    // The callee uses AVX2 instructions and does no check of its own, so this condition must stay
    // around the call.
    if (vandrel::simd::supportedPath (vandrel::simd::SimdPath::avx2) == vandrel::simd::SimdPath::avx2)
        avx2LaneMoves (x);
#endif
}

#if defined(__x86_64__)
namespace
{
// Compares patterns with no allowance for NaN. It suits masks, where a true lane is all ones and
// therefore a NaN as a float, and moves, which must not alter a payload.
std::uint32_t bitsOf (float x) { return std::bit_cast<std::uint32_t> (x); }

// Inputs with the cases the lanes must keep apart: NaN, signed zeros, infinities, ties.
std::vector<float> laneInputs (int count, int salt)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> specials { 0.0f, -0.0f, inf, -inf, nan, 1e-40f, -2.5f, 0.1f, 3.0f, -3.0f };
    std::vector<float> v ((size_t) count);
    // The salt shifts which lanes are special. With salts 0 and 5, as used below, the first array
    // has its specials at 0, 3, 6 and the second at 1, 4, 7, so a special value meets an ordinary
    // one.
    for (int i = 0; i < count; ++i)
        v[(size_t) i] = (i + salt) % 3 == 0 ? specials[(size_t) (i * 7 + salt) % specials.size()] : std::sin (0.9f * (float) (i + salt)) * 4.0f;
    return v;
}
} // namespace

// SSE2's compares, selections, bit operations and lane access against the scalar definitions, four lanes at a time.
TEST (FloatVectors, Sse2MasksAndLaneAccessMatchTheScalarDefinitions)
{
    namespace v = vandrel::simd::sse2;
    constexpr int n = 64;
    const auto a = laneInputs (n, 0), b = laneInputs (n, 5);
    for (int i = 0; i < n; i += 4)
    {
        const v::Vec x = v::load (a.data() + i), y = v::load (b.data() + i);
        // The alignment is required by storeAligned, used for onlySecond.
        alignas (16) float max[4], greater[4], less[4], chosen[4], both[4], either[4], onlySecond[4];
        v::store (max, v::max (x, y));
        // Here the masks are stored unselected, to check that a true lane has all its bits set.
        // The bitwise operations need that: a mask with just some bits set would pass only part of
        // a value.
        v::store (greater, v::greater (x, y));
        v::store (less, v::less (x, y));
        v::store (chosen, v::select (v::greater (x, y), x, y));
        // The bit operations are applied to the data itself, not to masks, which tests mixed bit
        // patterns and the operand order of andNot.
        v::store (both, v::bitAnd (x, y));
        v::store (either, v::bitOr (x, y));
        v::storeAligned (onlySecond, v::andNot (x, y));
        bool anyGreater = false;
        for (int l = 0; l < 4; ++l)
        {
            const float p = a[(size_t) (i + l)], q = b[(size_t) (i + l)];
            SCOPED_TRACE (::testing::Message() << "lane " << i + l << ": " << p << ", " << q);
            EXPECT_TRUE (sameFloat (max[l], p > q ? p : q));
            EXPECT_EQ (bitsOf (greater[l]), p > q ? 0xffffffffu : 0u);
            EXPECT_EQ (bitsOf (less[l]), p < q ? 0xffffffffu : 0u);
            EXPECT_TRUE (sameFloat (chosen[l], p > q ? p : q));
            EXPECT_EQ (bitsOf (both[l]), bitsOf (p) & bitsOf (q));
            EXPECT_EQ (bitsOf (either[l]), bitsOf (p) | bitsOf (q));
            EXPECT_EQ (bitsOf (onlySecond[l]), ~bitsOf (p) & bitsOf (q));
            anyGreater = anyGreater || p > q;
        }
        // anyLane has one answer for four lanes, so it is compared after the loop has gathered the
        // scalar results.
        EXPECT_EQ (v::anyLane (v::greater (x, y)), anyGreater) << "group at " << i;

        // Lane 0 alone: loaded with zeros above, stored without touching the rest, read out.
        float lane0[4] = { 7.0f, 7.0f, 7.0f, 7.0f };
        // Loading clears the upper lanes and storing leaves the target's neighbours alone.
        // lane0[3] must therefore keep its 7.0 and not receive the loaded vector's zero.
        v::storeScalar (lane0, v::loadScalar (a.data() + i));
        EXPECT_TRUE (sameFloat (lane0[0], a[(size_t) i]));
        EXPECT_EQ (lane0[3], 7.0f);
        float loaded[4];
        v::store (loaded, v::loadScalar (a.data() + i));
        // The OR of three patterns is 0 only if each is +0.0; a stray sign bit in one of them
        // would fail.
        EXPECT_EQ (bitsOf (loaded[1]) | bitsOf (loaded[2]) | bitsOf (loaded[3]), 0u);
        EXPECT_TRUE (sameFloat (v::firstLane (x), a[(size_t) i]));
    }
}

// SSE2's lane moves and its conversions to doubles: every output lane is the input lane it names, to the bit.
TEST (FloatVectors, Sse2LaneMovesAndConversionsPlaceEveryLane)
{
    namespace v = vandrel::simd::sse2;
    const auto in = laneInputs (8, 1);
    const v::Vec a = v::load (in.data()), b = v::load (in.data() + 4);

    // Source lanes: 0 .. 3 of a, 4 .. 7 of b.
    struct Move
    {
        const char* name;
        v::Vec result;
        // Indexes into the eight inputs, so lane 3 of b is written as 7. The results are computed
        // when the table is built, unlike the function pointers used in the earlier table of
        // moves.
        int lanes[4];
    };
    const Move moves[] = {
        { "lowHalves", v::lowHalves (a, b), { 0, 1, 4, 5 } },
        { "interleaveLow", v::interleaveLow (a, b), { 0, 4, 1, 5 } },
        { "interleaveHigh", v::interleaveHigh (a, b), { 2, 6, 3, 7 } },
        { "evenLanes", v::evenLanes (a, b), { 0, 2, 4, 6 } },
        { "oddLanes", v::oddLanes (a, b), { 1, 3, 5, 7 } },
        { "broadcastLane<0>", v::broadcastLane<0> (a), { 0, 0, 0, 0 } },
        { "broadcastLane<1>", v::broadcastLane<1> (a), { 1, 1, 1, 1 } },
        { "broadcastLane<3>", v::broadcastLane<3> (b), { 7, 7, 7, 7 } },
    };
    for (const auto& move : moves)
    {
        float out[4];
        v::store (out, move.result);
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ (bitsOf (out[l]), bitsOf (in[(size_t) move.lanes[l]])) << move.name << ", lane " << l;
    }

    // The reversed rows make the matrix asymmetric, so a transpose that did nothing would be
    // noticed.
    v::Vec rows[4] = { a, b, v::reverse (a), v::reverse (b) };
    float before[4][4], after[4][4];
    // transpose4 changes the rows in place, so the originals have to be stored before the call.
    for (int r = 0; r < 4; ++r)
        v::store (before[r], rows[r]);
    v::transpose4 (rows[0], rows[1], rows[2], rows[3]);
    for (int r = 0; r < 4; ++r)
        v::store (after[r], rows[r]);
    // Row r of the result must be column r of the original: after[0][3], for example, is
    // before[3][0].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ (bitsOf (after[r][c]), bitsOf (before[c][r])) << "transpose4 at " << r << ", " << c;

    double low[2], high[2];
    vandrel::simd::sse2Double::store (low, v::toDoubleLow (a));
    vandrel::simd::sse2Double::store (high, v::toDoubleHigh (a));
    for (int l = 0; l < 2; ++l)
    {
        EXPECT_TRUE (sameDouble (low[l], (double) in[(size_t) l])) << "toDoubleLow, lane " << l;
        EXPECT_TRUE (sameDouble (high[l], (double) in[(size_t) l + 2])) << "toDoubleHigh, lane " << l;
    }
}

namespace
{
struct DoubleSetOutputs
{
    // All seven are zeroed and sized by the runner, which takes the element count as an argument
    // instead of using the file's constant.
    std::vector<double> add, sub, mul, div, mulAdd, mulSub, negMulAdd;
    std::vector<float> narrowed; // toFloat's lanes
};

// The arithmetic of a double set over whole vectors.
#define VANDREL_RUN_DOUBLE_SET(set, attribute)                                                              \
    attribute void run_##set (const double* a, const double* b, const double* c, int count, DoubleSetOutputs& out) \
    {                                                                                                     \
        namespace v = vandrel::simd::set;                                                                 \
        for (auto* o : { &out.add, &out.sub, &out.mul, &out.div, &out.mulAdd, &out.mulSub, &out.negMulAdd }) \
            o->assign ((size_t) count, 0.0);                                                              \
        out.narrowed.assign ((size_t) count, 0.0f);                                                       \
        for (int i = 0; i < count; i += v::width)                                                         \
        {                                                                                                 \
            const auto x = v::load (a + i), y = v::load (b + i), z = v::load (c + i);                     \
            v::store (out.add.data() + i, v::add (x, y));                                                 \
            v::store (out.sub.data() + i, v::sub (x, y));                                                 \
            v::store (out.mul.data() + i, v::mul (x, y));                                                 \
            v::store (out.div.data() + i, v::div (x, y));                                                 \
            v::store (out.mulAdd.data() + i, v::mulAdd (x, y, z));                                        \
            v::store (out.mulSub.data() + i, v::mulSub (x, y, z));                                        \
            alignas (32) double aligned[4];                                                               \
            v::storeAligned (aligned, v::negMulAdd (x, y, z));                                            \
            float narrowed[4];                                                                            \
            vandrel::simd::sse2::store (narrowed, v::toFloat (x));                                        \
            for (int l = 0; l < v::width; ++l)                                                            \
            {                                                                                             \
                out.negMulAdd[(size_t) (i + l)] = aligned[l];                                             \
                out.narrowed[(size_t) (i + l)] = narrowed[l];                                             \
            }                                                                                             \
        }                                                                                                 \
    }

// negMulAdd leaves through storeAligned into a local array of four doubles aligned to 32 bytes,
// which suits both widths. The runner then copies as many values as the set has lanes, two or
// four.
VANDREL_RUN_DOUBLE_SET (sse2Double, )
VANDREL_RUN_DOUBLE_SET (avx2Double, VANDREL_SIMD_AVX2)

// avx2Double's lane placement, read out as plain numbers.
struct Avx2Lanes
{
    // Plain arrays carry the results out of the AVX2 function, so the calling test, which lacks
    // that attribute, handles no 256-bit vector.
    double lanes[4], broadcast[4][4], first;
    // Four results in slots 1 to 4, with a guard value on either side to detect a store that is
    // too wide or misplaced.
    float narrowed[6];
    double widened[4];
};

VANDREL_SIMD_AVX2 Avx2Lanes avx2DoubleLanes()
{
    namespace d = vandrel::simd::avx2Double;
    Avx2Lanes r {};
    // The four values differ and end in -0.0, so exchanged lanes and a lost sign both show. The
    // test repeats this list as its expectation, and the two must be changed together.
    const d::Vec v = d::lanes (1.0, -2.0, 0.25, -0.0);
    d::store (r.lanes, v);
    d::store (r.broadcast[0], d::broadcastLane<0> (v));
    d::store (r.broadcast[1], d::broadcastLane<1> (v));
    d::store (r.broadcast[2], d::broadcastLane<2> (v));
    d::store (r.broadcast[3], d::broadcastLane<3> (v));
    r.first = d::firstLane (v);
    r.narrowed[0] = r.narrowed[5] = 9.0f; // stays
    // -1e300 does not fit a float and has to become -inf, and -0.0 has to keep its sign. 0.1 needs
    // rounding, as its double has more digits than a float holds.
    d::storeFloats (r.narrowed + 1, d::lanes (0.1, -1e300, 3.0, -0.0));
    // Widening is exact even for the subnormal 1e-40f, which is a normal number as a double. The
    // test holds a second copy of this list.
    const float floats[4] = { 0.1f, -3.0f, 1e-40f, -0.0f };
    d::store (r.widened, d::loadFloats (floats));
    return r;
}
} // namespace

TEST (FloatVectors, EveryDoubleSetsArithmeticMatchesTheScalarDefinitions)
{
    // Hides the file's constant inside this test. 32 is a whole number of vectors for both widths,
    // 2 and 4, which the runner relies on.
    constexpr int count = 32;
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // These are chosen for double: 1e-310 is subnormal, and the narrowing of 1e300 overflows to
    // infinity while 1e-310 becomes zero and 1e-40 a subnormal float.
    const std::vector<double> specials { 0.0, -0.0, inf, -inf, nan, 1e-310, 1e300, -3.5, 0.1, 1e-40 };
    alignas (32) std::array<double, count> a {}, b {}, c {};
    for (int i = 0; i < count; ++i)
    {
        a[(size_t) i] = i < (int) specials.size() ? specials[(size_t) i] : std::sin (0.7 * i) * 3.0;
        // The same stride of 7 as in the float inputs: lane 1 pairs -0.0 with 0.0, and lane 4
        // pairs NaN with -0.0.
        b[(size_t) i] = specials[(size_t) (i * 7 + 3) % specials.size()] + (i >= 20 ? std::cos (1.3 * i) : 0.0);
        c[(size_t) i] = std::sin (2.1 * i + 0.3) * 1e-3;
    }

    struct Set
    {
        std::string name;
        bool fused, runs;
        void (*run) (const double*, const double*, const double*, int, DoubleSetOutputs&);
    };
    const Set sets[] = {
        { "sse2Double", false, true, run_sse2Double },
        { "avx2Double", true, vandrel::simd::supportedPath (vandrel::simd::SimdPath::avx2) == vandrel::simd::SimdPath::avx2, run_avx2Double },
    };
    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        if (! set.runs)
        {
            std::printf ("FloatVectors: this machine lacks %s; its set is not run here\n", set.name.c_str());
            continue;
        }
        DoubleSetOutputs out;
        // The output struct is new for each set and the call must stay below the check of runs.
        set.run (a.data(), b.data(), c.data(), count, out);
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            const double x = a[i], y = b[i], z = c[i];
            SCOPED_TRACE (::testing::Message() << "lane " << i << ": " << x << ", " << y << ", " << z);
            EXPECT_TRUE (sameDouble (out.add[i], x + y));
            EXPECT_TRUE (sameDouble (out.sub[i], x - y));
            EXPECT_TRUE (sameDouble (out.mul[i], x * y));
            EXPECT_TRUE (sameDouble (out.div[i], x / y));
            const double product = x * y, negated = -x;
            EXPECT_TRUE (sameDouble (out.mulAdd[i], set.fused ? std::fma (x, y, z) : product + z));
            // The fused form negates z and then rounds once, which is x * y - z with a single
            // rounding.
            EXPECT_TRUE (sameDouble (out.mulSub[i], set.fused ? std::fma (x, y, -z) : product - z));
            EXPECT_TRUE (sameDouble (out.negMulAdd[i], set.fused ? std::fma (negated, y, z) : z - product));
            EXPECT_TRUE (sameFloat (out.narrowed[i], (float) x));
        }
    }
}

// The double sets' lane placement: lanes, splat, zero, firstLane, the moves, masks and the float loads and stores.
TEST (FloatVectors, DoubleSetsPlaceEveryLane)
{
    {
        namespace d = vandrel::simd::sse2Double;
        double out[2];
        // The two vectors hold their -0.0 in opposite lanes, so the interleave below cannot pass
        // by reading lane 0 instead of lane 1.
        const d::Vec v = d::lanes (1.5, -0.0), w = d::lanes (-0.0, 2.5);
        EXPECT_EQ (d::firstLane (v), 1.5);
        // Takes lane 1 of both vectors, -0.0 from v and 2.5 from w.
        d::store (out, d::interleaveHigh (v, w));
        EXPECT_TRUE (sameDouble (out[0], -0.0) && std::signbit (out[0]));
        EXPECT_EQ (out[1], 2.5);
        d::store (out, d::splat (-4.0));
        EXPECT_TRUE (out[0] == -4.0 && out[1] == -4.0);
        d::store (out, d::zero());
        // Looks at the bits because -0.0 == 0.0 would let a zero with its sign set pass.
        EXPECT_TRUE (std::bit_cast<std::uint64_t> (out[0]) == 0 && std::bit_cast<std::uint64_t> (out[1]) == 0);

        // greater and select: NaN is never greater; -0 is not greater than +0.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double xs[][2] = { { 1.0, 2.0 }, { nan, 0.0 }, { -0.0, 0.0 }, { 3.0, -1.0 } };
        for (const auto& p : xs)
        {
            // y is x with its lanes exchanged, so one call tests a pair both ways. For 1.0 and
            // 2.0, lane 0 asks 1 > 2 and yields 20, while lane 1 asks 2 > 1 and yields 10.
            const d::Vec x = d::lanes (p[0], p[1]), y = d::lanes (p[1], p[0]);
            d::store (out, d::select (d::greater (x, y), d::splat (10.0), d::splat (20.0)));
            EXPECT_EQ (out[0], p[0] > p[1] ? 10.0 : 20.0) << p[0] << " > " << p[1];
            EXPECT_EQ (out[1], p[1] > p[0] ? 10.0 : 20.0) << p[1] << " > " << p[0];
        }

        float narrowed[4];
        // 1e300 is beyond float's range and must become infinity, not the largest float.
        vandrel::simd::sse2::store (narrowed, d::toFloat (d::lanes (0.1, 1e300)));
        EXPECT_EQ (narrowed[0], 0.1f);
        EXPECT_TRUE (std::isinf (narrowed[1]));
        EXPECT_EQ (bitsOf (narrowed[2]) | bitsOf (narrowed[3]), 0u);
    }

    // Leaves the whole test, so checks that do not need AVX2 belong above this point.
    if (vandrel::simd::supportedPath (vandrel::simd::SimdPath::avx2) != vandrel::simd::SimdPath::avx2)
    {
        std::printf ("FloatVectors: this machine lacks avx2Double; its lanes are not checked here\n");
        return;
    }
    const Avx2Lanes r = avx2DoubleLanes();
    const double expected[4] = { 1.0, -2.0, 0.25, -0.0 };
    for (int l = 0; l < 4; ++l)
    {
        EXPECT_TRUE (sameDouble (r.lanes[l], expected[l])) << "lanes, lane " << l;
        // Vector k was made by broadcasting lane k, so its four lanes must all equal expected[k],
        // including the sign of the -0.0 in lane 3.
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE (sameDouble (r.broadcast[k][l], expected[k])) << "broadcastLane<" << k << ">, lane " << l;
    }
    EXPECT_EQ (r.first, 1.0);
    // Slots 0 and 5 border the four stored floats and must still hold the 9 written before the
    // store.
    EXPECT_EQ (r.narrowed[0], 9.0f);
    EXPECT_EQ (r.narrowed[1], 0.1f);
    EXPECT_TRUE (std::isinf (r.narrowed[2]) && r.narrowed[2] < 0.0f);
    EXPECT_EQ (r.narrowed[3], 3.0f);
    // -0.0 == 0.0 holds, so the sign needs its own check.
    EXPECT_TRUE (r.narrowed[4] == 0.0f && std::signbit (r.narrowed[4]));
    EXPECT_EQ (r.narrowed[5], 9.0f);
    // Has to match the list inside avx2DoubleLanes, whose loadFloats results are compared here.
    const float floats[4] = { 0.1f, -3.0f, 1e-40f, -0.0f };
    for (int l = 0; l < 4; ++l)
        EXPECT_TRUE (sameDouble (r.widened[l], (double) floats[l])) << "loadFloats, lane " << l;
}
#endif
