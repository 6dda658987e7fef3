#pragma once

#include "HelloWorldWindow.h"
#include "accessibility/AtspiBridge.h"

namespace velmora
{
class JUCEHelloWorldApplication : public juce::JUCEApplication
{
public:
    JUCEHelloWorldApplication() = default;
    ~JUCEHelloWorldApplication() override = default;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    // The folder the command line named, loaded as soon as the window is up; empty for none.
    static inline std::string folderToLoadAtStart;

private:
    // Made before the window and deleted after it, so that it sees the window come and go.
    std::unique_ptr<accessibility::AtspiBridge> screenReaderBridge;
    std::unique_ptr<HelloWorldWindow> mainWindow;
};
} // namespace velmora
