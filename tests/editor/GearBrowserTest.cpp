#include "tests/editor/EditorRig.h"

#include "editor/BrowserGearMenu.h"

using vandrel::test::EditorRig;

namespace
{
// Plays blocks until the slot's unit is `name`'s unit, or two seconds of audio passed.
bool playsUnit (RadeRedavuvo2AudioProcessor& p, RadeRedavuvo2::ZevoZeveviz& slot, const juce::String& unitName)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        buffer.clear();
        p.processBlock (buffer, midi);
        if (auto* unit = slot.getCurrentProcessor(); unit != nullptr && unit->getName() == unitName)
            return true;
    }
    return false;
}

// The footer's amp name and a holder's name bar open the gear browser; a row clicked in it puts its
// unit into that slot, where it plays.
TEST (GearBrowser, PicksAUnitIntoTheSlotThatOpenedIt)
{
    EditorRig rig;
    auto& p = *rig.processor;
    p.setPlayConfigDetails (2, 2, 48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    auto& editor = rig.open();
    auto* browser = dynamic_cast<BrowserGearMenu*> (editor.gearMenu.get());
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (editor.footer.catalogue.isEmpty());

    vandrel::test::TestWindow window (922, 530);
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 922, 530);

    struct Case { juce::Button* opener; RadeRedavuvo2::ZevoZeveviz* slot; int view; };
    const Case cases[] = { { &editor.footer.nameButton, &p.ampSlot, 1 },
                           { &editor.preHolders.holders[0]->nameButton, p.preSlots[0], 0 } };
    for (const auto& c : cases)
    {
        editor.viewController.setView (c.view);
        window.click (*c.opener, c.opener->getLocalBounds().getCentre());
        auto& menu = browser->menu;
        ASSERT_TRUE (vandrel::test::pumpUntil ([&] { return menu.isVisible() && ! menu.buildRunning && ! menu.rows.isEmpty(); }, 10000));

        // The first row in view that is a unit other than the one the slot holds.
        CustomAmpMenuItem* pick = nullptr;
        for (auto* row : menu.rows)
            if (pick == nullptr && row->id != "info" && row->id != "None" && row->isShowing()
                && menu.itemViewport.getViewArea().contains (row->getBounds().getCentre())
                && row->name != c.slot->newestProcessor->getName())
                pick = row;
        ASSERT_NE (pick, nullptr);
        const std::unique_ptr<GearProcessor> expected (c.slot->getGearProcessor (pick->id));

        window.click (*pick, { pick->getWidth() / 3, pick->getHeight() / 2 });
        EXPECT_FALSE (menu.isVisible());
        EXPECT_TRUE (playsUnit (p, *c.slot, expected->getName())) << pick->id;
    }
}
} // namespace
