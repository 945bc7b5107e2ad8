#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// One JUCE GUI environment for the whole test run: components, images and the message loop all
// need it, and it must not be created twice.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
