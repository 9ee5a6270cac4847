#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace NativeGUI
{
// The plug-in's one look-and-feel: the base's dark scheme with the plug-in's palette, and its own
// drawing of framework buttons, toggles, text editors, combo boxes, labels, popup menus, the menu bar,
// alerts, progress bars, title bars, property panels and level meters. Texts use fonts made from a
// height alone, so they appear in the default sans-serif typeface that the editor installs.
//
// It is only ever the framework's default look-and-feel; no component is given it with
// setLookAndFeel (panel widgets and the value pop-up outlive the last editor, which deletes it).
// Destroying it while it is the default leaves the framework's own look.
// [message thread: every operation runs inside painting or menu layout]
class NativeTheme : public juce::LookAndFeel_V4
{
public:
    NativeTheme();
    ~NativeTheme() override;

    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawConcertinaPanelHeader (juce::Graphics&, const juce::Rectangle<int>& area, bool isMouseOver,
                                    bool isMouseDown, juce::ConcertinaPanel&, juce::Component& panel) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    // "minimise", "maximise" or "close"; null for any other type. The caller owns the button.
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;
    // A text field's caret that blinks only while its field has the keyboard focus (JUCE's runs a
    // timer for the whole life of every text field, shown or not).
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // A title-bar button: a white shape on no background, brighter while the mouse is over it.
    class LookAndFeel_V4_DocumentWindowButton : public juce::Button
    {
    public:
        LookAndFeel_V4_DocumentWindowButton (const juce::String& name, const juce::Path& normal,
                                             const juce::Path& toggled);
        ~LookAndFeel_V4_DocumentWindowButton() override;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        juce::Colour colour;     // the colour of the last paint
        juce::Path normalShape;  // drawn while the toggle state is off
        juce::Path toggledShape; // drawn while it is on
    };

protected:
    // The clock of the progress bars' spinner and stripes, in milliseconds (the framework's millisecond
    // counter); a test overrides it to draw a chosen moment.
    virtual juce::uint32 getMillisecondCounter() const;
};
} // namespace NativeGUI

// The editor's background: a band 60 pixels high at the top, the rest darker.
class GradientComponent : public juce::Component
{
public:
    GradientComponent() = default;
    ~GradientComponent() override;

    void paint (juce::Graphics&) override;
};
