#pragma once

#include <juce_graphics/juce_graphics.h>

// The numbers behind zooming, panning and the processing caption of a picture view, as pure functions
// so that every step can be checked without a component.
namespace ZoomMath
{
// The strongest zoom: the view then shows a fifth of the picture's width and height.
inline constexpr float maximumZoomFactor = 0.8f;

struct WheelZoomResult
{
    float zoomFactor = 0.0f;
    bool showWholePicture = false;  // the zoom went back to 0: clear the shared area, show everything
    juce::Rectangle<float> visibleArea; // only meaningful when showWholePicture is false
};

// One wheel step from the current zoom factor. The region depends on the new factor alone, so any pan
// made before is dropped. It sits a little up and left of the centre (offset factor 0.45, not 0.5).
inline WheelZoomResult wheelZoom (float zoomFactor, float deltaY, int pictureWidth, int pictureHeight)
{
    WheelZoomResult result;
    auto z = zoomFactor + deltaY;

    if (z < 0.0f)
    {
        result.zoomFactor = 0.0f;
        result.showWholePicture = true;
        return result;
    }

    if (z > maximumZoomFactor)
        z = maximumZoomFactor;

    result.zoomFactor = z;

    if (z == 0.0f)
    {
        result.showWholePicture = true;
        return result;
    }

    // Double precision from the float factor, stored as floats: this is what makes the cap show
    // 199 of 1000 pixels rather than 200.
    const auto zd = (double) z;
    result.visibleArea = { (float) (0.45 * zd * pictureWidth), (float) (0.45 * zd * pictureHeight),
                           (float) ((1.0 - zd) * pictureWidth), (float) ((1.0 - zd) * pictureHeight) };
    return result;
}

// One drag step of dx, dy view pixels: the region moves the other way by as many picture pixels, kept
// inside the picture (the left and top edges win when the region is wider than the picture).
inline juce::Rectangle<float> dragPan (juce::Rectangle<float> visibleArea, int dx, int dy, int pictureWidth,
                                       int pictureHeight)
{
    auto x = juce::jmax (0.0f, visibleArea.getX() - (float) dx);
    auto y = juce::jmax (0.0f, visibleArea.getY() - (float) dy);

    if (x + visibleArea.getWidth() > (float) pictureWidth)
        x = (float) pictureWidth - visibleArea.getWidth();

    if (y + visibleArea.getHeight() > (float) pictureHeight)
        y = (float) pictureHeight - visibleArea.getHeight();

    return visibleArea.withPosition (x, y);
}

// Each value truncated toward zero, as the shown region and the shared zoom area hold it.
inline juce::Rectangle<int> truncatedRegion (juce::Rectangle<float> area)
{
    return { (int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight() };
}

struct CaptionFrame
{
    juce::String caption;
    int nextFrame = 0;
};

// The caption painted at paint counter `frame`: 15 paints per form, and the paint at 60 or beyond shows
// "Processing" and starts the count again, so one cycle takes 61 paints.
inline CaptionFrame processingCaption (int frame)
{
    if (frame < 0 || frame >= 60)
        return { "Processing", 0 };

    static const char* const captions[] { "Processing", "Processing.", "Processing..", "Processing..." };
    return { captions[frame / 15], frame + 1 };
}
} // namespace ZoomMath
