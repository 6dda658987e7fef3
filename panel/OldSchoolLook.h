#pragma once

namespace velmora
{
// Makes JUCE's old-school look the default look of every component in the process.
// The look object outlives every panel; the application releases it at shutdown,
// after its window is gone.
void installOldSchoolLookAndFeel();
void releaseOldSchoolLookAndFeel();
} // namespace velmora
