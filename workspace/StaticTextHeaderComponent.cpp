#include "workspace/StaticTextHeaderComponent.h"

#include "app/Colours.h"

StaticTextHeaderComponent::StaticTextHeaderComponent (const juce::String& headerText) : text (headerText) {}

StaticTextHeaderComponent::~StaticTextHeaderComponent() = default;

void StaticTextHeaderComponent::paint (juce::Graphics& g)
{
    g.setColour (LustraColours::wheat50);
    g.drawText (text, juce::Rectangle<int> (30, 0, 150, 40), juce::Justification::centredLeft, true);
}
