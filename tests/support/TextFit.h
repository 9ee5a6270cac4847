#pragma once

// Whether a text shows whole where a widget draws it, in the faces the plug-in draws with.

#include "gui/theme/MySharedData.h"
#include "gui/widgets/ComboBox.h"

#include <gtest/gtest.h>

namespace vandrel::test
{
// The width of `text` at `font`'s height and style: the larger of the framework's default face (a
// component outside the editor) and the embedded face that the editor's look-and-feel hands out.
inline float shownWidth (const juce::String& text, const juce::Font& font)
{
    const juce::SharedResourcePointer<MySharedData> fonts;
    auto embedded = juce::Font (fonts->typeface).withHeight (font.getHeight());
    embedded.setStyleFlags (font.getStyleFlags());
    return juce::jmax (font.getStringWidthFloat (text), embedded.getStringWidthFloat (text));
}

// Every item of a drop-down shows whole in its text line, clear of its arrow.
inline void expectItemsFit (const BrastokGUI::Widgets::ComboBox& box, const juce::String& what)
{
    const float room = box.clearTextBounds().getWidth();
    EXPECT_FALSE (box.items.isEmpty()) << what;
    for (const auto& item : box.items)
        EXPECT_LE (shownWidth (item, box.font), room) << what << ": \"" << item << "\" in " << box.getWidth() << " pixels";
}
} // namespace vandrel::test
