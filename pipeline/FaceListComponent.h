#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The faces found in the current picture as round thumbnails, one square row each, read straight from
// the workspace's faceThumbnails. It only displays: clicking a row does nothing.
class FaceListComponent final : public juce::Component, public juce::ListBoxModel
{
public:
    FaceListComponent();
    ~FaceListComponent() override;

    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    // After faceThumbnails has changed: takes over the new row count and repaints.
    void refresh();

    juce::ListBox& getListBox() noexcept { return listBox; }

private:
    juce::ListBox listBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceListComponent)
};
