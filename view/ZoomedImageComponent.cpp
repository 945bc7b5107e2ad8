#include "view/ZoomedImageComponent.h"

#include <cstring>
#include <thread>

#include "app/Colours.h"
#include "app/WorkspaceState.h"
#include "view/ViewModes.h"
#include "view/ZoomMath.h"

ZoomedImageComponent::ZoomedImageComponent() : juce::ImageComponent (juce::String()) {}

ZoomedImageComponent::~ZoomedImageComponent() = default;

namespace
{
// Copies picture's pixels into target when both have the same size and format; false otherwise.
// The rows are shared out over two threads: a 12-megapixel copy is bound by memory bandwidth, which
// one core does not use up.
bool copyPixelsInto (juce::Image& target, const juce::Image& picture)
{
    if (! target.isValid() || ! picture.isValid() || target.getBounds() != picture.getBounds()
        || target.getFormat() != picture.getFormat())
        return false;

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) (from.width * from.pixelStride);

    const auto copyRows = [&] (int first, int last)
    {
        for (int y = first; y < last; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), rowBytes);
    };

    constexpr size_t bytesWorthASecondThread = 4u << 20;
    if (rowBytes * (size_t) from.height < bytesWorthASecondThread)
    {
        copyRows (0, from.height);
        return true;
    }

    const int middle = from.height / 2;
    std::thread lowerHalf (copyRows, middle, from.height);
    copyRows (0, middle);
    lowerHalf.join();
    return true;
}
} // namespace

void ZoomedImageComponent::setFullImage (juce::Image picture)
{
    // A copy of our own: whoever handed the picture over may replace theirs at any time. A picture of
    // the size and format of the last one goes into the pixels we already hold (only our own displayed
    // image, and a view sharing our copy of the same picture, see them), so a slider step allocates
    // nothing here.
    if (! copyPixelsInto (fullImage, picture))
        fullImage = picture.createCopy();

    showFullImage();
}

void ZoomedImageComponent::shareFullImageOf (const ZoomedImageComponent& other)
{
    fullImage = other.fullImage;
    showFullImage();
}

void ZoomedImageComponent::showFullImage()
{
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

void setFullImageOfViews (const juce::Image& picture, std::initializer_list<ZoomedImageComponent*> views)
{
    ZoomedImageComponent* first = nullptr;

    for (auto* view : views)
    {
        if (view == nullptr)
            continue;

        if (first == nullptr)
        {
            view->setFullImage (picture);
            first = view;
        }
        else
        {
            view->shareFullImageOf (*first);
        }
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
