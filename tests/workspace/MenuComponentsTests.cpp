/*
 * Renders the side panel's menu pieces into snapshots and counts pixels to check their painting
 * and mouse handling. The pieces are entries that change ink under the pointer and run onClick on
 * release, a text header inset from the left, and a logo scaled into a fixed box. countExactly
 * counts pixels of one exact colour in an area, and inkBounds finds the box around every pixel
 * with any alpha. The tests therefore depend on exact ink colours and on nothing being painted
 * outside the shapes.
 */
#include "resources/Resources.h"
#include "tests/workspace/WorkspaceTestSupport.h"
#include "workspace/CorvelLogoComponent.h"
#include "workspace/StaticTextHeaderComponent.h"
#include "workspace/TextShapeComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

// The exact ink colours of an entry at rest and under the pointer, as the snapshots are expected
// to contain them.
const juce::Colour idleInk { 0xffb2a282 };
const juce::Colour hoveredInk { 0xfff5deb3 };

// Matches exact colours only. Pixels of any other colour, such as blended edges, are not counted,
// so the tests ask for minimum counts.
int countExactly (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;
    return count;
}

// The bounding box of every pixel with any ink.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // Stays empty when no pixel has alpha, which the empty-logo check relies on.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

TEST (MenuEntry, LightsUpUnderThePointer)
{
    const auto icon = LustraResources::openIcon();
    TextShapeComponent entry ("  Open", icon.data, icon.size);
    entry.setSize (150, 35);
    // The icon is expected in a 25-pixel square at x 35, and the text from x 65 to the entry's
    // right edge at 150.
    const juce::Rectangle<int> iconBox (35, 5, 25, 25), textBox (65, 0, 85, 35);

    const auto idle = entry.createComponentSnapshot (entry.getLocalBounds());
    EXPECT_GT (countExactly (idle, idleInk, iconBox), 20);
    EXPECT_GT (countExactly (idle, idleInk, textBox), 5);
    EXPECT_EQ (countExactly (idle, hoveredInk, entry.getLocalBounds()), 0);
    // Nothing outside the icon and the text: no background is painted.
    EXPECT_EQ (idle.getPixelAt (2, 2).getAlpha(), 0);

    // Calling mouseEnter directly switches the entry to its hovered ink, and mouseExit switches it
    // back.
    entry.mouseEnter (mouseEventAt (entry, { 10.0f, 10.0f }));
    const auto hovered = entry.createComponentSnapshot (entry.getLocalBounds());
    EXPECT_GT (countExactly (hovered, hoveredInk, iconBox), 20);
    EXPECT_GT (countExactly (hovered, hoveredInk, textBox), 5);
    EXPECT_EQ (countExactly (hovered, idleInk, entry.getLocalBounds()), 0);

    entry.mouseExit (mouseEventAt (entry, { 200.0f, 10.0f }));
    EXPECT_EQ (countExactly (entry.createComponentSnapshot (entry.getLocalBounds()), hoveredInk, entry.getLocalBounds()), 0);
}

TEST (MenuEntry, RunsItsCommandOnRelease)
{
    const auto icon = LustraResources::saveIcon();
    TextShapeComponent entry ("  Save", icon.data, icon.size);
    entry.setSize (150, 35);

    int clicks = 0;
    entry.onClick = [&] { ++clicks; };

    entry.mouseEnter (mouseEventAt (entry, { 10.0f, 10.0f }));
    entry.mouseDown (mouseEventAt (entry, { 10.0f, 10.0f }));
    EXPECT_EQ (clicks, 0); // nothing on the press

    // Released after dragging off the entry: still a click, and the entry is no longer lit.
    entry.mouseUp (mouseEventAt (entry, { 400.0f, 90.0f }));
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (entry.isHovered());

    // Disabled entries still answer: the commands guard themselves.
    entry.setEnabled (false);
    entry.mouseUp (mouseEventAt (entry, { 10.0f, 10.0f }));
    EXPECT_EQ (clicks, 2);

    entry.onClick = nullptr;
    entry.mouseUp (mouseEventAt (entry, { 10.0f, 10.0f })); // nothing to run, nothing breaks
    EXPECT_EQ (clicks, 2);
}

TEST (MenuHeaders, HeaderTextStartsAfterA30PixelInset)
{
    StaticTextHeaderComponent header (" Image");
    header.setSize (150, 40);
    const auto snapshot = header.createComponentSnapshot (header.getLocalBounds());
    const auto ink = inkBounds (snapshot);
    EXPECT_GT (ink.getX(), 30); // 30 plus the leading blank
    EXPECT_LT (ink.getX(), 40);
    EXPECT_GT (countExactly (snapshot, juce::Colour (0xff80745d), header.getLocalBounds()), 3);
}

TEST (MenuHeaders, LogoFitsBetweenTheInsets)
{
    CorvelLogoComponent logo;
    logo.logoPath = LustraResources::loadPath (LustraResources::mark());
    logo.setSize (180, 100);
    const auto snapshot = logo.createComponentSnapshot (logo.getLocalBounds());
    const auto ink = inkBounds (snapshot);
    // A mark about twice as wide as high fills the 110-pixel box's width, centred vertically.
    EXPECT_GE (ink.getX(), 35);
    EXPECT_LE (ink.getRight(), 145);
    EXPECT_GE (ink.getWidth(), 106);
    EXPECT_NEAR (ink.getCentreY(), 50, 2);
    EXPECT_GT (countExactly (snapshot, juce::Colour (0xffbfad8c), logo.getLocalBounds()), 100);

    // A logo whose path was never set paints nothing.
    CorvelLogoComponent empty;
    empty.setSize (180, 100);
    EXPECT_TRUE (inkBounds (empty.createComponentSnapshot (empty.getLocalBounds())).isEmpty());
}
} // namespace
