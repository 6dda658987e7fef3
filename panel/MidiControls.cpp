/*
 * Moves the panel's sliders and buttons from incoming MIDI and keeps the bindings and chosen
 * sources in the settings. JACK and ALSA events each go through an inbox, then through the
 * bindings, which turn an event into an outcome: a binding learned, a button press or a slider
 * position. Applying the outcome touches the components, on the message thread. A timer keeps
 * looking for a JACK server and reconnects the chosen sources once one is joined. Every change to
 * the bindings also refreshes the components' descriptions and is saved.
 */
#include "MidiControls.h"

#include "BandThumbs.h"
#include "RememberedFolder.h"
#include "audio/JackClient.h"
#include "audio/LibraryMessages.h"

#include <algorithm>

namespace velmora
{
namespace
{
// How often a JACK server that was not there (or went) is looked for, so that MIDI comes in
// whenever one runs. A look without a server is one refused connection.
constexpr int jackLooksPerMinute = 20;
// Marks a source line as JACK's, both in the list shown and in the remembered choices. With
// another prefix, remembered JACK lines would be handed to the ALSA sequencer instead.
constexpr const char* jackSourcePrefix = "JACK: ";

juce::String fromUTF8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str(), (int) text.size());
}
} // namespace

MidiControls::MidiControls (Parts partsToMove, WindowTitle& windowTitle)
    : parts (partsToMove), title (windowTitle)
{
    // Both are read before anything is connected: connectChosenSources below works from this list,
    // and the first event needs the bindings.
    bindings = midi::MidiBindings::load (rememberedMidiBindings());
    chosenSources = rememberedMidiSources();
    describeBindings();

    quietenSoundLibraries();
    sequencer = std::make_unique<midi::AlsaSequencer>();
    // The inbox is handed over before joining, so that a client that opens here already has
    // somewhere to put its MIDI.
    jackClient.sendMidiTo (&jackInbox);
    jackClient.join();

    // A negative descriptor means there is nothing to watch; the destructor makes the same test
    // before it unregisters.
    if (jackInbox.wakeDescriptor() >= 0)
        juce::LinuxEventLoop::registerFdCallback (jackInbox.wakeDescriptor(),
                                                  [this] (int) { take (jackInbox); });

    for (const int fd : sequencer->pollDescriptors())
    {
        // Kept so that the destructor unregisters exactly the descriptors registered here.
        watched.push_back (fd);
        juce::LinuxEventLoop::registerFdCallback (
            fd,
            [this] (int)
            {
                // Everything the sequencer has waiting goes into the inbox first and is applied
                // afterwards, so a burst from one knob can end as one move.
                sequencer->take ([this] (const midi::ControlEvent& event) { sequencerInbox.put (event); });
                take (sequencerInbox);
            });
    }

    connectChosenSources();
    // 60 * 1000 / 20 gives a look every 3000 ms.
    startTimer (60 * 1000 / jackLooksPerMinute);
}

MidiControls::~MidiControls()
{
    // The timer and the descriptor callbacks all use this object, so they go before its members
    // do.
    stopTimer();

    for (const int fd : watched)
        juce::LinuxEventLoop::unregisterFdCallback (fd);

    if (jackInbox.wakeDescriptor() >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (jackInbox.wakeDescriptor());

    // JACK's thread may be putting into the inbox that goes with this object.
    jackClient.close();
    // The client is not a member and lives on, so it must not keep a pointer to this object's
    // inbox.
    jackClient.sendMidiTo (nullptr);
}

void MidiControls::timerCallback()
{
    // A server that stopped while nothing played leaves a dead client behind until someone looks:
    // closed here, so that the next look joins the server when it is back. While JACK plays, the
    // look at the sound (panel/PlaybackWatch) takes it, and says why the sound stopped.
    if (! jackClient.isPlaying())
        jackClient.takeShutdown();

    // An open client is left alone. After a fresh join, the connections to the chosen sources have
    // to be made again, as the new client starts without them.
    if (! jackClient.isOpen() && jackClient.join())
        connectChosenSources();
}

// lowerThumb counts only for the band slider itself; the two accessible parts name their own thumb
// whatever it says. A null component matches nothing and gives nullopt.
std::optional<midi::Control> MidiControls::controlOf (const juce::Component* component, bool lowerThumb) const
{
    using midi::Control;

    if (component == &parts.master)
        return Control::master;
    if (component == &parts.peakWidth)
        return Control::peakWidth;
    if (component == &parts.blend)
        return Control::blend;
    // A direct child counts as well, so the control is still found while the focus is in the
    // slider's text box.
    if (component == &parts.fileNumber ||
        (component != nullptr && component->getParentComponent() == &parts.fileNumber))
        return Control::fileNumber;
    if (component == &parts.band)
        return lowerThumb ? Control::bandLow : Control::bandHigh;
    if (component == &parts.bandLowerPart)
        return Control::bandLow;
    if (component == &parts.bandUpperPart)
        return Control::bandHigh;
    if (component == &parts.play)
        return Control::play;
    if (component == &parts.stop)
        return Control::stop;

    return std::nullopt;
}

void MidiControls::learn (midi::Control control)
{
    // Nothing is bound yet: the bindings only note which control waits. The next suitable event
    // comes back through apply as a learned outcome, which clears the title.
    bindings.learn (control);
    title.showWaiting ("move a MIDI control for " + juce::String (descriptionOf (control).title) +
                       " (Escape cancels)");
}

void MidiControls::cancelLearning()
{
    // Without this, a cancel with nothing waiting would still be announced.
    if (! isLearning())
        return;

    bindings.cancelLearning();
    title.showWaiting ({});
    juce::AccessibilityHandler::postAnnouncement ("MIDI learning cancelled",
                                                  juce::AccessibilityHandler::AnnouncementPriority::high);
}

void MidiControls::forget (midi::Control control)
{
    // The descriptions and the settings file are both made from the bindings, so each change to
    // them is followed by describeBindings and remember.
    bindings.forget (control);
    describeBindings();
    remember();
}

void MidiControls::forgetAll()
{
    bindings.forgetAll();
    describeBindings();
    remember();
}

void MidiControls::showMenu (midi::Control control)
{
    juce::PopupMenu menu;
    // The menu is asynchronous and its items run after this method has returned, so they capture
    // the control by value.
    menu.addItem ("Learn MIDI control", [this, control] { learn (control); });
    menu.addItem ("Forget MIDI control", isBound (control), false, [this, control] { forget (control); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&describedPart (control)));
}

void MidiControls::take (midi::MidiInbox& inbox)
{
    // The bindings decide what each event means, whether it completes a learning or moves a
    // control that is already bound.
    inbox.take ([this] (const midi::ControlEvent& event) { apply (bindings.take (event)); });
}

void MidiControls::apply (const midi::Outcome& outcome)
{
    using midi::Control;
    using Kind = midi::Outcome::Kind;

    if (outcome.kind == Kind::learned)
    {
        const auto source = bindings.bindingOf (outcome.control);
        title.showWaiting ({});
        juce::AccessibilityHandler::postAnnouncement (
            juce::String (descriptionOf (outcome.control).title) + " follows MIDI " +
                fromUTF8 (source ? midi::MidiBindings::describe (*source) : std::string()),
            juce::AccessibilityHandler::AnnouncementPriority::high);
        // A new binding may have changed more than one control's source, so all the descriptions
        // are written again rather than this one's.
        describeBindings();
        remember();
        return;
    }

    if (outcome.kind == Kind::press)
    {
        (outcome.control == Control::stop ? parts.stop : parts.play).triggerClick();
        return;
    }

    // Any other kind, such as an event that no control is bound to, leaves the panel as it is.
    if (outcome.kind != Kind::position)
        return;

    // As the slider's own drag and the OSC messages move it: snapped to its steps, then the
    // notification that every move takes.
    const auto position = std::clamp (outcome.position, 0.0, 1.0);

    // One slider carries both band thumbs, so a plain setValue would not say which to move. The
    // position is a share of the slider's length: 0.0 is its low end, 1.0 its high end, and 1.2
    // has been clamped to 1.0.
    if (outcome.control == Control::bandLow || outcome.control == Control::bandHigh)
    {
        moveBandThumb (parts.band,
                       outcome.control == Control::bandLow ? BandThumbKind::lower : BandThumbKind::upper,
                       parts.band.proportionOfLengthToValue (position));
        return;
    }

    // Play and stop have no slider; a position for them ends as nullptr and does nothing.
    juce::Slider* slider = outcome.control == Control::master       ? &parts.master
                           : outcome.control == Control::peakWidth  ? &parts.peakWidth
                           : outcome.control == Control::blend      ? &parts.blend
                           : outcome.control == Control::fileNumber ? &parts.fileNumber
                                                                    : nullptr;

    if (slider != nullptr)
        slider->setValue (
            slider->snapValue (slider->proportionOfLengthToValue (position), juce::Slider::notDragging),
            juce::sendNotificationAsync);
}

std::vector<juce::String> MidiControls::bindingLines() const
{
    std::vector<juce::String> lines;

    // Counting through the enum like this needs midi::Control's values to run from 0 to
    // controlCount - 1 without gaps.
    for (int c = 0; c < midi::controlCount; ++c)
        if (const auto source = bindings.bindingOf ((midi::Control) c))
            lines.push_back (juce::String (descriptionOf ((midi::Control) c).title) + ": " +
                             fromUTF8 (midi::MidiBindings::describe (*source)));

    return lines;
}

std::vector<MidiControls::Source> MidiControls::sources()
{
    std::vector<Source> found;
    const auto isChosen = [this] (const std::string& line)
    { return std::find (chosenSources.begin(), chosenSources.end(), line) != chosenSources.end(); };

    // Only ports present now are listed. A chosen source that is unplugged is missing here but
    // stays in chosenSources, and so in the settings.
    for (const auto& port : jackClient.midiSources())
        found.push_back ({ jackSourcePrefix + port, isChosen (jackSourcePrefix + port) });

    for (const auto& line : sequencer->sources())
        found.push_back ({ line, isChosen (line) });

    return found;
}

void MidiControls::choose (const std::string& source, bool taken)
{
    // The find keeps each line in the list at most once, and makes unchoosing an absent source
    // harmless.
    const auto at = std::find (chosenSources.begin(), chosenSources.end(), source);

    if (taken && at == chosenSources.end())
        chosenSources.push_back (source);
    else if (! taken && at != chosenSources.end())
        chosenSources.erase (at);

    rememberMidiSources (chosenSources);

    // A source no longer chosen stays connected until the next start: a patchbay may have made
    // that connection too, and only the user knows whose it is.
    if (taken)
        connectChosenSources();
}

void MidiControls::connectChosenSources()
{
    for (const auto& source : chosenSources)
    {
        // rfind from position 0 can match only at the start, so this tests for the prefix. "JACK:
        // synth:out" loses its first 6 characters and "synth:out" is connected; a line without the
        // prefix goes whole to the sequencer. Each call goes through all chosen sources, including
        // those connected earlier.
        if (source.rfind (jackSourcePrefix, 0) == 0)
            jackClient.connectMidiSource (source.substr (std::string (jackSourcePrefix).size()));
        else
            sequencer->connect (source);
    }
}

void MidiControls::describeBindings()
{
    for (int c = 0; c < midi::controlCount; ++c)
    {
        const auto control = (midi::Control) c;
        // Starts from the fixed description every time, so an old MIDI sentence is replaced, or
        // dropped once forgotten, and never piles up.
        juce::String text = descriptionOf (control).description;

        if (const auto source = bindings.bindingOf (control))
            text << " MIDI: " << fromUTF8 (midi::MidiBindings::describe (*source)) << ".";

        describedPart (control).setDescription (text);
    }
}

void MidiControls::remember()
{
    rememberMidiBindings (bindings.save());
}

juce::Component& MidiControls::describedPart (midi::Control control) const
{
    using midi::Control;
    // Indexed by midi::Control, so the rows must follow its order. The assert stops the build once
    // stop is no longer the last control; one inserted before it needs its row added here and in
    // descriptionOf by hand.
    juce::Component* const all[midi::controlCount] = { &parts.master,        &parts.peakWidth,
                                                       &parts.blend,         &parts.fileNumber,
                                                       &parts.bandLowerPart, &parts.bandUpperPart,
                                                       &parts.play,          &parts.stop };
    static_assert ((int) Control::stop == midi::controlCount - 1);
    return *all[(size_t) control];
}

const ControlDescription& MidiControls::descriptionOf (midi::Control control)
{
    // In midi::Control's order.
    static const ControlDescription* const descriptions[midi::controlCount] = {
        &controls::master,    &controls::peakWidth, &controls::blend, &controls::fileNumber,
        &controls::bandLower, &controls::bandUpper, &controls::play,  &controls::stop
    };
    return *descriptions[(size_t) control];
}
} // namespace velmora
