#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LustraApplication final : public juce::JUCEApplication
{
public:
    // A title-bar button drawn as a line shape in the window's ink: a cross, a bar, a plus or the
    // full-screen shape. Under the pointer the shape shows cut out of an ink square.
    class CorvelDocumentWindowButton final : public juce::Button
    {
    public:
        CorvelDocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normalShape,
                                    const juce::Path& toggledShape);

        void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    private:
        juce::Colour colour;
        juce::Path normalShape, toggledShape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelDocumentWindowButton)
    };

    class LookAndFeel_Lustra final : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel_Lustra();

        juce::Button* createDocumentWindowButton (int buttonType) override;

        // The maximise button's shape while the window is full screen.
        static juce::Path createFullScreenShape();
    };

    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        ~MainWindow() override;

        void closeButtonPressed() override;

    private:
        LookAndFeel_Lustra lookAndFeel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    LustraApplication() = default;
    ~LustraApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<MainWindow> mainWindow;
};
