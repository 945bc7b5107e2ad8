#include "app/BackgroundJob.h"

BackgroundJob::BackgroundJob() : juce::Thread ("Lustra background job") {}

BackgroundJob::~BackgroundJob()
{
    stop();
}

bool BackgroundJob::start (std::function<void()> jobToRun)
{
    if (isThreadRunning())
        return false;

    job = std::move (jobToRun);
    return startThread();
}

bool BackgroundJob::isRunning() const
{
    return isThreadRunning();
}

void BackgroundJob::stop()
{
    // No time limit: each step of a job is bounded, and a thread must never be killed while it
    // holds locks or half-written pictures.
    stopThread (-1);
}

bool BackgroundJob::waitUntilFinished (int timeoutMilliseconds)
{
    return waitForThreadToExit (timeoutMilliseconds);
}

bool BackgroundJob::shouldStop()
{
    if (auto* thread = juce::Thread::getCurrentThread())
        return thread->threadShouldExit();

    return false;
}

void BackgroundJob::run()
{
    if (job)
        job();

    job = nullptr;
}

BackgroundJob& loadingJob()
{
    static BackgroundJob job;
    return job;
}
