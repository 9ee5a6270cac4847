/*
 * Provides a tempo field that writes straight into the caller's integer, and several plain overlay
 * components that paint a fill or gradient and let clicks through. The tempo is held by reference,
 * so it has to outlive the control. Without standalone the control stays empty.
 */
#include "editor/frame/TempoControl.h"

TempoControl::TempoControl (int& t, bool standalone) : tempo (t)
{
    if (! standalone)
        return;
    label.setText ("120 BPM", juce::dontSendNotification);
    addAndMakeVisible (label);
    label.setEditable (true, false, false);
    label.setJustificationType (juce::Justification::centred);
    label.onTextChange = [this]
    {
        tempo = parseTempo (label.getText());
        // The text is rewritten from the limited value: "128.7 BPM" becomes "128 BPM" and "500"
        // becomes "300 BPM". No notification is sent, so this handler does not trigger itself.
        label.setText (juce::String (tempo) + " BPM", juce::dontSendNotification);
    };
}

int TempoControl::parseTempo (const juce::String& text)
{
    // atoi: leading white space, an optional sign, then digits; stops at anything else. Digits past
    // what a tempo can be only keep the value above the upper limit.
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (*p++ == '-');
    long long value = 0;
    // Stopping at 100000 keeps a long digit string from overflowing; the value never exceeds
    // 999999.
    while (p.isDigit() && value < 100000)
        value = value * 10 + (*p++ - '0');
    // Text without digits gives 0 and "-90" gives -90, so both end at 30.
    return (int) juce::jlimit (30LL, 300LL, negative ? -value : value);
}

namespace
{
// The component itself ignores clicks, but its children can still receive them.
void passClicksThrough (juce::Component& c) { c.setInterceptsMouseClicks (false, true); }
} // namespace

CabBorder::CabBorder (float strength) : level (strength) { passClicksThrough (*this); }

juce::uint8 CabBorder::alphaFor (float value)
{
    // A strength of 10 gives alpha 40; from 64 upwards it stays at 255.
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (value * 4.0f));
}

void CabBorder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white.withAlpha (alphaFor (level)));
}

PedalMenuBorder::PedalMenuBorder() { passClicksThrough (*this); }

void PedalMenuBorder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xCC101314).withMultipliedBrightness (1.2f));
}

BottomBorderAmp::BottomBorderAmp (bool dark) : darkAtTop (dark) { passClicksThrough (*this); }

void BottomBorderAmp::paint (juce::Graphics& g)
{
    const juce::Colour dark (0xFF111111), clear = juce::Colours::transparentBlack;
    g.setGradientFill (juce::ColourGradient (darkAtTop ? dark : clear, 0.0f, 0.0f, darkAtTop ? clear : dark, 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
}

BottomBorder::BottomBorder() { passClicksThrough (*this); }

void BottomBorder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xCC222222));
}
