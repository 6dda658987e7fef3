#pragma once

// A program started with descriptor 0, 1 or 2 closed hands that number to the next file it opens:
// JUCE's message socket took descriptor 1 of `velmora FOLDER >&-`, every printed line went into
// the message queue, and the window froze. Each closed one of the three is opened on /dev/null
// here, before anything else opens a file.
namespace velmora
{
void openClosedStandardDescriptors();
} // namespace velmora
