#pragma once

#include "pipeline/FaceListComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The strip on the right of the workspace: the Locate Faces toggle and, below it, the face list.
class RightComponentsSidePanel final : public juce::Component
{
public:
    RightComponentsSidePanel();
    ~RightComponentsSidePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Draws or removes the boxes round the faces on the result.
    void onLocateFacesToggled();

    juce::ToggleButton& getLocateFacesButton() noexcept { return locateFacesButton; }
    FaceListComponent& getFaceList() noexcept { return faceListComponent; }

private:
    juce::ToggleButton locateFacesButton { "Locate Faces" };
    FaceListComponent faceListComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightComponentsSidePanel)
};
