#pragma once

#include "view/WaitingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The workspace's picture view. It holds the picture it was handed and zooms by cropping: the image
// component it is shows either the whole picture or a clipped region of it, scaled to fit and
// centred. The wheel zooms and dragging pans, both through the view mode so that the compare views
// move together. While a picture is being processed a result view shows an animated caption instead.
class ZoomedImageComponent final : public juce::ImageComponent
{
public:
    ZoomedImageComponent();
    ~ZoomedImageComponent() override;

    // Shows the picture, or the workspace's shared zoom area of it if one is set. The view shares the
    // picture's pixels, which nobody draws into while they are shared.
    void setFullImage (juce::Image picture);

    void showRegion (juce::Rectangle<int> area);
    void resetZoom();

    void applyWheelZoom (const juce::MouseWheelDetails& wheel);
    void applyDragPan (const juce::MouseEvent& e);
    // The pan step itself, for a pointer at `position` that is or is not over this view.
    void applyDragPanTo (juce::Point<int> position, bool pointerIsOverThisView);

    void startProcessing();
    void stopProcessing();
    void refreshView();

    juce::Point<int> getLastMousePosition() const noexcept { return lastMousePosition; }
    void setLastMousePosition (juce::Point<int> position) noexcept { lastMousePosition = position; }

    float getZoomFactor() const noexcept { return zoomFactor; }
    juce::Rectangle<float> getVisibleArea() const noexcept { return visibleArea; }
    const juce::Image& getFullImage() const noexcept { return fullImage; }
    bool isShowingProcessing() const noexcept { return isProcessing; }
    int getProcessingFrame() const noexcept { return processingFrame; }
    bool isWaitingTimerRunning() const noexcept { return waitingTimer.isTimerRunning(); }
    int getWaitingTimerInterval() const noexcept { return waitingTimer.getTimerInterval(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    WaitingTimer waitingTimer;
    int processingFrame = 0;
    bool isProcessing = false;

    float zoomFactor = 0.0f;
    juce::Image fullImage;
    juce::Point<int> lastMousePosition;
    juce::Rectangle<float> visibleArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomedImageComponent)
};

// Hands the picture to each of the views that is set (the result views).
void setFullImageOfViews (const juce::Image& picture, std::initializer_list<ZoomedImageComponent*> views);
