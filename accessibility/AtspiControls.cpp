/*
 * Answers AT-SPI's Action, Value and Text calls for controls, reading the live JUCE accessibility
 * handlers when a call arrives. sd-bus first runs a `findControl` lookup for the path; the object
 * it stores in `found` then reaches the table's handler, which gets the control back through
 * `controlOf`. Reads are answered on the spot, and so is a caret move, while presses and value
 * sets are handed to `detail::requests()` and take effect later. The tree and the request queue
 * are shared through `detail`, so both must be in place before the bus delivers calls.
 */
#include "AtspiInterfaces.h"

#include <systemd/sd-bus.h>

#include <cmath>

namespace velmora::accessibility
{
namespace
{
// The lookup sd-bus runs before it uses a table: 0 says the object does not have the interface, 1
// says it does and hands `found` to the handlers as their user data. `has` is a template argument,
// so each interface gets its own lookup function without needing user data to tell them apart.
template <bool (*has) (const juce::AccessibilityHandler&)>
int findControl (sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*)
{
    auto* object = detail::tree().find (path);
    auto* handler = object != nullptr ? AccessibleTree::handlerOf (*object) : nullptr;

    if (handler == nullptr || ! has (*handler))
        return 0;

    *found = object;
    return 1;
}

// Uses the same list that the Action handlers index, so an object offers Action only while there
// is at least one action to name.
bool hasActions (const juce::AccessibilityHandler& handler)
{
    return ! actionsOf (handler).empty();
}

// Returns a reference because `findControl` has already turned away paths without an object or a
// handler. Use it only with a `found` that came through that lookup.
juce::AccessibilityHandler& controlOf (void* found)
{
    return *detail::controlOf (found);
}

// Action -------------------------------------------------------------------------------------

int getActionCount (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                    sd_bus_error*)
{
    return sd_bus_message_append (reply, "i", (int32_t) actionsOf (controlOf (found)).size());
}

// The action a call names by index, or an error for the caller.
const std::pair<std::string, juce::AccessibilityActionType>*
actionAt (sd_bus_message* call, void* found,
          std::vector<std::pair<std::string, juce::AccessibilityActionType>>& actions, sd_bus_error* error)
{
    // Starts out of range, so an index that was never read cannot pass for the first action.
    int32_t index = -1;

    if (sd_bus_message_read (call, "i", &index) < 0)
        return nullptr;

    // The caller owns the vector because the returned pointer points into it: it must stay alive
    // and unchanged for as long as the action is used.
    actions = actionsOf (controlOf (found));

    // The negative test comes first, since a negative index cast to `size_t` would become a huge
    // number. With two actions, 0 and 1 pass and 2 is refused.
    if (index < 0 || (size_t) index >= actions.size())
    {
        // sd-bus prefers an error that is set here to the bare -EINVAL the callers return, so the
        // client sees this text.
        sd_bus_error_set (error, SD_BUS_ERROR_INVALID_ARGS, "no action at that index");
        return nullptr;
    }

    return &actions[(size_t) index];
}

// Serves GetLocalizedName as well as GetName, so both give the same string.
int getActionName (sd_bus_message* call, void* found, sd_bus_error* error)
{
    std::vector<std::pair<std::string, juce::AccessibilityActionType>> actions;
    const auto* action = actionAt (call, found, actions, error);
    return action == nullptr ? -EINVAL : sd_bus_reply_method_return (call, "s", action->first.c_str());
}

int getActionDescription (sd_bus_message* call, void* found, sd_bus_error* error)
{
    std::vector<std::pair<std::string, juce::AccessibilityActionType>> actions;
    // The action only proves the index valid; the text is the control's own description, the same
    // for each of its actions.
    const auto* action = actionAt (call, found, actions, error);
    return action == nullptr
               ? -EINVAL
               : sd_bus_reply_method_return (call, "s", controlOf (found).getDescription().toRawUTF8());
}

int getKeyBinding (sd_bus_message* call, void* found, sd_bus_error* error)
{
    std::vector<std::pair<std::string, juce::AccessibilityActionType>> actions;
    const auto* action = actionAt (call, found, actions, error);
    return action == nullptr ? -EINVAL : sd_bus_reply_method_return (call, "s", "");
}

int getActions (sd_bus_message* call, void* found, sd_bus_error*)
{
    sd_bus_message* reply = nullptr;
    // `r` carries the first failure through the steps below: once it is negative the remaining
    // steps are skipped, yet control still reaches the unref at the end.
    int r = sd_bus_message_new_method_return (call, &reply);
    r = r < 0 ? r : sd_bus_message_open_container (reply, 'a', "(sss)");

    for (const auto& action : actionsOf (controlOf (found)))
        r = r < 0 ? r
                  : sd_bus_message_append (reply, "(sss)", action.first.c_str(),
                                           controlOf (found).getDescription().toRawUTF8(), "");

    r = r < 0 ? r : sd_bus_message_close_container (reply);
    // With a null bus, sd-bus sends the reply on the bus the message belongs to.
    r = r < 0 ? r : sd_bus_send (nullptr, reply, nullptr);
    // Sending takes its own reference, so ours is dropped on success and on failure alike; if the
    // reply was never created, unref accepts the null.
    sd_bus_message_unref (reply);
    return r;
}

// Only the index is checked here. `press` keeps its own reference to the call and replies later,
// or replies false at once when too many presses are waiting.
int doAction (sd_bus_message* call, void* found, sd_bus_error* error)
{
    std::vector<std::pair<std::string, juce::AccessibilityActionType>> actions;
    const auto* action = actionAt (call, found, actions, error);

    if (action == nullptr)
        return -EINVAL;

    // Answered when carried out: a press that cannot be taken then is refused then.
    detail::requests().press (call, controlOf (found), action->second);
    // A positive result tells sd-bus that the call is taken care of, though no reply may have been
    // sent yet; with 0 it would go on looking for another handler.
    return 1;
}

// sd-bus keeps a pointer to the table instead of copying it, so it must outlive the bus. The
// signature strings have to match what each handler reads and appends, because the compiler does
// not check them against each other.
const sd_bus_vtable actionTable[] = {
    SD_BUS_VTABLE_START (0),
    SD_BUS_PROPERTY ("NActions", "i", getActionCount, 0, 0),
    SD_BUS_METHOD ("GetDescription", "i", "s", getActionDescription, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetName", "i", "s", getActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetLocalizedName", "i", "s", getActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetKeyBinding", "i", "s", getKeyBinding, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetActions", "", "a(sss)", getActions, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("DoAction", "i", "b", doAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END
};

// Value --------------------------------------------------------------------------------------

juce::AccessibilityValueInterface& valueOf (void* found)
{
    return *controlOf (found).getValueInterface();
}

int getMinimum (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                sd_bus_error*)
{
    return sd_bus_message_append (reply, "d", valueOf (found).getRange().getMinimumValue());
}

int getMaximum (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                sd_bus_error*)
{
    return sd_bus_message_append (reply, "d", valueOf (found).getRange().getMaximumValue());
}

int getIncrement (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                  sd_bus_error*)
{
    return sd_bus_message_append (reply, "d", valueOf (found).getRange().getInterval());
}

int getCurrent (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                sd_bus_error*)
{
    return sd_bus_message_append (reply, "d", valueOf (found).getCurrentValue());
}

int getValueText (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                  sd_bus_error*)
{
    // The temporary string lives until the end of the full expression, and sd-bus copies the text
    // while appending, so the raw pointer is good for long enough.
    return sd_bus_message_append (reply, "s", valueOf (found).getCurrentValueAsString().toRawUTF8());
}

// A value set from outside moves the control as the user would, through its own handler (a
// slider's drag, with its snapping, range and notification), in the window's turn.
int setCurrent (sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* found,
                sd_bus_error* error)
{
    double newValue = 0.0;

    if (const int r = sd_bus_message_read (value, "d", &newValue); r < 0)
        return r;

    auto& handler = controlOf (found);
    auto& control = valueOf (found);

    // NaN must stop here: it compares false with both ends of a range, so the clamp in
    // `ControlRequests::applyValues` would let it through to the control.
    if (! std::isfinite (newValue))
        return sd_bus_error_set (error, SD_BUS_ERROR_INVALID_ARGS, "the value is not a finite number");

    // Tested now so that the client gets an error, and again when the value is applied, since a
    // dialog may have opened in between.
    if (control.isReadOnly() || ! detail::isReachable (handler))
        return sd_bus_error_set (error, SD_BUS_ERROR_ACCESS_DENIED, "the control cannot be changed now");

    // Only queued: 0 means accepted, and CurrentValue can still read as the old value just
    // afterwards. Sets for one control that arrive before the queue runs collapse into the last,
    // so 0.2 followed by 0.7 applies 0.7 alone. Range is no reason for refusal: 5 on a control
    // from 0 to 1 is later clamped to 1.
    detail::requests().setValue (handler, newValue);
    return 0;
}

const sd_bus_vtable valueTable[] = { SD_BUS_VTABLE_START (0),
                                     SD_BUS_PROPERTY ("MinimumValue", "d", getMinimum, 0, 0),
                                     SD_BUS_PROPERTY ("MaximumValue", "d", getMaximum, 0, 0),
                                     SD_BUS_PROPERTY ("MinimumIncrement", "d", getIncrement, 0, 0),
                                     SD_BUS_WRITABLE_PROPERTY ("CurrentValue", "d", getCurrent, setCurrent, 0,
                                                               SD_BUS_VTABLE_UNPRIVILEGED),
                                     SD_BUS_PROPERTY ("Text", "s", getValueText, 0, 0),
                                     SD_BUS_VTABLE_END };

// Text ---------------------------------------------------------------------------------------
// Offsets count characters (code points), as AT-SPI's do and as juce::String's do.

juce::String textOfCall (void* found)
{
    return textOf (controlOf (found));
}

int getCharacterCount (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                       sd_bus_error*)
{
    // Counts characters, not the bytes of the UTF-8 that is sent: "é" is one character but two
    // bytes.
    return sd_bus_message_append (reply, "i", (int32_t) textOfCall (found).length());
}

int getCaretOffset (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                    sd_bus_error*)
{
    // The lookup goes by `hasText`, while a caret needs the text interface, so a control without
    // one reports 0.
    auto* text = controlOf (found).getTextInterface();
    return sd_bus_message_append (reply, "i",
                                  (int32_t) (text != nullptr ? text->getTextInsertionOffset() : 0));
}

int getText (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t start = 0, end = 0;

    if (const int r = sd_bus_message_read (call, "ii", &start, &end); r < 0)
        return r;

    const auto text = textOfCall (found);
    const int length = text.length();

    // An end of -1 means the end of the text.
    if (end < 0 || end > length)
        end = length;

    // `end` has to be settled first, as it is the upper limit for `start`. In "Volume", 2 and -1
    // become 2 and 6 and give "lume"; 5 and 3 become 3 and 3 and give an empty string, not an
    // error.
    start = juce::jlimit (0, (int) end, (int) start);
    return sd_bus_reply_method_return (call, "s", text.substring (start, end).toRawUTF8());
}

// The span around an offset: a character, the word (by spaces) or, for every coarser unit, the
// whole text, which is one line in every text this program shows.
juce::Range<int> spanAt (const juce::String& text, int offset, uint32_t unit, bool byBoundary)
{
    const int length = text.length();
    offset = juce::jlimit (0, length, offset);

    const bool character = unit == 0;
    // The two families of calls number their units differently: 2 is still a word when
    // `byBoundary` is set, but means the whole text otherwise.
    const bool word = byBoundary ? (unit == 1 || unit == 2) : unit == 1;

    // At the end of the text the span is empty, because there is no character after the last one.
    if (character)
        return { offset, juce::jmin (length, offset + 1) };

    if (! word)
        return { 0, length };

    // In "Low cut", offset 1 gives 0 to 4, "Low " with its space, and offset 4 gives 4 to 7.
    // Offset 3, the space itself, also gives 0 to 4, because the walk back looks at the character
    // before the offset.
    int start = offset, end = offset;

    while (start > 0 && ! juce::CharacterFunctions::isWhitespace (text[start - 1]))
        --start;

    while (end < length && ! juce::CharacterFunctions::isWhitespace (text[end]))
        ++end;

    // The blanks after a word belong to it, so its end is where the next word starts;
    // `getTextAround` relies on this when it steps forward from a span's end.
    while (end < length && juce::CharacterFunctions::isWhitespace (text[end]))
        ++end;

    return { start, end };
}

// The offsets sent are character positions in the full text, not byte positions in the UTF-8
// string beside them.
int replySpan (sd_bus_message* call, const juce::String& text, juce::Range<int> span)
{
    return sd_bus_reply_method_return (call, "sii",
                                       text.substring (span.getStart(), span.getEnd()).toRawUTF8(),
                                       span.getStart(), span.getEnd());
}

// Finds the span at the offset, then for -1 or 1 takes the neighbour by asking again just before
// its start or at its end. In "Low cut" with words, offset 5 lies in 4 to 7, so the one before is
// found from 3 and is "Low "; after offset 1 comes 4 to 7, "cut".
template <int direction, bool byBoundary>
int getTextAround (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t offset = 0;
    uint32_t unit = 0;

    if (const int r = sd_bus_message_read (call, "iu", &offset, &unit); r < 0)
        return r;

    const auto text = textOfCall (found);
    auto span = spanAt (text, offset, unit, byBoundary);

    // The edges are tested because `spanAt` clamps its offset and would return the first or last
    // span again. Before the first span the answer is empty at 0, after the last it is empty at
    // the text's length; whole-text units therefore have no neighbours.
    if (direction < 0)
        span =
            span.getStart() > 0 ? spanAt (text, span.getStart() - 1, unit, byBoundary) : juce::Range<int>();
    else if (direction > 0)
        span = span.getEnd() < text.length() ? spanAt (text, span.getEnd(), unit, byBoundary)
                                             : juce::Range<int> (text.length(), text.length());

    return replySpan (call, text, span);
}

int getCharacterAtOffset (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t offset = 0;

    if (const int r = sd_bus_message_read (call, "i", &offset); r < 0)
        return r;

    const auto text = textOfCall (found);
    // An offset outside the text, including the one just past its end, gives 0 and no error.
    const int32_t character = offset >= 0 && offset < text.length() ? (int32_t) text[offset] : 0;
    return sd_bus_reply_method_return (call, "i", character);
}

int getSelectionCount (sd_bus_message* call, void* found, sd_bus_error*)
{
    auto* text = controlOf (found).getTextInterface();
    // JUCE's text interface has a single selection, so the count is 0 or 1; a bare caret is an
    // empty range and counts as 0.
    const bool selected = text != nullptr && ! text->getSelection().isEmpty();
    return sd_bus_reply_method_return (call, "i", (int32_t) (selected ? 1 : 0));
}

int getSelection (sd_bus_message* call, void* found, sd_bus_error* error)
{
    int32_t index = 0;

    if (const int r = sd_bus_message_read (call, "i", &index); r < 0)
        return r;

    auto* text = controlOf (found).getTextInterface();

    // Refuses exactly when `getSelectionCount` would say 0, or when the index is not the only
    // possible one, 0.
    if (index != 0 || text == nullptr || text->getSelection().isEmpty())
        return sd_bus_error_set (error, SD_BUS_ERROR_INVALID_ARGS, "no selection at that index");

    const auto selection = text->getSelection();
    return sd_bus_reply_method_return (call, "ii", selection.getStart(), selection.getEnd());
}

int setCaretOffset (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t offset = 0;

    if (const int r = sd_bus_message_read (call, "i", &offset); r < 0)
        return r;

    auto* text = controlOf (found).getTextInterface();

    // An offset equal to the length is allowed, since the caret may stand after the last
    // character. A bad offset is answered with false, not with a D-Bus error.
    if (text == nullptr || offset < 0 || offset > text->getTotalNumCharacters())
        return sd_bus_reply_method_return (call, "b", 0);

    // An empty range places the caret and leaves nothing selected. It is applied within the call,
    // not queued as a value set is.
    text->setSelection ({ offset, offset });
    return sd_bus_reply_method_return (call, "b", 1);
}

int getAttributesAt (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t offset = 0;

    if (const int r = sd_bus_message_read (call, "i", &offset); r < 0)
        return r;

    // The first 0 is the number of entries in the attribute array, the next two values are the
    // run's start and end. The whole text is one run without attributes, whatever the offset; a
    // text of 6 characters gives 0 and 6.
    return sd_bus_reply_method_return (call, "a{ss}ii", 0, 0, (int32_t) textOfCall (found).length());
}

int getAttributeRun (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t offset = 0;
    // An int and not a bool, because sd-bus writes a full int for a D-Bus boolean.
    int includeDefaults = 0;

    if (const int r = sd_bus_message_read (call, "ib", &offset, &includeDefaults); r < 0)
        return r;

    return sd_bus_reply_method_return (call, "a{ss}ii", 0, 0, (int32_t) textOfCall (found).length());
}

// Answers both GetDefaultAttributes and GetDefaultAttributeSet; the 0 is an array length, so no
// pairs follow it.
int getDefaultAttributes (sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return (call, "a{ss}", 0);
}

int getRangeExtents (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    uint32_t coordinates = 0;

    if (const int r = sd_bus_message_read (call, "iiu", &start, &end, &coordinates); r < 0)
        return r;

    const auto e = screenExtents (controlOf (found).getComponent());
    // The parentheses make the four numbers one struct, as the table declares for this method;
    // `getCharacterExtents` sends them as four separate values.
    return sd_bus_reply_method_return (call, "(iiii)", e.getX(), e.getY(), e.getWidth(), e.getHeight());
}

int getCharacterExtents (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t offset = 0;
    uint32_t coordinates = 0;

    if (const int r = sd_bus_message_read (call, "iu", &offset, &coordinates); r < 0)
        return r;

    const auto e = screenExtents (controlOf (found).getComponent());
    return sd_bus_reply_method_return (call, "iiii", e.getX(), e.getY(), e.getWidth(), e.getHeight());
}

int getOffsetAtPoint (sd_bus_message* call, void*, sd_bus_error*)
{
    int32_t x = 0, y = 0;
    uint32_t coordinates = 0;

    if (const int r = sd_bus_message_read (call, "iiu", &x, &y, &coordinates); r < 0)
        return r;

    return sd_bus_reply_method_return (call, "i", (int32_t) -1);
}

// The `getTextAround` entries stand in parentheses because the comma between their template
// arguments would otherwise split the macro's arguments.
const sd_bus_vtable textTable[] = {
    SD_BUS_VTABLE_START (0),
    SD_BUS_PROPERTY ("CharacterCount", "i", getCharacterCount, 0, 0),
    SD_BUS_PROPERTY ("CaretOffset", "i", getCaretOffset, 0, 0),
    SD_BUS_METHOD ("GetText", "ii", "s", getText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetStringAtOffset", "iu", "sii", (getTextAround<0, false>), SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetTextAtOffset", "iu", "sii", (getTextAround<0, true>), SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetTextBeforeOffset", "iu", "sii", (getTextAround<-1, true>), SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetTextAfterOffset", "iu", "sii", (getTextAround<1, true>), SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetCharacterAtOffset", "i", "i", getCharacterAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetNSelections", "", "i", getSelectionCount, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetSelection", "i", "ii", getSelection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("SetCaretOffset", "i", "b", setCaretOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetAttributes", "i", "a{ss}ii", getAttributesAt, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetAttributeRun", "ib", "a{ss}ii", getAttributeRun, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetDefaultAttributes", "", "a{ss}", getDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetDefaultAttributeSet", "", "a{ss}", getDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetRangeExtents", "iiu", "(iiii)", getRangeExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetCharacterExtents", "iu", "iiii", getCharacterExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetOffsetAtPoint", "iiu", "i", getOffsetAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END
};
} // namespace

namespace detail
{
void publishControlInterfaces (sd_bus* bus)
{
    // Each table must be paired with its own lookup: the Value handlers, for one, dereference the
    // value interface without testing it. The null slots leave the registrations to live as long
    // as the bus, and the null user data is enough because the lookups reach the tree through
    // `detail::tree()`.
    const char* prefix = AccessibleTree::pathPrefix;
    sd_bus_add_fallback_vtable (bus, nullptr, prefix, "org.a11y.atspi.Action", actionTable,
                                findControl<hasActions>, nullptr);
    sd_bus_add_fallback_vtable (bus, nullptr, prefix, "org.a11y.atspi.Value", valueTable,
                                findControl<hasNumericValue>, nullptr);
    sd_bus_add_fallback_vtable (bus, nullptr, prefix, "org.a11y.atspi.Text", textTable, findControl<hasText>,
                                nullptr);
}
} // namespace detail
} // namespace velmora::accessibility
