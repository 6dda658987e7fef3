#pragma once

#include "BandThumbs.h"
#include "ControlDescriptions.h"
#include "ExportAndRecord.h"
#include "PlaybackWatch.h"
#include "SliderKeys.h"
#include "WindowTitle.h"
#include "session/Controls.h"
#include "session/Session.h"
#include "view/MyOpenGLCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace velmora
{
class DialogFocus;
class FocusMark;
class FolderBrowserSpeech;
namespace explore
{
class SpectrumReader;
}
class MidiControls;
class PanelCommands;

// The one component in the main window: every control, the status line and the spectrum
// view, at fixed positions. Its constructor brings up the rest of the system (audio, remote
// control, transform buffers) and its destructor takes it down again.
//
// It also answers the keyboard (see PanelCommands and SliderKeys) and takes data folders dropped
// on it.
class CMBComponent : public juce::Component,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::FileDragAndDropTarget
{
public:
    CMBComponent();
    ~CMBComponent() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // What Play does when nothing plays, and what Stop does when something does.
    void playOrStop();

    // "Audio settings..." (Ctrl+, and the view's menu): the device Play sends the sound to.
    void showAudioSettings();

    // The window's state, spoken and shown (Ctrl+I, and "i" on the view).
    void saySummary();

    // Gives the keyboard focus back to the control that had it last; before any had it, to Load
    // while nothing is loaded, else to Play.
    void giveFocusBack();

    // The end of a load of the folder (its path's bytes): its name is kept for the summary and a
    // video's caption, and a screen reader hears what the load came to.
    void dataSetLoaded (const std::string& folder, const std::string& outcome);

    // A folder, or any file in one: that folder is loaded as the browser loads the one it gives.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The controls that take the keyboard focus, in the order of their places on the panel: top to
    // bottom, then left to right. Tab visits them in this order.
    std::vector<juce::Component*> controlsInVisualOrder() const;

    // The panel's commands and the key mappings that invoke them; the window listens to these.
    juce::ApplicationCommandManager& getCommandManager() noexcept;

    // Export and recording (Ctrl+E, Ctrl+R, and the view's right-click menu).
    ExportAndRecord& getExportAndRecord() noexcept { return *exportAndRecord; }
    MidiControls& getMidiControls() noexcept { return *midiControls; }
    bool isRecording() const noexcept { return exportAndRecord != nullptr && exportAndRecord->isRecording(); }

    // The window's title: what runs, and what the last failed request came to.
    WindowTitle& windowTitle() noexcept { return title; }

    // Children, in order of creation. Other parts of the program reach the status line
    // and the sliders through these.
    std::unique_ptr<MidiControls> midiControls;
    std::unique_ptr<juce::TextButton> playButton;
    std::unique_ptr<juce::TextButton> stopButton;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::Slider> masterSlider;
    std::unique_ptr<juce::Label> masterLabel;
    std::unique_ptr<juce::Slider> blendSlider;
    std::unique_ptr<juce::Slider> fileNumberSlider;
    std::unique_ptr<juce::Label> fileNumberLabel;
    std::unique_ptr<juce::Label> configLabel;
    std::unique_ptr<juce::Label> configMark1;
    std::unique_ptr<juce::Label> configMark2;
    std::unique_ptr<juce::Label> configMark3;
    std::unique_ptr<juce::Slider> bandSlider;
    std::unique_ptr<juce::Label> bandLabel;
    std::unique_ptr<juce::Slider> peakWidthSlider;
    std::unique_ptr<juce::Label> peakWidthLabel;
    std::unique_ptr<juce::Label> peakWidthTopLabel;
    std::unique_ptr<juce::Label> peakWidthBottomLabel;
    std::unique_ptr<juce::Label> bandTopLabel;
    std::unique_ptr<juce::Label> bandBottomLabel;
    std::unique_ptr<juce::Label> axisLabel0;
    std::unique_ptr<juce::Label> axisLabel1000;
    std::unique_ptr<juce::Label> axisLabel2000;
    std::unique_ptr<juce::Label> axisLabel3000;
    std::unique_ptr<juce::Label> axisUnitLabel;
    std::unique_ptr<juce::Label> axisTick1000;
    std::unique_ptr<juce::Label> axisTick2000;
    std::unique_ptr<juce::Label> axisTick3000;
    std::unique_ptr<juce::Label> axisLabel1500;
    std::unique_ptr<juce::Label> axisTick1500;
    std::unique_ptr<juce::Label> axisLabel2500;
    std::unique_ptr<juce::Label> axisTick2500;
    std::unique_ptr<juce::Label> axisLabel500;
    std::unique_ptr<juce::Label> axisTick500;
    std::unique_ptr<juce::TextButton> loadButton;

    // The spectrum view, in front of every control; the engine reaches it as spectrumView.
    MyOpenGLCanvas* getSpectrumCanvas() const noexcept { return spectrumCanvas.get(); }

private:
    std::unique_ptr<MyOpenGLCanvas> spectrumCanvas;
    std::unique_ptr<explore::SpectrumReader> reader;
    std::unique_ptr<BandThumb> bandLowerThumb;
    std::unique_ptr<BandThumb> bandUpperThumb;
    SliderKeys sliderKeys;
    std::unique_ptr<FocusMark> focusMark;
    std::unique_ptr<DialogFocus> dialogFocus;
    std::unique_ptr<FolderBrowserSpeech> folderBrowserSpeech;
    std::unique_ptr<PanelCommands> commands;
    WindowTitle title { *this };
    PlaybackWatch playbackWatch { title, [this] { showPlaybackProblem(); } };
    std::unique_ptr<ExportAndRecord> exportAndRecord;
    std::optional<session::EngineInUse> engine; // from the end of construction to the start of destruction
    std::string loadedFolderName;               // the last folder given to load, by its name
    juce::String deviceNoticeShown;             // what the title says of a chosen device not there
    juce::String playProblemShown;              // what the title says of a Play that did nothing

    void showDeviceNotice();
    void showPlaybackProblem();
    void offerMidiMenu (juce::Component& control);

    void loadFolder (const juce::File& folder);
    void loadFolder (const std::string& folder); // its bytes as they are, UTF-8 or not

    void addChild (juce::Component& child);
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& name, const juce::String& text,
                                                  const ControlDescription& description);
    std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text,
                                            float fontHeight, juce::Colour textColour,
                                            std::unique_ptr<juce::Label> label = nullptr);
    std::unique_ptr<juce::Slider> makeSlider (const juce::String& name, const ControlDescription& description,
                                              const session::ControlRange& range,
                                              juce::Slider::SliderStyle style,
                                              juce::Slider::TextEntryBoxPosition textBox,
                                              std::unique_ptr<juce::Slider> slider = nullptr);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CMBComponent)
};

// The panel's two sliders that remote control moves; set once, before the OSC server starts.
extern juce::Slider* remoteFileNumberSlider;
extern juce::Slider* remoteBlendSlider;
} // namespace velmora
