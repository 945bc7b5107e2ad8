#pragma once

#include "view/ZoomedImageComponent.h"
#include "workspace/LeftComponentsSidePanel.h"
#include "workspace/RightComponentsSidePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The whole workspace inside the main window: the menu panel on the left, the face panel on the right
// and between them either the single result view or the source and result views side by side.
class MainComponent final : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void showSingleView();
    void showCompareViews();

    LeftComponentsSidePanel& getLeftPanel() noexcept { return leftSidePanel; }
    RightComponentsSidePanel& getRightPanel() noexcept { return rightSidePanel; }
    ZoomedImageComponent& getSingleImageView() noexcept { return singleImageView; }
    ZoomedImageComponent& getSourceImageView() noexcept { return sourceImageView; }
    ZoomedImageComponent& getResultImageView() noexcept { return resultImageView; }

private:
    // Declaration order matters: the right panel publishes the face list and the Locate Faces toggle
    // before the left panel runs the start-up job that refreshes them.
    RightComponentsSidePanel rightSidePanel;
    ZoomedImageComponent singleImageView;
    ZoomedImageComponent sourceImageView;
    ZoomedImageComponent resultImageView;
    LeftComponentsSidePanel leftSidePanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
