#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "About" view: the product's title and version over a read-only text of the libraries this build
// links and their licences, and "OK", which closes the view window. [message thread]
class AboutBox : public juce::Component
{
public:
    static constexpr const char* productTitle = "Brastok Vandrel";
    static constexpr const char* productVersion = "1.3.4";

    AboutBox();

    // Once, when the view first opens: adds the children and posts the rest (the credits text, the
    // title and version) to the message queue.
    void setup();

    void paint (juce::Graphics&) override;
    void resized() override;

    // The credits: the libraries this build links, each with its licence.
    static juce::String makeCreditsText();

    juce::String aboutText;
    juce::String creditsText;
    bool isSetUp = false;
    juce::TextEditor creditsEditor;
    juce::TextButton okButton { "OK" };

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (AboutBox)
    JUCE_DECLARE_NON_COPYABLE (AboutBox)
};
