#include "workspace/LeftComponentsSidePanel.h"

#include "app/Colours.h"
#include "app/WorkspaceState.h"
#include "feedback/AboutBox.h"
#include "feedback/FeedbackDialog.h"
#include "pipeline/Handlers.h"
#include "pipeline/LoadingJob.h"
#include "pipeline/Saving.h"
#include "resources/Resources.h"
#include "view/ViewModes.h"
#include "workspace/WorkspaceLayout.h"

LeftComponentsSidePanel::LeftComponentsSidePanel()
    : openEntry ("  Open", LustraResources::openIcon().data, LustraResources::openIcon().size),
      saveEntry ("  Save", LustraResources::saveIcon().data, LustraResources::saveIcon().size),
      feedbackEntry ("  Feedback", LustraResources::feedbackIcon().data, LustraResources::feedbackIcon().size),
      aboutEntry ("  About", LustraResources::aboutIcon().data, LustraResources::aboutIcon().size)
{
    logo.logoPath = LustraResources::loadPath (LustraResources::mark());

    workspace.leftPanel = this;

    openEntry.onClick = [] { chooseImageToOpen(); };
    saveEntry.onClick = [] { saveResult(); };
    feedbackEntry.onClick = [] { showFeedbackDialog(); };
    aboutEntry.onClick = [] { showAboutBox(); };

    for (auto* toggle : { &compareToggle, &watermarkToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, LustraColours::wheat70);
        toggle->setColour (juce::ToggleButton::tickColourId, LustraColours::wheat70);
        toggle->setToggleState (true, juce::dontSendNotification);
    }
    compareToggle.onClick = [] { onCompareToggled(); };
    watermarkToggle.onClick = [] { onWatermarkToggled(); };

    for (auto* slider : { &smoothSlider, &toneSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider->setScrollWheelEnabled (false);
        // From the default 0 this queues a change notification: once the message loop runs, the
        // handlers composite again, then with the watermark that the application loads last.
        slider->setValue (10.0, juce::sendNotificationAsync);
        slider->setColour (juce::Slider::thumbColourId, LustraColours::wheat70);
        slider->setColour (juce::Slider::trackColourId, LustraColours::wheat70);
        slider->setColour (juce::Slider::backgroundColourId, LustraColours::wheat35);
    }
    smoothSlider.onValueChange = [] { onSmoothChanged(); };
    toneSlider.onValueChange = [] { onToneChanged(); };

    for (auto* child : getChildrenInOrder())
        addAndMakeVisible (child);

    const auto portrait = LustraResources::samplePortrait();
    workspace.sourceImage = juce::ImageCache::getFromMemory (portrait.data, (int) portrait.size);

    // Synchronously, on the message thread: the views are not published yet, so the job hands no
    // pictures to them.
    runImageJob();
}

LeftComponentsSidePanel::~LeftComponentsSidePanel()
{
    if (workspace.leftPanel == this)
        workspace.leftPanel = nullptr;
}

std::array<juce::Component*, 15> LeftComponentsSidePanel::getChildrenInOrder() noexcept
{
    return { &logo,         &imageHeader,   &openEntry,   &saveEntry,         &viewHeader,
             &compareToggle, &watermarkToggle, &adjustHeader, &smoothHeader,   &toneHeader,
             &smoothSlider, &toneSlider,    &informationHeader, &feedbackEntry, &aboutEntry };
}

void LeftComponentsSidePanel::paint (juce::Graphics& g)
{
    g.fillAll (LustraColours::panel);
}

void LeftComponentsSidePanel::resized()
{
    const auto bounds = WorkspaceLayout::leftPanelLayout();
    const auto children = getChildrenInOrder();

    for (size_t i = 0; i < children.size(); ++i)
        children[i]->setBounds (bounds[i]);
}
