#pragma once

#include <juce_core/juce_core.h>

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

// Empties faceThumbnails, releasing every crop.
void clearFaceThumbnails();

// Computes the smoothed and toned pictures, composites the result and hands it to the result views.
// processingBusy is false when it returns, also when a filter failed.
void runSmoothAndTone();

// Composites the new result and hands it to the result views in place of their processing captions.
void finishProcessing();
