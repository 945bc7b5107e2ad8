#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A menu entry of the left panel: an icon and a text that light up under the pointer and run their
// command when the mouse button is released over or off the entry.
class TextShapeComponent final : public juce::Component
{
public:
    TextShapeComponent (const juce::String& text, const void* pathData, size_t pathDataSize);
    ~TextShapeComponent() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    bool isHovered() const noexcept { return hovered; }
    const juce::String& getText() const noexcept { return text; }

    std::function<void()> onClick;

private:
    juce::Path shape;
    juce::String text;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextShapeComponent)
};
