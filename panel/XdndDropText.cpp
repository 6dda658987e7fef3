// Xlib's declarations, which JUCE keeps out of its header unless asked.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XdndDropText.h"

namespace velmora
{
namespace
{
// What juce_linux_X11_DragAndDrop.cpp (JUCE 7.0.5, handleDragAndDropSelection) makes of a list.
juce::StringArray filesAsJuceReadsThem (const std::string& uriList)
{
    juce::StringArray lines, files;
    lines.addLines (juce::String::fromUTF8 (uriList.data(), (int) uriList.size()));

    for (const auto& line : lines)
        files.add (juce::URL::removeEscapeChars (line.replace ("+", "%2B").replace ("file://", {}, true)));

    files.trim();
    files.removeEmptyStrings();
    return files;
}
} // namespace

std::optional<std::string> droppedUriList (juce::Component& target, const juce::StringArray& files)
{
    auto* peer = target.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return std::nullopt;

    auto* display = windowSystem->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto property =
        juce::XWindowSystemUtilities::Atoms::getIfExists (display, "JXSelectionWindowProperty");

    // Without the atom no window on this display can hold the property.
    if (property == None)
        return std::nullopt;

    std::string list;

    for (;;)
    {
        // X counts the offset and the length in units of four bytes, so one read brings up to
        // 262144 bytes. A list of 300000 bytes takes two: 262144 bytes from offset 0, then 37856
        // from offset 65536.
        const juce::XWindowSystemUtilities::GetXProperty read (display, (::Window) peer->getNativeHandle(),
                                                               property, (long) (list.size() / 4), 65536,
                                                               false, AnyPropertyType);

        // A missing property has format 0 and ends here too; only format 8 makes numItems a count
        // of bytes.
        if (! read.success || read.actualFormat != 8)
            return std::nullopt;

        list.append (reinterpret_cast<const char*> (read.data), read.numItems);

        if (read.bytesLeft == 0)
            break;
    }

    // The property may hold the list of another drop, so it counts only if it yields the same
    // names in the same order.
    if (filesAsJuceReadsThem (list) != files)
        return std::nullopt;

    return list;
}
} // namespace velmora
