#pragma once

#include "view/WaitingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The workspace's picture view. It keeps its own copy of the picture and zooms by cropping: the image
// component it is shows either the whole picture or a clipped region of the copy, scaled to fit and
// centred. The wheel zooms and dragging pans, both through the view mode so that the compare views
// move together. While a picture is being processed a result view shows an animated caption instead.
class ZoomedImageComponent final : public juce::ImageComponent
{
public:
    ZoomedImageComponent();
    ~ZoomedImageComponent() override;

    // Takes a copy of the picture and shows the workspace's shared zoom area of it, if one is set.
    void setFullImage (juce::Image picture);

    // Shows the copy that another view took of the same picture, instead of copying it again.
    void shareFullImageOf (const ZoomedImageComponent& other);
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

    void showFullImage();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomedImageComponent)
};

// Hands one picture to several views that all show it (the two result views): the first takes its
// copy and the others show that same copy, so a slider step copies the result once.
void setFullImageOfViews (const juce::Image& picture, std::initializer_list<ZoomedImageComponent*> views);
