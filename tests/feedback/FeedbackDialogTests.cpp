/*
 * Tests the feedback dialog: row layout and child order, editors set up and published through the
 * shared workspace, the screenshot toggle and preview, what Cancel, Escape and Send do against a
 * local capture server, and how showFeedbackDialog hosts the dialog. The dialog reads and writes
 * the global workspace (main window, editor pointers, screenshot flag), so each test sets what it
 * needs, and ScopedMainWindow clears the window pointer afterwards. HostedDialog runs the dialog
 * modally without blocking and records the value it closes with.
 */
#include "app/WorkspaceState.h"
#include "feedback/FeedbackDialog.h"
#include "feedback/FeedbackDialogComponent.h"
#include "feedback/FeedbackSubmission.h"
#include "tests/feedback/FeedbackTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace feedback_test;

namespace
{
// The dialog in its alert window, entered into the modal state without a blocking loop.
struct HostedDialog
{
    // The dialog takes the alert window's width and a fixed 600-pixel height before it is added as
    // the window's custom component.
    HostedDialog()
    {
        dialog.setSize (hostWindow.getWidth(), 600);
        hostWindow.addCustomComponent (&dialog);
        // Non-blocking: the callback stores the closing value when the message loop delivers it.
        hostWindow.enterModalState (false, juce::ModalCallbackFunction::create ([this] (int r) { result = r; }));
    }

    ~HostedDialog()
    {
        // A test that stopped early leaves the window modal; closing it with -1 and waiting for
        // the callback keeps the callback from running after this object is gone.
        if (hostWindow.isCurrentlyModal (false))
        {
            hostWindow.exitModalState (-1);
            runMessageLoopUntil ([this] { return result.has_value(); });
        }
    }

    // Values the Send test expects the dialog to accept.
    void fillValidFields()
    {
        dialog.emailArea.editor.setText ("me@example.com");
        dialog.nameArea.editor.setText ("Me");
        dialog.feedbackArea.editor.setText ("All good.");
    }

    // False when the loop helper gives up before the callback has run.
    bool waitForResult() { return runMessageLoopUntil ([this] { return result.has_value(); }); }

    // Same title as the window showFeedbackDialog opens, which the last test checks.
    juce::AlertWindow hostWindow { "Please Send the feedback.", "Your feedback will help us improve our software.",
                                   juce::MessageBoxIconType::QuestionIcon };
    FeedbackDialogComponent dialog;
    std::optional<int> result;
};

struct ScopedMainWindow
{
    // Declared after the window it points at, so it is destroyed first and the shared pointer
    // never outlives the window.
    explicit ScopedMainWindow (juce::DocumentWindow* window) { workspace.mainWindow = window; }
    ~ScopedMainWindow() { workspace.mainWindow = nullptr; }
};
} // namespace

TEST (FeedbackDialog, RowsTakeTheirShareOfTheHeight)
{
    FeedbackDialogComponent dialog;
    dialog.setSize (500, 600);

    // Heights of 30, 30, 150, 30, 300 and 60 stack to the full 600, and each row takes the full
    // width.
    const juce::Component* rows[] = { &dialog.emailArea,           &dialog.nameArea,          &dialog.feedbackArea,
                                      &dialog.sendScreenshotButton, &dialog.screenshotPreview, &dialog.buttonArea };
    const juce::Rectangle<int> expected[] = { { 0, 0, 500, 30 },   { 0, 30, 500, 30 },   { 0, 60, 500, 150 },
                                              { 0, 210, 500, 30 }, { 0, 240, 500, 300 }, { 0, 540, 500, 60 } };

    for (size_t i = 0; i < std::size (rows); ++i)
        EXPECT_EQ (rows[i]->getBounds(), expected[i]) << "row " << i;

    ASSERT_EQ (dialog.getNumChildComponents(), 6);
    // Children must be added in row order as well.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (dialog.getChildComponent (i), rows[i]) << "child order " << i;
}

TEST (FeedbackDialog, RowsPlaceLabelAndInsetEditorAndButtonsCentreInTheirHalves)
{
    FeedbackDialogComponent::NameArea row;
    row.setSize (400, 30);
    EXPECT_EQ (row.label.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    // The label is 40 wide and the editor takes the rest, inset by 2: x 42, y 2, 400 - 40 - 4 =
    // 356 wide and 30 - 4 = 26 tall.
    EXPECT_EQ (row.editor.getBounds(), juce::Rectangle<int> (42, 2, 356, 26));

    row.setSize (3, 3); // too small for the inset: the editor shrinks to nothing, never below
    EXPECT_EQ (row.editor.getWidth(), 0);
    EXPECT_EQ (row.editor.getHeight(), 0);

    FeedbackDialogComponent::ButtonArea buttons;
    buttons.setSize (500, 60);
    // Each button is 150 x 30, centred in its half of 500: (250 - 150) / 2 = 50 and 250 + 50 = 300
    // across, (60 - 30) / 2 = 15 down.
    EXPECT_EQ (buttons.sendButton.getBounds(), juce::Rectangle<int> (50, 15, 150, 30));
    EXPECT_EQ (buttons.cancelButton.getBounds(), juce::Rectangle<int> (300, 15, 150, 30));

    // A cell smaller than the button: it overhangs evenly, the offsets truncated toward zero.
    EXPECT_EQ (centredButtonBounds ({ 10, 0, 101, 21 }), juce::Rectangle<int> (10 - 24, -4, 150, 30));
}

TEST (FeedbackDialog, EditorsAreSetUpAndPublishedForTheSendHandler)
{
    FeedbackDialogComponent dialog;
    dialog.setSize (500, 600);

    // Constructing the dialog publishes its three editors in the workspace, where the send handler
    // finds them.
    EXPECT_EQ (workspace.feedbackEmailEditor, &dialog.emailArea.editor);
    EXPECT_EQ (workspace.feedbackNameEditor, &dialog.nameArea.editor);
    EXPECT_EQ (workspace.feedbackTextEditor, &dialog.feedbackArea.editor);

    EXPECT_EQ (dialog.emailArea.label.getText(), "Email: ");
    EXPECT_EQ (dialog.nameArea.label.getText(), "Name: ");
    EXPECT_EQ (dialog.feedbackArea.label.getText(), "");

    // Return starts a new line in the feedback text only.
    auto& feedback = dialog.feedbackArea.editor;
    feedback.setText ("one");
    feedback.moveCaretToEnd();
    feedback.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (feedback.getText(), "one\n");

    auto& email = dialog.emailArea.editor;
    email.setText ("me");
    email.moveCaretToEnd();
    email.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The single-line editors ignore Return.
    EXPECT_EQ (email.getText(), "me");
    EXPECT_FALSE (email.isMultiLine());
    EXPECT_FALSE (dialog.nameArea.editor.isMultiLine());

    EXPECT_EQ (feedback.getTextToShowWhenEmpty(), "Please input your feedbacks here.");
    EXPECT_TRUE (email.getTextToShowWhenEmpty().isEmpty());
    EXPECT_TRUE (dialog.nameArea.editor.getTextToShowWhenEmpty().isEmpty());

    for (auto* editor : { &email, &dialog.nameArea.editor, &feedback })
    {
        // All three editors are drawn black on white.
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xffffffff));
        EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xff000000));
    }
}

TEST (FeedbackDialog, ToggleShowsAndHidesThePreviewAndEveryDialogStartsTicked)
{
    juce::DocumentWindow window ("Lustra", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false);
    window.setSize (320, 200);
    ScopedMainWindow mainWindow (&window);

    // Clearing the flag first shows that constructing a dialog sets it again.
    workspace.sendScreenshot = false; // as a previous dialog may have left it
    FeedbackDialogComponent dialog;
    dialog.setSize (500, 600);

    EXPECT_TRUE (dialog.sendScreenshotButton.getToggleState());
    EXPECT_TRUE (workspace.sendScreenshot);
    EXPECT_TRUE (dialog.screenshotPreview.isVisible());
    // The preview holds a snapshot the size of the 320 x 200 main window.
    EXPECT_EQ (dialog.screenshotPreview.getImage().getBounds(), juce::Rectangle<int> (0, 0, 320, 200));
    EXPECT_EQ (dialog.sendScreenshotButton.getButtonText(), " Send Screenshot");

    // triggerClick acts through the message loop, so each click waits until the toggle state has
    // changed.
    const auto click = [&dialog]
    {
        const auto before = dialog.sendScreenshotButton.getToggleState();
        dialog.sendScreenshotButton.triggerClick();
        return runMessageLoopUntil ([&] { return dialog.sendScreenshotButton.getToggleState() != before; });
    };

    ASSERT_TRUE (click());
    EXPECT_FALSE (dialog.screenshotPreview.isVisible());
    EXPECT_FALSE (workspace.sendScreenshot);

    ASSERT_TRUE (click());
    EXPECT_TRUE (dialog.screenshotPreview.isVisible());
    EXPECT_TRUE (workspace.sendScreenshot);
}

TEST (FeedbackDialog, WithoutMainWindowThePreviewStaysEmpty)
{
    FeedbackDialogComponent dialog;
    // With no main window in the workspace there is nothing to capture.
    EXPECT_FALSE (dialog.screenshotPreview.getImage().isValid());
}

TEST (FeedbackDialog, CancelAndEscapeCloseWithZeroAndSendNothing)
{
    ignoreXErrorsLikeTheApplication();
    // The capture server and the environment variable send any post to a local recorder, and
    // NoticeRecorder catches any notice shown, so the test can prove that nothing was sent or
    // shown.
    CaptureServer server;
    ASSERT_TRUE (server.isReady());
    ScopedEnvironmentVariable toServer ("LUSTRA_FEEDBACK_HOST", server.host());
    NoticeRecorder recorder;

    {
        // Each case runs in its own scope, so its window is closed and gone before the next one
        // opens.
        HostedDialog hosted;
        hosted.fillValidFields();
        hosted.dialog.buttonArea.cancelButton.triggerClick();
        ASSERT_TRUE (hosted.waitForResult());
        EXPECT_EQ (*hosted.result, 0);
    }

    {
        // Escape reaching the alert window, no editor holding the focus.
        HostedDialog hosted;
        hosted.fillValidFields();
        auto* peer = hosted.hostWindow.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::Component::unfocusAllComponents(); // an editor would keep Escape to itself
        // The key goes to the window's peer, as a key from the system would.
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (hosted.waitForResult());
        EXPECT_EQ (*hosted.result, 0);
    }

    // Neither way of closing may post anything or show a notice.
    EXPECT_TRUE (server.requests().empty());
    EXPECT_TRUE (recorder.notices.empty());
}

TEST (FeedbackDialog, SendWithValidFieldsClosesWithOneAndPostsOnce)
{
    ignoreXErrorsLikeTheApplication();
    CaptureServer server;
    ASSERT_TRUE (server.isReady());
    ScopedEnvironmentVariable toServer ("LUSTRA_FEEDBACK_HOST", server.host());
    NoticeRecorder recorder;

    juce::DocumentWindow window ("Lustra", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false);
    window.setSize (320, 200);
    ScopedMainWindow mainWindow (&window);

    HostedDialog hosted;
    hosted.fillValidFields();
    // With valid fields, a main window and the default tick, the dialog sends one post that
    // includes the screenshot.
    hosted.dialog.buttonArea.sendButton.triggerClick();
    ASSERT_TRUE (hosted.waitForResult());
    EXPECT_EQ (*hosted.result, 1);
    EXPECT_TRUE (recorder.notices.empty());

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    // The post goes to the configured app's feedback path.
    EXPECT_EQ (requests[0].path, "/api/2/apps/" + configuredFeedbackEndpoint().appId + "/feedback");
    ASSERT_EQ (requests[0].parts.size(), 4u); // ticked by default, with a window: the screenshot goes along
    EXPECT_EQ (requests[0].parts[3].name, "attachment0");
}

TEST (FeedbackDialog, ShowFeedbackDialogHostsTheDialogInTheDarkAlertWindow)
{
    ignoreXErrorsLikeTheApplication();
    bool inspected = false;

    // showFeedbackDialog returns only once its window closes, so the check is scheduled first and
    // closes the window itself.
    juce::Timer::callAfterDelay (50, [&inspected]
    {
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        auto* hostWindow = dynamic_cast<juce::AlertWindow*> (modal);

        if (hostWindow != nullptr)
        {
            EXPECT_EQ (hostWindow->getName(), "Please Send the feedback.");
            EXPECT_EQ (hostWindow->findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff1e1e1e));

            FeedbackDialogComponent* dialog = nullptr;
            for (auto* child : hostWindow->getChildren())
                if (auto* d = dynamic_cast<FeedbackDialogComponent*> (child))
                    dialog = d;

            EXPECT_NE (dialog, nullptr);
            if (dialog != nullptr)
            {
                EXPECT_EQ (dialog->getHeight(), 600);
                EXPECT_GT (dialog->getWidth(), 0);
                // The host window is at least as tall as the 600-pixel dialog.
                EXPECT_GE (hostWindow->getHeight(), 600);
            }

            inspected = true;
        }

        if (modal != nullptr)
            modal->exitModalState (0);
    });

    showFeedbackDialog();
    EXPECT_TRUE (inspected);
}
