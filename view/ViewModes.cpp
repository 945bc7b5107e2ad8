/*
 * Free functions that drive the workspace's picture views through the shared workspace state. The
 * Compare toggle sets viewMode to 1 (side-by-side source and result) or 0 (single result), calls
 * whichever layout callback is set, then shows each view's picture whole. Wheel and drag events
 * from any view are passed to every view of the current mode, so compare views stay aligned; any
 * other viewMode value is ignored.
 */
#include "view/ViewModes.h"

#include "app/WorkspaceState.h"
#include "view/ZoomedImageComponent.h"
#include "workspace/LeftComponentsSidePanel.h"

void onCompareToggled()
{
    if (workspace.leftPanel == nullptr)
        return;

    if (workspace.leftPanel->getCompareToggle().getToggleState())
    {
        workspace.viewMode = 1;
        if (workspace.showCompareMode)
            workspace.showCompareMode();
    }
    else
    {
        workspace.viewMode = 0;
        if (workspace.showSingleMode)
            workspace.showSingleMode();
    }

    // Every view shows its whole picture again; zoom factors and visible areas stay, so the next
    // wheel step or drag continues from them.
    const std::pair<ZoomedImageComponent*, const juce::Image*> views[] {
        { workspace.singleView, &workspace.resultImage },
        { workspace.compareSourceView, &workspace.sourceImage },
        { workspace.compareResultView, &workspace.resultImage },
    };

    for (const auto& [view, picture] : views)
    {
        // Cleared before each setFullImage, because that call shows the shared area instead of the
        // whole picture whenever one is set.
        workspace.sharedZoomArea = {};
        if (view != nullptr)
        {
            view->setLastMousePosition ({});
            view->setFullImage (*picture);
        }
    }
}

void zoomViewsOfCurrentMode (const juce::MouseWheelDetails& wheel)
{
    if (workspace.viewMode == 0)
    {
        if (workspace.singleView != nullptr)
            workspace.singleView->applyWheelZoom (wheel);
    }
    else if (workspace.viewMode == 1)
    {
        if (workspace.compareSourceView != nullptr)
            workspace.compareSourceView->applyWheelZoom (wheel);
        if (workspace.compareResultView != nullptr)
            workspace.compareResultView->applyWheelZoom (wheel);
    }
}

void panViewsOfCurrentMode (const ZoomedImageComponent& draggedView, const juce::MouseEvent& e)
{
    // Every view of the mode is given the dragged view's start position before any of them pans,
    // so all move by the same delta from the same point.
    const auto start = draggedView.getLastMousePosition();

    if (workspace.viewMode == 0)
    {
        if (auto* view = workspace.singleView)
        {
            view->setLastMousePosition (start);
            view->applyDragPan (e);
        }
    }
    else if (workspace.viewMode == 1)
    {
        for (auto* view : { workspace.compareSourceView, workspace.compareResultView })
            if (view != nullptr)
                view->setLastMousePosition (start);

        for (auto* view : { workspace.compareSourceView, workspace.compareResultView })
            if (view != nullptr)
                view->applyDragPan (e);
    }
}
