#include "view/ZoomedImageComponent.h"

#include <cstring>

#include "app/Colours.h"
#include "app/WorkspaceState.h"
#include "view/ViewModes.h"
#include "view/ZoomMath.h"

ZoomedImageComponent::ZoomedImageComponent() : juce::ImageComponent (juce::String()) {}

ZoomedImageComponent::~ZoomedImageComponent() = default;

namespace
{
// Copies picture's pixels into target when both have the same size and format; false otherwise.
bool copyPixelsInto (juce::Image& target, const juce::Image& picture)
{
    if (! target.isValid() || ! picture.isValid() || target.getBounds() != picture.getBounds()
        || target.getFormat() != picture.getFormat())
        return false;

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) (from.width * from.pixelStride);

    for (int y = 0; y < from.height; ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), rowBytes);

    return true;
}
} // namespace

void ZoomedImageComponent::setFullImage (juce::Image picture)
{
    // A copy of our own: whoever handed the picture over may replace theirs at any time. A picture of
    // the size and format of the last one goes into the pixels we already hold (only our own displayed
    // image shares them, and it is replaced right below), so a slider step allocates nothing here.
    if (! copyPixelsInto (fullImage, picture))
        fullImage = picture.createCopy();

    if (! workspace.sharedZoomArea.isEmpty())
    {
        showRegion (workspace.sharedZoomArea);
    }
    else
    {
        // Our copy, not the caller's picture, is shown: the caller stays the only holder of its pixels
        // and can composite the next result straight into them. The same image object may come back,
        // which setImage would not repaint.
        setImage (fullImage);
        repaint();
    }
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
