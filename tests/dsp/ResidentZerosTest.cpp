#include "dsp/ReverbTank.h"
#include "dsp/ResidentZeros.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using ModellingDSP::BrastokDSP::fillZerosResident;

// Every float of the range becomes zero, whatever its alignment to the pages, and the floats either side
// keep their values; the range stays resident.
TEST (ResidentZeros, EmptiesExactlyTheRangeAndLeavesItResident)
{
    const auto pageFloats = (size_t) sysconf (_SC_PAGESIZE) / sizeof (float);
    struct Case { size_t offset, count; };
    const Case cases[] = { { 0, 0 }, { 3, 100 }, { 1, 5 * pageFloats }, { 0, 16 * pageFloats }, { 7, 16 * pageFloats + 5 },
                           { pageFloats - 1, 9 * pageFloats + 2 } };
    for (const auto& c : cases)
    {
        std::vector<float> buffer (c.offset + c.count + 2 * pageFloats, 1.5f);
        float* data = buffer.data() + c.offset;
        fillZerosResident (data, c.count);
        for (size_t i = 0; i < buffer.size(); ++i)
        {
            const bool inside = i >= c.offset && i < c.offset + c.count;
            ASSERT_EQ (buffer[i], inside ? 0.0f : 1.5f) << "offset " << c.offset << ", count " << c.count << ", float " << i;
        }
    }

    // A fresh mapping's pages are made resident, not left to fault in on the audio thread.
    const size_t bytes = 64 * pageFloats * sizeof (float);
    void* fresh = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE (fresh, MAP_FAILED);
    fillZerosResident (static_cast<float*> (fresh), bytes / sizeof (float));
    std::vector<unsigned char> resident (64);
    ASSERT_EQ (mincore (fresh, bytes, resident.data()), 0);
    for (size_t i = 0; i < resident.size(); ++i)
        EXPECT_TRUE (resident[i] & 1) << "page " << i;
    munmap (fresh, bytes);
}

// Two tanks that rang alike and are prepared again, one through prepareBlocks and one through updateBlocks,
// play alike: the lines are emptied as far as they reach.
TEST (ResidentZeros, ATankPreparedAgainPlaysAsUpdateBlocksLeavesIt)
{
    using ModellingDSP::BrastokDSP::ReverbTank;
    const auto prepare = [] (ReverbTank& tank, bool resident)
    {
        tank.sampleRate = 48000.0f;
        tank.reachLines (ReverbTank::lengthOf (0.31f * 48000.0f) + 1);
        resident ? tank.prepareBlocks() : tank.updateBlocks();
        tank.decay = 0.7f;
        tank.setSize (100.0f);
    };
    const auto play = [] (ReverbTank& tank, int n)
    {
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            float r = 0.0f;
            out[(size_t) i] = tank.processSample (i % 97 == 0 ? 1.0f : 0.0f, &r);
        }
        return out;
    };

    std::unique_ptr<ReverbTank> tanks[] = { std::make_unique<ReverbTank> (false), std::make_unique<ReverbTank> (false) };
    for (int i = 0; i < 2; ++i)
    {
        prepare (*tanks[i], true);
        play (*tanks[i], 12000);
        prepare (*tanks[i], i == 0);
    }
    const auto resident = play (*tanks[0], 4000), written = play (*tanks[1], 4000);
    EXPECT_EQ (resident, written);
    // The test rang the tank: a prepare that left the lines would differ from one that empties them.
    prepare (*tanks[1], true);
    tanks[1]->reachLines (0);
    play (*tanks[1], 12000);
    tanks[1]->restartBlocks();
    tanks[1]->decay = 0.7f;
    tanks[1]->setSize (100.0f);
    EXPECT_NE (play (*tanks[1], 4000), written);
}
