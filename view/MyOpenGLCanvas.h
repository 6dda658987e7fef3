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
// setSpectrum runs on the message thread; JUCE renders on its own "OpenGL Renderer" thread. The
// two meet only in handOver, under a lock held for a copy of binCount doubles.
class MyOpenGLCanvas : public juce::Component, public juce::OpenGLRenderer, public SpectrumDisplay
{
public:
    MyOpenGLCanvas();
    ~MyOpenGLCanvas() override;

    void setSpectrum (const double* spectrum) override;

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

    juce::OpenGLContext openGLContext;

    std::mutex handOverLock;
    double handOver[binCount] = {};     // guarded by handOverLock
    int handOverPicture = 0;            // guarded by handOverLock: which picture handOver holds
    int picturesHandedOver = 0;         // message thread only
    double renderValues[binCount] = {}; // render thread only
    std::atomic<int> framesDrawn { 0 };
    std::atomic<int> newestPictureDrawn { 0 };
    StrandedXEvents strandedXEvents { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyOpenGLCanvas)
};
} // namespace velmora
