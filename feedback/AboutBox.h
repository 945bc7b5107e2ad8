#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Opens the modal About box and returns when it has closed.
void showAboutBox();

// The About box's fixed text: the beta notice, the agreement and privacy addresses, then the notices of
// the libraries Lustra links, one paragraph per line, every line ended by a line feed.
extern const char aboutNotice[];

// The About box's content: the read-only notice over an OK button that closes the hosting window with 0.
class AboutComponent final : public juce::Component
{
public:
    AboutComponent();

    void resized() override;

    juce::TextEditor noticeEditor;
    juce::TextButton okButton { "OK" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
