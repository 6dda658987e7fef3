#pragma once

// Which browser Load and Export open. JUCE starts the desktop's own (zenity or kdialog) wherever
// one is installed; VELMORA_FILE_BROWSER=builtin asks for Velmora's own instead, drawn in its
// own window system: the one the screen-reader bridge reads out, and the one a test can answer.
namespace velmora
{
// For juce::FileChooser's last argument: false when VELMORA_FILE_BROWSER is "builtin". Any value
// other than "builtin" or "desktop" is named on standard error once, and taken as "desktop".
bool useDesktopFileBrowser();
} // namespace velmora
