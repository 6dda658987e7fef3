#include "OldSchoolLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
namespace
{
// JUCE's old-school look, with labels of several lines that keep their lines: JUCE wraps each
// line at the label's width, so a line slightly too wide ("omega baryon") would become two, and
// the label's lines would not fit its height. Each line is drawn on a row of its own, squeezed
// sideways when it is too wide, as JUCE does for a label of one line.
class OldSchoolLook : public juce::LookAndFeel_V1
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        const auto text = label.getText();

        if (label.isBeingEdited() || ! text.containsChar ('\n'))
        {
            LookAndFeel_V1::drawLabel (g, label);
            return;
        }

        g.fillAll (label.findColour (juce::Label::backgroundColourId));

        const auto font = getLabelFont (label);
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto lines = juce::StringArray::fromLines (text);
        const auto lineHeight = (int) std::ceil (font.getHeight());
        const auto justification = label.getJustificationType();
        auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        area = juce::Rectangle<int> (area.getWidth(), lineHeight * lines.size())
                   .withX (area.getX())
                   .withY (justification.testFlags (juce::Justification::top) ? area.getY()
                           : justification.testFlags (juce::Justification::bottom)
                               ? area.getBottom() - lineHeight * lines.size()
                               : area.getCentreY() - lineHeight * lines.size() / 2);

        for (const auto& line : lines)
            g.drawFittedText (line, area.removeFromTop (lineHeight), justification, 1, minimumSqueeze);

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        g.drawRect (label.getLocalBounds());
    }

private:
    static constexpr float minimumSqueeze = 0.7f;
};

std::unique_ptr<juce::LookAndFeel_V1> oldSchoolLook;
} // namespace

void installOldSchoolLookAndFeel()
{
    if (oldSchoolLook == nullptr)
        oldSchoolLook = std::make_unique<OldSchoolLook>();

    juce::LookAndFeel::setDefaultLookAndFeel (oldSchoolLook.get());
}

void releaseOldSchoolLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    oldSchoolLook.reset();
}
} // namespace velmora
