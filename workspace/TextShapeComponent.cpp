#include "workspace/TextShapeComponent.h"

#include "app/Colours.h"

TextShapeComponent::TextShapeComponent (const juce::String& entryText, const void* pathData, size_t pathDataSize)
    : text (entryText)
{
    juce::MemoryInputStream stream (pathData, pathDataSize, false);
    shape.loadPathFromStream (stream);
}

TextShapeComponent::~TextShapeComponent() = default;

void TextShapeComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TextShapeComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void TextShapeComponent::mouseUp (const juce::MouseEvent&)
{
    // Unhovered before the command runs, so an entry that opens a modal box is not left lit behind it.
    // The enabled state is not consulted: the commands guard themselves.
    hovered = false;
    repaint();

    if (onClick)
        onClick();
}

void TextShapeComponent::paint (juce::Graphics& g)
{
    g.setColour (hovered ? LustraColours::wheat : LustraColours::wheat70);

    if (! shape.isEmpty())
        g.fillPath (shape, juce::RectanglePlacement (juce::RectanglePlacement::centred)
                               .getTransformToFit (shape.getBounds(), { 35.0f, 5.0f, 25.0f, 25.0f }));

    // The box reaches past the entry's right edge; the drawing is clipped there.
    g.drawText (text, juce::Rectangle<int> (65, 0, 145, 35), juce::Justification::centredLeft, true);
}
