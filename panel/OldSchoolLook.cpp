#include "OldSchoolLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
namespace
{
std::unique_ptr<juce::LookAndFeel_V1> oldSchoolLook;
}

void installOldSchoolLookAndFeel()
{
    if (oldSchoolLook == nullptr)
        oldSchoolLook = std::make_unique<juce::LookAndFeel_V1>();

    juce::LookAndFeel::setDefaultLookAndFeel (oldSchoolLook.get());
}

void releaseOldSchoolLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    oldSchoolLook.reset();
}
} // namespace velmora
