// GoogleTest entry point for tests that use JUCE: the message manager must
// exist before any component, timer or device manager is made, and must be
// torn down after the last test.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace
{
// JUCE installs an X error handler that ignores errors only in a standalone
// application, so the program shrugs off, say, a BadWindow for a window that
// another client has just closed. Without it a test process would die of
// Xlib's default handler whenever another process on the shared display
// closes a window at the wrong moment; tests get the program's behaviour.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
