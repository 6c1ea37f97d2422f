/*
 * Starts the program: JUCE's entry-point macro creates and runs a ZunmerkvaleApplication.
 */
#include "app/ZunmerkvaleApplication.h"

START_JUCE_APPLICATION (ZunmerkvaleApplication)
