/*
 * Draws the rows of the gear browser's popup list and the toggles of its category column, and
 * turns mouse presses on them into callbacks. A row loads its two pictures once, on construction.
 * resized() derives the star's rectangle from the row's size, and both paint() and the mouse
 * handlers rely on it, so a row needs its bounds before it is clicked or drawn. Handlers change
 * the component's own flags first and report afterwards, through std::function members that may be
 * empty.
 */
#include "browser/MenuRows.h"

#include "browser/MenuCatalogue.h"
#include "gui/GraphicsStore.h"
#include "resources/ImageLoading.h"

CustomAmpMenuItem::CustomAmpMenuItem (const juce::String& rowName, const juce::String& rowIconName,
                                      std::function<void()> clickAction, const GraphicsStore* store)
    : name (rowName), iconName (rowIconName), onClick (std::move (clickAction))
{
    setPaintingIsUnclipped (true);
    starIcon = loadImageByName ("StarIcon.png", {});
    if (store != nullptr)
        icon = store->getImage (MenuCatalogue::iconFileOf (iconName));
}

CustomAmpMenuItem::~CustomAmpMenuItem() = default;

int CustomAmpMenuItem::iconWidth() const
{
    // The minimum of 4 keeps `iconWidth() - 4` from going negative in resized() and paint(). At
    // the ideal height of 50 this gives 62.
    return juce::jmax (4, (int) (1.25 * getHeight()));
}

void CustomAmpMenuItem::resized()
{
    const int side = iconWidth() - 4;
    // For a row of 240 x 50 the star gets x 182, y 2, 58 x 46, the same size as the icon's box on
    // the left.
    starArea = { getWidth() - side, 2, side, juce::jmax (getHeight(), 4) - 4 };
}

void CustomAmpMenuItem::getIdealSize (int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

void CustomAmpMenuItem::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto inner = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0));
    const bool header = isHeader();
    const bool emptySlot = name == "None";

    if (hovered || isItemHighlighted())
    {
        g.setColour (juce::Colour (0xCCDC8931));
        g.fillRect (inner);
    }
    // Drawn after the hover fill and fully opaque, so the current row looks the same with or
    // without the mouse over it.
    if (isCurrent && ! emptySlot)
    {
        g.setColour (juce::Colour (accent));
        g.fillRect (inner);
    }
    if (header)
    {
        g.setColour (juce::Colour (0x24FFFFFF));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) juce::jmax (w - 4, 0), (float) juce::jmax (h - 4, 0), 4.0f);
    }

    const int iconW = iconWidth();
    const auto fit = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    if (icon.isValid())
        g.drawImage (icon, { 6.0f, 2.0f, (float) (iconW - 4), (float) (juce::jmax (h, 4) - 4) }, fit);

    if (! header && starIcon.isValid())
    {
        // The opacity also applies to what is drawn next, so it goes back to 1 after the star.
        g.setOpacity (favourite ? 1.0f : 0.25f);
        g.drawImage (starIcon, starArea.reduced (8).toFloat(), fit);
        g.setOpacity (1.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    const int x = header ? 16 : iconW + 10;
    g.drawText (name, x, 0, w, h, juce::Justification::centredLeft, true);

    if (emptySlot)
    {
        g.setColour (juce::Colour (0x99FFFFFF));
        g.fillRect (0, h - 1, w, 1);
    }
}

void CustomAmpMenuItem::mouseEnter (const juce::MouseEvent&)
{
    if (isHeader())
        return;
    hovered = true;
    repaint();
}

void CustomAmpMenuItem::mouseExit (const juce::MouseEvent&)
{
    if (isHeader())
        return;
    hovered = false;
    repaint();
}

void CustomAmpMenuItem::mouseDown (const juce::MouseEvent& e)
{
    // A header returns before the menus are dismissed, so pressing a group title leaves the list
    // open.
    if (isHeader())
        return;
    juce::PopupMenu::dismissAllActiveMenus();

    // Right and bottom edges lie outside the star (Rectangle::contains).
    if (starArea.contains (e.getPosition()))
    {
        // Flipped before the callback, which receives the new state. The return below keeps a
        // press on the star from also choosing the row.
        favourite = ! favourite;
        if (onFavouriteChanged)
            onFavouriteChanged (favourite);
        repaint();
        return;
    }
    if (onClick)
        onClick();
    if (onSelect)
        onSelect();
}

void CustomAmpMenuItem::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE has already sent mouseDown for both presses, so onClick has run by now. Two quick
    // presses on the star only toggle it twice.
    if (isHeader() || starArea.contains (e.getPosition()))
        return;
    if (onDoubleClick)
        onDoubleClick();
}

//==============================================================================
CategorySelector::CategorySelector (const juce::String& categoryName)
    : name (categoryName), label (categoryName.replace ("OVERSIZED", "OVRSZ").replace ("TRADITIONAL", "TRAD"))
{
}

CategorySelector::~CategorySelector() = default;

void CategorySelector::mouseUp (const juce::MouseEvent&)
{
    // Flipped before onClick, so the callback reads the new state from `selected`.
    selected = ! selected;
    if (onClick)
        onClick();
    repaint();
}

void CategorySelector::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (selected ? CustomAmpMenuItem::accent : 0x1AFFFFFFu));
    g.fillRoundedRectangle (2.0f, 2.0f, (float) (juce::jmax (w, 4) - 4), (float) (juce::jmax (h, 4) - 4), 4.0f);
    g.setColour (juce::Colour (0xCCFFFFFF));
    g.setFont (juce::Font (13.0f));
    g.drawText (label, 0, 0, w, h, juce::Justification::centred, true);
}
