#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A section header of the left panel: a text in the header colour, nothing else.
class StaticTextHeaderComponent final : public juce::Component
{
public:
    explicit StaticTextHeaderComponent (const juce::String& text);
    ~StaticTextHeaderComponent() override;

    void paint (juce::Graphics& g) override;

    const juce::String& getText() const noexcept { return text; }

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StaticTextHeaderComponent)
};
