#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's mark at the top of the left panel. Its owner loads the mark into logoPath.
class CorvelLogoComponent final : public juce::Component
{
public:
    CorvelLogoComponent();
    ~CorvelLogoComponent() override;

    void paint (juce::Graphics& g) override;

    juce::Path logoPath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelLogoComponent)
};
