#pragma once

#include <string>

// What a drop on the window names, read from the text/uri-list that a file manager sends
// (RFC 2483): the first line that is not a comment, a file URI in any of RFC 8089's forms
// (file:///path, file://localhost/path, file:/path), its escapes decoded byte for byte. Plain
// C++: the path keeps whatever bytes it names, UTF-8 or not.
namespace velmora
{
struct DroppedPath
{
    std::string path; // absolute, when `why` is empty
    std::string why;  // why the drop names no path we can take
};

DroppedPath pathFromUriList (const std::string& uriList);

// What a drop loads: the folder itself, or the folder of a file in one. Empty with `why` set when
// the path is gone (or was never there).
DroppedPath folderToLoad (const DroppedPath& dropped);
} // namespace velmora
