/*
 * Paints the logo path, once one is set, in wheat at 75%, scaled to fit and centred between
 * 35-pixel margins at left and right; with an empty path nothing is drawn.
 */
#include "workspace/CorvelLogoComponent.h"

#include "app/Colours.h"

CorvelLogoComponent::CorvelLogoComponent() = default;

CorvelLogoComponent::~CorvelLogoComponent() = default;

void CorvelLogoComponent::paint (juce::Graphics& g)
{
    if (logoPath.isEmpty())
        return;

    g.setColour (LustraColours::wheat75);
    // The width is clamped at 0 when the component is narrower than the 70 pixels of margin.
    const juce::Rectangle<float> box (35.0f, 0.0f, (float) juce::jmax (0, getWidth() - 70),
                                      (float) juce::jmax (0, getHeight()));
    g.fillPath (logoPath, juce::RectanglePlacement (juce::RectanglePlacement::centred)
                              .getTransformToFit (logoPath.getBounds(), box));
}
