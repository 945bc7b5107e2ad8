#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZoomedImageComponent;

// The Compare toggle's command: switches between the single result view and the side-by-side pair,
// and shows every view's picture whole again.
void onCompareToggled();

// Hand a wheel or drag step to the view or views of the current mode, so the compare views always
// show the same part of their pictures.
void zoomViewsOfCurrentMode (const juce::MouseWheelDetails& wheel);
void panViewsOfCurrentMode (const ZoomedImageComponent& draggedView, const juce::MouseEvent& e);
