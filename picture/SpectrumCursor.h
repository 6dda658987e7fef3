#pragma once

#include "SpectrumPicture.h"

#include <string>
#include <vector>

// The cursor that the keyboard moves through the view while it has the focus: a thin vertical line
// through a bin's place, with the bin's frequency written beside it near the top in strokes, so
// that any drawing of lines can show it. Only the window's view draws it, and only with the focus:
// the picture itself, and every video, stay without it.
namespace velmora::picture
{
struct Segment
{
    Place from, to;
};

struct CursorPicture
{
    Segment line;               // from the bottom edge to the top
    std::vector<Segment> label; // the frequency, "811 Hz"
};

// The cursor at a bin in a picture of the size given in pixels (the strokes' size is fixed in
// pixels). The label stands right of the line, or left of it where it would pass the right edge.
CursorPicture cursorPicture (int bin, int widthInPixels, int heightInPixels);

// The strokes of a text of digits, spaces, "H" and "z" (anything else is left blank), each
// character `height` high and `height` * 0.6 wide with a gap of `height` * 0.4 after it, in
// pixels, from the bottom left corner given; x to the right, y up.
std::vector<Segment> strokesOf (const std::string& text, double left, double bottom, double height);

// How wide strokesOf draws a text, gaps included, in the same units.
double widthOfStrokes (const std::string& text, double height);
} // namespace velmora::picture
