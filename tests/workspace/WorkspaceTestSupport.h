/*
 * Support for the workspace tests: a fixture that builds a MainComponent at 1000×800 over a
 * freshly reset global workspace. It also provides helpers for synthetic mouse and wheel events,
 * pumping the message loop, making and comparing pictures, and finding fixture files. The fixture
 * holds a NoticeRecorder, so notices are collected rather than shown.
 */
#pragma once

#include "app/BackgroundJob.h"
#include "app/Notices.h"
#include "app/WorkspaceState.h"
#include "workspace/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace WorkspaceTestSupport
{
// Puts every workspace variable back to its value at program start (component pointers are cleared
// by the components themselves).
inline void resetWorkspace()
{
    workspace.faceRects.clear();
    workspace.faceThumbnails.clear();
    workspace.showSingleMode = nullptr;
    workspace.showCompareMode = nullptr;
    workspace.sourceImage = {};
    workspace.sourceMat.release();
    workspace.smoothedImage = {};
    workspace.tonedImage = {};
    workspace.resultImage = {};
    workspace.spareResultImage = {};
    workspace.watermarkPath.clear();
    // viewMode 1 is compare mode, the start-up view.
    workspace.viewMode = 1;
    workspace.smoothAmount = 1.0f;
    workspace.toneAmount = 1.0f;
    workspace.watermarkOn = true;
    workspace.locateFacesOn = false;
    workspace.sendScreenshot = true;
    workspace.sharedZoomArea = {};
    workspace.processingBusy = false;
}

// Runs the message loop until the condition holds or the time is up; returns the condition.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 60000)
{
    // The condition is tested before the deadline, so it still reports true when the condition
    // holds on a late check. Each pass dispatches messages for about 10 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    // The event has no modifier keys or buttons and counts one click with no drag. Its press
    // position and time equal its own, and the component is both the event's component and its
    // originator.
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             {},
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             1,
             false };
}

inline juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    return details;
}

inline juce::Image solidPicture (int width, int height, juce::Colour colour,
                                 juce::Image::PixelFormat format = juce::Image::RGB)
{
    juce::Image picture (format, width, height, false);
    picture.clear (picture.getBounds(), colour);
    return picture;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Pictures of different sizes are never equal. Otherwise pixels are compared as colours, so
    // pictures in different pixel formats can still match.
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

inline juce::File fixture (const char* name)
{
    // LUSTRA_FIXTURES_DIR comes from the build, and names are resolved under it.
    return juce::File (LUSTRA_FIXTURES_DIR).getChildFile (name);
}

// Notices seen while the test runs, instead of modal boxes.
struct NoticeRecorder
{
    // Installs the recorder as the notice observer for its lifetime. The destructor removes it.
    NoticeRecorder()
    {
        setNoticeObserver ([this] (const juce::String& title, const juce::String& message) {
            notices.push_back ({ title, message });
        });
    }
    ~NoticeRecorder() { setNoticeObserver ({}); }

    std::vector<std::pair<juce::String, juce::String>> notices;
};

// The workspace as the main window builds it: a MainComponent at the window's content size.
class WorkspaceTest : public ::testing::Test
{
protected:
    // The workspace is reset before the component is built, so its constructor sees start-up
    // values. The recorder, a member, is already observing.
    void SetUp() override
    {
        resetWorkspace();
        main = std::make_unique<MainComponent>();
        main->setSize (1000, 800);
    }

    void TearDown() override
    {
        // The loading job is stopped before the component is destroyed. The workspace is reset
        // last.
        loadingJob().stop();
        main.reset();
        // Drop what the destroyed sliders may still have queued.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        resetWorkspace();
    }

    LeftComponentsSidePanel& left() { return main->getLeftPanel(); }
    RightComponentsSidePanel& right() { return main->getRightPanel(); }

    std::unique_ptr<MainComponent> main;
    NoticeRecorder recorder;
};
} // namespace WorkspaceTestSupport
