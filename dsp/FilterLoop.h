#pragma once

// The filters' one block loop: one or more stages of filters (a channel pair or one channel each) over a
// block, every stage reading the loop's inputs or an earlier stage's outputs. The loop picks how the stages
// run (sample by sample, pairs packed in vector lanes, several stages in one pass, or recursions ahead);
// callers only describe them. The filter itself (what owners hold) is in dsp/Filter.h.

#include "dsp/Filter.h"

#include <span>

namespace ModellingDSP::BrastokDSP
{
// One stage of FilterLoop::run: left runs the left (or only) channel into outLeft, right (null for one
// channel) the right into outRight. It reads the outputs of the earlier stage from, or the loop's inputs;
// its outputs may be the buffers it reads.
struct FilterStage
{
    static constexpr int inputs = -1;

    // The stage of the filter `member` of N owners (one, or a stereo pair): the first owner's filter on the left
    // into out[0], the last's on the right into out[N - 1].
    template <int N, typename Owner, int length>
    static FilterStage of (Owner* const* owners, Filter Owner::* member, float (*out)[length], int from = inputs) noexcept
    {
        static_assert (N == 1 || N == 2);
        return { &(owners[0]->*member), N == 2 ? &(owners[N - 1]->*member) : nullptr, out[0], out[N - 1], from };
    }

    Filter* left = nullptr;
    Filter* right = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    int from = inputs;
};

enum class FilterRecursion
{
    exact, // every output is that of the filters' sample steps, to the bit
    ahead  // recursions four samples ahead (dsp/simd/RecursionsAhead.h): within rounding, not to the bit
};

struct FilterLoop
{
    // The stages over n samples of inLeft and inRight (inRight may be null when no stage has a right filter),
    // giving what they give run one after the other. Pair stages of one realisation share a loop, and a
    // series, two pairs on the inputs or three pairs then two on the third's outputs run in one pass; a
    // filter whose gain ramps steps (and redesigns) sample by sample. [audio thread]
    static void run (const float* inLeft, const float* inRight, std::span<const FilterStage> stages, int n,
                     FilterRecursion recursion = FilterRecursion::exact) noexcept;

    // The most pair stages in series that run packed in one pass; a longer series runs stage by stage.
    static constexpr int maxSeries = 4;

private:
    // run's ways besides a single stage, apart so that run only chooses (no frame of its own): filters on one
    // channel four ahead, and the stage loop.
    [[gnu::noinline]] static void runAloneAhead (const float* inLeft, const float* inRight, std::span<const FilterStage> stages,
                                                 int n, FilterRecursion recursion) noexcept;
    [[gnu::noinline]] static void runStages (const float* inLeft, const float* inRight, std::span<const FilterStage> stages,
                                             int n, FilterRecursion recursion) noexcept;
    static bool runPacked (const float* inLeft, const float* inRight, std::span<const FilterStage> stages, int n) noexcept;
    static void runStage (Filter& a, Filter* b, const float* inA, float* outA, const float* inB, float* outB, int n,
                          FilterRecursion recursion) noexcept;
    static void runOne (Filter& f, const float* in, float* out, int n) noexcept;
    static void runPair (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept;
    static void runPairAhead (Filter& a, Filter& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept;
    static void runOneAhead (Filter& f, const float* in, float* out, int n) noexcept;
    template <int count>
    static void runAheadAvx2 (Filter* const* f, const float* const* in, float* const* out, int n) noexcept;

    template <typename F>
    static void withSections (Filter& a, Filter& b, int realisation, F&& f) noexcept;

    template <typename Section>
    static Section& sectionOf (Filter& f) noexcept;

    template <typename Section>
    static void runSection (Section& section, const float* in, float* out, int i, int n) noexcept;

    template <typename Section>
    static void runSections (Section& a, Section& b, const float* inA, float* outA, const float* inB, float* outB, int n) noexcept;
};

// Up to FilterLoop::maxSeries stages gathered on the stack block by block. The room is left unwritten until
// a stage takes its place: an array of stages would store every member's default on each call.
class FilterSeries
{
public:
    FilterSeries() noexcept {}

    bool full() const noexcept { return count == FilterLoop::maxSeries; }
    int size() const noexcept { return count; }
    void add (const FilterStage& s) noexcept
    {
        jassert (! full());
        room.stages[count++] = s;
    }
    void clear() noexcept { count = 0; }
    std::span<const FilterStage> stages() const noexcept { return { room.stages, (size_t) count }; }

private:
    union Room
    {
        Room() noexcept {}
        FilterStage stages[FilterLoop::maxSeries];
    } room;
    int count = 0;
};
} // namespace ModellingDSP::BrastokDSP
