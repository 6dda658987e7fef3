#pragma once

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
