#include "FrameDrawing.h"

#include "engine/EngineConstants.h"
#include "picture/SpectrumPicture.h"

#include <algorithm>
#include <cmath>

namespace velmora::video
{
namespace
{
constexpr uint8_t white = 255;

void light (GreyImage& image, const PixelRectangle& plot, double x, double y)
{
    const auto column = (int) std::floor (x), row = (int) std::floor (y);

    if (column >= plot.x && column < plot.x + plot.width && row >= plot.y && row < plot.y + plot.height)
        image.row (row)[column] = white;
}

// A straight line between two points in pixels, one pixel at each step of its longer side. The part
// above or below the rectangle is cut off first, so that a value far below sight costs nothing.
void drawSegment (GreyImage& image, const PixelRectangle& plot, double x0, double y0, double x1, double y1)
{
    const double top = plot.y, bottom = plot.y + plot.height;

    if ((y0 < top && y1 < top) || (y0 >= bottom && y1 >= bottom))
        return;

    const auto cut = [&] (double& xa, double& ya, double xb, double yb)
    {
        const double edge = ya < top ? top : (ya >= bottom ? bottom : ya);

        if (edge != ya)
        {
            xa += (xb - xa) * (edge - ya) / (yb - ya);
            ya = edge;
        }
    };

    cut (x0, y0, x1, y1);
    cut (x1, y1, x0, y0);

    const double dx = x1 - x0, dy = y1 - y0;
    const int steps = std::max (1, (int) std::ceil (std::max (std::fabs (dx), std::fabs (dy))));

    for (int k = 0; k <= steps; ++k)
        light (image, plot, x0 + dx * k / steps, y0 + dy * k / steps);
}
} // namespace

FrameLayout layoutFor (int width, int height)
{
    FrameLayout layout;
    const int font = std::max (8, height / 36);
    const int line = font * 3 / 2;
    layout.fontPixels = font;
    layout.captionX = font;
    layout.captionTop = font / 2;
    layout.tickLength = std::max (2, font / 3);

    // The caption's two lines above; the marks, the labels and a margin below; room on the right
    // for the last label and its unit.
    layout.plot.x = font;
    layout.plot.y = layout.captionTop + 2 * line + font / 2;
    layout.plot.width = width - font - 3 * font;
    layout.plot.height = height - layout.plot.y - layout.tickLength - line - font / 2;
    return layout;
}

void drawSpectrumLine (GreyImage& image, const PixelRectangle& plot, const double* heights)
{
    bool started = false;
    double lastX = 0, lastY = 0;

    for (int bin = 0; bin < binCount; ++bin)
    {
        if (! picture::isVertex (heights[bin]))
            continue;

        const auto place = picture::placeOf (bin, heights[bin]);
        const double x = plot.x + place.x * plot.width;
        const double y = plot.y + (1.0 - place.y) * plot.height;

        if (started)
            drawSegment (image, plot, lastX, lastY, x, y);
        else
            drawSegment (image, plot, x, y, x, y); // a line of one vertex is a point

        started = true;
        lastX = x;
        lastY = y;
    }
}

FrameDrawing::FrameDrawing (int width, int height)
    : frameLayout (layoutFor (width, height)), font (layoutFor (width, height).fontPixels)
{
}

void FrameDrawing::draw (GreyImage& image, const double* heights, const std::vector<std::string>& caption)
{
    std::fill (image.pixels.begin(), image.pixels.end(), (uint8_t) 0);
    const auto& plot = frameLayout.plot;
    drawSpectrumLine (image, plot, heights);

    const int line = frameLayout.fontPixels * 3 / 2;

    for (size_t n = 0; n < caption.size(); ++n)
        font.draw (image, caption[n], frameLayout.captionX,
                   frameLayout.captionTop + (int) n * line + font.ascent());

    // The window's frequency labels, each centred under its mark; the unit follows the last.
    const int markTop = plot.y + plot.height;
    const int labelBaseline = markTop + frameLayout.tickLength + font.ascent();

    for (const auto& label : picture::frequencyLabels)
    {
        const int x = plot.x + (int) std::lround (picture::placeOfHertz (label.hertz) * plot.width);

        for (int y = markTop; y < markTop + frameLayout.tickLength && y < image.height; ++y)
            if (x >= 0 && x < image.width)
                image.row (y)[x] = white;

        const int textX = x - font.widthOf (label.text) / 2;
        font.draw (image, label.text, textX, labelBaseline);

        if (&label == &std::end (picture::frequencyLabels)[-1])
            font.draw (image, picture::frequencyUnit, textX + font.widthOf (label.text) + font.widthOf (" "),
                       labelBaseline);
    }
}
} // namespace velmora::video
