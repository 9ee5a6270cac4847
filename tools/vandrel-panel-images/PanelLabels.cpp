#include "tools/vandrel-panel-images/PanelLabels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vandrel::panelimages
{
double contrastRatio (juce::Colour a, juce::Colour b)
{
    // Relative luminance of sRGB colours, as the web's readability rules measure it.
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

namespace labels
{
using juce::MathConstants;

namespace
{
const juce::Colour darkInk (0xFF1C1A18), lightInk (0xFFF2EEE4);

// The height of a capital of the bold font, per font height (measured on "H", once).
float capitalPerFontHeight()
{
    static const float ratio = []
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (boldFont (100.0f), "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return juce::jmax (0.3f, outline.getBounds().getHeight() / 100.0f);
    }();
    return ratio;
}
} // namespace

juce::Font boldFont (float height)
{
    // The system's sans-serif face by its own name: while an editor is open its theme answers the default
    // name with the plug-in's typeface, and the same plan must come out in every process.
    static const juce::String face = []
    {
        const auto typeface = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::bold));
        return typeface != nullptr ? typeface->getName() : juce::Font::getDefaultSansSerifFontName();
    }();
    return juce::Font (face, height, juce::Font::bold);
}

int textWidth (const juce::String& text, int height)
{
    return (int) std::ceil (boldFont ((float) height * 0.78f).getStringWidthFloat (text)) + height / 2;
}

juce::Rectangle<int> inkOf (const ImagePlan::Label& label)
{
    // The line of glyphs sits centred in the label (drawText): its capitals run from the baseline up by a
    // capital's height; a pixel more on each side for the smoothing and the engraved cut below. An upright
    // label's glyphs have their tops to the left: the same band from its left edge.
    const auto area = label.area;
    const int across = label.upright ? area.getWidth() : area.getHeight();
    const auto font = boldFont ((float) across * 0.78f);
    const float top = ((float) across - font.getHeight()) * 0.5f;
    const float baseline = top + font.getAscent();
    const float capTop = baseline - capitalPerFontHeight() * font.getHeight();
    const int inkTop = juce::jmax (0, (int) std::floor (capTop) - 1);
    const int inkBottom = juce::jlimit (inkTop, across, (int) std::ceil (baseline) + 2);
    if (label.upright)
        return area.withLeft (area.getX() + inkTop).withWidth (inkBottom - inkTop);
    return area.withTop (area.getY() + inkTop).withHeight (inkBottom - inkTop);
}

int smallestLabelHeight (float shownScale)
{
    // Half a pixel above the least, for the rounding of the scaled picture.
    const float capital = minimumCapPixels + 0.5f;
    return (int) std::ceil (capital / (capitalPerFontHeight() * 0.78f * juce::jmax (0.01f, shownScale)));
}

juce::Colour inkOn (juce::Colour ground)
{
    return contrastRatio (ground, darkInk) >= contrastRatio (ground, lightInk) ? darkInk : lightInk;
}

juce::Colour groundForInk (juce::Colour ground, double ratio)
{
    auto moved = ground;
    for (int step = 0; step < 40 && contrastRatio (moved, inkOn (moved)) < ratio; ++step)
        moved = inkOn (moved) == darkInk ? moved.brighter (0.05f) : moved.darker (0.05f);
    return moved;
}

juce::String wordsOf (const juce::String& id)
{
    using C = juce::CharacterFunctions;
    juce::String words;
    bool startOfWord = true;
    for (int i = 0; i < id.length(); ++i)
    {
        const auto c = id[i];
        if (c == '_' || c == '-' || c == ' ')
        {
            startOfWord = true;
            continue;
        }
        if (C::isUpperCase (c) && i > 0 && (! C::isUpperCase (id[i - 1]) || C::isLowerCase (id[i + 1])))
            startOfWord = true;
        if (i > 0 && C::isDigit (c) != C::isDigit (id[i - 1]))
            startOfWord = true;
        if (startOfWord && words.isNotEmpty())
            words << ' ';
        words << juce::String::charToString (startOfWord ? C::toUpperCase (c) : c);
        startOfWord = false;
    }
    return words;
}

namespace
{
// The words of the controls' names that ids and help texts run together ("ultratreble", "midboost").
constexpr const char* controlWords[] = {
    "ultra", "crunch", "clean", "lead", "rhythm", "treble", "middle", "mid", "bass", "low", "high", "hi",
    "volume", "gain", "boost", "fat", "tight", "deep", "bright", "brite", "channel", "master", "presence",
    "depth", "resonance", "gate", "drive", "tone", "level", "mode", "power", "pre", "post", "green", "red",
    "voice", "bold", "watts", "cut", "input", "output", "no", "normal", "focus", "shape", "contour", "attack",
    "shift", "edge", "band", "release", "detector", "bleed", "threshold", "peak", "reduction", "sustain", "time",
    "hp", "lp", "mix", "key", "lin", "ls", "hs", "wide", "width", "ratio", "knee", "makeup", "freq",
};

// Ids whose words would mislead, in the words of what they do: Vildar's channel toggle (on: the second
// channel plays) and its channels' voice switches.
constexpr std::pair<const char*, const char*> wordsForIds[] = {
    { "nochannel", "Channel" },
    { "channelc", "Voice" },
};

// A word that is the controls' words run together, split into the fewest of them, each capitalised
// ("Ultratreble" -> "Ultra Treble"); other words as they are.
juce::String splitRunTogether (const juce::String& word)
{
    const auto lower = word.toLowerCase();
    const int n = lower.length();
    if (n < 5 || ! lower.containsOnly ("abcdefghijklmnopqrstuvwxyz"))
        return word;
    // pieces[i]: the fewest words that make the first i letters (-1: none), and where the last one starts.
    std::vector<int> pieces ((size_t) n + 1, -1), start ((size_t) n + 1, 0);
    pieces[0] = 0;
    for (int i = 1; i <= n; ++i)
        for (const char* w : controlWords)
        {
            const int len = (int) std::strlen (w);
            if (len <= i && pieces[(size_t) (i - len)] >= 0 && lower.substring (i - len, i) == w
                && (pieces[(size_t) i] < 0 || pieces[(size_t) (i - len)] + 1 < pieces[(size_t) i]))
            {
                pieces[(size_t) i] = pieces[(size_t) (i - len)] + 1;
                start[(size_t) i] = i - len;
            }
        }
    if (pieces[(size_t) n] < 2)
        return word;
    juce::StringArray parts;
    for (int end = n; end > 0; end = start[(size_t) end])
    {
        auto part = word.substring (start[(size_t) end], end);
        parts.insert (0, part.substring (0, 1).toUpperCase() + part.substring (1));
    }
    return parts.joinIntoString (" ");
}

// A label in words with spaces: ids and run-together names split, one space between words.
juce::String labelWords (const juce::String& text)
{
    auto spaced = text.containsChar (' ') ? text : wordsOf (text);
    auto words = juce::StringArray::fromTokens (spaced, " ", "");
    words.removeEmptyStrings();
    for (auto& w : words)
    {
        const auto found = std::find_if (std::begin (wordsForIds), std::end (wordsForIds),
                                         [&w] (const auto& ids) { return w.equalsIgnoreCase (ids.first); });
        w = found != std::end (wordsForIds) ? juce::String (found->second) : splitRunTogether (w);
    }
    return words.joinIntoString (" ");
}
} // namespace

juce::String labelText (const Layout& layout, const juce::String& id, const juce::String& help)
{
    juce::String text = id;
    for (const auto& parameter : layout.parameters)
        if (parameter.id == id && parameter.name.trim().isNotEmpty())
            text = parameter.name.trim();
    if (help.trim().isNotEmpty())
        text = help.trim();
    return labelWords (text).toUpperCase();
}

namespace
{
// The gap between two rectangles (0 when they meet), in picture pixels.
float distance (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const int dx = juce::jmax (0, juce::jmax (a.getX() - b.getRight(), b.getX() - a.getRight()));
    const int dy = juce::jmax (0, juce::jmax (a.getY() - b.getBottom(), b.getY() - a.getBottom()));
    return std::hypot ((float) dx, (float) dy);
}
} // namespace

bool touchesAny (juce::Rectangle<int> area, const std::vector<juce::Rectangle<int>>& taken)
{
    return std::any_of (taken.begin(), taken.end(), [area] (auto r) { return r.intersects (area); });
}

std::vector<ImagePlan::Label> placeLabels (const std::vector<ImagePlan::Label>& wanted, const std::vector<juce::Rectangle<int>>& wantedBoxes,
                                           juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& widgets,
                                           const std::vector<juce::Rectangle<int>>& boxes, int smallest)
{
    // The orders in which the labels take their places: smallest widget first (a small switch between knobs
    // has the fewest places for its label), or from left to right and top to bottom.
    std::vector<size_t> bySize (wanted.size());
    std::iota (bySize.begin(), bySize.end(), size_t { 0 });
    auto byPlace = bySize;
    const auto size = [&wanted] (size_t i) { return (juce::int64) wanted[i].area.getWidth() * wanted[i].area.getHeight(); };
    std::stable_sort (bySize.begin(), bySize.end(), [&size] (size_t a, size_t b) { return size (a) < size (b); });
    std::stable_sort (byPlace.begin(), byPlace.end(), [&wanted] (size_t a, size_t b) {
        const auto pa = wanted[a].area.getPosition(), pb = wanted[b].area.getPosition();
        return pa.x != pb.x ? pa.x < pb.x : pa.y < pb.y;
    });

    // What a label may show, in the order tried. `whole`: the whole text at its natural width, then narrowed,
    // then the same without its leading words; `natural`: every text at its natural width before narrowing
    // any; `shortest`: the last word first, then more words, each at its natural width before narrowing.
    enum class Prefer { whole, natural, fitted, shortest };
    struct Try
    {
        juce::String text;
        int width;
    };
    const auto tries = [] (const juce::String& whole, int th, Prefer prefer, int widgetWidth)
    {
        auto words = juce::StringArray::fromTokens (whole, " ", "");
        words.removeEmptyStrings();
        juce::StringArray texts { whole };
        for (int first = 1; first < words.size(); ++first)
            if (const auto rest = juce::StringArray (words.begin() + first, words.size() - first).joinIntoString (" ");
                ! rest.containsOnly ("0123456789 ")) // a number alone names nothing
                texts.add (rest);
        if (prefer == Prefer::shortest)
            std::reverse (texts.begin(), texts.end());
        std::vector<Try> list;
        const bool naturalFirst = prefer != Prefer::whole;
        for (int pass = 0; pass < (naturalFirst ? 2 : 1); ++pass)
            for (const auto& text : texts)
            {
                const int tw = textWidth (text, th), step = juce::jmax (2, tw / 20);
                // `fitted`: no wider than the widget at first.
                const int widest = prefer == Prefer::fitted ? juce::jlimit (tw * 6 / 10, tw, widgetWidth) : tw;
                const int from = naturalFirst && pass == 1 ? widest - step : widest;
                const int to = naturalFirst && pass == 0 ? widest : tw * 6 / 10;
                for (int w = from; w >= to && w * 10 >= tw * 6; w -= step)
                    list.push_back ({ text, w });
            }
        return list;
    };

    const auto placeAll = [&] (int th, Prefer prefer, const std::vector<size_t>& order)
    {
        std::vector<std::pair<size_t, ImagePlan::Label>> placed;
        auto taken = widgets;
        for (const auto i : order)
        {
            const auto r = wanted[i].area, box = wantedBoxes[i];
            // Labels keep off widgets, each other and the edges by the ink of their capitals, and lie nearer
            // their own widget than any other.
            const auto free = [&] (const ImagePlan::Label& label)
            {
                const auto ink = inkOf (label);
                if (! bounds.contains (ink) || touchesAny (ink, taken))
                    return false;
                // Widgets stacked with it (a switch on another's plate) do not count.
                const auto own = distance (ink, box);
                return std::none_of (boxes.begin(), boxes.end(), [&] (auto w) { return ! w.intersects (box) && distance (ink, w) < own; });
            };
            // The places of a label `tw` wide, in the order tried.
            const auto places = [&] (int tw)
            {
                std::vector<juce::Rectangle<int>> at { { r.getCentreX() - tw / 2, r.getBottom() + 1, tw, th },
                                                       { r.getCentreX() - tw / 2, r.getY() - 1 - th, tw, th },
                                                       { r.getRight() + 2, r.getCentreY() - th / 2, tw, th },
                                                       { r.getX() - 2 - tw, r.getCentreY() - th / 2, tw, th } };
                for (int away = 0; away <= 2 * th && bounds.contains (r.getCentre()); away += th / 2)
                    for (int slide : { 0, tw / 4, -tw / 4, tw / 2, -tw / 2 })
                        for (int y : { r.getBottom() + 1 + away, r.getY() - 1 - th - away })
                            at.push_back ({ r.getCentreX() - tw / 2 + slide, y, tw, th });
                return at;
            };
            const auto place = [&] (const ImagePlan::Label& label)
            {
                if (! free (label))
                    return false;
                placed.push_back ({ i, label });
                taken.push_back (inkOf (label));
                return true;
            };
            bool done = false;
            const auto texts = tries (wanted[i].text, th, prefer, r.getWidth());
            for (const auto& t : texts)
            {
                for (const auto area : places (t.width))
                    if ((done = place ({ t.text, area })))
                        break;
                if (done)
                    break;
            }
            // Upright, beside the widget, its ink a pixel or two off it: along its height, centred, then from its
            // top or its bottom.
            const auto across = inkOf ({ {}, { 0, 0, th, th }, true });
            for (const auto& t : texts)
            {
                for (int y : { r.getCentreY() - t.width / 2, r.getY(), r.getBottom() - t.width })
                    for (int x : { r.getRight() + 2 - across.getX(), r.getX() - 2 - across.getRight() })
                        if (! done)
                            done = place ({ t.text, { x, y, th, t.width }, true });
                if (done)
                    break;
            }
        }
        std::sort (placed.begin(), placed.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<ImagePlan::Label> labels;
        for (auto& [i, label] : placed)
            labels.push_back (std::move (label));
        return labels;
    };

    int largest = juce::jmax (14, smallest);
    for (const auto& label : wanted)
        largest = juce::jmax (largest, juce::jlimit (14, 30, label.area.getHeight() / 4));
    std::vector<ImagePlan::Label> best;
    for (int th = largest;; th = juce::jmax (smallest, th * 4 / 5))
    {
        for (const auto prefer : { Prefer::whole, Prefer::natural, Prefer::fitted, Prefer::shortest })
            for (const auto* order : { &bySize, &byPlace })
            {
                auto placed = placeAll (th, prefer, *order);
                if (placed.size() == wanted.size())
                    return placed;
                if (placed.size() > best.size())
                    best = std::move (placed);
            }
        if (th <= smallest)
            break;
    }
    return best;
}

void drawText (juce::Graphics& g, const ImagePlan::Label& label, juce::Colour colour, bool engraved, bool bold)
{
    if (label.text.isEmpty() || label.area.isEmpty())
        return;
    if (label.upright)
    {
        // Drawn level in a box turned a quarter to the left about the area's bottom-left corner.
        const auto area = label.area;
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-MathConstants<float>::halfPi).translated ((float) area.getX(), (float) area.getBottom()));
        drawText (g, { label.text, { 0, 0, area.getHeight(), area.getWidth() } }, colour, engraved, bold);
        return;
    }
    const auto font = bold ? boldFont ((float) label.area.getHeight() * 0.78f)
                           : juce::Font ((float) label.area.getHeight() * 0.78f);
    g.setFont (font);
    // Narrower than placeLabels squeezes a label, so that no label loses height.
    constexpr float narrowest = 0.55f;
    if (engraved)
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawFittedText (label.text, label.area.translated (1, 1), juce::Justification::centred, 1, narrowest);
    }
    g.setColour (colour);
    g.drawFittedText (label.text, label.area, juce::Justification::centred, 1, narrowest);
}
namespace
{
// The title of a background: the name its unit shows in the footer and the browser when one layout uses
// it, else the picture's own name.
juce::String titleText (const ImagePlan& plan)
{
    if (plan.gears.size() == 1 && plan.unitName.isNotEmpty())
        return plan.look == Look::pedal ? plan.unitName.toUpperCase() : plan.unitName;
    auto title = plan.gears.size() == 1 ? plan.gears[0] : plan.name.upToLastOccurrenceOf (".", false, false);
    if (plan.gears.size() > 1 && title.endsWith ("BG") && title.length() > 2)
        title = title.dropLastCharacters (2);
    if (plan.gears.size() == 1 && title.contains ("Processor") && title.length() > 9)
        title = title.replace ("Processor", "");
    return plan.look == Look::pedal ? title.toUpperCase() : title;
}
} // namespace

// The title where no widget is: on an amp centred on its grille cloth; else (or when the grille has no
// room) the highest free band of the rows shown, centred, else at the left or right; smaller when nothing
// is free; none when no size fits.
ImagePlan::Label placeTitle (const ImagePlan& plan, const std::vector<juce::Rectangle<int>>& taken)
{
    const auto text = titleText (plan);
    const int w = plan.frameWidth, h = plan.frameHeight;
    const int margin = juce::jmax (6, juce::jmin (w, h) / 22);
    const bool amp = plan.look == Look::amp;
    const auto shown = plan.shown.isEmpty() ? juce::Rectangle<int> (w, h) : plan.shown;
    const auto sizeOf = [&] (float height)
    {
        const int th = juce::roundToInt (height * (amp ? 1.45f : 1.2f));
        return std::pair { textWidth (text, th) + (amp ? th : 0), th };
    };
    const float largest = juce::jlimit (16.0f, 80.0f, (float) h * 0.085f);

    if (amp && ! plan.grille.isEmpty())
        for (float height = largest; height >= 10.0f; height *= 0.85f)
        {
            const auto [tw, th] = sizeOf (height);
            const auto area = juce::Rectangle<int> (tw, th).withCentre (plan.grille.getCentre());
            if (plan.grille.reduced (margin / 2).contains (area) && ! touchesAny (area.expanded (2), taken))
                return { text, area };
        }

    for (float height = largest; height >= 10.0f; height *= 0.85f)
    {
        const auto [tw, th] = sizeOf (height);
        if (tw > w - 2 * margin)
            continue; // too long for the panel at this size
        for (int y = juce::jmax (margin, shown.getY() + margin / 2); y + th <= juce::jmin (h - margin, shown.getBottom() - margin / 2); y += 2)
            for (int x : { (w - tw) / 2, margin, w - margin - tw })
                if (juce::Rectangle<int> area (x, y, tw, th); ! touchesAny (area.expanded (2), taken))
                    return { text, area };
    }
    return {};
}
} // namespace labels
} // namespace vandrel::panelimages
