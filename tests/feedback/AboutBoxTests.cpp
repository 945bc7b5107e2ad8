/*
 * Tests the about notice and the component that shows it: the notice's characters and line layout,
 * the placement of the editor and OK button, that keys cannot change the text, that OK ends the
 * hosting modal window with 0, and that showAboutBox hosts it in a dark alert window. Helpers from
 * the shared support header pump the message loop for the modal cases.
 */
#include "feedback/AboutBox.h"
#include "tests/feedback/FeedbackTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace feedback_test;

TEST (AboutNotice, KeepsItsShapeAndNamesTheLicencesOfTheLinkedLibraries)
{
    const juce::String notice (aboutNotice);

    // Only newline and printable ASCII from space to tilde are allowed.
    EXPECT_TRUE (notice.containsOnly (juce::String::charToString (0x0a) + juce::String::fromUTF8 (
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~")));
    ASSERT_TRUE (notice.endsWithChar ('\n'));

    juce::StringArray lines;
    // The final newline is dropped first so that the last token is the last line of text.
    lines.addTokens (notice.dropLastCharacters (1), "\n", {});

    EXPECT_TRUE (lines[0].containsIgnoreCase ("beta"));
    EXPECT_EQ (lines[1], "");
    EXPECT_TRUE (juce::URL::isProbablyAWebsiteURL (lines[3])) << lines[3]; // the agreement
    EXPECT_TRUE (juce::URL::isProbablyAWebsiteURL (lines[4])) << lines[4]; // the privacy page
    EXPECT_EQ (lines[5], "");
    EXPECT_EQ (lines[6], "OpenCV");
    EXPECT_TRUE (lines[7].startsWith (" - Copyright (C) "));
    EXPECT_TRUE (notice.contains ("Licensed under the Apache License, Version 2.0"));

    const auto dlib = lines.indexOf ("Dlib");
    // Dlib's block must follow OpenCV's, which starts at index 6.
    ASSERT_GT (dlib, 7);
    EXPECT_EQ (lines[dlib + 1], "Boost Software License - Version 1.0 - August 17th, 2003");

    // The closing line names JUCE and its licences and ends with a web address after its last
    // space.
    const auto& last = lines[lines.size() - 1];
    EXPECT_TRUE (last.contains ("JUCE") && last.contains ("GPL-3.0") && last.contains ("GPL-3.0-or-later")) << last;
    EXPECT_TRUE (juce::URL::isProbablyAWebsiteURL (last.fromLastOccurrenceOf (" ", false, false))) << last;
}

TEST (AboutBox, TheNoticeCanBeSelectedAndScrolledButNotChanged)
{
    AboutComponent about;
    about.setSize (500, 500);
    auto& editor = about.noticeEditor;

    // The editor fills the width above a 50-pixel strip, and the 80 x 30 OK button is centred in
    // that strip: (500 - 80) / 2 = 210 across, 450 + (50 - 30) / 2 = 465 down.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 500, 450));
    EXPECT_EQ (about.okButton.getBounds(), juce::Rectangle<int> (210, 465, 80, 30));
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_GT (editor.getTextHeight(), editor.getHeight()); // longer than the box: it scrolls

    juce::SystemClipboard::copyTextToClipboard ("pasted");
    const juce::KeyPress keys[] = {
        juce::KeyPress ('x', {}, 'x'),
        juce::KeyPress (juce::KeyPress::returnKey),
        juce::KeyPress (juce::KeyPress::backspaceKey),
        juce::KeyPress (juce::KeyPress::deleteKey),
        juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0),
        juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0),
    };

    editor.selectAll();
    EXPECT_EQ (editor.getHighlightedText(), juce::String (aboutNotice));

    // Each key is sent once with the caret at the end and once with all text selected, covering
    // typing, deleting, pasting and cutting; the text must stay as it was.
    for (const auto& key : keys)
    {
        editor.moveCaretToEnd();
        editor.keyPressed (key);
        editor.selectAll();
        editor.keyPressed (key);
    }

    EXPECT_EQ (editor.getText(), juce::String (aboutNotice));
}

TEST (AboutBox, OkClosesTheHostingWindowWithZero)
{
    ignoreXErrorsLikeTheApplication();

    juce::AlertWindow hostWindow ("About", {}, juce::MessageBoxIconType::QuestionIcon);
    AboutComponent about;
    about.setSize (500, 500);
    hostWindow.addCustomComponent (&about);

    std::optional<int> result;
    // Non-blocking modal state; the callback stores the value the window is closed with.
    hostWindow.enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));

    about.okButton.triggerClick();
    // The callback arrives through the message loop, so the loop is pumped until a result is
    // stored.
    ASSERT_TRUE (runMessageLoopUntil ([&result] { return result.has_value(); }));
    EXPECT_EQ (*result, 0);
}

TEST (AboutBox, ShowAboutBoxHostsTheNoticeInTheDarkAlertWindow)
{
    ignoreXErrorsLikeTheApplication();
    bool inspected = false;

    // showAboutBox does not return until its window closes, so the inspection is scheduled
    // beforehand and closes the top modal window itself, which lets the call return.
    juce::Timer::callAfterDelay (50, [&inspected]
    {
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);

        if (auto* hostWindow = dynamic_cast<juce::AlertWindow*> (modal))
        {
            EXPECT_EQ (hostWindow->getName(), "About");
            EXPECT_EQ (hostWindow->findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff1e1e1e));

            AboutComponent* about = nullptr;
            for (auto* child : hostWindow->getChildren())
                if (auto* a = dynamic_cast<AboutComponent*> (child))
                    about = a;

            EXPECT_NE (about, nullptr);
            if (about != nullptr)
            {
                EXPECT_EQ (about->getWidth(), 500);
                EXPECT_EQ (about->getHeight(), 500);
                EXPECT_EQ (about->noticeEditor.findColour (juce::TextEditor::backgroundColourId),
                           juce::Colour (0xff1e1e1e));
                EXPECT_EQ (about->okButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1e1e1e));
            }

            inspected = true;
        }

        // The window is closed even when it is not the expected one, so the test cannot hang.
        if (modal != nullptr)
            modal->exitModalState (0);
    });

    showAboutBox();
    EXPECT_TRUE (inspected);
}
