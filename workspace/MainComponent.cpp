#include "workspace/MainComponent.h"

#include "app/Colours.h"
#include "app/WorkspaceState.h"
#include "workspace/WorkspaceLayout.h"

MainComponent::MainComponent()
{
    singleImageView.setFullImage (workspace.sourceImage);

    workspace.singleView = &singleImageView;
    workspace.compareSourceView = &sourceImageView;
    workspace.compareResultView = &resultImageView;

    sourceImageView.setFullImage (workspace.sourceImage);

    // The result of the start-up job is replaced by the plain portrait until the sliders' queued
    // notifications composite again, then with the watermark. Nothing draws into these shared pixels.
    workspace.resultImage = workspace.sourceImage;
    resultImageView.setFullImage (workspace.resultImage);

    workspace.showSingleMode = [this] { showSingleView(); };
    workspace.showCompareMode = [this] { showCompareViews(); };

    addChildComponent (singleImageView);
    addAndMakeVisible (leftSidePanel);
    addAndMakeVisible (rightSidePanel);
    addAndMakeVisible (sourceImageView);
    addAndMakeVisible (resultImageView);
}

MainComponent::~MainComponent()
{
    // The workspace outlives this component; leave it nothing that points into it.
    workspace.showSingleMode = nullptr;
    workspace.showCompareMode = nullptr;

    if (workspace.singleView == &singleImageView)
        workspace.singleView = nullptr;
    if (workspace.compareSourceView == &sourceImageView)
        workspace.compareSourceView = nullptr;
    if (workspace.compareResultView == &resultImageView)
        workspace.compareResultView = nullptr;
}

void MainComponent::showSingleView()
{
    singleImageView.setVisible (true);
    sourceImageView.setVisible (false);
    resultImageView.setVisible (false);
}

void MainComponent::showCompareViews()
{
    singleImageView.setVisible (false);
    sourceImageView.setVisible (true);
    resultImageView.setVisible (true);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (LustraColours::workspace);
}

void MainComponent::resized()
{
    const auto layout = WorkspaceLayout::mainLayout (getWidth(), getHeight());
    leftSidePanel.setBounds (layout.leftPanel);
    rightSidePanel.setBounds (layout.rightPanel);
    singleImageView.setBounds (layout.singleView);
    sourceImageView.setBounds (layout.sourceView);
    resultImageView.setBounds (layout.resultView);
}
