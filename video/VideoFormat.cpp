/*
 * Turns text into a video format or size, answering with nothing when it does not fit. A path is
 * reduced to its lower-case extension and then matched as a format name, while a size is split at
 * its first x and both halves must pass as whole numbers within the limits.
 */
#include "VideoFormat.h"

#include <cctype>
#include <cstdlib>

namespace velmora::video
{
namespace
{
std::string lowerCase (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);

    return text;
}

std::optional<int> wholeNumber (const std::string& text)
{
    // With five digits at most, atoi cannot overflow an int: 99999 is the largest result.
    if (text.empty() || text.size() > 5)
        return std::nullopt;

    for (const char c : text)
        if (! std::isdigit ((unsigned char) c))
            return std::nullopt;

    return std::atoi (text.c_str());
}
} // namespace

std::optional<VideoFormat> videoFormatFromName (const std::string& name)
{
    if (name == "mp4")
        return VideoFormat::mp4;
    if (name == "mkv")
        return VideoFormat::mkv;

    return std::nullopt;
}

std::string extensionOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    // Cutting at the last slash first keeps a folder's dot out of it: a.b/clip has no extension.
    const auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto dot = name.rfind ('.');

    if (dot == std::string::npos || dot == 0)
        return {};

    return lowerCase (name.substr (dot + 1));
}

std::optional<VideoFormat> videoFormatForPath (const std::string& path)
{
    return videoFormatFromName (extensionOf (path));
}

std::optional<VideoSize> parseVideoSize (const std::string& text)
{
    const auto x = text.find ('x');

    if (x == std::string::npos)
        return std::nullopt;

    // A second x lands in the height and fails there as a non-digit, as in 1280x720x2.
    const auto width = wholeNumber (text.substr (0, x));
    const auto height = wholeNumber (text.substr (x + 1));

    if (! width || ! height || *width % 2 != 0 || *height % 2 != 0 || *width < narrowest || *width > widest ||
        *height < lowest || *height > highest)
        return std::nullopt;

    return VideoSize { *width, *height };
}

std::string videoSizeRule()
{
    return "WIDTHxHEIGHT, even numbers, " + std::to_string (narrowest) + " to " + std::to_string (widest) +
           " wide and " + std::to_string (lowest) + " to " + std::to_string (highest) + " high";
}
} // namespace velmora::video
