#include "pipeline/Handlers.h"

#include "app/WorkspaceState.h"
#include "pipeline/Compositing.h"
#include "view/ZoomedImageComponent.h"
#include "workspace/LeftComponentsSidePanel.h"

namespace
{
// Takes over one setting and recomposites, unless the loading job is at work.
template <typename TakeOverSetting>
void recompositeWith (TakeOverSetting&& takeOverSetting)
{
    if (workspace.processingBusy.load() || workspace.leftPanel == nullptr)
        return;

    takeOverSetting (*workspace.leftPanel);

    {
        const std::scoped_lock lock (workspace.processingMutex);
        compositeResult();
    }

    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (! lock.lockWasGained())
        return;

    // Both result views, whatever the view mode: the hidden one must be current when it shows.
    setFullImageOfViews (workspace.resultImage, { workspace.singleView, workspace.compareResultView });
}
} // namespace

void onWatermarkToggled()
{
    recompositeWith ([] (LeftComponentsSidePanel& panel) { workspace.watermarkOn = panel.getWatermarkToggle().getToggleState(); });
}

void onSmoothChanged()
{
    recompositeWith ([] (LeftComponentsSidePanel& panel) { workspace.smoothAmount = (float) panel.getSmoothSlider().getValue() / 10.0f; });
}

void onToneChanged()
{
    recompositeWith ([] (LeftComponentsSidePanel& panel) { workspace.toneAmount = (float) panel.getToneSlider().getValue() / 10.0f; });
}
