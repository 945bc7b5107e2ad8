#pragma once

#include <juce_graphics/juce_graphics.h>
#include <opencv2/core.hpp>

#include <functional>
#include <vector>

// Opening a picture and processing it: the window side of the image pipeline. Everything here except
// runImageJob and its steps runs on the message thread.

// The Open command: asks for a picture in the user's Pictures folder and opens it.
void chooseImageToOpen();

// Decodes the file or tells the user it is no picture; on success resets the workspace to the new
// picture and starts the loading job in the background. Does nothing while a job runs.
void openImageFile (juce::String path);

// Whether a loading job is under way (the worker runs, or the job is still handing its results back).
bool isLoadingJobBusy();

// The loading job: the picture as a matrix, its faces, the filters, then the controls enabled again.
// Runs on the background job's thread after an Open, and once on the message thread at start-up.
void runImageJob();

// Finds the faces of sourceMat and hands the regions, crops and face-list refresh to the message thread.
void detectFaces();

// Hands face regions of sourceImage, with their crops, to the workspace lists and the face list.
void installFaces (std::vector<juce::Rectangle<int>> regions);

// Empties faceThumbnails, releasing every crop.
void clearFaceThumbnails();

// Computes the smoothed and toned pictures, composites the result and hands it to the result views.
// processingBusy is false when it returns, also when a filter failed.
void runSmoothAndTone();

// What runSmoothAndTone does around the filters: derive fills the two CV_8UC3 pictures (and may
// return false to abandon the run); they are stored, the result composited and shown. A filter that
// throws leaves the unprocessed picture and tells the user. processingBusy is false on return.
void storeFilteredPictures (const std::function<bool (cv::Mat& smoothed, cv::Mat& toned)>& derive);

// Composites the new result and hands it to the result views in place of their processing captions.
void finishProcessing();
