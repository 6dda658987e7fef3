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

// A straight line between two points in pixels: every pixel it passes through, column by column,
// so that no column it crosses is left out however short its part there. Rows outside the rectangle
// are never visited, so a value far below sight costs nothing.
void drawSegment (GreyImage& image, const PixelRectangle& plot, double x0, double y0, double x1, double y1)
{
    if (x1 < x0)
    {
        std::swap (x0, x1);
        std::swap (y0, y1);
    }

    const auto yAt = [&] (double x) { return x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0); };
    const int firstColumn = std::max (plot.x, (int) std::floor (x0));
    const int lastColumn = std::min (plot.x + plot.width - 1, (int) std::floor (x1));

    for (int column = firstColumn; column <= lastColumn; ++column)
    {
        const double left = std::max (x0, (double) column), right = std::min (x1, column + 1.0);
        const double ya = x1 == x0 ? y0 : yAt (left), yb = x1 == x0 ? y1 : yAt (right);
        const double low = std::max ((double) plot.y, std::floor (std::min (ya, yb)));
        const double high = std::min ((double) (plot.y + plot.height - 1), std::floor (std::max (ya, yb)));

        for (auto row = (int) low; row <= (int) high; ++row)
            image.row (row)[column] = white;
    }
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
        // A value far below sight is held a million pixels down: its line's visible part is the same
        // to a thousandth of a pixel, and no arithmetic on it overflows.
        const double y = std::clamp (plot.y + (1.0 - place.y) * plot.height, -1.0e6, 1.0e6);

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
