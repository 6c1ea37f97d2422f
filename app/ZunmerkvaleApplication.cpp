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
}

void ZunmerkvaleApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
