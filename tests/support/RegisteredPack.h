#pragma once

#include "core/FileReading.h"
#include "gui/GraphicsPack.h"
#include "tools/vandrel-panel-images/PanelImages.h"

#include <gtest/gtest.h>

namespace vandrel::test
{
// The panel images of `layouts` (a part of the registered ones, or all), checked as generate checks them
// unless `check` is false, and `store` holding the pack (the pictures the check decoded stay decoded there).
// Under ctest the pictures come from the pack that vandrel-panel-images drew once for the run over every
// registered layout (the panel_pack test; VANDREL_PANEL_PACK names it); run alone, they are drawn here.
inline panelimages::Result registeredPanelImages (const std::vector<panelimages::Layout>& layouts, GraphicsStore& store,
                                                  bool check = true)
{
    auto result = panelimages::planImages (layouts);
    const auto drawnForTheRun = juce::SystemStats::getEnvironmentVariable ("VANDREL_PANEL_PACK", {});
    if (drawnForTheRun.isEmpty())
        result.pack = panelimages::drawPack (result.images);
    else
        EXPECT_EQ (readFileBytes (juce::File (drawnForTheRun), GraphicsPack::maxPackBytes, result.pack), ReadStatus::ok)
            << drawnForTheRun;
    juce::MemoryInputStream pack (result.pack, false);
    GraphicsPack::readRecords (pack, store);
    if (check)
        panelimages::checkUses (result, layouts, store);
    return result;
}
} // namespace vandrel::test
