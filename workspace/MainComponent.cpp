#include "workspace/MainComponent.h"

#include "app/Colours.h"

MainComponent::MainComponent() = default;

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (LustraColours::workspace);
}

void MainComponent::resized() {}
