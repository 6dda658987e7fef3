#pragma once

#include "GlyphFont.h"

#include <string>
#include <vector>

// One frame of a video as the window shows it: the spectrum picture (picture/SpectrumPicture.h) at
// the frame's size, the window's frequency labels under it and a caption of what plays above it,
// white on black.
namespace velmora::video
{
struct PixelRectangle
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct FrameLayout
{
    int fontPixels = 0;
    PixelRectangle plot; // where the spectrum picture goes
    int captionX = 0;    // the caption's left edge
    int captionTop = 0;  // the top of its first line
    int tickLength = 0;  // the frequency marks under the plot
};

// Where everything goes in a frame of that size.
FrameLayout layoutFor (int width, int height);

// Draws the line of binCount heights into the rectangle of the image: each vertex at its place
// (a fraction of the rectangle), joined by straight one-pixel lines; what falls outside is cut.
void drawSpectrumLine (GreyImage& image, const PixelRectangle& plot, const double* heights);

class FrameDrawing
{
public:
    FrameDrawing (int width, int height);

    // Empty when frames can be drawn, else why not (no font).
    const std::string& problem() const noexcept { return font.problem(); }

    const FrameLayout& layout() const noexcept { return frameLayout; }

    // The whole frame, drawn afresh into the image (of the frame's size).
    void draw (GreyImage& image, const double* heights, const std::vector<std::string>& caption);

private:
    FrameLayout frameLayout;
    GlyphFont font;
};
} // namespace velmora::video
