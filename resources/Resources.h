#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// The data built into the executable: the mark (logo and watermark), the menu icons, the sample
// portrait and the application icon. tools/make_resources.cpp draws and regenerates them.
namespace LustraResources
{
struct Blob
{
    const void* data = nullptr;
    size_t size = 0;
};

Blob mark();           // vector path, juce::Path binary format
Blob openIcon();       // folder with a magnifying glass
Blob saveIcon();       // folder with a downward arrow in a circle
Blob feedbackIcon();   // open envelope holding a letter
Blob aboutIcon();      // house
Blob samplePortrait(); // JPEG
Blob appIcon();        // 256-pixel PNG

// Reads path data in juce::Path's binary format without copying it.
juce::Path loadPath (Blob blob);
} // namespace LustraResources
