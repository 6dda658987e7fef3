#pragma once

#include "StrandedXEvents.h"
#include "engine/EngineConstants.h"
#include "engine/SpectrumDisplay.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace velmora
{
// The 500 by 200 view above the controls: the real parts of bins 0..2998 of the first second
// of the playing loop, as one white line on black, scaled so that the largest is at the top.
//
// It draws only when the picture changes: a spectrum handed over that differs from the last one
// asks for a frame at once, and JUCE asks for one when the view is uncovered, shown again or
// resized. An unchanged picture is never redrawn on a clock, so an idle view costs nothing.
//
// It takes the keyboard focus from the keyboard alone (a click leaves the focus where it is), and
// while it has it whoever reads the data with the keyboard may show a cursor over the picture
// (SpectrumCursor.h); without the focus it draws exactly the picture.
//
// setSpectrum runs on the message thread; JUCE renders on its own "OpenGL Renderer" thread. The
// two meet only in handOver, under a lock held for a copy of binCount doubles.
class MyOpenGLCanvas : public juce::Component, public juce::OpenGLRenderer, public SpectrumDisplay
{
public:
    MyOpenGLCanvas();
    ~MyOpenGLCanvas() override;

    void setSpectrum (const double* spectrum) override;

    // The keyboard's cursor at a bin, or none (-1). Message thread.
    void showCursor (int bin);
    int getCursor() const noexcept { return cursorShown; }

    // Told when the view gains or loses the keyboard focus. Message thread; set by the reader.
    std::function<void (bool hasFocus)> onFocusChange;

    // The view's description for assistive technology, asked for whenever it is read, so that it
    // is always current; the fixed description when unset. Message thread.
    std::function<juce::String()> describeNow;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // Heights of the bins as last handed over: 1.0 for the largest, 0.0 where nothing is drawn.
    // Message thread only.
    double plotValues[binCount] = {};

    // What the view's menu offers (export, record), for assistive technology: its "show menu"
    // action runs this. Message thread; set by whoever owns the menu.
    std::function<void()> showMenu;

    // Frames drawn so far; any thread. A frame that begins after a hand-over shows it.
    int getFramesDrawn() const noexcept { return framesDrawn.load(); }

    // Pictures handed over so far that differed from the one before; message thread.
    int getPicturesHandedOver() const noexcept { return picturesHandedOver; }

    // The newest of those pictures that a finished frame has drawn (0 before any); any thread.
    int getNewestPictureDrawn() const noexcept { return newestPictureDrawn.load(); }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void drawCursor (int bin, int width, int height); // render thread

    juce::OpenGLContext openGLContext;

    std::mutex handOverLock;
    double handOver[binCount] = {}; // guarded by handOverLock
    int handOverPicture = 0;        // guarded by handOverLock: which picture handOver holds
    int picturesHandedOver = 0;     // message thread only
    int handOverCursor = -1;        // guarded by handOverLock: the cursor's bin, or -1
    int handOverWidth = 0;          // guarded by handOverLock: the view's size in pixels with it
    int handOverHeight = 0;
    int cursorShown = -1;               // message thread only
    double renderValues[binCount] = {}; // render thread only
    std::atomic<int> framesDrawn { 0 };
    std::atomic<int> newestPictureDrawn { 0 };
    StrandedXEvents strandedXEvents { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyOpenGLCanvas)
};
} // namespace velmora
