/*
 * Draws JUCE's stock controls in a dark grey style with orange highlights, from buttons and menus
 * to alert boxes, progress bars and title bars. The constructor fills the colour table; some
 * drawing methods read it back through findColour while others use fixed colours, so a change to
 * the table does not reach every control. The drawing methods store nothing in the theme: sizes
 * come from the component or the arguments, and the progress bar's motion comes from the
 * millisecond counter alone. Title bar buttons and the text caret are components of their own,
 * which the theme creates on request.
 */
#include "gui/theme/NativeTheme.h"

#include "gui/EditorTimer.h"

#include <cmath>

namespace NativeGUI
{
namespace
{
constexpr float textHeight = 14.0f;
const juce::Colour white { 0xffffffff };
const juce::Colour menuBackground { 0xff393939 };
const juce::Colour orange { 0xffdc8931 };
constexpr float inactiveMenuOpacity = 0.3f;

// The message of an alert. JUCE 7.0.5 has no getter; the window publishes "<title>. <message>" as its
// accessible description.
juce::String alertMessage (const juce::AlertWindow& alert)
{
    // The title is cut off only when the description really starts with it; otherwise the whole
    // description is returned, so no text is lost. With the title "Save" and the description
    // "Save. Done?", the prefix is six characters long and "Done?" remains.
    const auto description = alert.getDescription();
    const auto prefix = alert.getName() + ". ";
    return description.startsWith (prefix) ? description.substring (prefix.length()) : description;
}
} // namespace

NativeTheme::NativeTheme()
{
    // Colour numbers are alpha, red, green, blue: the caret's 0x80ffffff is white at about half
    // opacity. Entries set here are defaults, which a component can still override with its own
    // setColour.
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff707070));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff505050));
    setColour (juce::TextEditor::highlightedTextColourId, white);
    setColour (juce::TextEditor::textColourId, white);
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0x80ffffff));
    setColour (juce::ToggleButton::tickColourId, juce::Colours::aliceblue);
    setColour (juce::Label::textColourId, white);
    setColour (juce::AlertWindow::textColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, orange);
    // Normal and highlighted items share one text colour, so the background alone marks the
    // highlighted item.
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xccffffff));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xccffffff));
    setColour (juce::ListBox::backgroundColourId, menuBackground);
    setColour (juce::ListBox::outlineColourId, juce::Colour (0xff474747));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffe6e6e6));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0x1a000000));
    setColour (juce::Slider::trackColourId, juce::Colours::grey.darker (0.4f));
    setColour (juce::Slider::thumbColourId, juce::Colours::grey.brighter (0.4f));
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff29292b));
}

NativeTheme::~NativeTheme() = default;

// The clock behind drawProgressBar's animation. The value is an unsigned 32-bit count that wraps
// to 0 after about 49 days; the animation takes remainders of it, so a wrap causes no more than
// one jump in the motion.
juce::uint32 NativeTheme::getMillisecondCounter() const
{
    return juce::Time::getMillisecondCounter();
}

int NativeTheme::getDefaultScrollbarWidth()
{
    return 8;
}

//==============================================================================
void NativeTheme::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // Translucent white lightens whatever lies beneath: 0x29 is about 16 % opacity, 0x16 about 9
    // %. The colour stays set for the hover layer below, so hovering roughly doubles the
    // lightening.
    g.setColour (juce::Colour (button.getToggleState() ? 0x29ffffff : 0x16ffffff));
    g.fillRoundedRectangle (bounds, 4.0f);

    // Hover shows a second layer; a held button does not.
    if (button.getState() == juce::Button::buttonOver)
        g.fillRoundedRectangle (bounds, 4.0f);
}

void NativeTheme::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (juce::Colour (0xccffffff).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto w = button.getWidth(), h = button.getHeight();
    // A side joined to another button gets a smaller indent. With a 100 x 24 button and a font 15
    // high, cornerSize is 12 and fontIndent 9: a free side takes min(9, 2 + 6) = 8, a connected
    // one min(9, 2 + 3) = 5.
    const auto cornerSize = juce::jmin (w, h) / 2;
    const auto fontIndent = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent = juce::jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    // The indents only decide whether there is room; the text is centred over the whole button.
    if (w - leftIndent - rightIndent >= 1)
        g.drawFittedText (button.getButtonText(), 0, 0, w, h, juce::Justification::centred, 2);
}

void NativeTheme::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto h = (float) button.getHeight();
    // The font follows the button's height until it reaches 15, at a height of 20. A button 16
    // high gets a font of 12 and a tick box of 13.2, which starts 1.4 below the top edge to sit in
    // the middle.
    const auto fontSize = juce::jmin (15.0f, h * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, (h - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    g.setFont (juce::Font (fontSize, juce::Font::plain));
    g.setColour (white.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The box starts at 4, so adding 10 to its width leaves about 6 pixels before the text: a box
    // of 13.2 puts the text at 23. Taking the maximum with 2 before subtracting 2 keeps the text
    // width from going negative on a narrow button.
    const auto x0 = juce::roundToInt (tickWidth) + 10;
    g.drawFittedText (button.getButtonText(), x0, 0, juce::jmax (button.getWidth() - x0, 2) - 2, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

// Works from the box's width alone, so the result is a circle whatever height is passed. The
// enabled state is not shown here; drawToggleButton dims only the text.
void NativeTheme::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float, bool ticked,
                               bool, bool, bool)
{
    // A round tick, like a radio button: an orange disc with a light dot when ticked.
    const auto d = juce::jmax (w - 5.0f, 0.0f);
    g.setColour (ticked ? orange : juce::Colour (0xff585858));
    g.fillEllipse (x + 2.5f, y + 2.5f, d, d);

    if (ticked)
    {
        // The dot leaves a ring of 3 pixels all round, hence 6 less in diameter and an offset 3
        // larger than the disc's. A box 16.5 wide gives a disc of 11.5 and a dot of 5.5; at a
        // width of 11 or less the dot vanishes and only the disc shows.
        const auto e = juce::jmax (d - 6.0f, 0.0f);
        g.setColour (juce::Colour (0xe6ffffff));
        g.fillEllipse (x + 5.5f, y + 5.5f, e, e);
    }
}

//==============================================================================
void NativeTheme::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Only the direct parent is tested. A field sitting straight in an alert gets a flat fill and
    // a single line along its bottom, both in colours looked up through the editor, while other
    // fields get the fixed colours of the rounded frame below.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr)
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRect (0, 0, width, height);

        if (width >= 1)
        {
            g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
            g.fillRect (0, height - 1, width, 1);
        }
        return;
    }

    if (width <= 0 || height <= 0)
        return;

    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (juce::Colour (0xff343434));
    g.fillRoundedRectangle (bounds, 2.0f);
    g.setColour (juce::Colour (0xff272727));
    g.drawRoundedRectangle (bounds, 2.0f, 1.0f);
}

void NativeTheme::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The outline is drawn with the background.
}

//==============================================================================
void NativeTheme::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    // The box's own size is used, not the passed one. The arrows sit in a square area at the right
    // end, as wide as the box is high. For a 100 x 24 box, zx is 80, zw 18 and zh 20: the upper
    // arrow has its tip at (89, 7) and its base at y = 11, the lower one its base at y = 13 and
    // its tip at (89, 17).
    const auto w = box.getWidth(), h = box.getHeight();
    g.setColour (juce::Colour (0x29ffffff));
    g.fillRoundedRectangle (box.getLocalBounds().toFloat(), 4.0f);

    const auto zx = (float) (w - juce::jmax (h, 0) + 4);
    const auto zy = 2.0f;
    const auto zw = (float) (juce::jmax (h, 6) - 6);
    const auto zh = (float) (juce::jmax (h, 4) - 4);

    juce::Path arrows;
    arrows.addTriangle (zx + 0.5f * zw, zy + (0.45f - 0.2f) * zh, zx + 0.7f * zw, zy + 0.45f * zh,
                        zx + 0.3f * zw, zy + 0.45f * zh);
    arrows.addTriangle (zx + 0.5f * zw, zy + (0.55f + 0.2f) * zh, zx + 0.7f * zw, zy + 0.55f * zh,
                        zx + 0.3f * zw, zy + 0.55f * zh);
    g.setColour (juce::Colour (0xffe6e6e6));
    g.fillPath (arrows);
}

// Runs on every paint, yet setting the two editor colours does not cause endless repainting: JUCE
// reports a colour change only when the stored value differs, so from the second paint on the
// calls have no effect.
void NativeTheme::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The colours that the label's text editor finds while the label is being edited.
    label.setColour (juce::TextEditor::highlightedTextColourId, white);
    label.setColour (juce::TextEditor::textColourId, white);

    // The label's editor shows the text during editing; drawing it here as well would put it on
    // screen twice.
    if (label.isBeingEdited())
        return;

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto colour = label.findColour (juce::Label::textColourId);
    g.setFont (juce::Font (textHeight, juce::Font::plain));
    // The colour's own alpha is scaled, not replaced, so text that is already translucent still
    // dims when disabled: 204 becomes 102.
    g.setColour (colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * alpha))));

    // The line limit is the number of whole text heights that fit: an area 30 high allows two
    // lines. An area lower than 14 would give none, so the limit is kept at one at least.
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / textHeight)),
                      label.getMinimumHorizontalScale());
}

//==============================================================================
void NativeTheme::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (menuBackground);
}

void NativeTheme::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A dark line above a light one, in the middle of the item.
        const auto x = area.getX() + 5;
        const auto width = juce::jmax (area.getWidth(), 10) - 10;
        const auto h = juce::jmax (area.getHeight(), 0);
        // For an item 10 high, skip is 4: the dark line takes row 4, the light one row 5, and four
        // rows stay free on either side. The minimum with the remaining rows stops the lines from
        // running past the bottom of a very low item.
        const auto skip = juce::jmin (h / 2 - 1, h);
        const auto y = area.getY() + skip;
        const auto rest = h - skip;
        const auto first = juce::jmin (rest, 1);

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (x, y, width, first);
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (x, y + first, width, juce::jmin (rest - first, 1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    const auto highlightedText = findColour (juce::PopupMenu::highlightedTextColourId);
    // The highlight leaves a one-pixel margin around it. Sizes are raised to 2 before 2 is taken
    // off, so a tiny item yields an empty rectangle and not a negative one.
    const juce::Rectangle<int> r (area.getX() + 1, area.getY() + 1, juce::jmax (area.getWidth(), 2) - 2,
                                  juce::jmax (area.getHeight(), 2) - 2);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (highlightedText);
    }
    else
    {
        g.setColour (textColour);
    }

    // setOpacity replaces the alpha of the current colour, and setColour brings its own alpha
    // back. The test for an inactive item therefore has to be repeated after every colour change
    // below, or parts of a disabled item would appear at full strength.
    if (! isActive)
        g.setOpacity (inactiveMenuOpacity);

    auto font = getPopupMenuFont();
    // An item 13 high allows a font of 10 at most. getIdealPopupMenuItemSize applies the same 1.3
    // limit, so change both together; otherwise items are measured with one font size and drawn
    // with another.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The left column is reserved even when the item has neither icon nor tick, so the texts of
    // all items of one height line up. An item 24 high has an inner height of 22 and a column of
    // 22 * 5 / 4 = 27, which leaves 21 x 16 for the icon.
    const auto lw = juce::jmin (r.getHeight() * 5 / 4, r.getWidth());
    const juce::Rectangle<float> iconArea ((float) area.getX() + 4.0f, (float) area.getY() + 4.0f,
                                           (float) (juce::jmax (lw, 6) - 6), (float) (juce::jmax (area.getHeight(), 8) - 8));

    // An icon takes precedence over the tick, so a ticked item with an icon shows just the icon. A
    // large icon is shrunk to the area, a small one keeps its size.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        g.setColour (juce::Colour (0xb2ffffff));
        if (! isActive)
            g.setOpacity (inactiveMenuOpacity);

        const auto tick = getTickShape (0.75f);
        const juce::Rectangle<float> tickArea (iconArea.getX() + 4.0f, iconArea.getY() + 2.0f,
                                               juce::jmax (iconArea.getWidth() - 8.0f, 0.0f),
                                               juce::jmax (iconArea.getHeight() - 4.0f, 0.0f));
        // The tick is stretched to the area without keeping its proportions. An item too low for a
        // tick has an empty area, for which no meaningful scaling exists, so nothing is drawn.
        if (! tickArea.isEmpty())
            g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, false));
    }

    auto rw = r.getWidth() - lw;

    if (hasSubMenu)
    {
        // Sized from the menu font at its own height, even when the item's font was reduced.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Limiting the reserved width to rw keeps the text width from dropping below zero. The
        // triangle is only 0.6 times as wide as it is high: with a height of 10 it uses 6 of the
        // 10 reserved pixels, and the other 4 form the right margin.
        const auto aw = juce::jmin ((int) arrowH, rw);
        const auto ax = (float) (r.getRight() - aw);
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (ax, cy - arrowH * 0.5f, ax, cy + arrowH * 0.5f, ax + 0.6f * arrowH, cy);
        // Filled with whatever colour is current: the tick's white when a tick was drawn,
        // otherwise the item's text colour.
        g.fillPath (arrow);
        rw -= aw;
    }

    rw -= juce::jmin (rw, 3);

    // A tick may have changed the current colour, so the text colour is set afresh, followed by
    // the opacity for an inactive item.
    g.setColour (isHighlighted ? highlightedText : textColour);
    if (! isActive)
        g.setOpacity (inactiveMenuOpacity);

    const juce::Rectangle<int> textArea (r.getX() + lw, r.getY(), rw, r.getHeight());
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy of the item's font, so a reduced item font carries over and the shortcut ends up
        // at three quarters of the text's height. Colour and opacity remain those of the text.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

void NativeTheme::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (white);
    // Aligned to the bottom of the upper four fifths of the area, so a header 25 high has its text
    // resting on row 20, with a little space before the first item.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void NativeTheme::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    // A separator takes half a standard item's height, or 10 when no standard height is given. Its
    // width of 50 is only a minimum wish, as text items are usually wider.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight >= 1 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight >= 1 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.18f);
    // Twice the height is added for what surrounds the text: the left column, which takes up to
    // 5/4 of the item's height, the submenu arrow and the margins. With a standard height of 26, a
    // text 99.3 wide asks for 100 + 52 = 152. Rounding up keeps a fraction of a pixel from
    // squeezing the text.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void NativeTheme::drawMenuBarBackground (juce::Graphics& g, int, int height, bool, juce::MenuBarComponent&)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff313132), 0.0f, 0.0f, juce::Colour (0xff282828), 0.0f,
                                             (float) height, false));
    g.fillAll();
}

void NativeTheme::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                   const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                   juce::MenuBarComponent& menuBar)
{
    // Being disabled is tested first, so a disabled bar shows no hover or open highlight.
    if (! menuBar.isEnabled())
    {
        g.setColour (juce::Colour (0x80ffffff));
    }
    else if (isMouseOverItem || isMenuOpen)
    {
        g.fillAll (juce::Colour (0xff373737));
        g.setColour (white.darker (0.4f));
    }
    else
    {
        g.setColour (white);
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

//==============================================================================
void NativeTheme::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                juce::TextLayout&)
{
    // The text area and the layout passed in are not used. Title and message are read from the
    // window itself, through getName and alertMessage, and laid out over its full size.
    const auto w = alert.getWidth(), h = alert.getHeight();
    g.reduceClipRegion (0, 0, w, h);
    drawPopupMenuBackground (g, w, h);

    const juce::Rectangle<float> titleStrip (2.0f, 2.0f, (float) (juce::jmax (w, 4) - 4), 18.0f);
    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (titleStrip, 1.0f);

    const juce::Font font (textHeight, juce::Font::plain);
    g.setColour (white);
    g.setFont (font);
    g.drawText (alert.getName(), titleStrip, juce::Justification::centred, true);

    const auto iconType = alert.getAlertType();
    const auto hasIcon = iconType != juce::MessageBoxIconType::NoIcon;

    if (hasIcon)
    {
        // Ten pixels from the right edge and below the title strip, which ends at y = 20.
        const juce::Rectangle<float> square ((float) w - 35.0f, 32.0f, 25.0f, 25.0f);
        juce::Path shape;
        juce::juce_wchar character;
        juce::Colour colour;

        if (iconType == juce::MessageBoxIconType::WarningIcon)
        {
            shape.addTriangle (square.getCentreX(), square.getY(), square.getRight(), square.getBottom(), square.getX(),
                               square.getBottom());
            shape = shape.createPathWithRoundedCorners (5.0f);
            character = '!';
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            shape.addEllipse (square);
            // Types other than warning and info, such as a question, end up with the question
            // mark.
            character = iconType == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            colour = juce::Colour (0x6600b0b9);
        }

        // The character's outline joins the shape under the even-odd rule: it shows as a hole.
        juce::GlyphArrangement glyphs;
        // Nine tenths of the square's height keeps the character inside the shape, as the hole
        // effect needs: where an outline stuck out of the shape, the even-odd rule would fill that
        // part.
        glyphs.addFittedText (juce::Font (0.9f * square.getHeight(), juce::Font::bold),
                              juce::String::charToString (character), square.getX(), square.getY(), square.getWidth(),
                              square.getHeight(), juce::Justification::centred, 1);
        glyphs.createPath (shape);
        shape.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (shape);
    }

    // The icon left its translucent colour set, so the message needs white again.
    g.setColour (white);
    g.setFont (font);
    g.drawFittedText (alertMessage (alert), hasIcon ? 1 : 0, 30, w, h - getAlertWindowButtonHeight() - 20,
                      juce::Justification::centred, 12);
}

void NativeTheme::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                   const juce::String& textToShow)
{
    const auto w = bar.getWidth(), h = bar.getHeight();
    const auto now = getMillisecondCounter();

    // Equal width and height select the spinner, which ignores the progress value and shows motion
    // only.
    if (width == height)
    {
        // A spinner; no text.
        const auto bw = (float) (juce::jmax (w, 4) - 4), bh = (float) (juce::jmax (h, 4) - 4);
        const auto cx = 2.0f + bw * 0.5f, cy = 2.0f + bh * 0.5f;
        const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

        juce::Path track;
        track.addCentredArc (cx, cy, bw * 0.5f, bh * 0.5f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        g.setColour (juce::Colour (0x0fffffff));
        g.strokePath (track, stroke);

        // The arc grows through the second quarter of a turn and shrinks through the second half.
        const auto rot = (float) ((now / 10) % 360);
        // One cycle lasts 3.6 seconds. The arc is 22.5 degrees long up to n = 0.25, 180 at 0.375
        // and 337.5 at 0.5, then shrinks through 180 at 0.75 back to 22.5. The formulas meet at
        // 0.25 and 0.5, so its length does not jump.
        const auto n = rot / 360.0f;
        auto start = rot, end = rot + 22.5f;
        if (n >= 0.25f && n < 0.5f)
        {
            end = rot + 22.5f + 315.0f * (4.0f * n - 1.0f);
        }
        else if (n >= 0.5f)
        {
            end = rot + 22.5f + 315.0f;
            start = end - 22.5f - 315.0f * (1.0f - (2.0f * n - 1.0f));
        }

        juce::Path arc;
        arc.addCentredArc (cx, cy, bw * 0.5f, bh * 0.5f, 0.0f, juce::degreesToRadians (start),
                           juce::degreesToRadians (end), true);
        // The extra rotation makes the cycle close without a jump. Near n = 1 the arc starts at
        // 675 degrees and is turned by another 405, together 1080 or three full turns, which is
        // where the next cycle begins. Another factor than 2.25 would make the spinner jump every
        // 3.6 seconds.
        arc.applyTransform (juce::AffineTransform::rotation (n * juce::MathConstants<float>::pi * 2.25f, cx, cy));
        g.setColour (juce::Colour (0xb2ffffff));
        g.strokePath (arc, stroke);
        return;
    }

    const auto fw = (float) juce::jmax (w - 4, 0), fh = (float) juce::jmax (h - 4, 0);
    const auto fraction = progress > 0.0 ? juce::jmin (progress, 0.999) : 0.0; // NaN and negatives count as 0
    // Measured along the inside of the frame: a bar 204 wide has fw = 200, so half progress fills
    // 100. The cap of 0.999 leaves even a finished bar a trace short of the full width.
    const auto pw = fw * (float) fraction;

    g.setColour (juce::Colour (0xff474747));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);
    g.setColour (menuBackground);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 6.0f);
    g.setColour (juce::Colour (0xff0f529b));
    g.fillRoundedRectangle (2.0f, 2.0f, pw, fh, 4.0f);

    // The stripe image below cannot be empty.
    if (width <= 0 || height <= 0)
        return;

    // Lighter diagonal stripes that move with time, over the filled part only.
    const auto s = 2 * height;
    // The pattern moves left by one pixel every 15 ms. It repeats every s pixels, so the phase can
    // return to 0 unnoticed: with a height of 20, s is 40 and one period takes 600 ms. The return
    // above guarantees s is above zero, without which this remainder would divide by zero.
    const auto phase = (int) (now / 15 % (juce::uint32) s);
    juce::Path stripes;
    // Each stripe is as wide as the bar is high and leans 45 degrees, its lower edge lying to the
    // left. The loop therefore runs one period beyond the right edge, so the lower corner there is
    // covered too.
    for (auto x = (float) -phase; x < (float) (width + s); x += (float) s)
        stripes.addQuadrilateral (x, 0.0f, x + (float) s * 0.5f, 0.0f, x, (float) height, x - (float) s * 0.5f,
                                  (float) height);

    // Starts fully transparent and receives colour only in the filled part. Used as the fill for
    // the stripes, it makes them disappear beyond the current progress without computing any
    // intersection.
    juce::Image fill (juce::Image::ARGB, width, height, true);
    {
        // The inner block ends the drawing context before the image is used as a fill, so its
        // drawing is finished by then.
        juce::Graphics fillGraphics (fill);
        fillGraphics.setColour (juce::Colour (0xff1674da));
        fillGraphics.fillRoundedRectangle (2.0f, 2.0f, pw, fh, 4.0f);
    }

    g.setTiledImageFill (fill, 0, 0, 0.85f);
    juce::Path inner;
    inner.addRoundedRectangle (2.0f, 2.0f, fw, fh, 4.0f);
    // This clip stays in force for the text below as well, so the text cannot reach over the
    // frame.
    g.reduceClipRegion (inner);
    g.fillPath (stripes);

    if (textToShow.isNotEmpty())
    {
        // Setting a colour also replaces the image fill; otherwise the text would be painted with
        // the stripes' image.
        g.setColour (juce::Colour (0xb2ffffff));
        g.setFont (juce::Font ((float) height * 0.6f, juce::Font::plain));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

//==============================================================================
void NativeTheme::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                             juce::ConcertinaPanel&, juce::Component& panel)
{
    // Inset by half a pixel on each side, hence one less in width and height.
    const juce::Rectangle<float> b ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                    (float) juce::jmax (area.getWidth() - 1, 0),
                                    (float) juce::jmax (area.getHeight() - 1, 0));
    g.setColour (juce::Colour (0x4c000000));
    g.fillRoundedRectangle (b, 4.0f);

    g.setColour (juce::Colour (0xe6ffffff));
    g.setFont (juce::Font (textHeight, juce::Font::plain));
    g.drawText (panel.getName(), juce::Rectangle<float> (b.getX() + 4.0f, b.getY(), juce::jmax (b.getWidth() - 8.0f, 0.0f), b.getHeight()),
                juce::Justification::centredLeft, true);
}

void NativeTheme::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                              bool drawTitleTextOnLeft)
{
    if (w <= 0 || h <= 0)
        return;

    const auto isActive = window.isActiveWindow();
    g.fillAll (menuBackground);

    const juce::Font font ((float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    // An icon without height has no width to scale to: it counts as none.
    const auto hasIcon = icon != nullptr && icon->getHeight() > 0;
    auto textW = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    auto iconW = 0, iconH = 0;
    if (hasIcon)
    {
        // The icon is scaled to the font's height, with 4 pixels added as a gap. Multiplying
        // before dividing keeps the integer result accurate: a 32 x 32 icon in a bar 26 high
        // becomes 16 high and 16 * 32 / 32 + 4 = 20 wide.
        iconH = (int) font.getHeight();
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    textW = juce::jmin (textW + iconW, titleSpaceW);
    // textW now covers icon and title together. They are centred on the whole window, then pushed
    // back into the title space if they stick out. With w = 300, a space from 10 to 210 and textW
    // = 140, centring gives 80, which would end at 220, so the start moves to 70.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (hasIcon)
    {
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        // The title gets what the icon leaves of the shared width, so both together still end at
        // the same place.
        textX += iconW;
        textW -= iconW;
    }

    g.setColour (white.withAlpha (isActive ? 0.7f : 0.5f));
    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centred, true);
}

// Returns a new button that the caller owns, or null for an unknown type. The shapes can use any
// units, because paintButton scales them to the button; only their proportions count, which is why
// one is drawn in a unit square and another on a scale of 100.
juce::Button* NativeTheme::createDocumentWindowButton (int buttonType)
{
    constexpr auto thickness = 0.15f;
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new LookAndFeel_V4_DocumentWindowButton ("minimise", shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);

        // Shown in place of the plus sign while the button's toggle state is on.
        juce::Path fullscreen;
        fullscreen.startNewSubPath (45.0f, 100.0f);
        fullscreen.lineTo (0.0f, 100.0f);
        fullscreen.lineTo (0.0f, 0.0f);
        fullscreen.lineTo (100.0f, 0.0f);
        fullscreen.lineTo (100.0f, 45.0f);
        fullscreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // JUCE allows source and destination to be the same path here, so the line drawing is
        // replaced by its own outline, which paintButton can then fill.
        juce::PathStrokeType (30.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (fullscreen, fullscreen);
        return new LookAndFeel_V4_DocumentWindowButton ("maximise", shape, fullscreen);
    }

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new LookAndFeel_V4_DocumentWindowButton ("close", shape, shape);
    }

    return nullptr;
}

NativeTheme::LookAndFeel_V4_DocumentWindowButton::LookAndFeel_V4_DocumentWindowButton (const juce::String& name,
                                                                                       const juce::Path& normal,
                                                                                       const juce::Path& toggled)
    : juce::Button (name), normalShape (normal), toggledShape (toggled)
{
}

NativeTheme::LookAndFeel_V4_DocumentWindowButton::~LookAndFeel_V4_DocumentWindowButton() = default;

void NativeTheme::LookAndFeel_V4_DocumentWindowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Opacity is 0.6 at rest and almost 1 under the mouse. A pressed or disabled button takes the
    // fixed 0x99, again 0.6, so pressing removes the hover brightening.
    colour = white.withAlpha (0.6f + 0.399f * (highlighted ? 1.0f : 0.0f));
    g.setColour (! isEnabled() || down ? juce::Colour (0x99ffffff) : colour);

    const auto& shape = getToggleState() ? toggledShape : normalShape;
    const auto h = (float) getHeight();
    // A margin of 30 % on each side leaves 40 % of the height for the symbol. A 40 x 30 button
    // gets a 12 x 12 target at (5 + 9, 9) = (14, 9).
    const auto side = juce::jmax (h - 2.0f * 0.3f * h, 0.0f);
    const juce::Rectangle<float> target ((float) ((getWidth() - getHeight()) / 2) + 0.3f * h, 0.3f * h, side, side);

    // Proportions are kept, as otherwise the thin minimise line would be stretched into a solid
    // square. A button without height has nothing to scale to and draws no symbol.
    if (! target.isEmpty())
        g.fillPath (shape, shape.getTransformToScaleToFit (target, true));
}

//==============================================================================
void NativeTheme::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen, int width,
                                                  int height)
{
    // The open/close box takes three quarters of the height and is centred in it. For a height of
    // 20, s is 15 and the indent 2.5, so the text starts at 5 + 15 + 2 = 22.
    const auto s = 0.75f * (float) height;
    const auto indent = ((float) height - s) * 0.5f;

    g.setColour (juce::Colours::darkgrey);
    g.fillRoundedRectangle (0.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0), 1.0f);
    drawTreeviewPlusMinusBox (g, { indent, indent, s, s }, findColour (juce::ResizableWindow::backgroundColourId),
                              isOpen, false);

    const auto textX = (int) (2.0f * indent + s + 2.0f);
    g.setColour (white);
    g.setFont (juce::Font ((float) height * 0.7f, juce::Font::plain));
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

// Deliberately draws nothing, so whatever lies behind the property component stays visible.
void NativeTheme::drawPropertyComponentBackground (juce::Graphics&, int, int, juce::PropertyComponent&)
{
}

void NativeTheme::drawPropertyComponentLabel (juce::Graphics& g, int, int, juce::PropertyComponent& component)
{
    g.setColour (component.isEnabled() ? white : juce::Colour (0x99ffffff));
    const auto r = getPropertyComponentContentPosition (component);
    // The indent is a tenth of the width up to 10, so a component 60 wide starts its text at 6.
    // Position and height follow the content rectangle, which keeps the name level with its
    // control.
    g.drawFittedText (component.getName() + ":", juce::jmin (component.getWidth() / 10, 10), r.getY(), r.getX() - 5,
                      r.getHeight(), juce::Justification::centredLeft, 2);
}

void NativeTheme::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    g.setColour (juce::Colour (0xff474747));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) (width - 2), (float) (height - 2), 3.0f, 1.0f);

    // Seven blocks; ties light the even count (3.5 lights four).
    constexpr int numBlocks = 7;
    // A meter 76 wide gives blocks a pitch of 10, of which 8 are drawn with a margin of 1 on
    // either side. A width below 6 gives zero and not a negative pitch.
    const auto bw = juce::jmax (0.0f, (float) (width - 6) / (float) numBlocks);
    // NaN has to be caught before the cast to int below, which has no defined result for it.
    const auto clamped = std::isnan (level) ? 0.0f : juce::jlimit (0.0f, 1.0f, level);
    const auto lit = (int) std::nearbyint (clamped * (float) numBlocks);

    for (int i = 0; i < numBlocks; ++i)
    {
        const auto last = i == numBlocks - 1;
        // The last block turns red when lit. It needs a rounded count of 7, so a level just above
        // 6.5 / 7, about 0.93; a level of 0.9 gives 6.3 and lights six.
        g.setColour (juce::Colour (lit > i ? (last ? 0xffff0000 : 0x80add8e6) : 0x99808080));
        g.fillRoundedRectangle (3.0f + (float) i * bw + 0.1f * bw, 3.0f, 0.8f * bw, (float) (height - 6), 0.4f * bw);
    }
}
} // namespace NativeGUI

//==============================================================================
GradientComponent::~GradientComponent() = default;

void GradientComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
    g.setColour (juce::Colour (0xff191b1b));
    // The darker shade covers everything from row 60 down. A component of 60 pixels or less keeps
    // the first colour throughout, as the height is held at zero.
    g.fillRect (0, 60, getWidth(), juce::jmax (getHeight() - 60, 0));
}

namespace NativeGUI
{
namespace
{
// Blinks on the editors' shared timer while its field has the focus, and stops when the field tells it
// the focus went (a text field places its caret on gaining and on losing the focus).
class FocusedCaret final : public juce::CaretComponent
{
public:
    // The time between two switches, so a full on and off cycle takes 760 ms.
    static constexpr int blinkMilliseconds = 380;

    explicit FocusedCaret (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner) {}

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override
    {
        // Keeps the character's position and height but narrows the caret to two pixels. Each call
        // also makes a focused caret visible at once, whatever point the blinking had reached, so
        // it does not vanish while the text cursor moves.
        setBounds (characterArea.withWidth (2));
        const bool shown = shouldShow();
        setVisible (shown);
        if (shown)
            blink.startTimer (blinkMilliseconds);
        else
            blink.stopTimer();
    }

private:
    bool shouldShow() const
    {
        // Without an owner the caret always shows. Otherwise the owner itself must hold the focus,
        // since a focused child does not count, and no other modal component may block it.
        return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
    }

    struct Blink final : vandrel::EditorTimer
    {
        explicit Blink (FocusedCaret& c) : caret (c) {}

        void timerCallback() override
        {
            // Tested again on every tick, because a modal component can open without the field
            // placing its caret. The caret then hides and the timer stops; blinking resumes with
            // the next setCaretPosition that finds the field focused and unblocked.
            if (caret.shouldShow())
                caret.setVisible (! caret.isVisible());
            else
            {
                caret.setVisible (false);
                stopTimer();
            }
        }

        FocusedCaret& caret;
    };

    // Not owned and possibly null. A field given here must outlive the caret's blinking, since
    // shouldShow asks it on every tick.
    juce::Component* owner;
    // Declared after owner and therefore destroyed before it, so the timer object is gone before
    // the pointer its callback reads.
    Blink blink { *this };
};
} // namespace

// The caller takes ownership of the new caret.
juce::CaretComponent* NativeTheme::createCaretComponent (juce::Component* keyFocusOwner) { return new FocusedCaret (keyFocusOwner); }
} // namespace NativeGUI
