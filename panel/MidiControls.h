#pragma once

#include "ControlDescriptions.h"
#include "WindowTitle.h"
#include "midi/AlsaSequencer.h"
#include "midi/MidiBindings.h"
#include "midi/MidiInbox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{
// The panel played from MIDI controllers: what reaches Velmora's JACK input (audio/JackClient's
// midi_in) and its ALSA sequencer port moves the control bound to it, exactly as a hand does (the
// same slider notification, the same click), one move per control per look however fast a knob
// turns. Learning binds the next controller or note to a control; bindings are shown in each
// control's description, remembered in the settings file with the MIDI sources chosen, and
// forgotten on request. Message thread only (JACK's thread reaches it through the inbox).
class MidiControls : private juce::Timer
{
public:
    // The components each control is moved through and described on: the band's two thumbs move
    // the band slider, and are described on their own accessible parts.
    struct Parts
    {
        juce::Slider& master;
        juce::Slider& peakWidth;
        juce::Slider& blend;
        juce::Slider& fileNumber;
        juce::Slider& band;
        juce::Component& bandLowerPart;
        juce::Component& bandUpperPart;
        juce::Button& play;
        juce::Button& stop;
    };

    MidiControls (Parts parts, WindowTitle& title);
    ~MidiControls() override;

    // The control a component moves: the band slider is its upper thumb, or its lower with
    // `lowerThumb` (as Shift moves it). None for a component that is no control.
    std::optional<midi::Control> controlOf (const juce::Component* component, bool lowerThumb) const;

    // The next controller move or note binds to the control; the title and a screen reader say
    // which control waits until then, or until cancelLearning (Escape).
    void learn (midi::Control control);
    void cancelLearning();
    bool isLearning() const { return bindings.learning().has_value(); }

    void forget (midi::Control control);
    void forgetAll();
    bool isBound (midi::Control control) const { return bindings.bindingOf (control).has_value(); }

    // "Learn MIDI control" and "Forget MIDI control" for the control, at the mouse.
    void showMenu (midi::Control control);

    // For the audio settings: every binding as "<control>: <source>", the MIDI sources there now
    // ("JACK: <port>", "ALSA: <client>: <port>") with whether each is chosen, and choosing one.
    std::vector<juce::String> bindingLines() const;
    struct Source
    {
        std::string line;
        bool chosen = false;
    };
    std::vector<Source> sources();
    void choose (const std::string& source, bool taken);

private:
    Parts parts;
    WindowTitle& title;
    midi::MidiBindings bindings;
    midi::MidiInbox jackInbox;                      // filled on JACK's thread
    midi::MidiInbox sequencerInbox;                 // filled here, from the sequencer, to coalesce alike
    std::unique_ptr<midi::AlsaSequencer> sequencer; // made once ALSA's messages go to Velmora's handler
    std::vector<int> watched;
    std::vector<std::string> chosenSources;

    void timerCallback() override;
    void take (midi::MidiInbox& inbox);
    void apply (const midi::Outcome& outcome);
    void connectChosenSources();
    void describeBindings();
    void remember();
    juce::Component& describedPart (midi::Control control) const;
    static const ControlDescription& descriptionOf (midi::Control control);
};
} // namespace velmora
