#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class BackgroundJob;
class ZoomedImageComponent;
class LeftComponentsSidePanel;
class FaceListComponent;

// The program-wide variables in which every part of Lustra meets. There is one workspace per process;
// nothing of it outlives the run. Component pointers never own what they point to.
struct WorkspaceState
{
    // The mutex is declared first so that it is built first and destroyed last.
    std::mutex processingMutex;

    // Faces, in the detector's order; element i of faceThumbnails is the crop at faceRects[i].
    std::vector<juce::Rectangle<int>> faceRects;
    std::vector<juce::Image> faceThumbnails;

    std::function<void()> showSingleMode;
    std::function<void()> showCompareMode;

    // Pictures. A derived picture is always replaced by a fresh image, never drawn into in place.
    juce::Image sourceImage;
    cv::Mat sourceMat; // CV_8UC3, bytes in the order red, green, blue; empty between jobs
    juce::Image smoothedImage;
    juce::Image tonedImage;
    juce::Image resultImage;
    // An earlier result's pixels, kept so that the next composite can go into them once the views no
    // longer show them, instead of into a newly allocated picture. Never shown or saved.
    juce::Image spareResultImage;

    juce::Path watermarkPath;

    // Settings.
    int viewMode = 1; // 0: single view, 1: compare views
    float smoothAmount = 1.0f;
    float toneAmount = 1.0f;
    bool watermarkOn = true;
    bool locateFacesOn = false;
    bool sendScreenshot = true;

    // The picture region, in picture pixels, that the last zoom or pan step showed; all zero when unzoomed.
    juce::Rectangle<int> sharedZoomArea;

    std::atomic<bool> processingBusy { false };

    // Non-owning references, set by the components' constructors.
    juce::DocumentWindow* mainWindow = nullptr;
    ZoomedImageComponent* singleView = nullptr;
    ZoomedImageComponent* compareSourceView = nullptr;
    ZoomedImageComponent* compareResultView = nullptr;
    LeftComponentsSidePanel* leftPanel = nullptr;
    FaceListComponent* faceList = nullptr;
    juce::ToggleButton* locateFacesToggle = nullptr;
    juce::TextEditor* feedbackEmailEditor = nullptr;
    juce::TextEditor* feedbackNameEditor = nullptr;
    juce::TextEditor* feedbackTextEditor = nullptr;
};

// The one workspace of the process, with static storage duration.
extern WorkspaceState workspace;
