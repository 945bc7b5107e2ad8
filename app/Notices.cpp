/*
 * Sends each notice either to the installed observer or to a modal alert box. The observer is a
 * function-local static, so it exists from first use onward.
 */
#include "app/Notices.h"

#include "app/Colours.h"

namespace
{
NoticeObserver& observer()
{
    static NoticeObserver instance;
    return instance;
}
} // namespace

void setNoticeObserver (NoticeObserver newObserver)
{
    observer() = std::move (newObserver);
}

void showNotice (const juce::String& title, const juce::String& message, NoticeIcon icon)
{
    if (observer())
    {
        observer() (title, message);
        return;
    }

    if (icon == NoticeIcon::none)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::NoIcon, title, message, "OK");
        return;
    }

    // An info notice builds its own AlertWindow so that it can use the panel colour;
    // runModalLoop() blocks until OK is pressed.
    juce::AlertWindow box (title, message, juce::MessageBoxIconType::InfoIcon);
    box.setColour (juce::AlertWindow::backgroundColourId, LustraColours::panel);
    box.addButton ("OK", 0);
    box.runModalLoop();
}
