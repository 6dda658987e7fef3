#pragma once

#include <optional>
#include <string>

// The videos a render writes, and the sizes and rates it takes.
namespace velmora::video
{
enum class VideoFormat
{
    mp4, // H.264 (yuv420p) and AAC, its index first: plays in browsers, slide programs and phones
    mkv  // FFV1 and FLAC, both lossless: for archives and exact comparisons
};

// "mp4" or "mkv".
std::optional<VideoFormat> videoFormatFromName (const std::string& name);

// The extension of the path's last name, in lower case without its dot; empty for none (also for a
// name that only starts with a dot, such as ".take").
std::string extensionOf (const std::string& path);

// The video format a file name's extension asks for (".mp4", ".mkv", in any case), if any.
std::optional<VideoFormat> videoFormatForPath (const std::string& path);

struct VideoSize
{
    int width = 1280, height = 720;
};

// Even sides, which yuv420p needs, from a thumbnail to 4K.
constexpr int narrowest = 320, widest = 3840;
constexpr int lowest = 180, highest = 2160;
constexpr int fewestFramesPerSecond = 1, mostFramesPerSecond = 120;

// "WxH", e.g. "1280x720", with both sides even and within the ranges above; nothing otherwise.
std::optional<VideoSize> parseVideoSize (const std::string& text);

// What parseVideoSize takes, for a message.
std::string videoSizeRule();
} // namespace velmora::video
