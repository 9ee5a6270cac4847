#include "dsp/PartitionedConvolution.h"

#include "dsp/simd/LineAlignedFloats.h"
#include "dsp/simd/RealFft.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

namespace vandrel
{
// The multiply-add's vector loads of a response never straddle a line.
struct PartitionedConvolution::Spectra
{
    LineAlignedFloats re, im;
};

inline const float* PartitionedConvolution::Stage::responseRe() const noexcept { return spectra->re.data(); }
inline const float* PartitionedConvolution::Stage::responseIm() const noexcept { return spectra->im.data(); }

PartitionedConvolution::PartitionedConvolution() = default;
PartitionedConvolution::~PartitionedConvolution() = default;

namespace
{
int log2Of (int powerOfTwo) noexcept { return std::countr_zero ((unsigned) powerOfTwo); }
int powerOfTwoAtLeast (int n) noexcept { return (int) std::bit_ceil ((unsigned) std::max (1, n)); }
} // namespace

// The spectra every live engine reads, by partition size and content. A block reads each copy once from
// memory however many engines play it (two cabinets at the same settings, one response in two instances).
// Spectra are compared whole, never by hash alone.
class SpectraRegistry
{
public:
    using Spectra = PartitionedConvolution::Spectra;

    // [loading thread] The copy of a stage's spectra equal to `built` (the same floats for the same
    // partition) that a live engine holds, else `built` itself, kept for later engines.
    std::shared_ptr<const Spectra> share (Spectra&& built, int block)
    {
        const auto hash = hashOf (built);
        const std::lock_guard<std::mutex> lock (mutex);
        for (const auto& entry : entries)
            if (entry.block == block && entry.hash == hash)
                if (auto held = entry.spectra.lock(); held != nullptr && sameBits (held->re, built.re) && sameBits (held->im, built.im))
                    return held;
        std::erase_if (entries, [] (const Entry& e) { return e.spectra.expired(); });
        auto made = std::make_shared<const Spectra> (std::move (built));
        entries.push_back ({ block, hash, made });
        return made;
    }

private:
    struct Entry
    {
        int block;
        std::size_t hash;
        std::weak_ptr<const Spectra> spectra;
    };

    static bool sameBits (const LineAlignedFloats& a, const LineAlignedFloats& b) noexcept
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    static std::size_t hashOf (const Spectra& s) noexcept
    {
        const auto bytes = [] (const LineAlignedFloats& v) {
            return std::string_view (reinterpret_cast<const char*> (v.data()), v.size() * sizeof (float));
        };
        return std::hash<std::string_view> {}(bytes (s.re)) ^ (std::hash<std::string_view> {}(bytes (s.im)) * 31u);
    }

    std::mutex mutex;
    std::vector<Entry> entries;
};

namespace
{
// Made when the library loads, before any loading thread that builds engines: objects made later go first
// at exit, so a build still running then finds it alive.
SpectraRegistry theSpectra;

// Every clear of a channel numbers its calls on from a value of its own, 2^40 apart.
std::atomic<std::uint64_t> nextCallNumbers { 1 };
} // namespace

void PartitionedConvolution::clearTrack (int channel) noexcept
{
    tracks[(size_t) channel] = Track { nextCallNumbers.fetch_add (std::uint64_t (1) << 40, std::memory_order_relaxed) };
}

void PartitionedConvolution::Stage::prepare (const float* response, int length, int blockSize, bool keepOutput)
{
    block = blockSize;
    partitions = std::max (1, (length + block - 1) / block);
    fft = std::make_unique<fft::RealFft> (log2Of (2 * block));

    const auto spectrum = (size_t) partitions * (size_t) block;
    Spectra built { LineAlignedFloats (spectrum, 0.0f), LineAlignedFloats (spectrum, 0.0f) };
    time.assign ((size_t) (2 * block), 0.0f);
    const float scale = 1.0f / (float) (2 * block);

    for (int p = 0; p < partitions; ++p)
    {
        std::fill (time.begin(), time.end(), 0.0f);
        const int start = p * block;
        const int count = std::clamp (length - start, 0, block);
        if (count > 0)
            std::copy (response + start, response + start + count, time.begin());
        float* re = built.re.data() + (size_t) p * (size_t) block;
        float* im = built.im.data() + (size_t) p * (size_t) block;
        fft->forward (time.data(), re, im);
        for (int k = 0; k < block; ++k)
        {
            re[k] *= scale;
            im[k] *= scale;
        }
    }
    spectra = theSpectra.share (std::move (built), block);

    for (auto& c : channels)
    {
        c.frame.assign ((size_t) (2 * block), 0.0f);
        c.historyRe.assign (spectrum, 0.0f);
        c.historyIm.assign (spectrum, 0.0f);
        c.sumRe.assign ((size_t) block, 0.0f);
        c.sumIm.assign ((size_t) block, 0.0f);
        c.output.assign (keepOutput ? (size_t) block : 0u, 0.0f);
        c.accRe.assign ((size_t) block, 0.0f);
        c.accIm.assign ((size_t) block, 0.0f);
        c.filled = 0;
        c.newest = 0;
    }
}

bool PartitionedConvolution::sharesResponseWith (const PartitionedConvolution& other) const noexcept
{
    if (! isPrepared() || numStages != other.numStages)
        return false;
    for (int i = 0; i < numStages; ++i)
        if (stages[(size_t) i].block != other.stages[(size_t) i].block || stages[(size_t) i].spectra != other.stages[(size_t) i].spectra)
            return false;
    return true;
}

void PartitionedConvolution::Stage::clear (Channel& c) noexcept
{
    std::fill (c.frame.begin(), c.frame.end(), 0.0f);
    std::fill (c.historyRe.begin(), c.historyRe.end(), 0.0f);
    std::fill (c.historyIm.begin(), c.historyIm.end(), 0.0f);
    std::fill (c.sumRe.begin(), c.sumRe.end(), 0.0f);
    std::fill (c.sumIm.begin(), c.sumIm.end(), 0.0f);
    std::fill (c.output.begin(), c.output.end(), 0.0f);
    c.filled = 0;
    c.newest = 0;
}

void PartitionedConvolution::Stage::reset() noexcept
{
    for (auto& c : channels)
        clear (c);
}

void PartitionedConvolution::Stage::transformFrame (Channel& c) noexcept
{
    fft->forward (c.frame.data(), spectrumRe (c), spectrumIm (c));
}

void PartitionedConvolution::Stage::copySums (const Channel& from, Channel& to) noexcept
{
    std::copy (from.sumRe.begin(), from.sumRe.end(), to.sumRe.begin());
    std::copy (from.sumIm.begin(), from.sumIm.end(), to.sumIm.begin());
}

void PartitionedConvolution::Stage::sumPartitions (const Run& all, int first, const Channel* const* from) noexcept
{
    // Channels that take a leader's sums copy them; the others form theirs.
    Run run = all;
    run.count = 0;
    for (int i = 0; i < all.count; ++i)
    {
        if (from != nullptr && from[i] != nullptr)
            copySums (*from[i], *all.channels[i]);
        else
            run.channels[run.count++] = all.channels[i];
    }
    if (run.count == 0)
        return;

    Channel& a = *run.channels[0];
    Channel* b = run.count > 1 ? run.channels[1] : nullptr;
    for (Channel* c : { &a, b })
        if (c != nullptr)
        {
            std::fill (c->sumRe.begin(), c->sumRe.end(), 0.0f);
            std::fill (c->sumIm.begin(), c->sumIm.end(), 0.0f);
        }

    // Partition k meets the frame k - first partitions older than the newest one, which the ring keeps
    // k - first slots after it: one run of consecutive slots up to the ring's end, one from its start.
    // Channels in one run keep one time, so their rings line up.
    const auto sumRun = [&] (int slot, int k, int count) {
        const auto x = (size_t) slot * (size_t) block;
        const auto h = (size_t) k * (size_t) block;
        if (b == nullptr)
            fft::multiplyAccumulate (a.historyRe.data() + x, a.historyIm.data() + x, responseRe() + h,
                                     responseIm() + h, a.sumRe.data(), a.sumIm.data(), block, count);
        else
            fft::multiplyAccumulatePair (a.historyRe.data() + x, a.historyIm.data() + x, b->historyRe.data() + x,
                                         b->historyIm.data() + x, responseRe() + h, responseIm() + h,
                                         a.sumRe.data(), a.sumIm.data(), b->sumRe.data(), b->sumIm.data(), block, count);
    };
    const int count = partitions - first;
    const int beforeWrap = std::min (count, partitions - a.newest);
    sumRun (a.newest, first, beforeWrap);
    sumRun (0, first + beforeWrap, count - beforeWrap);
}

void PartitionedConvolution::Stage::advance (Channel& c) noexcept
{
    // The full frame's spectrum, in the spare slot one before the previous newest, becomes the newest; the
    // frame moves on.
    c.newest = spareSlot (c);
    std::copy (c.frame.begin() + block, c.frame.end(), c.frame.begin());
    std::fill (c.frame.begin() + block, c.frame.end(), 0.0f);
    c.filled = 0;
}

void PartitionedConvolution::prepare (const float* response, int length, int maxBlock, const Partitioning& later)
{
    length = std::max (0, length);
    responseLength = length;

    // Stage k runs the response from its block size (the head from 0) up to the next stage's block size.
    constexpr int largestBlock = 1 << (fft::RealFft::maxOrder - 1);
    int sizes[1 + maxLaterStages] = { std::max (8, powerOfTwoAtLeast (std::clamp (maxBlock, 1, 8192))) };
    numStages = 1;
    for (const int size : later)
    {
        if (size <= 0)
            break;
        const int n = std::max (2 * sizes[numStages - 1], powerOfTwoAtLeast (std::min (size, largestBlock)));
        if (n >= length || n > largestBlock)
            break;
        sizes[numStages++] = n;
    }

    for (int k = 0; k < (int) stages.size(); ++k)
    {
        if (k >= numStages)
        {
            stages[(size_t) k] = Stage {};
            continue;
        }
        const int start = k == 0 ? 0 : sizes[k];
        const int end = k + 1 < numStages ? sizes[k + 1] : length;
        stages[(size_t) k].prepare (response + start, end - start, sizes[k], k > 0);
    }

    inputCopy.assign ((size_t) maxChannels * (size_t) sizes[0], 0.0f);
    for (auto& p : played)
        p.assign ((size_t) sizes[0], 0.0f);
    secondMirrorsFirst = true;
    for (int c = 0; c < maxChannels; ++c)
        clearTrack (c);
    sumsTaken = 0;
}

void PartitionedConvolution::reset() noexcept
{
    for (auto& s : stages)
        s.reset();
    secondMirrorsFirst = true;
    for (int c = 0; c < maxChannels; ++c)
        clearTrack (c);
}

void PartitionedConvolution::separateSecond() noexcept
{
    if (! secondMirrorsFirst)
        return;
    secondMirrorsFirst = false;
    for (int k = 0; k < numStages; ++k)
    {
        auto& c = stages[(size_t) k].channels;
        const auto take = [] (const std::vector<float>& from, std::vector<float>& to) { std::copy (from.begin(), from.end(), to.begin()); };
        take (c[0].frame, c[1].frame);
        take (c[0].historyRe, c[1].historyRe);
        take (c[0].historyIm, c[1].historyIm);
        take (c[0].sumRe, c[1].sumRe);
        take (c[0].sumIm, c[1].sumIm);
        take (c[0].output, c[1].output);
        c[1].filled = c[0].filled;
        c[1].newest = c[0].newest;
    }
    played[1] = played[0];
    tracks[1] = tracks[0];
}

bool PartitionedConvolution::channelsInStep() const noexcept
{
    for (int k = 0; k < numStages; ++k)
    {
        const auto& c = stages[(size_t) k].channels;
        if (c[0].filled != c[1].filled || c[0].newest != c[1].newest)
            return false;
    }
    return true;
}

void PartitionedConvolution::alignSecondChannel() noexcept
{
    secondMirrorsFirst = false;
    for (int k = 0; k < numStages; ++k)
    {
        auto& s = stages[(size_t) k];
        s.clear (s.channels[1]);
        s.channels[1].filled = s.channels[0].filled;
        s.channels[1].newest = s.channels[0].newest;
    }
    clearTrack (1);
}

void PartitionedConvolution::process (int channel, const float* in, float* out, int numSamples, const PartitionedConvolution* leader) noexcept
{
    if (stages[0].block == 0 || channel < 0 || channel >= maxChannels)
        return;
    separateSecond(); // one channel alone: the two part
    Run r { { &stages[0].channels[channel] }, { in }, { out }, 1, channel };
    r.leader = leader;
    run (r, numSamples);
}

void PartitionedConvolution::processPair (const float* in0, const float* in1, float* out0, float* out1, int numSamples,
                                          const PartitionedConvolution* leader) noexcept
{
    if (stages[0].block == 0)
        return;
    if (secondMirrorsFirst)
    {
        // The same samples into the same state play the same samples: channel 0 alone, copied.
        if (std::memcmp (in0, in1, (size_t) numSamples * sizeof (float)) == 0)
        {
            Run r { { &stages[0].channels[0] }, { in0 }, { out0 }, 1, 0 };
            r.leader = leader;
            run (r, numSamples);
            std::copy (out0, out0 + numSamples, out1);
            tracks[1] = tracks[0];
            return;
        }
        separateSecond();
    }
    if (! channelsInStep())
    {
        process (0, in0, out0, numSamples, leader);
        process (1, in1, out1, numSamples, leader);
        return;
    }
    Run r { { &stages[0].channels[0], &stages[0].channels[1] }, { in0, in1 }, { out0, out1 }, 2, 0 };
    r.leader = leader;
    run (r, numSamples);
}

void PartitionedConvolution::startFollowing (Run& r, int i, int numSamples) const noexcept
{
    r.leaderChannel[i] = -1;
    r.sameBefore[i] = 0;
    const auto* leader = r.leader;
    if (leader == nullptr || leader == this || ! sharesResponseWith (*leader))
        return;

    // The leader's channel played a call as long as this one, of the same samples: its head's frame holds
    // its newest samples in order.
    const int channel = r.firstChannel + i;
    const int held = leader->heldChannel (channel);
    const Track& theirs = leader->tracks[(size_t) held];
    const auto& frame = leader->stages[0].channels[held];
    if (theirs.lastCall != numSamples
        || std::memcmp (frame.frame.data() + leader->stages[0].block + frame.filled - numSamples, r.in[i],
                        (size_t) numSamples * sizeof (float)) != 0)
        return;
    r.leaderChannel[i] = held;

    // The samples before count when the two were in step after this channel's last call and the leader's
    // channel has played exactly one call since.
    const Track& mine = tracks[(size_t) channel];
    r.sameBefore[i] = mine.sameSamples > 0 && theirs.calls == mine.leaderCalls + 1 ? mine.sameSamples : 0;
}

void PartitionedConvolution::endCall (const Run& r, int i, int numSamples) noexcept
{
    const int channel = r.firstChannel + i;
    Track& t = tracks[(size_t) channel];
    ++t.calls;
    t.lastCall = numSamples;
    t.sameSamples = 0;
    const int held = r.leaderChannel[i];
    if (held < 0)
        return;

    // In step: every stage's partition filled as far. The rings may stand at other slots: a sum adds its
    // partitions in order from the newest frame, wherever the ring wraps.
    for (int k = 0; k < numStages; ++k)
        if (stages[(size_t) k].channels[channel].filled != r.leader->stages[(size_t) k].channels[held].filled)
            return;
    t.leaderCalls = r.leader->tracks[(size_t) held].calls;
    t.sameSamples = std::min (r.sameBefore[i] + numSamples, 1 << 30);
}

PartitionedConvolution::SumSources PartitionedConvolution::takeSums (const Run& r, int k) noexcept
{
    // A stage's sum reads spectra of frames of two partitions each: the newest partitions + 1 partitions of
    // samples, up to the r.done samples of this call played so far, must be the same.
    const auto& s = stages[(size_t) k];
    SumSources from {};
    for (int i = 0; i < r.count; ++i)
    {
        const int held = r.leaderChannel[i];
        if (held >= 0 && r.sameBefore[i] > 0 && (long long) r.sameBefore[i] + r.done >= (long long) (s.partitions + 1) * s.block)
        {
            from[(size_t) i] = &r.leader->stages[(size_t) k].channels[held];
            ++sumsTaken;
        }
    }
    return from;
}

bool PartitionedConvolution::followsWhole (const Run& r) const noexcept
{
    // A later stage plays what it formed at its last full partition from the frames of the partitions + 1
    // partitions before: partitions + 2 partitions back.
    int reach = 0;
    for (int k = 0; k < numStages; ++k)
        reach = std::max (reach, (stages[(size_t) k].partitions + 2) * stages[(size_t) k].block);
    for (int i = 0; i < r.count; ++i)
        if (r.leaderChannel[i] < 0 || r.sameBefore[i] < reach)
            return false;
    return true;
}

void PartitionedConvolution::playFollowing (const Run& r, int numSamples) noexcept
{
    for (int i = 0; i < r.count; ++i)
    {
        const int channel = r.firstChannel + i, held = r.leaderChannel[i];
        for (int k = 0; k < numStages; ++k)
        {
            auto& s = stages[(size_t) k];
            auto& c = s.channels[channel];
            const auto& theirs = r.leader->stages[(size_t) k].channels[held];
            const float* in = r.in[i];
            for (int left = numSamples; left > 0;)
            {
                const int m = std::min (left, s.block - c.filled);
                std::copy (in, in + m, c.frame.begin() + s.block + c.filled);
                c.filled += m;
                in += m;
                left -= m;
                if (c.filled < s.block)
                    continue;
                // The leader's newest frame is this one: its spectrum, then the sums and output formed after it.
                const auto slot = (size_t) theirs.newest * (size_t) s.block;
                std::copy_n (theirs.historyRe.data() + slot, s.block, s.spectrumRe (c));
                std::copy_n (theirs.historyIm.data() + slot, s.block, s.spectrumIm (c));
                s.advance (c);
                Stage::copySums (theirs, c);
                std::copy (theirs.output.begin(), theirs.output.end(), c.output.begin());
                ++sumsTaken;
            }
        }
        // The input is in the frames: the output may overwrite it.
        std::copy_n (r.leader->played[(size_t) held].data(), numSamples, r.out[i]);
    }
}

void PartitionedConvolution::run (Run head, int numSamples) noexcept
{
    numSamples = std::min (numSamples, stages[0].block);
    for (int i = 0; i < head.count; ++i)
        startFollowing (head, i, numSamples);

    if (followsWhole (head))
        playFollowing (head, numSamples);
    else if (numStages == 1)
        processHead (head, numSamples);
    else
    {
        // The later stages read the input after the head has written the output over it.
        Run later = head;
        for (int i = 0; i < head.count; ++i)
        {
            float* copy = inputCopy.data() + (size_t) i * (size_t) stages[0].block;
            std::copy (head.in[i], head.in[i] + numSamples, copy);
            head.in[i] = later.in[i] = copy;
        }
        processHead (head, numSamples);
        for (int k = 1; k < numStages; ++k)
        {
            auto& s = stages[(size_t) k];
            Run r = later;
            for (int i = 0; i < r.count; ++i)
                r.channels[i] = &s.channels[r.firstChannel + i];
            processLater (k, r, numSamples);
        }
    }

    for (int i = 0; i < head.count; ++i)
    {
        std::copy_n (head.out[i], numSamples, played[(size_t) (head.firstChannel + i)].data());
        endCall (head, i, numSamples);
    }
}

template <typename Piece, typename Filled>
void PartitionedConvolution::runPartitions (const Stage& s, Run& r, int numSamples, Piece&& piece, Filled&& filled) noexcept
{
    const Stage::Channel& first = *r.channels[0];
    while (numSamples > 0)
    {
        const int m = std::min (numSamples, s.block - first.filled);
        piece (m);
        for (int i = 0; i < r.count; ++i)
        {
            r.channels[i]->filled += m;
            r.in[i] += m;
            r.out[i] += m;
        }
        numSamples -= m;
        r.done += m;

        if (first.filled == s.block)
            filled();
    }
}

void PartitionedConvolution::processHead (Run r, int numSamples) noexcept
{
    auto& s = stages[0];
    const int b = s.block;
    Stage::Channel& first = *r.channels[0];

    runPartitions (s, r, numSamples, [&] (int m)
    {
        // A call that fills the partition adds to the older frames' sum in place (sumPartitions forms the
        // next one from zero); one that leaves it unfinished keeps the sum for the calls after it.
        const bool fills = first.filled + m == b;
        const auto acc = [fills] (Stage::Channel& c, bool im) { return (fills ? (im ? c.sumIm : c.sumRe) : (im ? c.accIm : c.accRe)).data(); };

        // This partition so far (later samples still zero) by the first partition's spectrum, plus the
        // sum that the older frames brought.
        for (int i = 0; i < r.count; ++i)
        {
            auto& c = *r.channels[i];
            std::copy (r.in[i], r.in[i] + m, c.frame.begin() + b + c.filled);
            s.transformFrame (c);
            if (! fills)
            {
                std::copy (c.sumRe.begin(), c.sumRe.end(), c.accRe.begin());
                std::copy (c.sumIm.begin(), c.sumIm.end(), c.accIm.begin());
            }
        }
        if (r.count == 1)
            fft::multiplyAccumulate (s.spectrumRe (first), s.spectrumIm (first), s.responseRe(), s.responseIm(),
                                     acc (first, false), acc (first, true), b);
        else
        {
            auto& second = *r.channels[1];
            fft::multiplyAccumulatePair (s.spectrumRe (first), s.spectrumIm (first), s.spectrumRe (second), s.spectrumIm (second),
                                         s.responseRe(), s.responseIm(), acc (first, false), acc (first, true),
                                         acc (second, false), acc (second, true), b, 1);
        }
        for (int i = 0; i < r.count; ++i)
        {
            auto& c = *r.channels[i];
            s.fft->inverse (acc (c, false), acc (c, true), s.time.data());
            std::copy (s.time.begin() + b + c.filled, s.time.begin() + b + c.filled + m, r.out[i]);
        }
    }, [&]
    {
        for (int i = 0; i < r.count; ++i)
            s.advance (*r.channels[i]);
        s.sumPartitions (r, 1, takeSums (r, 0).data());
    });
}

void PartitionedConvolution::processLater (int k, Run r, int numSamples) noexcept
{
    auto& s = stages[(size_t) k];
    const int b = s.block;

    runPartitions (s, r, numSamples, [&] (int m)
    {
        for (int i = 0; i < r.count; ++i)
        {
            auto& c = *r.channels[i];
            std::copy (r.in[i], r.in[i] + m, c.frame.begin() + b + c.filled);
            for (int j = 0; j < m; ++j)
                r.out[i][j] += c.output[(size_t) (c.filled + j)];
        }
    }, [&]
    {
        // The finished partition's part of this stage plays over the next one.
        for (int i = 0; i < r.count; ++i)
        {
            s.transformFrame (*r.channels[i]);
            s.advance (*r.channels[i]);
        }
        s.sumPartitions (r, 0, takeSums (r, k).data());
        for (int i = 0; i < r.count; ++i)
        {
            auto& c = *r.channels[i];
            s.fft->inverse (c.sumRe.data(), c.sumIm.data(), s.time.data());
            std::copy (s.time.begin() + b, s.time.end(), c.output.begin());
        }
    });
}
} // namespace vandrel
