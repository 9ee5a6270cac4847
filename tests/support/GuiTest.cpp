/*
 * Paints components into software images, checks pixels in them, and plays mouse input to a
 * desktop window. The painting and pixel helpers keep no state between calls. The mouse helpers
 * turn a target's coordinates into the window's and pass through send, which hands the event to
 * the window's peer. They share one made-up event clock that they advance before sending, so the
 * gaps between clicks do not depend on how fast the test runs. Waiting is done by running the
 * message loop in short slices on the calling thread.
 */
#include "tests/support/GuiTest.h"

#ifndef VANDREL_GUI_SNAPSHOT_DIR
 // A relative path, so without the build's definition the folder depends on the directory the test
 // is run from.
 #define VANDREL_GUI_SNAPSHOT_DIR "build/gui-snapshots"
#endif

namespace vandrel::test
{
bool prepareTestDisplay(); // GuiTestDisplay.cpp

juce::Image paintToImage (juce::Component& component)
{
    // An image needs at least one pixel each way, so a component with no size still gives a valid
    // 1 x 1 image. The software type keeps the pixels in plain memory.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // With true the component's own alpha is ignored: one set to half transparent is still painted
    // at full strength.
    component.paintEntireComponent (g, true);
    return image;
}

juce::File saveSnapshot (const juce::Image& image, const juce::String& label)
{
    // This name stays when no test is running, for example in suite set-up.
    juce::String name ("snapshot");
    if (auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = juce::String (info->test_suite_name()) + "." + info->name();
    if (label.isNotEmpty())
        name << "-" << label;

    const auto folder = juce::File (VANDREL_GUI_SNAPSHOT_DIR);
    folder.createDirectory();
    // Parameterised tests have slashes in their names: "Sizes/Knob.Paints/1" becomes
    // "Sizes_Knob.Paints_1.png".
    const auto file = folder.getChildFile (juce::File::createLegalFileName (name.replaceCharacter ('/', '_')) + ".png");

    // A FileOutputStream opens an existing file at its end, so without this the new picture would
    // land behind the old one's bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        ADD_FAILURE() << "could not save the snapshot " << file.getFullPathName();
    return file;
}

juce::Image snapshot (juce::Component& component, const juce::String& label)
{
    auto image = paintToImage (component);
    saveSnapshot (image, label);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    if (! image.getBounds().contains (x, y))
        return juce::Colours::transparentBlack;
    return image.getPixelAt (x, y);
}

::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = pixelAt (image, x, y);
    auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    // Alpha decides first. With an expected alpha of 0x30 (48) or less the colours are not
    // compared, so a match there says nothing about them.
    bool same = near (actual.getAlpha(), expected.getAlpha());
    // Colour channels of nearly transparent pixels carry rounding noise from premultiplication.
    if (same && expected.getAlpha() > 0x30)
        same = near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
            && near (actual.getBlue(), expected.getBlue());

    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << actual.toDisplayString (true)
                                         << ", expected 0x" << expected.toDisplayString (true) << " within " << tolerance;
}

juce::Rectangle<int> boundsOfAlphaAtLeast (const juce::Image& image, int minAlpha, juce::Rectangle<int> area)
{
    // Clipping turns the huge default area into the whole image.
    area = area.getIntersection (image.getBounds());
    // Pixel coordinates start at 0, so a right edge still at -1 after the scan means that nothing
    // matched.
    int left = std::numeric_limits<int>::max(), top = left, right = -1, bottom = -1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minAlpha)
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x);
                bottom = juce::jmax (bottom, y);
            }

    if (right < 0)
        return {};
    // The edges are inclusive, hence the + 1: a single pixel at x = 5 gives a width of 5 - 5 + 1 =
    // 1.
    return { left, top, right - left + 1, bottom - top + 1 };
}

int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    // Also the answer for an area that misses the image.
    int result = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());
    return result;
}

RepaintCounter& RepaintCounter::counting (juce::Component& component)
{
    auto* counter = new RepaintCounter();
    // The component owns the counter from here, so the returned reference dies with it or when
    // another cached image replaces it. Installing also triggers a repaint, so a visible
    // component's count may not start at 0.
    component.setCachedComponentImage (counter);
    return *counter;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        // The last slice may have made the condition true, so it is asked once more at the
        // deadline.
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

int openModalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

//==============================================================================
TestWindow::TestWindow (int width, int height) : clock (juce::Time::currentTimeMillis())
{
    if (! prepareTestDisplay())
        ADD_FAILURE() << "no X display: run the test under xvfb-run";

    setOpaque (true);
    setBounds (20, 20, width, height);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
    // The windowing system shows the window asynchronously; events sent before that could be lost.
    pumpUntil ([this] { return getPeer() != nullptr && isShowing(); });
}

TestWindow::~TestWindow()
{
    juce::PopupMenu::dismissAllActiveMenus();
    removeAllChildren(); // the tests own them
    removeFromDesktop();
}

void TestWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

juce::Point<float> TestWindow::toWindow (juce::Component& target, juce::Point<int> local)
{
    return getLocalPoint (&target, local).toFloat();
}

// The modifiers give the full set of buttons held after the event. The framework compares them
// with the previous set, so the same call serves as move, press, drag or release.
void TestWindow::send (juce::Point<float> inWindow, juce::ModifierKeys mods)
{
    auto* peer = getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "the test window has no peer: run the test under xvfb-run";
        return;
    }

    // Keep the display's pointer where the events say it is: the framework asks it for hover state.
    juce::Desktop::setMousePosition (localPointToGlobal (inWindow).roundToInt());
    // Code that asks for the current modifiers instead of reading the event must see the same
    // buttons.
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
}

void TestWindow::hover (juce::Component& target, juce::Point<int> local)
{
    clock += 1000;
    send (toWindow (target, local), {});
}

void TestWindow::moveAway()
{
    clock += 1000;
    // Left of and above the window's origin, so outside its children.
    send ({ -50.0f, -50.0f }, {});
}

void TestWindow::press (juce::Component& target, juce::Point<int> local, juce::ModifierKeys::Flags button)
{
    clock += 1000;
    const auto at = toWindow (target, local);
    // Arriving without a button first lets the target get its enter and hover before the press.
    send (at, {});
    send (at, juce::ModifierKeys (button));
}

void TestWindow::release (juce::Component& target, juce::Point<int> local)
{
    clock += 10;
    send (toWindow (target, local), {});
}

void TestWindow::click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys::Flags button)
{
    press (target, local, button);
    release (target, local);
}

void TestWindow::drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    press (target, from);
    clock += 10;
    send (toWindow (target, to), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    release (target, to);
}

void TestWindow::doubleClick (juce::Component& target, juce::Point<int> local)
{
    click (target, local);
    const auto at = toWindow (target, local);
    clock += 50;
    // Sent directly because press would add a second to the clock. From a first press at 1000 the
    // release is at 1010 and this press at 1060, close enough to count as a double click.
    send (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    clock += 10;
    send (at, {});
}
} // namespace vandrel::test
