#pragma once

#include <juce_graphics/juce_graphics.h>

namespace WindowGeometry
{
inline constexpr int minimumWidth = 800;
inline constexpr int minimumHeight = 800;
inline constexpr int maximumSize = 10000;

// Where the main window opens, given the user area of its monitor. The products are taken in single
// precision and truncated, so a 1440-pixel-high area gives 935 (1440 * 0.65f is just below 936).
// x and y are offsets from 0, not from the area's own origin.
inline juce::Rectangle<int> initialWindowBounds (int areaWidth, int areaHeight)
{
    const auto scaled = [] (int length, float factor) { return (int) ((float) length * factor); };
    return { scaled (areaWidth, 0.1f), scaled (areaHeight, 0.1f), juce::jmax (scaled (areaWidth, 0.5f), 1000),
             juce::jmax (scaled (areaHeight, 0.65f), 800) };
}
} // namespace WindowGeometry
