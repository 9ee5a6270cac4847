// Every unit the browser offers, built from its catalogue id: a real unit that plays noise finitely and
// neither allocates nor frees while it processes or takes parameter changes.

#include "browser/MenuCatalogue.h"
#include "gear/GearCatalogue.h"
#include "tests/support/AllocGuard.h"
#include "tests/support/GearUnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrel::test;

namespace
{
std::vector<std::string> catalogueIds()
{
    std::vector<std::string> ids;
    for (auto rows : { MenuCatalogue::ampRows(), MenuCatalogue::pedalRows(), MenuCatalogue::fxRows() })
        for (const auto& row : rows)
            if (juce::String (row.id) != MenuCatalogue::headerId)
                ids.emplace_back (row.id);
    return ids;
}

// Every parameter of the unit moved by 0.37 of its range (wrapping), as the editor or a preset would.
void moveEveryParameter (GearProcessor& unit)
{
    auto* manager = unit.getDirtManager();
    if (manager == nullptr)
        return;
    for (const auto& id : manager->parameterIds)
        if (auto* parameter = manager->parameterState.getParameter (id))
            parameter->setValueNotifyingHost (std::fmod (parameter->getValue() + 0.37f, 1.0f));
}


// One id: built, prepared for 48 kHz stereo in 64-sample blocks, 0.25 s of noise with every parameter moved
// half way through.
void sweep (const juce::String& id)
{
    auto unit = RadeRedavuvo2::builtInGearFactory().create (id);
    ASSERT_NE (unit, nullptr);
    ASSERT_EQ (dynamic_cast<BlankFXProcessor*> (unit.get()), nullptr) << "builds the empty unit";

    constexpr int rate = 48000, blockSize = 64, length = rate / 4;
    GearUnitRig rig (*unit);
    rig.prepare (rate, blockSize);
    auto buffer = noiseBuffer (2, length, 0.5f, 7);

    size_t allocations = 0, frees = 0;
    int firstAllocatingBlock = -1;
    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
    {
        if (start == length / 2)
            moveEveryParameter (*unit); // message side: only recorded; delivered before the next block
        const int n = std::min (blockSize, length - start);
        AllocGuard guard;
        rig.run (buffer, start, n);
        if ((guard.allocations() > 0 || guard.frees() > 0) && firstAllocatingBlock < 0)
            firstAllocatingBlock = block;
        allocations += guard.allocations();
        frees += guard.frees();
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << ", sample " << i;
    if (AllocGuard::available())
    {
        EXPECT_EQ (allocations, 0u) << "first in block " << firstAllocatingBlock;
        EXPECT_EQ (frees, 0u) << "first in block " << firstAllocatingBlock;
    }
}
} // namespace

// One test over all ids: a process start per id would cost more than the sweep itself.
TEST (CatalogueSweep, EveryIdBuildsARealUnitThatPlaysNoiseFinitelyWithoutAllocating)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto ids = catalogueIds();
    for (const auto& id : ids)
    {
        SCOPED_TRACE (id);
        sweep (id);
    }
}
