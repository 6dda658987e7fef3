#pragma once

#include "engine/EngineConstants.h"
#include "engine/SpectrumDisplay.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <mutex>

namespace velmora
{
// The 500 by 200 view above the controls: the real parts of bins 0..2998 of the first second
// of the playing loop, as one white line on black, scaled so that the largest is at the top.
//
// setSpectrum and the 200 ms timer run on the message thread; JUCE renders on its own
// "OpenGL Renderer" thread. The two meet only in handOver, under a lock held for a copy of
// binCount doubles.
class MyOpenGLCanvas : public juce::Component,
                       public juce::OpenGLRenderer,
                       public juce::Timer,
                       public SpectrumDisplay
{
public:
    MyOpenGLCanvas();
    ~MyOpenGLCanvas() override;

    void setSpectrum (const double* spectrum) override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void timerCallback() override;

    // Heights of the bins as last handed over: 1.0 for the largest, 0.0 where nothing is drawn.
    // Message thread only.
    double plotValues[binCount] = {};

    static constexpr int repaintIntervalMs = 200;

    // Frames drawn so far; any thread. A frame that begins after a hand-over shows it.
    int getFramesDrawn() const noexcept { return framesDrawn.load(); }

private:
    juce::OpenGLContext openGLContext;

    std::mutex handOverLock;
    double handOver[binCount] = {};     // guarded by handOverLock
    double renderValues[binCount] = {}; // render thread only
    std::atomic<int> framesDrawn { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyOpenGLCanvas)
};
} // namespace velmora
