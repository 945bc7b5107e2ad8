#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Pure: one colour byte of the blend, in single precision, truncated and clamped to 0..255:
// w = (m * b + u * (1 - b)) * (1 - a) + v * a, with u source, m smoothed, v toned, b smooth, a tone.
unsigned char blendByte (unsigned char u, unsigned char m, unsigned char v, float smoothAmount, float toneAmount);

// Pure: blends three pictures of equal size and format into result (same size and format); alpha 255.
void blendPictures (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                    juce::Image& result, float smoothAmount, float toneAmount);

// Pure: the area of a width x height picture into which the watermark is fitted.
juce::Rectangle<int> watermarkArea (int width, int height);

struct CompositeSettings
{
    float smoothAmount = 1.0f;
    float toneAmount = 1.0f;
    bool watermarkOn = true;
    bool locateFacesOn = false;
};

// Pure apart from the face boxes' colours, drawn from juce::Random::getSystemRandom(): a new picture,
// the blend with the watermark path (if on) and the face boxes (if on) drawn into it.
juce::Image compositePicture (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                              const CompositeSettings& settings, const juce::Path& watermarkPath,
                              const std::vector<juce::Rectangle<int>>& faceRects);

// Workspace layer: rebuilds workspace.resultImage from the workspace's pictures and settings.
void compositeResult();
