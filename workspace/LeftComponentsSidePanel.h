#pragma once

#include "workspace/CorvelLogoComponent.h"
#include "workspace/StaticTextHeaderComponent.h"
#include "workspace/TextShapeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The menu strip on the left of the workspace: logo, Image (Open, Save), View (Compare, Watermark),
// Adjust (Smooth, Tone) and Information (Feedback, About). Building it puts the built-in sample
// portrait into the workspace and processes it once, so the workspace is never empty.
class LeftComponentsSidePanel final : public juce::Component
{
public:
    LeftComponentsSidePanel();
    ~LeftComponentsSidePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The commands reach the control that fired through these.
    juce::ToggleButton& getCompareToggle() noexcept { return compareToggle; }
    juce::ToggleButton& getWatermarkToggle() noexcept { return watermarkToggle; }
    juce::Slider& getSmoothSlider() noexcept { return smoothSlider; }
    juce::Slider& getToneSlider() noexcept { return toneSlider; }

    TextShapeComponent& getOpenEntry() noexcept { return openEntry; }
    TextShapeComponent& getSaveEntry() noexcept { return saveEntry; }
    TextShapeComponent& getFeedbackEntry() noexcept { return feedbackEntry; }
    TextShapeComponent& getAboutEntry() noexcept { return aboutEntry; }

    // The fifteen children in declaration order, matching WorkspaceLayout::leftPanelLayout().
    std::array<juce::Component*, 15> getChildrenInOrder() noexcept;

private:
    CorvelLogoComponent logo;
    StaticTextHeaderComponent imageHeader { " Image" };
    TextShapeComponent openEntry;
    TextShapeComponent saveEntry;
    StaticTextHeaderComponent viewHeader { " View" };
    juce::ToggleButton compareToggle { " Compare" };
    juce::ToggleButton watermarkToggle { " Watermark" };
    StaticTextHeaderComponent adjustHeader { " Adjust" };
    StaticTextHeaderComponent smoothHeader { "Smooth" };
    StaticTextHeaderComponent toneHeader { "Tone" };
    juce::Slider smoothSlider;
    juce::Slider toneSlider;
    StaticTextHeaderComponent informationHeader { " Information" };
    TextShapeComponent feedbackEntry;
    TextShapeComponent aboutEntry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftComponentsSidePanel)
};
