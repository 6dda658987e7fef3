#pragma once

// SIGTERM and SIGHUP (a desktop session logging out, `kill`) end the program the way closing its
// window does: the message loop quits and every shut-down step runs, so the stream is closed and
// PortAudio terminated. The handler only writes a byte to a pipe that the message loop watches;
// everything else happens on the message thread. SIGINT keeps JUCE's own handling.
namespace velmora
{
// On the message thread, once the message manager exists.
void quitOnTerminationSignals();

// Restores the signals' default actions and closes the pipe.
void stopQuittingOnTerminationSignals();
} // namespace velmora
