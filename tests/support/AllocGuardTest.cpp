#include "tests/support/AllocGuard.h"
#include "tests/support/CostMeter.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using vandrel::test::AllocGuard;

TEST (AllocGuard, CountsNewAndMallocOnThisThreadOnly)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";

    std::size_t othersAllocations = 0;
    {
        AllocGuard guard;
        auto p = std::make_unique<int> (3);
        void* volatile m = std::malloc (16); // volatile: the pair must not be optimised away
        std::free (m);
        p.reset();
        EXPECT_EQ (guard.allocations(), 2u);
        EXPECT_EQ (guard.frees(), 2u);
        EXPECT_EQ (guard.largestAllocation(), 16u);

        std::thread other ([&] {
            AllocGuard inner;
            std::vector<int> v (100);
            othersAllocations = inner.allocations();
        });
        other.join();
    }
    EXPECT_EQ (othersAllocations, 1u);
}

TEST (AllocGuard, QuietCodePasses)
{
    if (! AllocGuard::available())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";

    float buffer[64] = {};
    EXPECT_NO_ALLOCATION (for (auto& x : buffer) x += 1.0f);
}

TEST (TestFolders, PointsXdgFoldersAtAFreshFolderAndRestores)
{
    const auto* before = std::getenv ("XDG_CONFIG_HOME");
    const std::string saved = before != nullptr ? before : "";
    {
        vandrel::test::ScopedXdgFolders folders;
        const juce::File config (std::getenv ("XDG_CONFIG_HOME"));
        EXPECT_TRUE (config.isDirectory());
        EXPECT_TRUE (config.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
        EXPECT_EQ (juce::File (std::getenv ("XDG_DATA_HOME")).getParentDirectory(), config.getParentDirectory());
    }
    const auto* after = std::getenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (after != nullptr ? std::string (after) : std::string(), saved);
}

TEST (CostMeter, SeesThePeakOfEveryThread)
{
    if (! vandrel::test::CostMeter::countsMemory())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";

    vandrel::test::CostMeter meter;
    std::thread ([] {
        std::vector<char> block (size_t (24) << 20, 1);
        EXPECT_EQ (block[100], 1);
    }).join();
    std::vector<char> small (size_t (1) << 20, 1);
    EXPECT_GE (meter.peakBytes(), size_t (24) << 20);
    EXPECT_LT (meter.peakBytes(), size_t (28) << 20) << "freed blocks leave the count";
}
