#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Pure: one colour byte of the blend, in single precision, truncated and clamped to 0..255:
// w = (m * b + u * (1 - b)) * (1 - a) + v * a, with u source, m smoothed, v toned, b smooth, a tone.
unsigned char blendByte (unsigned char u, unsigned char m, unsigned char v, float smoothAmount, float toneAmount);

// Pure: blends three pictures of equal size and format into the existing pixels of result (same size
// and format); alpha 255. One pass over the rows, vectorised, shared between two threads for large
// pictures; the bytes of blendByte exactly.
void blendPicturesInto (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                        juce::Image& result, float smoothAmount, float toneAmount);

// The same one byte at a time through blendByte's code: the reference the fast blend is checked against.
void blendPicturesReference (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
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

// Pure apart from the face boxes' colours: the same picture as compositePicture, written into result.
// result's pixels are reused when it has the source's size and format and no other juce::Image shares
// them (a view that kept a copy of it keeps seeing the old picture); otherwise result becomes a new
// picture. Saves a 12-megapixel allocation and copy on every slider step.
void compositePictureInto (juce::Image& result, const juce::Image& source, const juce::Image& smoothed,
                           const juce::Image& toned, const CompositeSettings& settings,
                           const juce::Path& watermarkPath, const std::vector<juce::Rectangle<int>>& faceRects);

// Pure: whether compositePictureInto may overwrite result's pixels for this source.
bool resultCanBeReused (const juce::Image& result, const juce::Image& source);

// Pure: readies result for compositePictureInto when views still share its pixels. Those pixels are
// left alone: result swaps with spare when spare's pixels can be reused, and otherwise spare keeps
// hold of them so that they can be reused once the views have moved on. With the views holding the
// last result, results alternate between two pictures and a slider step allocates nothing.
void recycleResultPixels (juce::Image& result, juce::Image& spare, const juce::Image& source);

// Workspace layer: rebuilds workspace.resultImage from the workspace's pictures and settings.
void compositeResult();
