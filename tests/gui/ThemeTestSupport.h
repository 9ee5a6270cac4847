#pragma once

// The look-and-feel as the editor installs it: the framework's default look-and-feel, with the
// embedded typeface as its default sans-serif face, and a clock the test sets.

#include "gui/theme/MySharedData.h"
#include "gui/theme/NativeTheme.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel::test
{
struct ClockedTheme : NativeGUI::NativeTheme
{
    juce::uint32 now = 0;
    juce::uint32 getMillisecondCounter() const override { return now; }
};

struct ThemeTest : ::testing::Test
{
    ThemeTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&theme);
        theme.setDefaultSansSerifTypeface (fonts->typeface);
    }

    ~ThemeTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::SharedResourcePointer<MySharedData> fonts;
    ClockedTheme theme;
};

// A transparent image of the given size with `drawing` (taking a juce::Graphics&) painted into it.
template <typename Drawing>
juce::Image drawn (int width, int height, Drawing&& drawing)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    drawing (g);
    return image;
}

// What JUCE's debug build prints on stderr ("JUCE Assertion failure in <file>:<line>") while it lives.
class StderrLog
{
public:
    StderrLog() { ::testing::internal::CaptureStderr(); }
    ~StderrLog() { finish(); }

    std::string finish()
    {
        if (! done)
            text = ::testing::internal::GetCapturedStderr();
        done = true;
        return text;
    }

    bool hasAssertion() { return finish().find ("JUCE Assertion failure") != std::string::npos; }

private:
    std::string text;
    bool done = false;
};

// The smallest rectangle holding every pixel of `area` whose red channel is at least `minRed`:
// light ink on the theme's dark, opaque backgrounds.
inline juce::Rectangle<int> boundsOfLightInk (const juce::Image& image, juce::Rectangle<int> area, int minRed = 0x80)
{
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> bounds;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getRed() >= minRed)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}
} // namespace vandrel::test
