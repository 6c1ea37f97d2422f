#pragma once

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: one resizable main window holding the main component. */
class ZunmerkvaleApplication : public juce::JUCEApplication
{
public:
    ZunmerkvaleApplication() = default;
    ~ZunmerkvaleApplication() override;

    const juce::String getApplicationName() override { return "Zunmerkvale"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

    class MainWindow : public juce::DocumentWindow,
                       private juce::Timer
    {
    public:
        explicit MainWindow (const juce::String& name);
        ~MainWindow() override;
        void closeButtonPressed() override;

        /** How often the window repaints one pixel of itself, so that it
            never goes long without a paint. */
        static constexpr int keepPaintingMs = 1000;

    private:
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
