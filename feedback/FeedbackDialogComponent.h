#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The feedback dialog's body, hosted by an alert window for one modal call of showFeedbackDialog. Six
// rows stacked by proportion of the height: e-mail, name, feedback text, the screenshot toggle, the
// screenshot preview and the Send/Cancel buttons. The rows are public so that their layout can be read.
class FeedbackDialogComponent final : public juce::Component
{
public:
    // One labelled editor row; its editor is published in the workspace as one of the feedback editors.
    class LabelledEditorRow : public juce::Component
    {
    public:
        enum class Kind
        {
            email,
            name,
            feedback
        };

        explicit LabelledEditorRow (Kind kind);

        void resized() override;

        juce::StretchableLayoutManager layout;
        juce::Label label;
        juce::TextEditor editor;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelledEditorRow)
    };

    class EmailArea final : public LabelledEditorRow
    {
    public:
        EmailArea() : LabelledEditorRow (Kind::email) {}
    };

    class NameArea final : public LabelledEditorRow
    {
    public:
        NameArea() : LabelledEditorRow (Kind::name) {}
    };

    class FeedbackArea final : public LabelledEditorRow
    {
    public:
        FeedbackArea() : LabelledEditorRow (Kind::feedback) {}
    };

    class ButtonArea final : public juce::Component
    {
    public:
        ButtonArea();

        void resized() override;

        juce::StretchableLayoutManager layout;
        juce::TextButton sendButton { "Send" };
        juce::TextButton cancelButton { "Cancel" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonArea)
    };

    FeedbackDialogComponent();

    void resized() override;

    juce::StretchableLayoutManager layout;
    EmailArea emailArea;
    NameArea nameArea;
    FeedbackArea feedbackArea;
    juce::ToggleButton sendScreenshotButton { " Send Screenshot" };
    juce::ImageComponent screenshotPreview;
    ButtonArea buttonArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackDialogComponent)
};

// The geometry of a ButtonArea cell's button: a fixed 150 x 30 centred in the cell, overhanging evenly
// when the cell is smaller (the divisions truncate toward zero).
juce::Rectangle<int> centredButtonBounds (juce::Rectangle<int> cell);
