#include "AudioSettings.h"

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

bool showAudioSettings (juce::Component& panel)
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
