/*
 * Turns click areas written as text into rectangles and fits them to a scale. readHalvedAreas gets
 * its numbers through readInteger, and scaleArea rounds one rectangle outward to whole units. No
 * state is kept between calls, and malformed text yields numbers rather than an error.
 */
#include "gui/widgets/AreaText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace BrastokGUI::Widgets::AreaText
{
int readInteger (juce::StringRef text) noexcept
{
    auto t = text.text;
    while (t.isWhitespace())
        ++t;

    bool negative = false;
    if (*t == '-' || *t == '+')
        negative = (t.getAndAdvance() == '-');

    juce::int64 value = 0;
    // The cap stops a long run of digits from overflowing 64 bits. It is one past the largest int
    // so that "-2147483648" survives the negation.
    while (t.isDigit())
        value = std::min<juce::int64> (value * 10 + (t.getAndAdvance() - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);
    value = negative ? -value : value;
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

juce::Array<juce::Rectangle<int>> readHalvedAreas (const juce::String& text)
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& piece : juce::StringArray::fromTokens (text, ";", {}))
    {
        const auto numbers = juce::StringArray::fromTokens (piece, ",", {});
        auto number = [&numbers] (int i) { return i < numbers.size() ? readInteger (numbers[i]) / 2 : 0; };
        areas.add ({ number (0), number (1), number (2), number (3) });
    }
    return areas;
}

std::optional<juce::Rectangle<int>> scaleArea (juce::Rectangle<int> area, float scale) noexcept
{
    // In float, as the widgets scale their areas.
    const float x = scale * (float) area.getX(), y = scale * (float) area.getY();
    // With x 3, width 5 and scale 1.5, the edges 4.5 and 12 become 4 and 12.
    const double left = std::floor (x), top = std::floor (y);
    const double right = std::ceil (x + scale * (float) area.getWidth());
    const double bottom = std::ceil (y + scale * (float) area.getHeight());

    // Checked before the casts, because converting a NaN or an out-of-range double to int is
    // undefined.
    constexpr double limit = 1 << 30;
    for (double v : { left, top, right, bottom })
        if (! std::isfinite (v) || std::abs (v) > limit)
            return std::nullopt;

    return juce::Rectangle<int>::leftTopRightBottom ((int) left, (int) top, (int) right, (int) bottom);
}
} // namespace BrastokGUI::Widgets::AreaText
