#pragma once

// The commands behind the left panel's Watermark toggle and Smooth and Tone sliders: each takes over
// its control's new state and re-blends the result at once. While a picture is being processed they
// do nothing.
void onWatermarkToggled();
void onSmoothChanged();
void onToneChanged();
