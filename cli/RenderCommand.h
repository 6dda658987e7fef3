#pragma once

#include <string>
#include <vector>

namespace velmora::cli
{
// "velmora render ...": the sound of a data folder and a set of moves, written to an audio file
// without a window or a sound device. Takes the words after "render"; returns the exit status
// (0, or 2 after one line on standard error saying what was wrong).
int runRenderCommand (const std::vector<std::string>& args);
} // namespace velmora::cli
