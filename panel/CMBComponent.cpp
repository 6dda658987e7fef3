#include "CMBComponent.h"

#include "OldSchoolLook.h"
#include "DataSetLoading.h"
#include "DroppedFolder.h"
#include "DialogFocus.h"
#include "FileBrowserChoice.h"
#include "FocusMark.h"
#include "FolderBrowserSpeech.h"
#include "MidiControls.h"
#include "RightClickMenu.h"
#include "AudioSettings.h"
#include "PanelCommands.h"
#include "StatusLine.h"
#include "RememberedFolder.h"
#include "XdndDropText.h"
#include "audio/AudioOutput.h"
#include "engine/EngineState.h"
#include "explore/SpectrumReader.h"
#include "osc/OscServer.h"
#include "session/Controls.h"
#include "session/Session.h"

#include <cstdio>
#include <cstdlib>

namespace velmora
{
juce::Slider* remoteFileNumberSlider = nullptr;
juce::Slider* remoteBlendSlider = nullptr;

namespace
{
const juce::Colour azure = juce::Colours::azure;
const juce::Colour white = juce::Colours::white;
const juce::Colour panelBackground { 0xff003650 };
const juce::String tick = "|";

// The file number picks one of the configurations; the blend moves across its settings.
static_assert (session::fileNumberRange.end == configurationCount);
static_assert (session::blendRange.end == settingsPerConfiguration - 1);
} // namespace

CMBComponent::CMBComponent()
{
    playButton = makeButton ("play button", "Play", controls::play);
    stopButton = makeButton ("stop button", "Stop", controls::stop);
    statusLabel = makeLabel ("new label", {}, 15.0f, azure, std::make_unique<StatusLine>());
    masterSlider =
        makeSlider ("new slider", controls::master, session::masterRange, juce::Slider::LinearVertical,
                    juce::Slider::NoTextBox, std::make_unique<WithRightClickMenu<juce::Slider>>());
    masterLabel = makeLabel ("new label", "master", 14.3f, azure);
    blendSlider =
        makeSlider ("osc slider", controls::blend, session::blendRange, juce::Slider::LinearHorizontal,
                    juce::Slider::NoTextBox, std::make_unique<WithRightClickMenu<juce::Slider>>());
    fileNumberSlider = makeSlider ("osd omv", controls::fileNumber, session::fileNumberRange,
                                   juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    fileNumberLabel = makeLabel ("omV label", "omega vacuum\nfile number", 15.0f, azure);
    configLabel = makeLabel ("new label", "omega baryon\nconfig:", 15.0f, azure);
    configMark1 = makeLabel ("new label", "1", 15.0f, azure);
    configMark2 = makeLabel ("new label", "2", 15.0f, azure);
    configMark3 = makeLabel ("new label", "3", 15.0f, azure);
    // The range comes before the two-value style, so both thumbs keep their start value 0,
    // below the range, until the first load or a move by hand.
    bandSlider = makeSlider ("new slider", controls::band, session::bandRange, juce::Slider::TwoValueVertical,
                             juce::Slider::NoTextBox, std::make_unique<WithRightClickMenu<BandSlider>>());
    bandLabel = makeLabel ("new label", "bpf", 14.3f, azure);
    peakWidthSlider =
        makeSlider ("db slider", controls::peakWidth, session::peakWidthRange, juce::Slider::LinearVertical,
                    juce::Slider::NoTextBox, std::make_unique<WithRightClickMenu<juce::Slider>>());
    peakWidthLabel = makeLabel ("new label", "peak bw", 14.3f, azure);
    peakWidthTopLabel = makeLabel ("new label", "small", 14.3f, azure);
    peakWidthBottomLabel = makeLabel ("new label", "large", 14.3f, azure);
    bandTopLabel = makeLabel ("new label", "3kz", 14.3f, azure);
    bandBottomLabel = makeLabel ("new label", "40hz", 14.3f, azure);
    axisLabel0 = makeLabel ("new label", "0", 15.0f, white);
    axisLabel1000 = makeLabel ("new label", "1000", 15.0f, white);
    axisLabel2000 = makeLabel ("new label", "2000", 15.0f, white);
    axisLabel3000 = makeLabel ("new label", "3000", 15.0f, white);
    axisUnitLabel = makeLabel ("new label", "Hz", 15.0f, white);
    axisTick1000 = makeLabel ("new label", tick, 15.0f, white);
    axisTick2000 = makeLabel ("new label", tick, 15.0f, white);
    axisTick3000 = makeLabel ("new label", tick, 15.0f, white);
    axisLabel1500 = makeLabel ("new label", "1500", 15.0f, white);
    axisTick1500 = makeLabel ("new label", tick, 15.0f, white);
    axisLabel2500 = makeLabel ("new label", "2500", 15.0f, white);
    axisTick2500 = makeLabel ("new label", tick, 15.0f, white);
    axisLabel500 = makeLabel ("new label", "500", 15.0f, white);
    axisTick500 = makeLabel ("new label", tick, 15.0f, white);
    // Same name as Play: buttons are told apart by pointer.
    loadButton = makeButton ("play button", "Load", controls::load);

    spectrumCanvas = std::make_unique<MyOpenGLCanvas>();
    spectrumView = spectrumCanvas.get();
    addChild (*spectrumCanvas);
    describe (*spectrumCanvas, controls::spectrumView);

    // For screen readers: each thumb of the band on its own, over the band slider.
    bandLowerThumb = std::make_unique<BandThumb> (*bandSlider, BandThumbKind::lower, controls::bandLower);
    bandUpperThumb = std::make_unique<BandThumb> (*bandSlider, BandThumbKind::upper, controls::bandUpper);
    // Behind the view, which stays in front of every control; they draw nothing and take no clicks.
    addAndMakeVisible (*bandLowerThumb, getIndexOfChildComponent (spectrumCanvas.get()));
    addAndMakeVisible (*bandUpperThumb, getIndexOfChildComponent (spectrumCanvas.get()));

    installOldSchoolLookAndFeel();
    setSize (700, 340);

    // The keyboard: the sliders take the focus too, and their keys move them as the mouse does.
    // The explicit order tells JUCE (and assistive technology) the same order that Tab follows.
    const auto keyboardControls = controlsInVisualOrder();

    for (size_t i = 0; i < keyboardControls.size(); ++i)
        keyboardControls[i]->setExplicitFocusOrder ((int) i + 1);

    for (auto* slider : { masterSlider.get(), blendSlider.get(), fileNumberSlider.get(), bandSlider.get(),
                          peakWidthSlider.get() })
    {
        slider->setWantsKeyboardFocus (true);
        slider->addKeyListener (&sliderKeys);
    }

    // MIDI controllers move the controls as a hand does; a right-click offers to bind one.
    midiControls = std::make_unique<MidiControls> (
        MidiControls::Parts { *masterSlider, *peakWidthSlider, *blendSlider, *fileNumberSlider, *bandSlider,
                              *bandLowerThumb, *bandUpperThumb, *playButton, *stopButton },
        title);

    for (auto* control : std::initializer_list<juce::Component*> { masterSlider.get(), peakWidthSlider.get(),
                                                                   blendSlider.get(), bandSlider.get(),
                                                                   playButton.get(), stopButton.get() })
        offerMidiMenu (*control);

    focusMark = std::make_unique<FocusMark> (*this, keyboardControls);
    dialogFocus = std::make_unique<DialogFocus>();
    folderBrowserSpeech = std::make_unique<FolderBrowserSpeech>();
    commands = std::make_unique<PanelCommands> (*this, keyboardControls, *focusMark);
    exportAndRecord =
        std::make_unique<ExportAndRecord> (*this, *spectrumCanvas, commands->getCommandManager(), title);
    spectrumCanvas->showMenu = [this] { exportAndRecord->showMenu (false); };
    exportAndRecord->folderNameNow = [this] { return loadedFolderName; };
    exportAndRecord->controlValues = [this]
    {
        return session::ControlValues { masterSlider->getValue(),     blendSlider->getValue(),
                                        fileNumberSlider->getValue(), bandSlider->getMinValue(),
                                        bandSlider->getMaxValue(),    peakWidthSlider->getValue() };
    };

    // The view read by keyboard and speech.
    reader = std::make_unique<explore::SpectrumReader> (
        *spectrumCanvas, *this,
        explore::SpectrumReader::Window {
            [this]
            {
                return explore::DataInForce { (int32_t) fileNumberSlider->getValue(),
                                              (float) blendSlider->getValue(), bandLow, bandHigh };
            },
            [this]
            {
                explore::WindowState state {};
                state.folder = loadedFolderName;
                state.configuration = (int32_t) fileNumberSlider->getValue();
                state.blend = blendSlider->getValue();
                state.low = bandLow;
                state.high = bandHigh;
                state.peakWidth = peakWidthSlider->getValue();
                state.master = masterSlider->getValue();
                state.playing = isPlaying();
                return state;
            },
            [this]
            {
                return std::pair<int, int> { juce::roundToInt (bandSlider->getMinValue()),
                                             juce::roundToInt (bandSlider->getMaxValue()) };
            },
            [this] (int low, int high)
            {
                // Both thumbs in one move, as a hand would drag them: one change, heard once.
                juce::Slider::ScopedDragNotification drag (*bandSlider);
                const auto snappedLow = bandSlider->snapValue (low, juce::Slider::notDragging);
                const auto snappedHigh = bandSlider->snapValue (high, juce::Slider::notDragging);
                bandSlider->setMinAndMaxValues (juce::jmin (snappedLow, snappedHigh),
                                                juce::jmax (snappedLow, snappedHigh),
                                                juce::sendNotificationAsync);
            } });

    remoteFileNumberSlider = fileNumberSlider.get();
    remoteBlendSlider = blendSlider.get();

    // The command line's choice of device, else the one chosen in the audio settings last time.
    if (chosenOutputDevice().empty())
        chooseOutputDevice (rememberedOutputDevice());

    connectJackToPlayback (rememberedJackConnection());

    initialiseAudio();
    startOscServer (*remoteBlendSlider, *remoteFileNumberSlider);

    // A device chosen but not there: the title says so once the window stands.
    if (! outputDeviceNotice().empty())
        juce::MessageManager::callAsync (
            [panel = juce::Component::SafePointer<CMBComponent> (this)]
            {
                if (panel != nullptr)
                    panel->showDeviceNotice();
            });

    // After the libraries above, which may draw from rand() (PulseAudio's client does when it
    // creates its runtime folder): the engine's first draws are those of an untouched generator.
    engine.emplace();

    statusLabel->setText ("< - load data set", juce::sendNotification);
}

CMBComponent::~CMBComponent()
{
    // Remote control stops first, so that no OSC or MIDI message can reach a slider that is going.
    stopOscServer();
    midiControls.reset();

    exportAndRecord.reset(); // a running recording is completed under its name
    commands.reset();
    reader.reset();
    focusMark.reset();
    dialogFocus.reset();
    folderBrowserSpeech.reset();
    bandLowerThumb.reset(); // they listen to the band slider
    bandUpperThumb.reset();

    playButton.reset();
    stopButton.reset();
    statusLabel.reset();
    masterSlider.reset();
    masterLabel.reset();
    blendSlider.reset();
    fileNumberSlider.reset();
    fileNumberLabel.reset();
    configLabel.reset();
    configMark1.reset();
    configMark2.reset();
    configMark3.reset();
    bandSlider.reset();
    bandLabel.reset();
    peakWidthSlider.reset();
    peakWidthLabel.reset();
    peakWidthTopLabel.reset();
    peakWidthBottomLabel.reset();
    bandTopLabel.reset();
    bandBottomLabel.reset();
    axisLabel0.reset();
    axisLabel1000.reset();
    axisLabel2000.reset();
    axisLabel3000.reset();
    axisUnitLabel.reset();
    axisTick1000.reset();
    axisTick2000.reset();
    axisTick3000.reset();
    axisLabel1500.reset();
    axisTick1500.reset();
    axisLabel2500.reset();
    axisTick2500.reset();
    axisLabel500.reset();
    axisTick500.reset();
    loadButton.reset();

    spectrumView = nullptr; // no blend may reach the view once it is going
    spectrumCanvas.reset();

    closeAudio();

    engine.reset();
}

void CMBComponent::paint (juce::Graphics& g)
{
    g.fillAll (panelBackground);
}

void CMBComponent::paintOverChildren (juce::Graphics& g)
{
    focusMark->paint (g);
}

void CMBComponent::resized()
{
    // Fixed positions: a larger window leaves every control where it is.
    playButton->setBounds (282, 310, 71, 24);
    stopButton->setBounds (362, 310, 71, 24);
    statusLabel->setBounds (85, 310, 187, 24);
    masterSlider->setBounds (536, 40, 47, 168);
    masterLabel->setBounds (536, 16, 55, 24);
    blendSlider->setBounds (50, 278, 384, 24);
    fileNumberSlider->setBounds (442, 278, 150, 24);
    fileNumberLabel->setBounds (439, 302, 150, 32);
    configLabel->setBounds (0, 245, 96, 32);
    configMark1->setBounds (50, 263, 23, 24);
    configMark2->setBounds (239, 265, 23, 24);
    configMark3->setBounds (416, 264, 23, 24);
    bandSlider->setBounds (649, 56, 31, 136);
    bandLabel->setBounds (652, 17, 32, 24);
    peakWidthSlider->setBounds (592, 56, 40, 131);
    peakWidthLabel->setBounds (585, 16, 56, 24);
    peakWidthTopLabel->setBounds (595, 40, 40, 24);
    peakWidthBottomLabel->setBounds (596, 186, 40, 24);
    bandTopLabel->setBounds (652, 39, 40, 24);
    bandBottomLabel->setBounds (649, 187, 40, 24);
    axisLabel0->setBounds (5, 219, 16, 25);
    axisLabel1000->setBounds (142, 219, 40, 25);
    axisLabel2000->setBounds (307, 219, 40, 25);
    axisLabel3000->setBounds (464, 219, 40, 25);
    axisUnitLabel->setBounds (499, 219, 32, 25);
    axisTick1000->setBounds (156, 203, 18, 25);
    axisTick2000->setBounds (321, 203, 13, 25);
    axisTick3000->setBounds (483, 203, 16, 25);
    axisLabel1500->setBounds (220, 219, 40, 25);
    axisTick1500->setBounds (232, 203, 18, 25);
    axisLabel2500->setBounds (388, 219, 40, 25);
    axisTick2500->setBounds (400, 203, 18, 25);
    axisLabel500->setBounds (68, 219, 40, 25);
    axisTick500->setBounds (78, 203, 18, 25);
    loadButton->setBounds (5, 310, 71, 24);
    spectrumCanvas->setBounds (10, 10, 500, 200);
    bandLowerThumb->setBounds (bandSlider->getBounds());
    bandUpperThumb->setBounds (bandSlider->getBounds());
}

void CMBComponent::buttonClicked (juce::Button* button)
{
    if (button == playButton.get())
    {
        startPlayback();
        showDeviceNotice();
        showPlaybackProblem();
        playbackWatch.follow();
    }
    else if (button == stopButton.get())
    {
        stopPlayback();
        playbackWatch.follow();
    }
    else if (button == loadButton.get())
    {
        statusLabel->setText ("loading data files...", juce::dontSendNotification);

        // The browser opens in the folder loaded last, or where it always opened without one.
        juce::File folder;
        const bool desktopBrowser = useDesktopFileBrowser();
        juce::FileChooser chooser ("choose data folder...", rememberedDataFolder(), "*", desktopBrowser);
        {
            const DesktopBrowserWait wait (desktopBrowser);

            if (chooser.browseForDirectory())
                folder = chooser.getResult();
        }

        loadFolder (folder);
    }
}

void CMBComponent::showAudioSettings()
{
    if (velmora::showAudioSettings (*this, *midiControls))
        showDeviceNotice();

    playbackWatch.follow();
}

// Said once when it appears, and taken back when the device is found again.
void CMBComponent::showDeviceNotice()
{
    const auto notice = juce::String::fromUTF8 (outputDeviceNotice().c_str());

    if (notice == deviceNoticeShown)
        return;

    if (notice.isNotEmpty())
        title.showProblem (notice);
    else
        title.withdrawProblem (deviceNoticeShown);

    deviceNoticeShown = notice;
}

// A Play that did nothing says why in the title as on standard error; the next one that plays
// takes it back.
void CMBComponent::showPlaybackProblem()
{
    const auto problem = juce::String::fromUTF8 (playbackProblem().c_str());

    if (problem.isNotEmpty())
    {
        title.showProblem (problem);
        playProblemShown = problem;
    }
    else if (isPlaying())
    {
        title.withdrawProblem (std::exchange (playProblemShown, {}));
    }
}

void CMBComponent::playOrStop()
{
    buttonClicked (isPlaying() ? stopButton.get() : playButton.get());
}

// Whatever is dropped is taken; a drop that names no folder to load says why when it comes.
bool CMBComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty();
}

void CMBComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    // Without the list as it was sent, JUCE's reading of it is all there is.
    const auto uriList = droppedUriList (*this, files);
    const auto dropped =
        folderToLoad (uriList ? pathFromUriList (*uriList)
                      : juce::File::isAbsolutePath (files[0])
                          ? DroppedPath { files[0].toStdString(), {} }
                          : DroppedPath { {}, "\"" + files[0].toStdString() + "\" is not a file" });

    if (! dropped.why.empty())
    {
        std::fprintf (stderr, "Velmora: the drop loads nothing: %s\n", dropped.why.c_str());
        std::fflush (stderr);
        title.showProblem ("the drop loads nothing: " +
                           juce::String::fromUTF8 (dropped.why.c_str(), (int) dropped.why.size()));
        return;
    }

    statusLabel->setText ("loading data files...", juce::dontSendNotification);
    loadFolder (dropped.path);
}

// The one way in for a chosen or dropped folder (an empty one: the browser was cancelled).
void CMBComponent::loadFolder (const juce::File& folder)
{
    loadFolder (folder.getFullPathName().toStdString());
}

void CMBComponent::loadFolder (const std::string& folder)
{
    // Only a name in UTF-8 can be remembered: the settings file holds text.
    if (! folder.empty() && juce::CharPointer_UTF8::isValidString (folder.c_str(), (int) folder.size()))
        rememberDataFolder (juce::File (juce::String::fromUTF8 (folder.c_str(), (int) folder.size())));

    loadDataSet (*this, folder);
}

void CMBComponent::dataSetLoaded (const std::string& folder, const std::string& outcome)
{
    // A video's caption and the summary name the data set by its folder's name.
    loadedFolderName =
        juce::File (juce::String::fromUTF8 (folder.c_str(), (int) folder.size())).getFileName().toStdString();

    // With the status line's words: two announcements in a row would leave a screen reader one.
    juce::AccessibilityHandler::postAnnouncement (statusLabel->getText() + "; " +
                                                      juce::String::fromUTF8 (outcome.c_str()),
                                                  juce::AccessibilityHandler::AnnouncementPriority::medium);
    reader->dataMoved();
}

void CMBComponent::saySummary()
{
    reader->saySummary();
}

void CMBComponent::giveFocusBack()
{
    if (auto* last = focusMark->lastFocusedControl(); last != nullptr && last->isShowing())
        last->grabKeyboardFocus();
    else
        (loadedFolderName.empty() ? loadButton : playButton)->grabKeyboardFocus();
}

std::vector<juce::Component*> CMBComponent::controlsInVisualOrder() const
{
    // The view after the file number: it reads what the controls above it choose.
    return { masterSlider.get(), peakWidthSlider.get(),  bandSlider.get(),
             blendSlider.get(),  fileNumberSlider.get(), spectrumCanvas.get(),
             loadButton.get(),   playButton.get(),       stopButton.get() };
}

juce::ApplicationCommandManager& CMBComponent::getCommandManager() noexcept
{
    return commands->getCommandManager();
}

void CMBComponent::sliderValueChanged (juce::Slider* slider)
{
    // Whichever control moved, a blend reads both selection sliders as they stand now.
    const double fileNumber = fileNumberSlider->getValue();
    const double blendPosition = blendSlider->getValue();

    if (slider == masterSlider.get())
        session::moveMaster (masterSlider->getValue());
    else if (slider == bandSlider.get())
        session::moveBand (bandSlider->getMinValue(), bandSlider->getMaxValue(), fileNumber, blendPosition);
    else if (slider == peakWidthSlider.get())
        session::movePeakWidth (peakWidthSlider->getValue(), fileNumber, blendPosition);
    else if (slider == blendSlider.get() || slider == fileNumberSlider.get())
        session::moveSelection (fileNumber, blendPosition);

    // What sounds may have changed under the focused view; the master changes only the loudness.
    if (slider != masterSlider.get())
        reader->dataMoved();
}

// The right-click menu of a control made with WithRightClickMenu: on the band, for the thumb
// nearest the click.
void CMBComponent::offerMidiMenu (juce::Component& control)
{
    auto show = [this, &control] (const juce::MouseEvent& e)
    {
        bool lower = false;

        if (&control == bandSlider.get())
            lower = std::abs (e.position.y - bandSlider->getPositionOfValue (bandSlider->getMinValue())) <
                    std::abs (e.position.y - bandSlider->getPositionOfValue (bandSlider->getMaxValue()));

        if (const auto which = midiControls->controlOf (&control, lower))
            midiControls->showMenu (*which);
    };

    if (auto* slider = dynamic_cast<WithRightClickMenu<juce::Slider>*> (&control))
        slider->onRightClick = show;
    else if (auto* band = dynamic_cast<WithRightClickMenu<BandSlider>*> (&control))
        band->onRightClick = show;
    else if (auto* button = dynamic_cast<WithRightClickMenu<juce::TextButton>*> (&control))
        button->onRightClick = show;
}

void CMBComponent::addChild (juce::Component& child)
{
    addAndMakeVisible (child, -1); // -1 puts it in front of every child added before it
}

std::unique_ptr<juce::TextButton> CMBComponent::makeButton (const juce::String& name,
                                                            const juce::String& text,
                                                            const ControlDescription& description)
{
    auto button = std::make_unique<WithRightClickMenu<juce::TextButton>> (name, juce::String());
    addChild (*button);
    describe (*button, description);
    button->setButtonText (text);
    button->addListener (this);
    return button;
}

std::unique_ptr<juce::Label> CMBComponent::makeLabel (const juce::String& name, const juce::String& text,
                                                      float fontHeight, juce::Colour textColour,
                                                      std::unique_ptr<juce::Label> label)
{
    if (label == nullptr)
        label = std::make_unique<juce::Label>();

    label->setName (name);
    label->setText (text, juce::dontSendNotification);
    addChild (*label);
    label->setFont (juce::Font (fontHeight, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, textColour);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

std::unique_ptr<juce::Slider>
CMBComponent::makeSlider (const juce::String& name, const ControlDescription& description,
                          const session::ControlRange& range, juce::Slider::SliderStyle style,
                          juce::Slider::TextEntryBoxPosition textBox, std::unique_ptr<juce::Slider> slider)
{
    if (slider == nullptr)
        slider = std::make_unique<juce::Slider>();

    slider->setName (name);
    addChild (*slider);
    describe (*slider, description); // before the style makes the slider's text box and buttons
    slider->setRange (range.start, range.end, range.interval);
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (textBox, false, 80, 20);
    slider->addListener (this);
    return slider;
}
} // namespace velmora
