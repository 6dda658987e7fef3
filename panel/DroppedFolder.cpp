#include "DroppedFolder.h"

#include <sys/stat.h>

namespace velmora
{
namespace
{
int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWith (const std::string& text, const char* prefix)
{
    return text.compare (0, std::char_traits<char>::length (prefix), prefix) == 0;
}

std::string lowered (std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    return text;
}

DroppedPath refused (std::string why)
{
    return { {}, std::move (why) };
}

DroppedPath decodedPath (const std::string& uri, const std::string& encoded)
{
    std::string path;

    for (size_t i = 0; i < encoded.size(); ++i)
    {
        if (encoded[i] != '%')
        {
            path += encoded[i];
            continue;
        }

        const int high = i + 2 < encoded.size() ? hexValue (encoded[i + 1]) : -1;
        const int low = high >= 0 ? hexValue (encoded[i + 2]) : -1;

        if (low < 0)
            return refused ("\"" + uri + "\" holds a broken escape");

        if (high == 0 && low == 0)
            return refused ("\"" + uri + "\" holds a NUL, which no path can");

        path += (char) (high * 16 + low);
        i += 2;
    }

    return { path, {} };
}
} // namespace

DroppedPath pathFromUriList (const std::string& uriList)
{
    size_t start = 0;

    while (start < uriList.size())
    {
        auto end = uriList.find ('\n', start);
        end = end == std::string::npos ? uriList.size() : end;
        std::string line = uriList.substr (start, end - start);
        start = end + 1;

        while (! line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();

        if (line.empty() || line[0] == '#')
            continue;

        if (lowered (line.substr (0, 5)) != "file:")
            return refused ("\"" + line + "\" is not a file");

        auto rest = line.substr (5);

        // file://host/path: the host is this machine when it is empty or "localhost".
        if (startsWith (rest, "//"))
        {
            const auto slash = rest.find ('/', 2);
            const auto host =
                lowered (rest.substr (2, slash == std::string::npos ? std::string::npos : slash - 2));

            if (slash == std::string::npos || (! host.empty() && host != "localhost"))
                return refused ("\"" + line + "\" names a file on another machine");

            rest = rest.substr (slash);
        }

        if (! startsWith (rest, "/"))
            return refused ("\"" + line + "\" is not a file");

        return decodedPath (line, rest);
    }

    return refused ("it names no file");
}

DroppedPath folderToLoad (const DroppedPath& dropped)
{
    if (! dropped.why.empty())
        return dropped;

    struct stat status
    {
    };

    if (::stat (dropped.path.c_str(), &status) != 0)
        return refused (dropped.path + " is gone");

    if (S_ISDIR (status.st_mode))
        return dropped;

    auto folder = dropped.path.substr (0, dropped.path.find_last_of ('/'));
    return { folder.empty() ? "/" : folder, {} };
}
} // namespace velmora
