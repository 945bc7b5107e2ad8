// The one main of lustra-bench: JUCE set up for images and drawing, then Google Benchmark.

#include <juce_gui_basics/juce_gui_basics.h>
#include <opencv2/core/utils/logger.hpp>

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    cv::utils::logging::setLogLevel (cv::utils::logging::LOG_LEVEL_ERROR);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
