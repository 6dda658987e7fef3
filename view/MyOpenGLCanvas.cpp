#include "MyOpenGLCanvas.h"

#include <cmath>
#include <cstring>

namespace velmora
{
using namespace juce::gl;

MyOpenGLCanvas::MyOpenGLCanvas()
{
    // The default context is a compatibility one, which keeps immediate-mode drawing.
    openGLContext.setRenderer (this);
    // Nothing of the component itself needs painting into the frame; skipping it keeps a frame
    // cheap and off the message thread's lock.
    openGLContext.setComponentPaintingEnabled (false);
    openGLContext.attachTo (*this);
}

MyOpenGLCanvas::~MyOpenGLCanvas()
{
    // Stops the render thread's use of this object before any member goes away.
    openGLContext.detach();
}

void MyOpenGLCanvas::setSpectrum (const double* spectrum)
{
    double max = 0.0;

    for (int i = 0; i < binCount; ++i)
        if (spectrum[i] > max) // a NaN never becomes the maximum
            max = spectrum[i];

    // With nothing above zero (a blend of silent loops) there is no scale: draw no line.
    if (max > 0.0 && std::isfinite (max))
        for (int i = 0; i < binCount; ++i)
            plotValues[i] = spectrum[i] / max;
    else
        std::fill (std::begin (plotValues), std::end (plotValues), 0.0);

    {
        const std::lock_guard<std::mutex> lock (handOverLock);

        // Many blends give the picture already shown (silent loops, a move back and forth before
        // a frame): drawing it again would change no pixel. Compared bit for bit, so a NaN that
        // stays a NaN is no change either.
        if (std::memcmp (handOver, plotValues, sizeof (handOver)) == 0)
            return;

        std::memcpy (handOver, plotValues, sizeof (handOver));
        handOverPicture = ++picturesHandedOver;
    }

    // Safe before the context is attached or while it is not: attaching draws the newest picture.
    openGLContext.triggerRepaint();
}

void MyOpenGLCanvas::newOpenGLContextCreated() {}

void MyOpenGLCanvas::renderOpenGL()
{
    int picture = 0;

    {
        const std::lock_guard<std::mutex> lock (handOverLock);
        std::memcpy (renderValues, handOver, sizeof (renderValues));
        picture = handOverPicture;
    }

    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glTranslated (-1.0, 0.0, 0.0);
    glColor3f (1.0f, 1.0f, 1.0f);
    glBegin (GL_LINE_STRIP);

    for (int i = 0; i < binCount; ++i)
    {
        const double v = renderValues[i];

        // A zero bin leaves no vertex: the strip joins its neighbours directly.
        // Non-finite values would only confuse the driver; they are skipped the same way.
        if (v == 0.0 || ! std::isfinite (v))
            continue;

        // Bin 0 on the left edge, bin 2998 just short of the right one.
        glVertex3f ((float) (i / (binCount / 2.0)), (float) (2.0 * v - 1.0), 0.0f);
    }

    glEnd();
    glFlush();
    ++framesDrawn;
    newestPictureDrawn.store (picture);
    strandedXEvents.frameDrawn(); // the swap after this may read input off the X connection
}

void MyOpenGLCanvas::openGLContextClosing() {}
std::unique_ptr<juce::AccessibilityHandler> MyOpenGLCanvas::createAccessibilityHandler()
{
    juce::AccessibilityActions actions;
    actions.addAction (juce::AccessibilityActionType::showMenu,
                       [this]
                       {
                           if (showMenu != nullptr)
                               showMenu();
                       });
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::image,
                                                         std::move (actions));
}
} // namespace velmora
