#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// The tick behind a view's processing caption; it only calls whatever the view installs.
class WaitingTimer final : public juce::Timer
{
public:
    WaitingTimer() = default;
    ~WaitingTimer() override { stopTimer(); }

    void timerCallback() override
    {
        if (onTimer)
            onTimer();
    }

    std::function<void()> onTimer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaitingTimer)
};
