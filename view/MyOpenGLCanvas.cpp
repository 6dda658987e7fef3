#include "MyOpenGLCanvas.h"

#include "picture/SpectrumCursor.h"
#include "picture/SpectrumPicture.h"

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

    // Tab reaches the view; a click on it (for its menu) leaves the focus and the picture alone.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

MyOpenGLCanvas::~MyOpenGLCanvas()
{
    // Stops the render thread's use of this object before any member goes away.
    openGLContext.detach();
}

void MyOpenGLCanvas::setSpectrum (const double* spectrum)
{
    picture::scaleSpectrum (spectrum, plotValues);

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

void MyOpenGLCanvas::showCursor (int bin)
{
    if (bin == cursorShown)
        return;

    cursorShown = bin;

    {
        const std::lock_guard<std::mutex> lock (handOverLock);
        handOverCursor = bin;
        handOverWidth = getWidth();
        handOverHeight = getHeight();
    }

    openGLContext.triggerRepaint();
}

void MyOpenGLCanvas::focusGained (FocusChangeType)
{
    if (onFocusChange != nullptr)
        onFocusChange (true);
}

void MyOpenGLCanvas::focusLost (FocusChangeType)
{
    if (onFocusChange != nullptr)
        onFocusChange (false);
}

void MyOpenGLCanvas::newOpenGLContextCreated() {}

void MyOpenGLCanvas::renderOpenGL()
{
    int pictureNumber = 0;
    int cursor = -1, width = 0, height = 0;

    {
        const std::lock_guard<std::mutex> lock (handOverLock);
        std::memcpy (renderValues, handOver, sizeof (renderValues));
        pictureNumber = handOverPicture;
        cursor = handOverCursor;
        width = handOverWidth;
        height = handOverHeight;
    }

    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glTranslated (-1.0, 0.0, 0.0);
    glColor3f (1.0f, 1.0f, 1.0f);
    glBegin (GL_LINE_STRIP);

    for (int i = 0; i < binCount; ++i)
    {
        // Non-finite values would only confuse the driver.
        if (! picture::isVertex (renderValues[i]))
            continue;

        // The picture's fractions, in a viewport that runs from -1 to 1 after the shift above.
        const auto place = picture::placeOf (i, renderValues[i]);
        glVertex3f ((float) (2.0 * place.x), (float) (2.0 * place.y - 1.0), 0.0f);
    }

    glEnd();

    if (cursor >= 0 && width > 0 && height > 0)
        drawCursor (cursor, width, height);

    glFlush();
    ++framesDrawn;
    newestPictureDrawn.store (pictureNumber);
    strandedXEvents.frameDrawn(); // the swap after this may read input off the X connection
}

void MyOpenGLCanvas::openGLContextClosing() {}
// In the picture's fractions, as the line above; a colour apart from the picture's white.
void MyOpenGLCanvas::drawCursor (int bin, int width, int height)
{
    const auto cursor = picture::cursorPicture (bin, width, height);
    glColor3f (1.0f, 0.75f, 0.0f);
    glBegin (GL_LINES);

    auto vertex = [] (picture::Place place)
    { glVertex3f ((float) (2.0 * place.x), (float) (2.0 * place.y - 1.0), 0.0f); };

    vertex (cursor.line.from);
    vertex (cursor.line.to);

    for (const auto& stroke : cursor.label)
    {
        vertex (stroke.from);
        vertex (stroke.to);
    }

    glEnd();
}

namespace
{
// The view's handler, whose description is asked for anew each time it is read.
class ViewHandler : public juce::AccessibilityHandler
{
public:
    ViewHandler (MyOpenGLCanvas& viewToDescribe, juce::AccessibilityActions actions)
        : juce::AccessibilityHandler (viewToDescribe, juce::AccessibilityRole::image, std::move (actions)),
          view (viewToDescribe)
    {
    }

    juce::String getDescription() const override
    {
        return view.describeNow != nullptr ? view.describeNow() : view.getDescription();
    }

private:
    MyOpenGLCanvas& view;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> MyOpenGLCanvas::createAccessibilityHandler()
{
    juce::AccessibilityActions actions;
    actions.addAction (juce::AccessibilityActionType::showMenu,
                       [this]
                       {
                           if (showMenu != nullptr)
                               showMenu();
                       });
    return std::make_unique<ViewHandler> (*this, std::move (actions));
}
} // namespace velmora
