#include "workspace/RightComponentsSidePanel.h"

#include "app/Colours.h"
#include "app/WorkspaceState.h"
#include "pipeline/Compositing.h"
#include "view/ZoomedImageComponent.h"
#include "workspace/WorkspaceLayout.h"

RightComponentsSidePanel::RightComponentsSidePanel()
{
    workspace.faceList = &faceListComponent;

    addAndMakeVisible (faceListComponent);
    addAndMakeVisible (locateFacesButton);

    workspace.locateFacesToggle = &locateFacesButton;

    locateFacesButton.setColour (juce::ToggleButton::textColourId, LustraColours::wheat70);
    locateFacesButton.setColour (juce::ToggleButton::tickColourId, LustraColours::wheat70);
    locateFacesButton.onClick = [this] { onLocateFacesToggled(); };
}

RightComponentsSidePanel::~RightComponentsSidePanel()
{
    if (workspace.faceList == &faceListComponent)
        workspace.faceList = nullptr;
    if (workspace.locateFacesToggle == &locateFacesButton)
        workspace.locateFacesToggle = nullptr;
}

void RightComponentsSidePanel::onLocateFacesToggled()
{
    // No busy check: the button is disabled while a picture is processed.
    workspace.locateFacesOn = locateFacesButton.getToggleState();

    {
        const std::scoped_lock lock (workspace.processingMutex);
        compositeResult();
    }

    setFullImageOfViews (workspace.resultImage, { workspace.compareResultView, workspace.singleView });
}

void RightComponentsSidePanel::paint (juce::Graphics& g)
{
    g.fillAll (LustraColours::panel);
}

void RightComponentsSidePanel::resized()
{
    const auto layout = WorkspaceLayout::rightPanelLayout (getWidth(), getHeight());
    locateFacesButton.setBounds (layout.locateFacesToggle);
    faceListComponent.setBounds (layout.faceList);
}
