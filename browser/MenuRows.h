#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GraphicsStore;

// One row of the gear browser's item list: a gear unit, a cabinet, the empty-slot row "None", or a
// header row (id "info") that only titles a group. The browser fills in the public fields after
// construction. Built on the browser's build thread while parentless; message thread afterwards.
class CustomAmpMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    // Looks the icon up in `store` (may be null) as the icon name in lower case + ".png".
    CustomAmpMenuItem (const juce::String& name, const juce::String& iconName, std::function<void()> onClick,
                       const GraphicsStore* store);
    ~CustomAmpMenuItem() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void getIdealSize (int& width, int& height) override;

    bool isHeader() const { return id == "info"; }

    static constexpr juce::uint32 accent = 0xFFDC8931;

    bool favourite = false;
    juce::Rectangle<int> starArea;
    juce::String name;
    juce::String iconName;
    bool hovered = false;
    juce::Image icon;
    juce::Image starIcon;
    juce::String searchText;
    juce::String id;
    int idealWidth = 240, idealHeight = 50;
    int index = -1;
    bool isCurrent = false;
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void()> onSelect;
    std::function<void (bool)> onFavouriteChanged;

private:
    int iconWidth() const;

    JUCE_DECLARE_NON_COPYABLE (CustomAmpMenuItem)
};

// A toggle of the browser's category column. Toggles on the release of the button, wherever it is.
class CategorySelector : public juce::Component
{
public:
    explicit CategorySelector (const juce::String& categoryName);
    ~CategorySelector() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String name;
    juce::String label;
    bool selected = false;
    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE (CategorySelector)
};
