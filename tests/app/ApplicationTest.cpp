/*
 * Builds the application object and its main window without a message loop, then checks the name,
 * version and multi-instance answer, and the window's title, native title bar, resizing,
 * visibility and 360 by 600 content size.
 */
#include <gtest/gtest.h>

#include "app/ZunmerkvaleApplication.h"

TEST (ZunmerkvaleApplication, NamesAndWindow)
{
    // The application object is made only for its answers; no message loop runs.
    struct App : ZunmerkvaleApplication
    {
    } app;
    EXPECT_EQ (app.getApplicationName(), "Zunmerkvale");
    EXPECT_EQ (app.getApplicationVersion(), "1.0.0");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());

    ZunmerkvaleApplication::MainWindow window ("Zunmerkvale");
    EXPECT_EQ (window.getName(), "Zunmerkvale");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (window.getContentComponent()->getWidth(), 360);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 600);
    EXPECT_TRUE (window.isVisible());
}
