#include "AudioSettings.h"

#include "MidiControls.h"
#include "RememberedFolder.h"
#include "audio/AudioOutput.h"

namespace velmora
{
namespace
{
constexpr int defaultItem = 1;

juce::String fromUTF8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str(), (int) text.size());
}

// The list of devices, where the arrow keys choose and Return takes the choice (a combo box of its
// own would open its popup): Alt+Down, a click or a screen reader's "show menu" opens it.
struct DeviceList : juce::ComboBox
{
    DeviceList() : juce::ComboBox ("Output device:") {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::returnKey)
            return false;

        if (key == juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0))
        {
            showPopup();
            return true;
        }

        return juce::ComboBox::keyPressed (key);
    }
};

juce::String rateText (double rate)
{
    return rate > 0.0 ? "Rate: " + juce::String (juce::roundToInt (rate)) + " Hz" : juce::String();
}
} // namespace

juce::String bindingsText (const MidiControls& midi)
{
    const auto lines = midi.bindingLines();

    if (lines.empty())
        return "MIDI controls: none bound (Ctrl+L on a control learns one).";

    juce::StringArray all;

    for (const auto& line : lines)
        all.add (line);

    return "MIDI controls: " + all.joinIntoString ("; ") + ".";
}

bool showAudioSettings (juce::Component& panel, MidiControls& midi)
{
    const auto devices = refreshOutputDevices();
    const auto chosen = chosenOutputDevice();

    juce::AlertWindow dialog ("Audio settings", "Play sends the sound to the device chosen here.",
                              juce::MessageBoxIconType::NoIcon, &panel);
    DeviceList box;
    box.setSize (360, 24);
    // The alert draws the name above the list; a screen reader has the title as its name.
    box.setTitle ("Output device");

    // Item ids: the default first, then each device by its place in `devices`, then a choice that
    // is not there now.
    std::vector<std::string> lines { std::string() };
    std::vector<double> rates { 0.0 };
    box.addItem ("The sound system's default", defaultItem);

    for (const auto& device : devices)
        if (device.index == Pa_GetDefaultOutputDevice())
            rates[0] = device.defaultRate;

    std::string system;

    for (const auto& device : devices)
    {
        const auto colon = device.line.find (':');

        if (const auto thisSystem = device.line.substr (0, colon); thisSystem != system)
            box.addSectionHeading (fromUTF8 (system = thisSystem));

        lines.push_back (device.line);
        rates.push_back (device.defaultRate);
        box.addItem (fromUTF8 (device.line), (int) lines.size());
    }

    const bool chosenIsThere = std::find (lines.begin(), lines.end(), chosen) != lines.end();

    if (! chosenIsThere)
    {
        box.addSectionHeading ("Not there now");
        lines.push_back (chosen);
        rates.push_back (0.0);
        box.addItem (fromUTF8 (chosen) + " (not there now)", (int) lines.size());
    }

    // No name: the alert would draw it above the text.
    juce::Label rate ({}, {});
    rate.setSize (360, 24);
    dialog.addCustomComponent (&box);
    dialog.addCustomComponent (&rate);

    // For patchbay users, who connect Velmora's ports themselves.
    juce::ToggleButton connectJack ("Connect JACK's ports to the system's playback");
    connectJack.setSize (360, 24);
    connectJack.setToggleState (rememberedJackConnection(), juce::dontSendNotification);
    dialog.addCustomComponent (&connectJack);

    // MIDI: a check box a source, then the bindings and the button that forgets them.
    const auto midiSources = midi.sources();
    std::vector<std::unique_ptr<juce::ToggleButton>> sourceBoxes;

    for (const auto& source : midiSources)
    {
        auto box = std::make_unique<juce::ToggleButton> ("Take MIDI from " + fromUTF8 (source.line));
        box->setSize (360, 24);
        box->setToggleState (source.chosen, juce::dontSendNotification);
        dialog.addCustomComponent (box.get());
        sourceBoxes.push_back (std::move (box));
    }

    juce::Label bindings ({}, bindingsText (midi));
    bindings.setSize (360, 48);
    bindings.setMinimumHorizontalScale (1.0f);
    dialog.addCustomComponent (&bindings);
    juce::TextButton forgetAll ("Forget all MIDI controls");
    forgetAll.setSize (200, 24);
    forgetAll.onClick = [&]
    {
        midi.forgetAll();
        bindings.setText (bindingsText (midi), juce::sendNotification);
        juce::AccessibilityHandler::postAnnouncement ("All MIDI controls forgotten",
                                                      juce::AccessibilityHandler::AnnouncementPriority::high);
    };
    dialog.addCustomComponent (&forgetAll);

    const auto showRate = [&]
    {
        const auto index = (size_t) juce::jmax (0, box.getSelectedId() - 1);
        rate.setText (index < rates.size() ? rateText (rates[index]) : juce::String(),
                      juce::sendNotification);
    };
    box.onChange = showRate;
    box.setSelectedId ((int) (std::find (lines.begin(), lines.end(), chosen) - lines.begin()) + 1,
                       juce::dontSendNotification);
    showRate();

    dialog.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The arrow keys choose at once; Return takes the choice.
    juce::Component::SafePointer<juce::ComboBox> list (&box);
    juce::MessageManager::callAsync (
        [list]
        {
            if (list != nullptr && list->isShowing())
                list->grabKeyboardFocus();
        });

    const bool taken = dialog.runModalLoop() == 1;
    const auto selected = (size_t) juce::jmax (0, box.getSelectedId() - 1);

    if (taken)
        for (size_t i = 0; i < midiSources.size(); ++i)
            if (sourceBoxes[i]->getToggleState() != midiSources[i].chosen)
                midi.choose (midiSources[i].line, sourceBoxes[i]->getToggleState());

    // Taken when Velmora's JACK ports are next made; connections standing now are left as they are.
    if (taken && connectJack.getToggleState() != rememberedJackConnection())
    {
        rememberJackConnection (connectJack.getToggleState());
        connectJackToPlayback (connectJack.getToggleState());
    }

    if (! taken || selected >= lines.size() || lines[selected] == chosen)
        return false;

    // The sound, if it plays, moves to the new device at once, from where it was.
    const bool playing = isPlaying();

    if (playing)
        stopPlayback();

    chooseOutputDevice (lines[selected]);
    rememberOutputDevice (lines[selected]);

    if (playing)
        startPlayback();

    return true;
}
} // namespace velmora
