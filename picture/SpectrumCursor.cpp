/*
 * Draws text as line segments and builds the cursor's line and label with them. cursorPicture()
 * lays the label out in pixels, gets its strokes from strokesOf(), and divides their ends by the
 * picture's size, so that they become fractions like the line's. Measuring and drawing use the
 * same cell constants, which keeps the choice of the label's side in step with what is drawn.
 */
#include "SpectrumCursor.h"

#include <utility>

namespace velmora::picture
{
namespace
{
// Each character as polylines on a cell one unit wide and one high, y up; a break in a polyline
// is a point with x < 0.
using Point = std::pair<double, double>;
// Points of a character have x from 0 to 1, so a negative x cannot be mistaken for one.
constexpr Point breakHere { -1.0, 0.0 };

std::vector<Point> polylinesOf (char c)
{
    switch (c)
    {
    case '0':
        return { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } };
    case '1':
        return { { 0.2, 0.8 }, { 0.5, 1 }, { 0.5, 0 } };
    case '2':
        return { { 0, 1 }, { 1, 1 }, { 1, 0.5 }, { 0, 0.5 }, { 0, 0 }, { 1, 0 } };
    case '3':
        return { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 }, breakHere, { 0, 0.5 }, { 1, 0.5 } };
    case '4':
        return { { 0, 1 }, { 0, 0.5 }, { 1, 0.5 }, breakHere, { 1, 1 }, { 1, 0 } };
    case '5':
        return { { 1, 1 }, { 0, 1 }, { 0, 0.5 }, { 1, 0.5 }, { 1, 0 }, { 0, 0 } };
    case '6':
        return { { 1, 1 }, { 0, 1 }, { 0, 0 }, { 1, 0 }, { 1, 0.5 }, { 0, 0.5 } };
    case '7':
        return { { 0, 1 }, { 1, 1 }, { 1, 0 } };
    case '8':
        return { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 }, breakHere, { 0, 0.5 }, { 1, 0.5 } };
    case '9':
        return { { 1, 0.5 }, { 0, 0.5 }, { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    case 'H':
        return { { 0, 0 }, { 0, 1 }, breakHere, { 1, 0 }, { 1, 1 }, breakHere, { 0, 0.5 }, { 1, 0.5 } };
    case 'z':
        return { { 0, 0.6 }, { 1, 0.6 }, { 0, 0 }, { 1, 0 } };
    // A space comes here too: it has no strokes, but strokesOf() still moves on by a whole cell.
    default:
        return {};
    }
}

constexpr double widthOfCell = 0.6; // of the height
constexpr double gapAfterCell = 0.4;
constexpr double labelHeight = 9.0; // pixels
constexpr double labelGap = 4.0;    // pixels between the line and its label, and above the label
} // namespace

std::vector<Segment> strokesOf (const std::string& text, double left, double bottom, double height)
{
    std::vector<Segment> strokes;
    const double width = height * widthOfCell;

    for (const char c : text)
    {
        const auto points = polylinesOf (c);

        for (size_t i = 1; i < points.size(); ++i)
        {
            const auto& [x0, y0] = points[i - 1];
            const auto& [x1, y1] = points[i];

            // A break drops the pair leading into it and the pair leading out. The '4' has six
            // points and so five pairs, of which two touch the break and three become strokes.
            if (x0 < 0.0 || x1 < 0.0)
                continue;

            strokes.push_back (
                { { left + x0 * width, bottom + y0 * height }, { left + x1 * width, bottom + y1 * height } });
        }

        left += width + height * gapAfterCell;
    }

    return strokes;
}

double widthOfStrokes (const std::string& text, double height)
{
    // "811 Hz" at height 9 has six characters of 5.4 + 3.6 pixels each, 54 in all, counting the
    // gap after the last.
    return (double) text.size() * height * (widthOfCell + gapAfterCell);
}

CursorPicture cursorPicture (int bin, int widthInPixels, int heightInPixels)
{
    const double x = placeOf (bin, 0.0).x;
    CursorPicture cursor;
    cursor.line = { { x, 0.0 }, { x, 1.0 } };

    const std::string text = std::to_string (bin) + " Hz";
    const double textWidth = widthOfStrokes (text, labelHeight);
    const double xInPixels = x * widthInPixels;
    double left = xInPixels + labelGap;

    // In a picture 600 pixels wide with the line at 580, "2900 Hz" is 63 wide and would end at
    // 647, so it starts at 580 - 4 - 63 = 513 instead.
    if (left + textWidth > widthInPixels)
        left = xInPixels - labelGap - textWidth;

    // y runs up, so in a height of 300 the label stands from 287 to 296.
    const double bottom = heightInPixels - labelGap - labelHeight;

    for (auto stroke : strokesOf (text, left, bottom, labelHeight))
    {
        // Both sizes are divisors here and must be above zero.
        for (auto* end : { &stroke.from, &stroke.to })
            *end = { end->x / widthInPixels, end->y / heightInPixels };

        cursor.label.push_back (stroke);
    }

    return cursor;
}
} // namespace velmora::picture
