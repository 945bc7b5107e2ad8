#pragma once

#include <juce_core/juce_core.h>

// The Save command: asks for a file name (warning before an existing file is replaced) and writes the
// result there. Does nothing while a picture is being processed.
void saveResult();

// Writes the result under a name chosen in the save dialog: ".png" as PNG, ".jpg"/".jpeg" as JPEG (any
// letter case), no extension as JPEG with ".JPG" appended. Any other extension and any failure to write
// is told to the user and nothing is lost: an existing file is replaced only by a complete new one.
juce::Result saveResultTo (const juce::File& chosenFile);

// The notice texts of a save that did not happen.
namespace SaveNotice
{
inline const char* const title = "Image Not Saved";
inline const char* const unsupportedExtension = "Lustra saves pictures as .png, .jpg or .jpeg only.";
juce::String writeFailed (const juce::File& target);
} // namespace SaveNotice
