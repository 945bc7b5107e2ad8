/*
 * Shows the workspace's face thumbnails as a list with one square row each, every thumbnail
 * clipped to a circle. The component is its own list box model, so getNumRows and paintListBoxItem
 * read workspace.faceThumbnails directly, and refresh must follow any change to that vector.
 */
#include "pipeline/FaceListComponent.h"

#include "app/Colours.h"
#include "app/WorkspaceState.h"

FaceListComponent::FaceListComponent()
{
    listBox.setModel (this);
    listBox.setColour (juce::ListBox::backgroundColourId, LustraColours::panel);
    addAndMakeVisible (listBox);
}

FaceListComponent::~FaceListComponent()
{
    // Detaches the model first, so the list box never calls back into a half-destroyed model.
    listBox.setModel (nullptr);
}

void FaceListComponent::resized()
{
    listBox.setBounds (0, 0, getWidth(), getHeight());
    // Row height equals the width, so rows are square: 120 wide gives 120 by 120.
    listBox.setRowHeight (getWidth());
}

int FaceListComponent::getNumRows()
{
    return (int) workspace.faceThumbnails.size();
}

void FaceListComponent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (LustraColours::panel);
    g.fillRect (0, 0, width, height);

    // Between an Open and the next detection the old rows stay and show as background only.
    if (rowNumber < 0 || rowNumber >= (int) workspace.faceThumbnails.size())
        return;

    const auto& thumbnail = workspace.faceThumbnails[(size_t) rowNumber];
    if (! thumbnail.isValid())
        return;

    juce::Path circle;
    // Insets the circle by 10 on each side; jmax keeps rows under 20 pixels from getting a
    // negative size.
    circle.addEllipse (juce::Rectangle<int> (10, 10, juce::jmax (0, width - 20), juce::jmax (0, height - 20)).toFloat());
    g.reduceClipRegion (circle);
    g.drawImageWithin (thumbnail, 0, 0, width, height, juce::RectanglePlacement::centred);
}

void FaceListComponent::refresh()
{
    listBox.updateContent();
    repaint();
}
