#pragma once

#include "GuiTestSupport.h"
#include "view/MyOpenGLCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora::guitest
{
// What is really on the X screen in the given area (screen coordinates), through
// ImageMagick's import, so that OpenGL output is seen exactly as a user sees it.
inline juce::Image captureScreen (juce::Rectangle<int> area)
{
    auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;
    const juce::String crop = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" +
                              juce::String (area.getX()) + "+" + juce::String (area.getY());

    if (! import.start (juce::StringArray { "import", "-window", "root", "-crop", crop, "+repage",
                                            "png:" + file.getFullPathName() }))
        return {};

    import.waitForProcessToFinish (20000);
    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

// The spectrum view as it stands on the screen once it has drawn the newest picture handed to it.
// That frame must come by itself: nothing here asks for it. A frame is counted before its buffers
// are swapped onto the screen, so two more frames of the same picture are then asked for, as an
// uncovered window asks for them; once they are counted, the picture's frame is surely on the
// screen. An invalid image if the view never drew.
inline juce::Image captureDrawnView (MyOpenGLCanvas& canvas)
{
    if (! runMessageLoopUntil (
            [&] { return canvas.getNewestPictureDrawn() == canvas.getPicturesHandedOver(); }, 60000))
        return {};

    for (int frame = 0; frame < 2; ++frame)
    {
        const int framesBefore = canvas.getFramesDrawn();
        canvas.repaint();

        if (! runMessageLoopUntil ([&] { return canvas.getFramesDrawn() > framesBefore; }, 60000))
            return {};
    }

    drainMessageLoop (20);
    return captureScreen (canvas.getScreenBounds());
}

inline bool isWhite (juce::Colour c)
{
    return c.getBrightness() > 0.5f;
}

inline int countWhite (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += isWhite (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}
} // namespace velmora::guitest
