/*
 * Runs the application's lifecycle: initialise() quiets OpenCV's logging, builds the main window
 * and only then loads the watermark path into the shared workspace, while shutdown() stops the
 * loading job before the window goes. MainWindow registers itself in the workspace, puts on its
 * own look-and-feel, takes its size from WindowGeometry and owns the main component. The
 * look-and-feel sets the dark colours and makes the title-bar buttons, which draw filled paths
 * scaled into a square.
 */
#include "app/LustraApplication.h"

#include "app/BackgroundJob.h"
#include "app/Colours.h"
#include "app/WindowGeometry.h"
#include "app/WorkspaceState.h"
#include "resources/Resources.h"
#include "workspace/MainComponent.h"

#include <opencv2/core/utils/logger.hpp>

//==============================================================================
LustraApplication::~LustraApplication()
{
    // shutdown() has normally emptied this pointer already, and resetting an empty unique_ptr does
    // nothing.
    mainWindow = nullptr;
}

// initialise() passes this string to the main window as its title-bar text.
const juce::String LustraApplication::getApplicationName()
{
    // The version literal is repeated here on purpose: the title does not follow getApplicationVersion().
    return juce::String ("Lustra Beta ") + "1.4.2" + " [Corvel AI Department]";
}

const juce::String LustraApplication::getApplicationVersion()
{
    return "1.4.2";
}

// With true, a second launch runs as a separate process.
bool LustraApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void LustraApplication::initialise (const juce::String&)
{
    // OpenCV warns once, on the terminal, that multi-channel matrix expressions may change in a future
    // version; the smoothing relies on today's behaviour, which its tests pin down byte for byte.
    cv::utils::logging::setLogLevel (cv::utils::logging::LOG_LEVEL_ERROR);

    // The window's constructor builds the main component, so the whole interface exists once this
    // returns.
    mainWindow = std::make_unique<MainWindow> (getApplicationName());

    // Loaded after the window is built, so the composite made while building it carries no mark.
    const auto mark = LustraResources::mark();
    // With false the stream reads mark.data in place without copying, so those bytes must stay
    // valid until loadPathFromStream returns.
    juce::MemoryInputStream stream (mark.data, mark.size, false);
    // workspace.watermarkPath stays empty until this line runs.
    workspace.watermarkPath.loadPathFromStream (stream);
}

void LustraApplication::shutdown()
{
    // A loading job must not outlive the components and pictures it hands its results to.
    loadingJob().stop();
    // This comes after the stop, because the job may still hand results to components that the
    // window owns.
    mainWindow = nullptr;
}

void LustraApplication::anotherInstanceStarted (const juce::String&) {}

void LustraApplication::systemRequestedQuit()
{
    // quit() ends the message loop, after which JUCE calls shutdown().
    quit();
}

//==============================================================================
LustraApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name, LustraColours::panel, DocumentWindow::allButtons, true)
{
    // This is set before the content is built, so anything built below can already reach the
    // window through the workspace.
    workspace.mainWindow = this;

    // The lookAndFeel member is fully built before this body runs, so the window can point at it
    // here.
    setLookAndFeel (&lookAndFeel);
    // The title-bar buttons and colours come from the look-and-feel only while the title bar is
    // drawn by JUCE, not by the system.
    setUsingNativeTitleBar (false);
    setResizable (true, true);
    setResizeLimits (WindowGeometry::minimumWidth, WindowGeometry::minimumHeight, WindowGeometry::maximumSize,
                     WindowGeometry::maximumSize);

    // For example, a 1920 x 1080 parent gives x 192, y 108 and a size of 1000 x 800, because 960
    // and 702 fall below the minimums.
    setBounds (WindowGeometry::initialWindowBounds (getParentWidth(), getParentHeight()));

    // The window owns and later deletes the component; false keeps the bounds set above instead of
    // resizing the window to fit the content.
    setContentOwned (new MainComponent(), false);
    setVisible (true);
}

LustraApplication::MainWindow::~MainWindow()
{
    // The content goes first: its components must not outlive the look-and-feel they use.
    clearContentComponent();
    // The lookAndFeel member is destroyed after this body, so the window must let go of it first.
    setLookAndFeel (nullptr);
}

void LustraApplication::MainWindow::closeButtonPressed()
{
    setLookAndFeel (nullptr);
    // The close button takes the same path as a quit the system asks for.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

//==============================================================================
LustraApplication::LookAndFeel_Lustra::LookAndFeel_Lustra()
{
    setColour (juce::DocumentWindow::textColourId, LustraColours::wheat70);
    // paintButton() reads this colour back as the ground of each title-bar button.
    getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground,
                                          LustraColours::titleBar);
    setColour (juce::ScrollBar::trackColourId, LustraColours::panel);
    setColour (juce::ScrollBar::thumbColourId, LustraColours::wheat50);
    setColour (juce::ScrollBar::backgroundColourId, LustraColours::panel);
}

// The shape is an open L-shaped outline from (45, 100) through (0, 0) to (100, 45), plus a square
// from (45, 45) to (145, 145); together they look like two overlapping frames.
juce::Path LustraApplication::LookAndFeel_Lustra::createFullScreenShape()
{
    juce::Path shape;
    shape.startNewSubPath (45.0f, 100.0f);
    shape.lineTo (0.0f, 100.0f);
    shape.lineTo (0.0f, 0.0f);
    shape.lineTo (100.0f, 0.0f);
    shape.lineTo (100.0f, 45.0f);
    shape.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);

    juce::Path outline;
    // paintButton() fills paths rather than stroking them, so the lines are turned into a
    // 30-unit-thick area here.
    juce::PathStrokeType (30.0f).createStrokedPath (outline, shape);
    return outline;
}

juce::Button* LustraApplication::LookAndFeel_Lustra::createDocumentWindowButton (int buttonType)
{
    // The width is in the unit square of the shapes below; it scales with the button when the
    // shape is fitted to its box.
    constexpr float thickness = 0.15f;
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new CorvelDocumentWindowButton ("close", LustraColours::wheat70, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new CorvelDocumentWindowButton ("minimise", LustraColours::wheat70, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new CorvelDocumentWindowButton ("maximise", LustraColours::wheat70, shape, createFullScreenShape());
    }

    // Any other button type gets no button from this look-and-feel.
    return nullptr;
}

//==============================================================================
LustraApplication::CorvelDocumentWindowButton::CorvelDocumentWindowButton (const juce::String& name,
                                                                           juce::Colour inkColour,
                                                                           const juce::Path& normal,
                                                                           const juce::Path& toggled)
    : juce::Button (name), colour (inkColour), normalShape (normal), toggledShape (toggled)
{
}

void LustraApplication::CorvelDocumentWindowButton::paintButton (juce::Graphics& g, bool isMouseOverButton,
                                                                 bool isButtonDown)
{
    // Grey is drawn only when no parent window with a LookAndFeel_V4 is found.
    auto background = juce::Colours::grey;

    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* lf = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
            background = lf->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

    g.fillAll (background);

    // A disabled or pressed button draws its ink at 60% opacity.
    auto ink = (! isEnabled() || isButtonDown) ? colour.withAlpha (0.6f) : colour;

    // On hover the square is filled with ink and the shape is then drawn in the ground colour, so
    // it looks cut out.
    if (isMouseOverButton)
    {
        g.fillAll (ink);
        ink = background;
    }

    g.setColour (ink);

    const auto& shape = getToggleState() ? toggledShape : normalShape;
    const auto h = (float) getHeight();
    // The box is a centred h x h square shrunk by 0.3h on every side; for example, a 30-pixel-high
    // button gives a 12 x 12 box.
    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre (h, h).reduced (h * 0.3f);
    // true keeps the shape's proportions while fitting it to the box.
    g.fillPath (shape, shape.getTransformToScaleToFit (box, true));
}
