/*
 * The program's entry point, which creates and runs the application object.
 */
#include "app/LustraApplication.h"

START_JUCE_APPLICATION (LustraApplication)
