#include "app/ZunmerkvaleApplication.h"

#include "app/MainComponent.h"

ZunmerkvaleApplication::~ZunmerkvaleApplication()
{
    mainWindow.reset();
}

void ZunmerkvaleApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void ZunmerkvaleApplication::shutdown()
{
    // The main component's destructor, which stops the devices and the
    // processing thread, runs here on the message thread.
    mainWindow.reset();
}

ZunmerkvaleApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    // On X11, JUCE drops a window's drawing buffer after three seconds without
    // a paint, and the paint that makes a new one sends the window's bounds to
    // the window manager again. The manager's answer, a ConfigureNotify, is
    // taken for the window being moved, which closes any pop-up open over it:
    // a list clicked in a window that has been still (with "No Audio" nothing
    // moves) would flash its pop-up and close it. A pixel painted every second
    // keeps the buffer.
    startTimer (keepPaintingMs);
}

ZunmerkvaleApplication::MainWindow::~MainWindow()
{
    stopTimer();
}

void ZunmerkvaleApplication::MainWindow::timerCallback()
{
    repaint (0, 0, 1, 1);
}

void ZunmerkvaleApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
