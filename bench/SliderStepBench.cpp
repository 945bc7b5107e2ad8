// One step of the Smooth or Tone slider on a 12-megapixel picture, as the user feels it: the result is
// composited again, handed to both result views (which hold it, no copy) and the result view paints.
// The window repaints only what changed: a step repaints the result view, not the source view beside
// it (seen by logging the views' paints in the running app while dragging a slider).
#include "app/WorkspaceState.h"
#include "pipeline/Compositing.h"
#include "resources/Resources.h"
#include "view/ZoomedImageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
// A deterministic picture with some structure, so that nothing is special-cased for flat colour.
juce::Image gradientPicture (int width, int height, int seed)
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        auto* row = data.getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            row[x * 3 + 0] = (juce::uint8) ((x + seed) & 0xff);
            row[x * 3 + 1] = (juce::uint8) ((y * 3 + seed) & 0xff);
            row[x * 3 + 2] = (juce::uint8) ((x + y + seed * 7) & 0xff);
        }
    }
    return picture;
}

void prepareTwelveMegapixelWorkspace()
{
    workspace.sourceImage = gradientPicture (4000, 3000, 0);
    workspace.smoothedImage = gradientPicture (4000, 3000, 11);
    workspace.tonedImage = gradientPicture (4000, 3000, 23);
    workspace.watermarkPath = LustraResources::loadPath (LustraResources::mark());
    workspace.watermarkOn = true;
    workspace.locateFacesOn = false;
    workspace.smoothAmount = 0.5f;
    workspace.toneAmount = 0.5f;
    workspace.sharedZoomArea = {};
}

void BM_SliderStepCompositeOnly (benchmark::State& state)
{
    prepareTwelveMegapixelWorkspace();
    for (auto _ : state)
    {
        compositeResult();
        benchmark::DoNotOptimize (workspace.resultImage.getPixelData());
    }
    state.SetItemsProcessed (state.iterations() * 4000 * 3000);
}
BENCHMARK (BM_SliderStepCompositeOnly)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_SliderStepWithViews (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui; // components need the message manager
    prepareTwelveMegapixelWorkspace();

    // Compare mode, the start-up layout, in a large window: the source and result views visible at
    // 630 x 800 each, the single view hidden but still given every result.
    ZoomedImageComponent singleView, sourceView, resultView;
    for (auto* view : { &singleView, &sourceView, &resultView })
        view->setSize (630, 800);
    sourceView.setFullImage (workspace.sourceImage);

    juce::Image canvas (juce::Image::ARGB, 630, 800, true);

    for (auto _ : state)
    {
        compositeResult();
        for (auto* view : { &resultView, &singleView })
            view->setFullImage (workspace.resultImage);

        for (auto* view : { &resultView, &sourceView })
        {
            if (view == &sourceView && state.range (0) < 2)
                break;
            juce::Graphics g (canvas);
            view->paint (g);
        }
        benchmark::DoNotOptimize (canvas.getPixelData());
    }
    state.SetItemsProcessed (state.iterations() * 4000 * 3000);
}
// Argument: the views painted, 1 as in the app, 2 as a repaint of the whole window would paint.
BENCHMARK (BM_SliderStepWithViews)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
