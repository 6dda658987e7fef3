#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <lo/lo.h>

namespace velmora
{
constexpr const char* oscPort = "7770";

// Starts the OSC server on UDP port 7770 with its two methods, "omegaB_DM" and "omegaVac"
// (type string "fsf"), which move the two sliders given, within their ranges as they stand now.
// If the port cannot be opened, liblo's error is printed and the program runs on without remote
// control. Message thread; the sliders must outlive the server.
void startOscServer (juce::Slider& blendSlider, juce::Slider& fileNumberSlider);

// Stops and frees the server; after it returns no message reaches a slider. Safe without a server.
// Message thread.
void stopOscServer();

// liblo's callbacks, on the server's thread (the error handler also on the caller's).
void oscErrorHandler (int number, const char* message, const char* path);
int oscBlendHandler (const char* path, const char* types, lo_arg** argv, int argc, lo_message message,
                     void* userData);
int oscFileNumberHandler (const char* path, const char* types, lo_arg** argv, int argc, lo_message message,
                          void* userData);
} // namespace velmora
