#include "view/ZoomedImageComponent.h"

#include "app/Colours.h"
#include "app/WorkspaceState.h"
#include "view/ViewModes.h"
#include "view/ZoomMath.h"

ZoomedImageComponent::ZoomedImageComponent() : juce::ImageComponent (juce::String()) {}

ZoomedImageComponent::~ZoomedImageComponent() = default;

void ZoomedImageComponent::setFullImage (juce::Image picture)
{
    // The view holds the picture's pixels rather than a copy of them: nothing in Lustra draws into
    // pixels that another image shares (a composite goes into pixels only it holds, see
    // compositePictureInto), so what the view holds never changes under it, and a slider step hands a
    // 12-megapixel result to the views without copying it.
    fullImage = picture;

    if (! workspace.sharedZoomArea.isEmpty())
    {
        showRegion (workspace.sharedZoomArea);
    }
    else
    {
        // The same image may come back, which setImage would not repaint.
        setImage (fullImage);
        repaint();
    }
}

void setFullImageOfViews (const juce::Image& picture, std::initializer_list<ZoomedImageComponent*> views)
{
    for (auto* view : views)
        if (view != nullptr)
            view->setFullImage (picture);
}

void ZoomedImageComponent::showRegion (juce::Rectangle<int> area)
{
    setImage (fullImage.getClippedImage (area));
}

void ZoomedImageComponent::resetZoom()
{
    workspace.sharedZoomArea = {};
    setImage (fullImage);
}

void ZoomedImageComponent::applyWheelZoom (const juce::MouseWheelDetails& wheel)
{
    const auto step = ZoomMath::wheelZoom (zoomFactor, wheel.deltaY, fullImage.getWidth(), fullImage.getHeight());
    zoomFactor = step.zoomFactor;

    if (step.showWholePicture)
    {
        resetZoom();
        return;
    }

    visibleArea = step.visibleArea;
    workspace.sharedZoomArea = ZoomMath::truncatedRegion (visibleArea);
    showRegion (workspace.sharedZoomArea);
}

void ZoomedImageComponent::applyDragPan (const juce::MouseEvent& e)
{
    applyDragPanTo (e.getPosition(), isMouseOver());
}

void ZoomedImageComponent::applyDragPanTo (juce::Point<int> position, bool pointerIsOverThisView)
{
    if (zoomFactor == 0.0f)
        return;

    const auto delta = position - lastMousePosition;
    visibleArea = ZoomMath::dragPan (visibleArea, delta.x, delta.y, fullImage.getWidth(), fullImage.getHeight());

    // Outside the view the position is not taken over, so the next event pans by the whole distance
    // from the last position recorded inside.
    if (pointerIsOverThisView)
        lastMousePosition = position;

    workspace.sharedZoomArea = ZoomMath::truncatedRegion (visibleArea);
    showRegion (workspace.sharedZoomArea);
}

void ZoomedImageComponent::startProcessing()
{
    isProcessing = true;
    waitingTimer.onTimer = [this] { refreshView(); };
    waitingTimer.startTimer (30);
    repaint();
}

void ZoomedImageComponent::stopProcessing()
{
    // No repaint: the caller hands over the new picture right after, which repaints.
    isProcessing = false;
    waitingTimer.stopTimer();
}

void ZoomedImageComponent::refreshView()
{
    repaint();
}

void ZoomedImageComponent::mouseDown (const juce::MouseEvent& e)
{
    lastMousePosition = e.getPosition();
}

void ZoomedImageComponent::mouseDrag (const juce::MouseEvent& e)
{
    panViewsOfCurrentMode (*this, e);
}

void ZoomedImageComponent::mouseUp (const juce::MouseEvent&) {}

void ZoomedImageComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    zoomViewsOfCurrentMode (wheel);
}

void ZoomedImageComponent::paint (juce::Graphics& g)
{
    g.fillAll (LustraColours::workspace);

    if (isProcessing)
    {
        g.setColour (juce::Colours::wheat);
        g.setFont (20.0f);
        const auto frame = ZoomMath::processingCaption (processingFrame);
        processingFrame = frame.nextFrame;
        g.drawText (frame.caption, getLocalBounds().toFloat(), juce::Justification::centred, true);
        return;
    }

    g.setOpacity (1.0f);
    g.drawImage (getImage(), getLocalBounds().toFloat(), getImagePlacement());
}
