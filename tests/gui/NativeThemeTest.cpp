/*
 * Checks the theme's drawing of controls and menus against fixed colours, sizes and positions.
 * Most tests call a single drawing method on a blank image, or snapshot a component, and then
 * sample pixels or measure the bounds of what was drawn. On a transparent background the alpha of
 * a pixel gives the opacity used, so dimming is checked through the highest alpha in an area. The
 * last test opens a real menu, which brings the item sizes, the background and the border
 * together.
 */
#include "tests/gui/ThemeTestSupport.h"

using namespace vandrel::test;

namespace
{
const juce::Colour orange (0xffdc8931);
const juce::Colour menuGrey (0xff393939);

using ControlsTest = ThemeTest;
using MenusTest = ThemeTest;
} // namespace

TEST_F (ControlsTest, PaletteSetsEighteenColoursAndKeepsTheDarkSchemeElsewhere)
{
    const std::pair<int, juce::uint32> palette[] = {
        { juce::ScrollBar::thumbColourId, 0xff707070 },
        { juce::ScrollBar::trackColourId, 0xff505050 },
        { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::TextEditor::textColourId, 0xffffffff },
        { juce::CaretComponent::caretColourId, 0x80ffffff },
        { juce::ToggleButton::tickColourId, 0xfff0f8ff },
        { juce::Label::textColourId, 0xffffffff },
        { juce::AlertWindow::textColourId, 0xffffffff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffdc8931 },
        { juce::PopupMenu::textColourId, 0xccffffff },
        { juce::PopupMenu::highlightedTextColourId, 0xccffffff },
        { juce::ListBox::backgroundColourId, 0xff393939 },
        { juce::ListBox::outlineColourId, 0xff474747 },
        { juce::ListBox::textColourId, 0xffe6e6e6 },
        { juce::Slider::backgroundColourId, 0x1a000000 },
        { juce::Slider::trackColourId, 0xff5b5b5b },
        { juce::Slider::thumbColourId, 0xffa4a4a4 },
        { juce::ResizableWindow::backgroundColourId, 0xff29292b },
    };
    for (const auto& [id, argb] : palette)
        EXPECT_EQ (theme.findColour (id).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (id);

    // A fresh LookAndFeel_V4 supplies the expected values, so the check follows JUCE's own
    // defaults instead of copied numbers.
    const juce::LookAndFeel_V4 dark;
    // The ids come from different enums; the casts give the list one element type.
    for (const int id : { (int) juce::PopupMenu::backgroundColourId, (int) juce::TextButton::buttonColourId,
                          (int) juce::ComboBox::backgroundColourId, (int) juce::AlertWindow::backgroundColourId,
                          (int) juce::Slider::textBoxTextColourId })
        EXPECT_EQ (theme.findColour (id), dark.findColour (id)) << "colour id 0x" << juce::String::toHexString (id);

    EXPECT_EQ (theme.getDefaultScrollbarWidth(), 8);
}

TEST_F (ControlsTest, TextButtonDrawsItsTextOnlyWhenTheIndentsLeaveRoom)
{
    // 20 high: indents of 4 leave nothing of 8 pixels; 12 pixels leave room (indents 5).
    for (const auto& [width, drawsText] : { std::pair { 8, false }, std::pair { 12, true } })
    {
        juce::TextButton button ("W");
        button.setSize (width, 20);
        const auto image = snapshot (button, "width-" + juce::String (width));
        EXPECT_EQ (maxAlpha (image) > 0x80, drawsText) << "width " << width; // the background alone is 0x16
    }
}

TEST_F (ControlsTest, ButtonBackgroundLayers)
{
    struct Case { const char* name; juce::Button::ButtonState state; bool toggled; int alpha; };
    // Layers combine as a + b x (1 - a). For the hovered button, 22 + 22 x 233/255 is about 42, or
    // 0x2a, not the plain sum of 44.
    const Case cases[] = {
        { "normal", juce::Button::buttonNormal, false, 0x16 },
        { "hovered", juce::Button::buttonOver, false, 0x2a }, // 0x16 twice over
        { "pressed", juce::Button::buttonDown, false, 0x16 },
        { "toggled", juce::Button::buttonNormal, true, 0x29 },
        { "toggled-hovered", juce::Button::buttonOver, true, 0x4d },
    };
    for (const auto& c : cases)
    {
        // The button has no text, so its middle pixel shows nothing but the background layers.
        juce::TextButton button;
        button.setSize (60, 20);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.state);
        const auto image = snapshot (button, c.name);
        EXPECT_TRUE (pixelNear (image, 30, 10, juce::Colours::white.withAlpha ((juce::uint8) c.alpha))) << c.name;
    }
}

TEST_F (ControlsTest, DisabledButtonAndToggleTextsAreDimmed)
{
    juce::TextButton button ("Mute");
    button.setSize (80, 30);
    juce::ToggleButton toggle ("Mute");
    toggle.setSize (120, 24);
    // The area leaves out the tick box, whose own alpha could otherwise be the maximum.
    const auto toggleText = juce::Rectangle<int> (30, 0, 90, 24); // right of the tick box

    // The enabled values are taken first, as the same two components are disabled afterwards.
    const auto buttonOn = maxAlpha (snapshot (button, "button-enabled"));
    const auto toggleOn = maxAlpha (snapshot (toggle, "toggle-enabled"), toggleText);
    button.setEnabled (false);
    toggle.setEnabled (false);
    const auto buttonOff = maxAlpha (snapshot (button, "button-disabled"));
    const auto toggleOff = maxAlpha (snapshot (toggle, "toggle-disabled"), toggleText);

    // 0xcc text over the 0x16 background, then at half alpha; the toggle's white text at half alpha.
    EXPECT_GE (buttonOn, 0xb8);
    EXPECT_LE (buttonOff, 0x78);
    EXPECT_GE (toggleOn, 0xf0);
    // Measured against the enabled result, so the check holds even where the font never reaches
    // full coverage.
    EXPECT_NEAR (toggleOff, toggleOn / 2, 2);
}

TEST_F (ControlsTest, TickBoxIsARoundTick)
{
    // An empty pixel list means that the whole image must stay transparent.
    struct Case { float size; bool ticked; std::vector<std::pair<juce::Point<int>, juce::Colour>> pixels; };
    // The dot is translucent white, so its colour depends on the orange disc below it.
    const auto dot = orange.overlaidWith (juce::Colour (0xe6ffffff));
    const Case cases[] = {
        { 5.0f, true, {} }, // a disc of diameter 0
        { 4.0f, true, {} },
        { 20.0f, false, { { { 10, 10 }, juce::Colour (0xff585858) } } },
        { 20.0f, true, { { { 10, 10 }, dot }, { { 4, 10 }, orange }, { { 0, 10 }, juce::Colour() } } },
        { 10.0f, true, { { { 4, 4 }, orange } } }, // the dot needs a disc above 6
    };
    for (const auto& c : cases)
    {
        // The tick box is drawn directly, so the owner needs neither a size nor a parent.
        juce::Component owner;
        const auto image = drawn (30, 30, [&] (juce::Graphics& g)
                                  { theme.drawTickBox (g, owner, 0.0f, 0.0f, c.size, c.size, c.ticked, true, false, false); });
        saveSnapshot (image, juce::String (c.size) + (c.ticked ? "-ticked" : ""));
        if (c.pixels.empty())
            EXPECT_EQ (maxAlpha (image), 0) << c.size;
        for (const auto& [at, colour] : c.pixels)
            EXPECT_TRUE (pixelNear (image, at.x, at.y, colour)) << c.size;
    }
}

TEST_F (ControlsTest, ComboBoxDrawsTwoTrianglesInTheArrowZone)
{
    juce::ComboBox box;
    box.setSize (100, 20);
    // The button rectangle is passed as zeros, so the arrows' place comes from the width and
    // height alone.
    const auto image = drawn (100, 20, [&] (juce::Graphics& g) { theme.drawComboBox (g, 100, 20, false, 0, 0, 0, 0, box); });
    saveSnapshot (image, "combo");

    const juce::Colour arrow (0xffe6e6e6), background (0x29ffffff);
    // At y = 8 the upper triangle reaches 2 / 3.2 x 2.8 = 1.75 to each side of x = 91, so the
    // pixel from 91 to 92 is fully covered and shows the pure arrow colour.
    EXPECT_TRUE (pixelNear (image, 91, 8, arrow));  // inside (91, 6), (93.8, 9.2), (88.2, 9.2)
    EXPECT_TRUE (pixelNear (image, 91, 11, arrow)); // inside (91, 14), (93.8, 10.8), (88.2, 10.8)
    EXPECT_TRUE (pixelNear (image, 91, 4, background));
    EXPECT_TRUE (pixelNear (image, 91, 16, background));
    // Left of the triangles' corners at 88.2, at the same height as an arrow sample, so a triangle
    // that is too wide would show here.
    EXPECT_TRUE (pixelNear (image, 86, 8, background));
    EXPECT_TRUE (pixelNear (image, 40, 10, background));
}

TEST_F (ControlsTest, LabelDimsWhenDisabledAndDrawsNothingWhileEdited)
{
    juce::Label label ({}, "Gain");
    label.setSize (80, 20);
    const auto enabled = maxAlpha (snapshot (label, "enabled"));
    label.setEnabled (false);
    const auto disabled = maxAlpha (snapshot (label, "disabled"));
    EXPECT_GE (enabled, 0xf0);
    // Compared with the enabled maximum rather than a fixed 0x80, so glyph coverage cancels out.
    EXPECT_NEAR (disabled, enabled / 2, 2);

    TestWindow window (100, 40); // the editor takes the keyboard focus: the label must be showing
    window.addAndMakeVisible (label);
    // Enabled again, so that an open editor is the state that separates this drawing from the
    // first one.
    label.setEnabled (true);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    EXPECT_EQ (label.findColour (juce::TextEditor::textColourId), juce::Colours::white);
    // The editor shows the text itself; a label that also drew it would put the text on screen
    // twice.
    EXPECT_EQ (maxAlpha (drawn (80, 20, [&] (juce::Graphics& g) { theme.drawLabel (g, label); })), 0);
}

TEST_F (ControlsTest, TextEditorOutsideAnAlertOfNoSizeDrawsNothing)
{
    juce::TextEditor editor;
    for (const auto& size : { juce::Point { 0, 20 }, juce::Point { 40, 0 } })
        EXPECT_EQ (maxAlpha (drawn (40, 20, [&] (juce::Graphics& g) { theme.fillTextEditorBackground (g, size.x, size.y, editor); })), 0);
    // The same editor with a real size does get filled, which shows that the empty results above
    // come from the zero width or height.
    EXPECT_TRUE (pixelNear (drawn (40, 20, [&] (juce::Graphics& g) { theme.fillTextEditorBackground (g, 40, 20, editor); }),
                            20, 10, juce::Colour (0xff343434)));
}

//==============================================================================
TEST_F (MenusTest, IdealItemSizes)
{
    const juce::String text ("Automation 12");
    // Measured with the same font as the theme's items, so the expected width follows the fonts of
    // the machine.
    const auto textWidth = (int) std::ceil (juce::Font (17.0f).getStringWidthFloat (text));
    struct Case { bool separator; int standardHeight; int width, height; };
    // The width is the text plus twice the item height: 2 x 20 = 40 or 2 x 24 = 48. The font
    // shrinks only when height / 1.3 falls below 17, and 24 / 1.3 is 18.5. A separator takes half
    // the standard height, or 10 if none is given.
    const Case cases[] = {
        { false, 0, textWidth + 40, 20 }, // 17 x 1.18 rounds to 20
        { true, 0, 50, 10 },
        { false, 24, textWidth + 48, 24 }, // 24 / 1.3 leaves the 17 px font
        { true, 24, 50, 12 },
    };
    for (const auto& c : cases)
    {
        // Both are results that the call fills in, so a size left unset shows as 0.
        int width = 0, height = 0;
        theme.getIdealPopupMenuItemSize (text, c.separator, c.standardHeight, width, height);
        EXPECT_EQ (width, c.width) << c.separator << " " << c.standardHeight;
        EXPECT_EQ (height, c.height) << c.separator << " " << c.standardHeight;
    }
}

TEST_F (MenusTest, BackgroundAndSeparator)
{
    const auto background = drawn (60, 40, [&] (juce::Graphics& g) { theme.drawPopupMenuBackground (g, 60, 40); });
    // Two opposite corners and the middle, with no tolerance: the fill must reach the edges
    // without a blended border.
    for (const auto at : { juce::Point { 0, 0 }, juce::Point { 59, 39 }, juce::Point { 30, 20 } })
        EXPECT_TRUE (pixelNear (background, at.x, at.y, menuGrey, 0));

    const auto separator = drawn (100, 10, [&] (juce::Graphics& g)
                                  { theme.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });
    saveSnapshot (separator, "separator");
    // The line covers x = 5 to 94, so these are its first, a middle and its last pixel.
    for (const auto x : { 5, 50, 94 })
    {
        EXPECT_TRUE (pixelNear (separator, x, 4, juce::Colour (0x33000000), 0)) << x;
        EXPECT_TRUE (pixelNear (separator, x, 5, juce::Colour (0x66ffffff), 0)) << x;
    }
    // The bounds also rule out stray ink: two rows, inset by 5 at both ends, 100 - 2 x 5 = 90
    // wide.
    EXPECT_EQ (boundsOfAlphaAtLeast (separator, 1), juce::Rectangle<int> (5, 4, 90, 2));
}

TEST_F (MenusTest, HighlightedTickedItem)
{
    // 48 high: a tick large enough to sample inside its strokes.
    const auto image = drawn (200, 48, [&] (juce::Graphics& g)
                              { theme.drawPopupMenuItem (g, { 0, 0, 200, 48 }, false, true, true, true, false, "Item", {}, nullptr, nullptr); });
    saveSnapshot (image, "item");

    EXPECT_TRUE (pixelNear (image, 190, 24, orange, 0));
    EXPECT_TRUE (pixelNear (image, 0, 24, juce::Colour(), 0)); // the item area less 1 on every side

    // Tick (left zone of 57) and text (right of it) at their brightest: fully covered pixels.
    auto brightest = [&image] (juce::Rectangle<int> area)
    {
        // Starting from the bare highlight, an area without any ink returns plain orange and fails
        // the comparison below.
        juce::Colour result = orange;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBlue() > result.getBlue())
                    result = image.getPixelAt (x, y);
        return result;
    };
    const auto tick = brightest ({ 0, 0, 57, 48 }), text = brightest ({ 60, 0, 100, 48 });
    // Opacity 0xb2 brings blue from 49 to about 193 and 0xcc brings it to about 214, so a
    // tolerance of 3 cannot confuse the tick with the text.
    EXPECT_NEAR (tick.getBlue(), orange.overlaidWith (juce::Colour (0xb2ffffff)).getBlue(), 3);
    EXPECT_NEAR (text.getBlue(), orange.overlaidWith (juce::Colour (0xccffffff)).getBlue(), 3);
}

TEST_F (MenusTest, AnIconReplacesTheTick)
{
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill (juce::Colours::green);

    auto item = [&] (bool ticked)
    {
        return drawn (200, 24, [&] (juce::Graphics& g)
                      { theme.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, ticked, false, "Item", {}, &icon, nullptr); });
    };
    const auto ticked = item (true), plain = item (false);
    saveSnapshot (ticked, "icon-and-tick");
    // Proves that the icon is drawn at all; otherwise two images that both lack it would compare
    // as equal below.
    EXPECT_TRUE (pixelNear (ticked, 13, 12, juce::Colours::green, 0));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (ticked.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (MenusTest, InactiveItemsAreDimmed)
{
    auto item = [&] (bool active)
    {
        // Ticked and with a submenu, so one image holds all three marks. The item is not
        // highlighted, which leaves the background transparent and the alpha equal to the opacity
        // of the marks.
        const auto image = drawn (200, 48, [&] (juce::Graphics& g)
                                  { theme.drawPopupMenuItem (g, { 0, 0, 200, 48 }, false, active, false, true, true, "Item", {}, nullptr, nullptr); });
        saveSnapshot (image, active ? "active" : "inactive");
        return image;
    };
    const auto active = item (true), inactive = item (false);
    const juce::Rectangle<int> tick (0, 0, 57, 48), text (60, 0, 100, 48), arrow (170, 0, 30, 48);

    EXPECT_NEAR (maxAlpha (active, tick), 0xb2, 2);
    EXPECT_NEAR (maxAlpha (active, text), 0xcc, 2);
    // Inactive marks share one opacity in place of their own 0xb2 or 0xcc: 0.3 x 255 = 76.5, or
    // 0x4d.
    for (const auto& area : { tick, text, arrow })
        EXPECT_NEAR (maxAlpha (inactive, area), 0x4d, 2); // opacity 0.3
}

TEST_F (MenusTest, SubMenuArrowKeepsTheFullMenuFontSize)
{
    // 12 high reduces the item's font to 9.2 px; the arrow still measures 0.6 x the 17 px font's ascent.
    const auto image = drawn (200, 12, [&] (juce::Graphics& g)
                              { theme.drawPopupMenuItem (g, { 0, 0, 200, 12 }, false, true, false, false, true, "Item", {}, nullptr, nullptr); });
    saveSnapshot (image, "reduced");
    // An arrow sized from the reduced font would be smaller and start further right, so its left
    // edge shows which font was used.
    const auto arrowH = 0.6f * juce::Font (17.0f).getAscent();
    // The search begins at x = 150 to keep the item's text out, and the 0x40 limit ignores faint
    // edge pixels.
    const auto arrow = boundsOfAlphaAtLeast (image, 0x40, { 150, 0, 50, 12 });
    // The item area ends 1 before the image's right side, at 199, and the arrow's whole-pixel
    // width is taken off from there.
    EXPECT_EQ (arrow.getX(), 199 - (int) arrowH);
    EXPECT_GE (arrow.getHeight(), (int) arrowH - 1);
}

TEST_F (MenusTest, MenuBarItems)
{
    juce::MenuBarComponent bar;
    bar.setSize (200, 20);
    // The bar is captured by reference, so the same helper draws the disabled look once the bar is
    // disabled.
    auto item = [&] (bool over)
    {
        return drawn (60, 20, [&] (juce::Graphics& g) { theme.drawMenuBarItem (g, 60, 20, 0, "File", over, false, true, bar); });
    };

    const auto hovered = item (true);
    EXPECT_TRUE (pixelNear (hovered, 1, 1, juce::Colour (0xff373737), 0));
    // The two limits enclose the text's brightness: nothing reaches 0xb7, yet something reaches
    // 0x90, so missing text fails too.
    EXPECT_EQ (boundsOfLightInk (hovered, hovered.getBounds(), 0xb7), juce::Rectangle<int>()); // 0xb6 at most
    EXPECT_FALSE (boundsOfLightInk (hovered, hovered.getBounds(), 0x90).isEmpty());

    bar.setEnabled (false);
    // Still drawn as hovered, so the missing highlight is due to the disabled bar.
    const auto disabled = item (true);
    saveSnapshot (disabled, "disabled");
    EXPECT_EQ (disabled.getPixelAt (1, 1).getAlpha(), 0); // no highlight
    // With no highlight behind it, the alpha is that of the text alone, at most about half; the
    // lower limit shows that it is still drawn.
    EXPECT_LE (maxAlpha (disabled), 0x81);
    EXPECT_GE (maxAlpha (disabled), 0x60);
}

TEST_F (MenusTest, AnOpenPopupMenuDrawsThroughTheTheme)
{
    TestWindow window (200, 100);
    juce::PopupMenu menu;
    menu.addItem ("Plain", [] {});
    menu.addItem ("Ticked", true, true, [] {});
    menu.addSeparator();
    menu.addItem ("Inactive", false, false, [] {});
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window));
    // The menu opens asynchronously, so its window has to be awaited before it can be fetched.
    ASSERT_TRUE (pumpUntil ([] { return openModalCount() == 1; }));

    // Index 0 is the topmost modal component, here the menu just opened.
    auto* menuWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menuWindow, nullptr);
    const auto image = snapshot (*menuWindow, "menu");
    EXPECT_TRUE (pixelNear (image, 1, 1, menuGrey, 0));
    EXPECT_TRUE (pixelNear (image, image.getWidth() - 2, image.getHeight() - 2, menuGrey, 0));
    // 3 x 20 + 10 = 70 plus the border above and below, with the heights that the theme reports
    // when no standard height is given.
    EXPECT_EQ (image.getHeight(), 3 * 20 + 10 + 2 * theme.getPopupMenuBorderSize()); // three items and a separator

    juce::PopupMenu::dismissAllActiveMenus();
    // Closing finishes through the message loop, so pumping here lets the menu go while its target
    // window and the theme still exist.
    pumpUntil ([] { return openModalCount() == 0; });
}
