#include "Words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora::score
{
std::optional<double> parseNumber (const std::string& text)
{
    if (text.empty() || std::isspace ((unsigned char) text.front()))
        return std::nullopt;

    // Only a value too large for a double is not one; strtod's range error for a value too small
    // comes with the nearest double, which is the number meant.
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);

    if (end != text.c_str() + text.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::string quotedWord (const std::string& word)
{
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    size_t shown = std::min<size_t> (word.size(), 32);

    // Not half a character: back to the start of the one the cut falls in.
    while (shown > 0 && shown < word.size() && ((unsigned char) word[shown] & 0xC0) == 0x80)
        --shown;

    std::string text = "\"";

    for (size_t n = 0; n < shown; ++n)
    {
        const auto c = (unsigned char) word[n];

        if (word.compare (n, byteOrderMark.size(), byteOrderMark) == 0)
        {
            text += "\\uFEFF";
            n += byteOrderMark.size() - 1;
        }
        else if (c < 0x20 || c == 0x7f)
        {
            char escape[8];
            std::snprintf (escape, sizeof escape, "\\x%02X", (unsigned) c);
            text += escape;
        }
        else
        {
            text += (char) c;
        }
    }

    return text + (shown < word.size() ? "...\"" : "\"");
}

std::string exactNumber (double value)
{
    char text[40];

    // Not "7.3e+02" for a bin.
    if (value == std::floor (value) && std::fabs (value) < 1e15)
    {
        std::snprintf (text, sizeof text, "%.0f", value);
        return text;
    }

    for (int digits = 1; digits <= 17; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*g", digits, value);

        if (std::strtod (text, nullptr) == value)
            break;
    }

    return text;
}

std::string exactNumber (float value)
{
    char text[40];

    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*g", digits, (double) value);

        if ((float) std::strtod (text, nullptr) == value)
            break;
    }

    return text;
}
} // namespace velmora::score
