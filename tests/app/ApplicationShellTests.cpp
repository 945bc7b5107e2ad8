/*
 * Tests the application shell: its name and version, the first window placement and size limits,
 * the title-bar buttons and full-screen shape from the look-and-feel, the pixels a button paints
 * in each state, and the built-in paths and pictures. paintButton hosts a button in a throwaway
 * window that uses the look-and-feel, so the colours it paints come from the ones set there.
 */
#include "app/LustraApplication.h"
#include "app/WindowGeometry.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

namespace
{
using Button = LustraApplication::CorvelDocumentWindowButton;
using LookAndFeel = LustraApplication::LookAndFeel_Lustra;

// Only constructs the application object and reads its fixed properties.
TEST (ApplicationShell, NameJoinsTheLiteralsAndVersion)
{
    LustraApplication app;
    EXPECT_EQ (app.getApplicationName(), "Lustra Beta 1.4.2 [Corvel AI Department]");
    EXPECT_EQ (app.getApplicationVersion(), "1.4.2");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
}

TEST (ApplicationShell, WindowPlacementFollowsTheUserArea)
{
    struct Case
    {
        int areaWidth, areaHeight;
        juce::Rectangle<int> expected;
    };
    // The expected rows put the corner at a tenth of each dimension, truncated (1024 gives 102,
    // 768 gives 76), and never let the size fall below 1000 x 800.
    const Case cases[] {
        { 1600, 900, { 160, 90, 1000, 800 } },
        { 2560, 1440, { 256, 144, 1280, 935 } }, // 1440 * 0.65f lies just below 936
        { 1024, 768, { 102, 76, 1000, 800 } },   // the minimum size wins on small screens
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowGeometry::initialWindowBounds (c.areaWidth, c.areaHeight), c.expected)
            << c.areaWidth << " x " << c.areaHeight;
}

// A plain window given WindowGeometry's limits; setBoundsConstrained passes the request through
// the constrainer, so 300 x 200 is raised to the 800 x 800 minimum.
TEST (ApplicationShell, WindowCannotShrinkBelow800By800)
{
    juce::DocumentWindow window ("probe", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setResizeLimits (WindowGeometry::minimumWidth, WindowGeometry::minimumHeight, WindowGeometry::maximumSize,
                            WindowGeometry::maximumSize);
    // What a user's resize goes through.
    window.setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (window.getWidth(), 800);
    EXPECT_EQ (window.getHeight(), 800);
    ASSERT_NE (window.getConstrainer(), nullptr);
    EXPECT_EQ (window.getConstrainer()->getMaximumWidth(), 10000);
}

TEST (ApplicationShell, ButtonFactoryMakesTheThreeTitleBarButtons)
{
    LookAndFeel lf;
    const std::pair<int, const char*> named[] { { juce::DocumentWindow::closeButton, "close" },
                                                 { juce::DocumentWindow::minimiseButton, "minimise" },
                                                 { juce::DocumentWindow::maximiseButton, "maximise" } };
    for (const auto& [type, name] : named)
    {
        std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (type));
        ASSERT_NE (button, nullptr) << name;
        EXPECT_EQ (button->getName(), name);
    }

    // With JUCE's flags minimise 1, maximise 2 and close 4, these are no flag, combinations of
    // flags and all bits set; none names a single button, so each must give nullptr.
    for (int other : { 0, 3, 5, 7, -1 })
        EXPECT_EQ (lf.createDocumentWindowButton (other), nullptr) << other;
}

TEST (ApplicationShell, FullScreenShapeIsAStrokedOutline)
{
    const auto shape = LookAndFeel::createFullScreenShape();
    const auto bounds = shape.getBounds();
    // The two overlapping squares span 0..145; a 30-unit stroke adds 15 on each side.
    EXPECT_NEAR (bounds.getX(), -15.0f, 0.5f);
    EXPECT_NEAR (bounds.getRight(), 160.0f, 0.5f);
    // contains tests the stroked outline, so a point well inside a square lies outside the shape,
    // showing that it is not filled.
    EXPECT_FALSE (shape.contains (20.0f, 20.0f)); // inside the first square, away from its edges
    EXPECT_TRUE (shape.contains (0.0f, 50.0f));   // on its left edge
}

// Paints a title-bar button inside a window that uses Lustra's look-and-feel.
juce::Image paintButton (int type, bool over, bool down)
{
    // The look-and-feel is local, so the window lets go of it at the end, before it is destroyed.
    LookAndFeel lf;
    lf.setColour (juce::DocumentWindow::textColourId, juce::Colour (0xffb2a282));
    lf.getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground,
                                             juce::Colour (0xff050505));
    juce::DocumentWindow window ("probe", juce::Colours::black, 0, false);
    window.setLookAndFeel (&lf);
    std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (type));
    // Added through Component so the button becomes a direct child of the window and resolves its
    // colours through the window's look-and-feel.
    window.Component::addAndMakeVisible (*button);
    button->setBounds (0, 0, 40, 40);

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // Calls paintButton directly with the hover and press flags instead of faking mouse state.
        static_cast<Button*> (button.get())->paintButton (g, over, down);
    }
    // Detaches the button and the look-and-feel before the locals are destroyed in reverse order.
    window.Component::removeChildComponent (button.get());
    window.setLookAndFeel (nullptr);
    return image;
}

// Hovered, the button fills a square with the ink colour and cuts the cross out of it in the
// background colour.
TEST (ApplicationShell, HoveredCloseButtonShowsTheCrossCutOutOfAnInkSquare)
{
    const auto image = paintButton (juce::DocumentWindow::closeButton, true, false);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xffb2a282u);   // the square, outside the box
    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), 0xff050505u); // the cross's centre
    EXPECT_EQ (image.getPixelAt (20, 14).getARGB(), 0xffb2a282u); // between the arms
}

TEST (ApplicationShell, PressedButtonDimsItsInk)
{
    const auto idle = paintButton (juce::DocumentWindow::closeButton, false, false);
    // Idle is the inverse: background at the corner, ink at the cross's centre.
    EXPECT_EQ (idle.getPixelAt (2, 2).getARGB(), 0xff050505u);
    EXPECT_EQ (idle.getPixelAt (20, 20).getARGB(), 0xffb2a282u);

    const auto pressedOver = paintButton (juce::DocumentWindow::closeButton, true, true);
    // Ink at alpha 0x99 over the 0xff050505 background.
    const auto expected = juce::Colour (0xff050505).overlaidWith (juce::Colour (0xffb2a282).withAlpha ((juce::uint8) 0x99));
    const auto square = pressedOver.getPixelAt (2, 2);
    // Within 1 per channel to allow for rounding in the blend.
    EXPECT_NEAR (square.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (square.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (square.getBlue(), expected.getBlue(), 1);
}

TEST (ApplicationShell, EmbeddedPathsLoad)
{
    using namespace LustraResources;
    const std::pair<const char*, Blob> blobs[] { { "mark", mark() },           { "open", openIcon() },
                                                  { "save", saveIcon() },       { "feedback", feedbackIcon() },
                                                  { "about", aboutIcon() } };
    for (const auto& [name, blob] : blobs)
    {
        const auto path = loadPath (blob);
        EXPECT_FALSE (path.isEmpty()) << name;
        EXPECT_GT (path.getBounds().getWidth(), 0.0f) << name;
    }

    const auto markBounds = loadPath (mark()).getBounds();
    // The mark is about twice as wide as it is tall, within 0.25.
    EXPECT_NEAR (markBounds.getWidth() / markBounds.getHeight(), 2.0f, 0.25f);
}

TEST (ApplicationShell, EmbeddedPicturesDecode)
{
    const auto portrait = LustraResources::samplePortrait();
    // Only checks that the built-in portrait decodes and that the icon is 256 pixels wide.
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (portrait.data, portrait.size).isValid());
    const auto icon = LustraResources::appIcon();
    const auto iconImage = juce::ImageFileFormat::loadFrom (icon.data, icon.size);
    EXPECT_EQ (iconImage.getWidth(), 256);
}
} // namespace
