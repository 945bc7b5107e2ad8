#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

enum class NoticeIcon
{
    none, // a plain message box
    info  // an information box on the dark panel colour
};

// Every message the user must see goes through here: a modal box with a title, one line of text and
// an "OK" button, returning when it is dismissed.
void showNotice (const juce::String& title, const juce::String& message, NoticeIcon icon = NoticeIcon::info);

// While an observer is installed, notices go to it instead of a modal box, so tests can see them
// without blocking. Pass an empty function to restore the boxes.
using NoticeObserver = std::function<void (const juce::String& title, const juce::String& message)>;
void setNoticeObserver (NoticeObserver observer);
