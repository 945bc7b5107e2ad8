#pragma once

#include <juce_graphics/juce_graphics.h>

// Lustra's colour scheme: every text and ornament is wheat at one of five brightnesses, on three
// dark grounds. The values are what juce::Colours::wheat.withBrightness() yields.
namespace LustraColours
{
inline const juce::Colour wheat { 0xfff5deb3 };   // menu entry under the mouse
inline const juce::Colour wheat75 { 0xffbfad8c }; // logo
inline const juce::Colour wheat70 { 0xffb2a282 }; // entries, toggles, sliders, title-bar ink
inline const juce::Colour wheat50 { 0xff80745d }; // section headers, scroll-bar thumbs
inline const juce::Colour wheat35 { 0xff595141 }; // slider backgrounds

inline const juce::Colour panel { 0xff1e1e1e };     // panels, windows, dialogs
inline const juce::Colour workspace { 0xff282828 }; // workspace and image views
inline const juce::Colour titleBar { 0xff050505 };
} // namespace LustraColours
