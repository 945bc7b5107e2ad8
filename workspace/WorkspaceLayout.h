#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where every child of the workspace goes, as plain tables: only the image views and the face list
// grow with the window; everything else sits at fixed pixel positions.
namespace WorkspaceLayout
{
inline constexpr int sidePanelWidth = 180;

struct MainLayout
{
    juce::Rectangle<int> leftPanel, rightPanel, singleView, sourceView, resultView;
};

// A 5-pixel strip each side of the views and 2 pixels between the compare views; when the centre is
// odd in width the strip after the right compare view is 6 pixels.
inline MainLayout mainLayout (int width, int height)
{
    const auto half = (width - 370) / 2;
    // Negative sizes become 0, as the framework would make them.
    const auto size = [] (int x, int y, int w, int h) { return juce::Rectangle<int> (x, y, juce::jmax (0, w), juce::jmax (0, h)); };

    return { size (0, 0, sidePanelWidth, height), size (width - sidePanelWidth, 0, sidePanelWidth, height),
             size (185, 0, width - 370, height), size (185, 0, half - 1, height),
             size (half + 186, 0, half - 1, height) };
}

// The left panel's fifteen children, in their declaration order: logo, Image header, Open, Save,
// View header, Compare, Watermark, Adjust header, Smooth header, Tone header, Smooth slider,
// Tone slider, Information header, Feedback, About. (On screen each slider sits under its header.)
inline std::array<juce::Rectangle<int>, 15> leftPanelLayout()
{
    return { { { 0, 20, 180, 100 },
               { 0, 130, 150, 40 },
               { 0, 170, 150, 35 },
               { 0, 205, 150, 35 },
               { 0, 270, 150, 40 },
               { 30, 310, 150, 35 },
               { 30, 345, 150, 35 },
               { 0, 410, 150, 40 },
               { 20, 450, 150, 35 },
               { 20, 520, 150, 35 },
               { 25, 485, 150, 35 },
               { 25, 555, 150, 35 },
               { 0, 620, 150, 40 },
               { 0, 660, 150, 35 },
               { 0, 695, 150, 35 } } };
}

struct RightPanelLayout
{
    juce::Rectangle<int> locateFacesToggle, faceList;
};

inline RightPanelLayout rightPanelLayout (int width, int height)
{
    return { { width - 144, 0, 144, 100 }, { width - 180, 100, 180, juce::jmax (0, height - 100) } };
}
} // namespace WorkspaceLayout
