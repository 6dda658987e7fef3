#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>

// JUCE 7.0.5 hands a drop target its X11 drop as file names it made itself from the
// text/uri-list: it cuts "file://" out wherever it stands and decodes every escape, so
// file://localhost/ and file:/ URIs, comment lines, a %00 (which ends its string there) and a
// broken escape all reach the target as something else than was sent. The list as sent stays on
// the window, in the property JUCE had the selection converted into; this reads it back.
namespace velmora
{
// The text/uri-list of the drop on `target`'s window that JUCE turned into `files`, or nothing
// when the window holds no such list (another JUCE, no X11 window, a drop made up by a test):
// the list is taken only if JUCE's own reading of it gives exactly `files`. Message thread.
std::optional<std::string> droppedUriList (juce::Component& target, const juce::StringArray& files);
} // namespace velmora
