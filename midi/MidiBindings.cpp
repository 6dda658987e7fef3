/*
 * Turns control events into learned bindings, slider positions and button presses. take() drops
 * events out of range, offers the rest to the control that is waiting to learn, and otherwise
 * looks for a binding on the source itself or on the controller whose fine half it is. Bindings
 * and what each has heard lie in two arrays under the same control index, and forget() clears both
 * together, so a new source never inherits the old one's values.
 */
#include "MidiBindings.h"

namespace velmora::midi
{
namespace
{
// A controller below this has a least significant half this far above it.
constexpr int pairedControllers = 32;
constexpr int buttonThreshold = 64;

size_t indexOf (Control control)
{
    return static_cast<size_t> (control);
}

bool isControl (Control control)
{
    // Compared as a number because a cast can give the enum a value outside its names, which would
    // index past the arrays.
    const auto index = static_cast<int> (control);
    return index >= 0 && index < controlCount;
}

bool isButton (Control control)
{
    return control == Control::play || control == Control::stop;
}

bool inRange (const ControlEvent& event)
{
    const int lowestValue = event.kind == ControlEvent::Kind::note ? 1 : 0;
    const bool knownKind =
        event.kind == ControlEvent::Kind::note || event.kind == ControlEvent::Kind::controller;
    return knownKind && event.channel >= 0 && event.channel <= 15 && event.number >= 0 &&
           event.number <= 127 && event.value >= lowestValue && event.value <= 127;
}

Outcome pressOf (Control control)
{
    return { Outcome::Kind::press, control };
}

Outcome positionOf (Control control, double position)
{
    return { Outcome::Kind::position, control, position };
}
} // namespace

void MidiBindings::learn (Control control)
{
    if (isControl (control))
        waiting = control;
}

void MidiBindings::cancelLearning()
{
    waiting.reset();
}

std::optional<Control> MidiBindings::learning() const
{
    return waiting;
}

Outcome MidiBindings::take (const ControlEvent& event)
{
    if (! inRange (event))
        return {};

    const Source source { event.kind, event.channel, event.number };
    // When bind() refuses a fine half, `waiting` stays set and the event goes on below to refine
    // the slider it belongs to.
    if (waiting && bind (*waiting, source))
    {
        const Control control = *waiting;
        waiting.reset();
        if (source.kind == ControlEvent::Kind::controller)
        {
            // The controller is where the message says: a least significant half may follow it,
            // and a button held down while it was learned is not pressed until it is let go.
            auto& state = heard[indexOf (control)];
            // Must come after bind(), which has emptied this record. Learned at 100, a following
            // fine half of 5 gives (100 * 128 + 5) / 16383, about 0.78.
            state.mostSignificant = event.value;
            state.high = event.value >= buttonThreshold;
        }
        return { Outcome::Kind::learned, control };
    }

    if (const auto control = boundTo (source))
        return move (*control, event.value, source.kind);
    if (const auto control = pairedWith (source))
        return refine (*control, event.value);
    return {};
}

Outcome MidiBindings::move (Control control, int value, ControlEvent::Kind kind)
{
    // Notes bypass the heard state: each note-on for a button is a press, with no release needed
    // between them.
    if (kind == ControlEvent::Kind::note)
        return isButton (control) ? pressOf (control) : positionOf (control, value / 127.0);

    auto& state = heard[indexOf (control)];
    if (isButton (control))
    {
        // The values 10, 90, 100, 20, 70 press twice, at 90 and at 70.
        const bool wasHigh = state.high;
        state.high = value >= buttonThreshold;
        return (state.high && ! wasHigh) ? pressOf (control) : Outcome {};
    }

    state.mostSignificant = value;
    // A fine half kept from the previous position would otherwise be added to the new coarse
    // value.
    state.leastSignificant = 0;
    return positionOf (control, positionFrom (state));
}

Outcome MidiBindings::refine (Control control, int value)
{
    if (isButton (control))
        return {};

    auto& state = heard[indexOf (control)];
    // Remembered even when no coarse value has come yet: the next coarse one clears the half but
    // is already scaled as 14 bits.
    state.leastSignificant = value;
    state.leastSignificantSeen = true;
    if (! state.mostSignificant)
        return {};
    return positionOf (control, positionFrom (state));
}

double MidiBindings::positionFrom (const Heard& state)
{
    // Coarse 64 alone gives 64 / 127, about 0.504; once a fine half has been seen, 64 and 0 give
    // 8192 / 16383, about 0.500. Full scale, 127 and 127, is 16383 and so exactly 1.
    const int coarse = state.mostSignificant.value_or (0);
    if (! state.leastSignificantSeen)
        return coarse / 127.0;
    return (coarse * 128 + state.leastSignificant) / 16383.0;
}

bool MidiBindings::bind (Control control, const Source& source)
{
    // Tested before anything is forgotten, so a refusal leaves the existing bindings as they were.
    if (! isControl (control) || pairedWith (source))
        return false;

    const bool pairs = source.kind == ControlEvent::Kind::controller && source.number < pairedControllers;
    const Source leastSignificantHalf { source.kind, source.channel, source.number + pairedControllers };
    // Runs through all controls without stopping, since controller 7 may displace two bindings:
    // one on 7 and one on 39.
    for (int i = 0; i < controlCount; ++i)
        if (bindings[i] == source || (pairs && bindings[i] == leastSignificantHalf))
            forget (static_cast<Control> (i));

    forget (control);
    bindings[indexOf (control)] = source;
    return true;
}

std::optional<Control> MidiBindings::boundTo (const Source& source) const
{
    for (int i = 0; i < controlCount; ++i)
        if (bindings[i] == source)
            return static_cast<Control> (i);
    return {};
}

std::optional<Control> MidiBindings::pairedWith (const Source& source) const
{
    // Controller 39 is looked up as 7; numbers below 32 or from 64 up are nobody's fine half.
    if (source.kind != ControlEvent::Kind::controller || source.number < pairedControllers ||
        source.number >= 2 * pairedControllers)
        return {};
    return boundTo ({ source.kind, source.channel, source.number - pairedControllers });
}

void MidiBindings::forget (Control control)
{
    if (! isControl (control))
        return;
    bindings[indexOf (control)].reset();
    heard[indexOf (control)] = {};
}

void MidiBindings::forgetAll()
{
    // `waiting` is left alone, so a control that is learning still takes the next event.
    bindings = {};
    heard = {};
}

std::optional<Source> MidiBindings::bindingOf (Control control) const
{
    if (! isControl (control))
        return {};
    return bindings[indexOf (control)];
}
} // namespace velmora::midi
