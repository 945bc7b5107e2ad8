#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Runs one background job at a time on a thread of its own. Unlike a detached thread it can be
// stopped and joined, so quitting never leaves a job writing into state that is being destroyed:
// stop() raises the job's exit flag (which also makes any MessageManagerLock the job waits for give
// up) and then waits for the job to return. Jobs check shouldStop() between their steps.
class BackgroundJob final : private juce::Thread
{
public:
    BackgroundJob();
    ~BackgroundJob() override;

    // Starts the job unless one is still running; returns whether it started.
    bool start (std::function<void()> jobToRun);

    bool isRunning() const;

    // Asks the running job to stop and waits until it has returned.
    void stop();

    // Waits for the running job to end on its own; false if it still runs after the time-out.
    bool waitUntilFinished (int timeoutMilliseconds);

    // True when called from a background job that has been asked to stop.
    static bool shouldStop();

private:
    void run() override;

    std::function<void()> job;

    JUCE_DECLARE_NON_COPYABLE (BackgroundJob)
};

// The loading job of the workspace: at most one picture is processed at a time.
BackgroundJob& loadingJob();
