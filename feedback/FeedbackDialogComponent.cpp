/*
 * Builds the feedback dialog's body from three labelled editor rows, a screenshot toggle with its
 * preview and a Send/Cancel row, each laid out by a StretchableLayoutManager in proportions of its
 * parent. Each editor row stores its editor's address in the shared workspace, where
 * submitFeedback reads the texts. The toggle keeps workspace.sendScreenshot in step with its
 * state. showFeedbackDialog hosts the body in an AlertWindow and runs a modal loop. The buttons
 * reach that window two parents above the button area and end its modal state with 0 (Cancel) or 1
 * (Send).
 */
#include "feedback/FeedbackDialogComponent.h"

#include "app/Colours.h"
#include "app/WorkspaceState.h"
#include "feedback/FeedbackDialog.h"
#include "feedback/FeedbackSubmission.h"

namespace
{
// Proportions of the dialog's height, top to bottom; negative sizes are proportions for the layout.
constexpr double rowProportions[] = { 0.05, 0.05, 0.25, 0.05, 0.5, 0.1 };

// The label's share of a row, as the single-precision value the layout has always used.
constexpr double labelProportion = (double) 0.1f;

// Every button gets this fixed size, centred in its layout cell by centredButtonBounds.
constexpr int buttonWidth = 150;
constexpr int buttonHeight = 30;

// The button area's parent is the dialog, and the dialog's parent is the hosting window. Returns
// nullptr if the area has no parent.
juce::Component* hostingWindowOf (juce::Component& buttonArea)
{
    auto* dialog = buttonArea.getParentComponent();
    return dialog != nullptr ? dialog->getParentComponent() : nullptr;
}
} // namespace

juce::Rectangle<int> centredButtonBounds (juce::Rectangle<int> cell)
{
    // A 300 x 60 cell at (0, 540) gives x = 75 and y = 540 + 15 = 555. A 100-wide cell gives x
    // offset (100 - 150) / 2 = -25.
    return { cell.getX() + (cell.getWidth() - buttonWidth) / 2, cell.getY() + (cell.getHeight() - buttonHeight) / 2,
             buttonWidth, buttonHeight };
}

//==============================================================================
FeedbackDialogComponent::LabelledEditorRow::LabelledEditorRow (Kind kind)
{
    // The feedback row gets a component name only; its label shows no text.
    switch (kind)
    {
        case Kind::email:
            label.setName ("Email");
            label.setText ("Email: ", juce::dontSendNotification);
            break;
        case Kind::name:
            label.setName ("Name");
            label.setText ("Name: ", juce::dontSendNotification);
            break;
        case Kind::feedback:
            label.setName ("Feedback");
            break;
    }

    // The label's column is held at 0.1 of the row's width; a negative size is a proportion. The
    // editor's minimum of 0 with -1.0 as maximum and preferred lets it take whatever remains.
    layout.setItemLayout (0, -labelProportion, -labelProportion, -labelProportion);
    layout.setItemLayout (1, 0.0, -1.0, -1.0); // the editor takes the rest of the row

    label.setJustificationType (juce::Justification::centred);
    label.repaint();

    // Multi-line with word wrap, for the feedback row only.
    if (kind == Kind::feedback)
        editor.setMultiLine (true, true);

    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffffffff));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));

    if (kind == Kind::feedback)
    {
        editor.setTextToShowWhenEmpty ("Please input your feedbacks here.", juce::Colour (0xff808080));
        // Only in the feedback row does Return add a new line.
        editor.setReturnKeyStartsNewLine (true);
    }

    addAndMakeVisible (label);
    addAndMakeVisible (editor);

    // These pointers are how submitFeedback finds the texts when Send is pressed.
    switch (kind)
    {
        case Kind::email:
            workspace.feedbackEmailEditor = &editor;
            break;
        case Kind::name:
            workspace.feedbackNameEditor = &editor;
            break;
        case Kind::feedback:
            workspace.feedbackTextEditor = &editor;
            break;
    }
}

void FeedbackDialogComponent::LabelledEditorRow::resized()
{
    juce::Component* items[] = { &label, &editor };
    // Lays the items out horizontally and must run first, since the next line shrinks the bounds
    // it sets.
    layout.layOutComponents (items, 2, 0, 0, getWidth(), getHeight(), false, true);

    // The editor sits 2 pixels inside its cell on every side.
    editor.setBounds (editor.getBounds().reduced (2));
}

//==============================================================================
FeedbackDialogComponent::ButtonArea::ButtonArea()
{
    // The two buttons each get half of the width.
    layout.setItemLayout (0, -0.5, -0.5, -0.5);
    layout.setItemLayout (1, -0.5, -0.5, -0.5);

    addAndMakeVisible (sendButton);
    addAndMakeVisible (cancelButton);

    // Escape presses Cancel.
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    cancelButton.setColour (juce::TextButton::buttonColourId, LustraColours::panel);
    // Ends the modal loop with 0; a successful Send ends it with 1.
    cancelButton.onClick = [this]
    {
        if (auto* hostWindow = hostingWindowOf (*this))
            hostWindow->exitModalState (0);
    };

    sendButton.setColour (juce::TextButton::buttonColourId, LustraColours::panel);
    // submitFeedback closes the window only once the e-mail, name and text pass its checks;
    // otherwise it shows a notice and the dialog stays open.
    sendButton.onClick = [this] { submitFeedback (*this); };
}

void FeedbackDialogComponent::ButtonArea::resized()
{
    juce::Component* items[] = { &sendButton, &cancelButton };
    layout.layOutComponents (items, 2, 0, 0, getWidth(), getHeight(), false, true);

    // Each half-width cell is then replaced by a 150 x 30 button centred in it.
    for (auto* button : items)
        button->setBounds (centredButtonBounds (button->getBounds()));
}

//==============================================================================
FeedbackDialogComponent::FeedbackDialogComponent()
{
    screenshotPreview.setImagePlacement (juce::RectanglePlacement::centred);

    // Min, max and preferred are equal, so the rows are fixed shares of the height. Those shares
    // sum to 1.0: at 600 pixels the rows are 30, 30, 150, 30, 300 and 60.
    for (int row = 0; row < (int) std::size (rowProportions); ++row)
        layout.setItemLayout (row, -rowProportions[row], -rowProportions[row], -rowProportions[row]);

    // A snapshot of the main window taken when the dialog is built, for preview only;
    // takeScreenshotJpeg takes its own snapshot when sending. Without a main window the preview
    // stays empty.
    if (auto* window = workspace.mainWindow)
        screenshotPreview.setImage (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f));

    // Every new dialog starts ticked, whatever the last one was left at.
    sendScreenshotButton.setToggleState (true, juce::dontSendNotification);
    workspace.sendScreenshot = true;

    // Unticking hides the preview, but its row keeps its share of the height.
    sendScreenshotButton.onClick = [this]
    {
        const auto on = sendScreenshotButton.getToggleState();
        screenshotPreview.setVisible (on);
        workspace.sendScreenshot = on;
    };

    addAndMakeVisible (emailArea);
    addAndMakeVisible (nameArea);
    addAndMakeVisible (feedbackArea);
    addAndMakeVisible (sendScreenshotButton);
    addAndMakeVisible (screenshotPreview);
    addAndMakeVisible (buttonArea);
}

void FeedbackDialogComponent::resized()
{
    juce::Component* rows[] = { &emailArea, &nameArea, &feedbackArea, &sendScreenshotButton, &screenshotPreview,
                                &buttonArea };
    // The rows are stacked vertically, and the layout may resize every component.
    layout.layOutComponents (rows, (int) std::size (rows), 0, 0, getWidth(), getHeight(), true, true);
}

//==============================================================================
void showFeedbackDialog()
{
    juce::AlertWindow hostWindow ("Please Send the feedback.", "Your feedback will help us improve our software.",
                                  juce::MessageBoxIconType::QuestionIcon);

    // Declared after the window so that it is destroyed first.
    FeedbackDialogComponent dialog;
    // Takes the alert window's current width, with a fixed height of 600.
    dialog.setSize (hostWindow.getWidth(), 600);

    hostWindow.setColour (juce::AlertWindow::backgroundColourId, LustraColours::panel);
    // The window does not own the dialog. runModalLoop returns once a button ends the modal state,
    // and its result is not used.
    hostWindow.addCustomComponent (&dialog);
    hostWindow.runModalLoop();
}
