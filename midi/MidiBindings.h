#pragma once

#include "MidiParser.h"

#include <array>
#include <optional>
#include <string>

namespace velmora::midi
{
// The controls a MIDI message can bind to. Sliders take a position 0..1 of their range; Play and Stop are
// pressed.
enum class Control
{
    master,
    peakWidth,
    blend,
    fileNumber,
    bandLow,
    bandHigh,
    play,
    stop
};
inline constexpr int controlCount = 8;

struct Source // what a binding listens to
{
    ControlEvent::Kind kind = ControlEvent::Kind::controller;
    int channel = 0; // 0..15
    int number = 0;  // 0..127

    bool operator== (const Source& other) const
    {
        return kind == other.kind && channel == other.channel && number == other.number;
    }
    bool operator!= (const Source& other) const { return ! (*this == other); }
};

struct Outcome
{
    enum class Kind
    {
        nothing,
        learned,
        position,
        press
    };
    Kind kind = Kind::nothing;
    Control control {};
    double position = 0.0; // 0..1, for Kind::position
};

// Which MIDI source moves which control, and what each message asks of it. A source binds to one
// control at most and a control to one source at most.
class MidiBindings // message thread only in the program; plain value type
{
public:
    void learn (Control control); // the next controller move or note binds to it
    void cancelLearning();
    std::optional<Control> learning() const;

    // While learning: binds the event's source to the control waiting (any other binding of that
    // source, and the control's previous binding, go), returns learned. Otherwise: the control bound
    // to the event's source: a controller gives position = value / 127 (a slider bound to a note, or a
    // button bound to a controller: a button is pressed by a controller value >= 64 after one below 64
    // (a rising edge), a slider bound to a note moves to velocity/127); a note on a button gives press.
    // Unbound: nothing. A binding that has heard nothing counts as released, so that the first press
    // after a start is a press; the message that teaches a binding counts as heard.
    //
    // 14-bit controllers: for a binding on controller n in 0..31, controller n+32 on the same channel
    // is its least significant half; once one has been seen for that binding, positions are
    // (msb * 128 + lsb) / 16383, the MSB message clearing the LSB to 0 as the MIDI standard says.
    // Controller n+32 never binds by learning when controller n is bound on that channel, and
    // learning controller n unbinds controller n+32 there, so that no message is both a binding and
    // a half. A least significant half before any most significant one moves nothing: the slider
    // stays where it is rather than jump to its bottom.
    //
    // An event out of its fields' ranges (a note with velocity 0 among them) gives nothing and
    // learns nothing.
    Outcome take (const ControlEvent& event);

    void forget (Control control);
    void forgetAll();
    std::optional<Source> bindingOf (Control control) const;

    // A short text for people and screen readers: "controller 7, channel 1" / "note 60, channel 10"
    // (channels counted from 1 as musicians do).
    static std::string describe (const Source& source);

    // The bindings as one line of text for the settings file, and back: "master=cc:1:7
    // play=note:10:60", channels counted from 1. load() of damaged or foreign text binds nothing it
    // cannot read and never throws; it reads the entries in order as if each were learned, so
    // save(load(x)) is stable.
    std::string save() const;
    static MidiBindings load (const std::string& text);

    // The control's name as the settings file writes it ("master", "peakWidth", "blend",
    // "fileNumber", "bandLow", "bandHigh", "play", "stop").
    static const char* nameOf (Control control);

private:
    // What a binding has heard, for the 14-bit halves and the buttons' rising edges.
    struct Heard
    {
        std::optional<int> mostSignificant;
        int leastSignificant = 0;
        bool leastSignificantSeen = false;
        bool high = false;
    };

    // Binds as learning does; false, binding nothing, for the least significant half of a binding.
    bool bind (Control control, const Source& source);
    std::optional<Control> boundTo (const Source& source) const;
    std::optional<Control> pairedWith (const Source& source) const;
    Outcome move (Control control, int value, ControlEvent::Kind kind);
    Outcome refine (Control control, int value);
    static double positionFrom (const Heard& state);

    std::array<std::optional<Source>, controlCount> bindings;
    std::array<Heard, controlCount> heard;
    std::optional<Control> waiting;
};
} // namespace velmora::midi
