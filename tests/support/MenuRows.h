#pragma once

// A popup menu as the tests read it: its items in order, checked against a table of expected rows.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace vandrel::test
{
inline std::vector<juce::PopupMenu::Item> menuItems (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

struct MenuRow
{
    bool header, separator;
    const char* text;
    bool ticked;
};

// Every item as its row says; an item that is neither header nor separator is enabled and has an action.
inline void expectMenuRows (const std::vector<juce::PopupMenu::Item>& items, std::span<const MenuRow> expected)
{
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].isSectionHeader, expected[i].header) << i;
        EXPECT_EQ (items[i].isSeparator, expected[i].separator) << i;
        EXPECT_EQ (items[i].text, expected[i].text) << i;
        EXPECT_EQ (items[i].isTicked, expected[i].ticked) << i;
        if (! expected[i].header && ! expected[i].separator)
            EXPECT_TRUE (items[i].isEnabled && items[i].action != nullptr) << i;
    }
}
} // namespace vandrel::test
