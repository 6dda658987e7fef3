// The bindings as people read them and as the settings file keeps them.
#include "MidiBindings.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace velmora::midi
{
namespace
{
// In the order of Control; the settings file depends on these words, so they never change.
constexpr const char* controlNames[controlCount] = { "master",  "peakWidth", "blend", "fileNumber",
                                                     "bandLow", "bandHigh",  "play",  "stop" };
constexpr std::string_view controllerWord = "cc";
constexpr std::string_view noteWord = "note";
constexpr std::string_view spaces = " \t\r\n\v\f";

struct Entry
{
    Control control;
    Source source;
};

std::optional<Control> controlNamed (std::string_view name)
{
    for (int i = 0; i < controlCount; ++i)
        if (name == controlNames[i])
            return static_cast<Control> (i);
    return {};
}

// Digits only (no sign, no space), within first..last.
std::optional<int> numberIn (std::string_view text, int first, int last)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return {};
    int number = 0;
    const auto end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, number);
    if (error != std::errc() || stop != end || number < first || number > last)
        return {};
    return number;
}

// Cuts text at the first separator: what comes before it is returned, text keeps the rest.
std::optional<std::string_view> cut (std::string_view& text, char separator)
{
    const auto at = text.find (separator);
    if (at == std::string_view::npos)
        return {};
    const auto before = text.substr (0, at);
    text.remove_prefix (at + 1);
    return before;
}

// "name=cc:CHANNEL:NUMBER" or "name=note:CHANNEL:NUMBER", channels counted from 1.
std::optional<Entry> readEntry (std::string_view text)
{
    const auto name = cut (text, '=');
    const auto kindWord = cut (text, ':');
    const auto channelText = cut (text, ':');
    if (! name || ! kindWord || ! channelText)
        return {};

    const auto control = controlNamed (*name);
    const auto channel = numberIn (*channelText, 1, 16);
    const auto number = numberIn (text, 0, 127);
    const bool controller = *kindWord == controllerWord;
    if (! control || ! channel || ! number || ! (controller || *kindWord == noteWord))
        return {};

    const auto kind = controller ? ControlEvent::Kind::controller : ControlEvent::Kind::note;
    return Entry { *control, { kind, *channel - 1, *number } };
}
} // namespace

const char* MidiBindings::nameOf (Control control)
{
    const auto index = static_cast<int> (control);
    return index >= 0 && index < controlCount ? controlNames[index] : "";
}

std::string MidiBindings::describe (const Source& source)
{
    const bool note = source.kind == ControlEvent::Kind::note;
    return (note ? "note " : "controller ") + std::to_string (source.number) + ", channel " +
           std::to_string (source.channel + 1);
}

std::string MidiBindings::save() const
{
    std::string text;
    for (int i = 0; i < controlCount; ++i)
    {
        if (! bindings[i])
            continue;
        const auto& source = *bindings[i];
        const bool note = source.kind == ControlEvent::Kind::note;
        if (! text.empty())
            text += ' ';
        text += controlNames[i];
        text += '=';
        text += note ? noteWord : controllerWord;
        text += ':' + std::to_string (source.channel + 1) + ':' + std::to_string (source.number);
    }
    return text;
}

MidiBindings MidiBindings::load (const std::string& text)
{
    MidiBindings loaded;
    std::string_view rest = text;
    while (true)
    {
        const auto start = rest.find_first_not_of (spaces);
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix (start);
        const auto length = std::min (rest.find_first_of (spaces), rest.size());
        // Entries are taken as learning takes them, so a later one wins over an earlier one.
        if (const auto entry = readEntry (rest.substr (0, length)))
            loaded.bind (entry->control, entry->source);
        rest.remove_prefix (length);
    }
    return loaded;
}
} // namespace velmora::midi
