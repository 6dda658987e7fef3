/*
 * Keeps the wording for the panel's controls in one place and puts it on a component. An entry
 * gives a title, then what the control does, then its keys; describe() hands these to the
 * accessibility properties and, where the component can hold one, to a tooltip. The texts are
 * fixed strings: ranges, steps and key names in them don't follow the sliders or key handlers, so
 * a change there needs the same change here.
 */
#include "ControlDescriptions.h"

namespace velmora
{
namespace controls
{
// Adjacent literals are joined with nothing between them, so a piece that breaks mid-sentence ends
// in a space; without it "in the " and "folder" would read "in thefolder". The fifteen is five
// configurations times three loops (min, med, max), and peakWidth and band name it too.
const ControlDescription load {
    "Load",
    "Opens a folder browser: pick a folder that holds the fifteen files. The browser opens in the "
    "folder loaded last. Dropping a folder, or a file in it, on the window loads it too.",
    "Ctrl+O"
};

const ControlDescription play { "Play", "Starts the sound on your default output device.",
                                "Space plays or stops." };

const ControlDescription stop { "Stop", "Stops the sound at once; Play resumes where it stopped.",
                                "Space plays or stops." };

const ControlDescription master { "master",
                                  "Loudness, 0 to 1. A load sets it to 0.5. It only changes the gain, so "
                                  "it acts at once.",
                                  "Arrow keys move it a step, Page Up and Page Down a tenth of its range." };

const ControlDescription blend {
    "omega baryon config",
    "The blend position, 0 to 2. Marks 1, 2 and 3 are the min, med and max loops of the chosen "
    "configuration. Between two marks you hear a linear blend of the two neighbours.",
    "Arrow keys move it a step, Page Up and Page Down a tenth of its range."
};

const ControlDescription fileNumber { "omega vacuum file number",
                                      "The configuration, 1 to 5. Type a number into the box or use "
                                      "the buttons.",
                                      "Arrow keys and Page Up and Page Down move it by one; typing a "
                                      "number opens the box." };

const ControlDescription peakWidth {
    "peak bw",
    "How wide a band around each spectral peak is kept: small at the top, large at the bottom. "
    "Moving it rebuilds all fifteen loops.",
    "Arrow keys move it a step, Page Up and Page Down a tenth of its range."
};

const ControlDescription band {
    "bpf",
    "The band-pass: only bins between the lower and the upper thumb sound (bin = Hz). Moving it "
    "rebuilds all fifteen loops.",
    "Arrow keys move the upper thumb a bin, Page Up and Page Down a tenth of the range; with Shift "
    "they move the lower thumb."
};

// The keys text sends the user to bpf, since its keys move both thumbs: with Shift the lower,
// without it the upper. It has to agree with the keys text of band.
const ControlDescription bandLower { "bpf lower thumb", "The lowest bin that sounds (bin = Hz).",
                                     "On bpf, Shift with the arrow keys or Page Up and Page Down." };

const ControlDescription bandUpper { "bpf upper thumb", "The highest bin that sounds (bin = Hz).",
                                     "On bpf, the arrow keys or Page Up and Page Down." };

const ControlDescription spectrumView {
    "spectrum view",
    "The first second of the playing loop as a spectrum: bins 0 to 2998, 0 Hz on the left and 3000 Hz "
    "on the right, scaled so that the largest value touches the top. With the focus it reads the data "
    "that sounds with a cursor.",
    "Left and Right move the cursor a bin (Shift: ten), Home and End to the band's ends, Ctrl+Left and "
    "Ctrl+Right (Page Down, Page Up) from peak to peak; Return hears the peak alone and puts the band "
    "back; i says the state."
};
} // namespace controls

// Setting texts replaces earlier ones, so a second call with another entry leaves nothing of the
// first.
void describe (juce::Component& control, const ControlDescription& description)
{
    control.setTitle (description.title);
    control.setDescription (description.description);
    control.setHelpText (description.keys);

    // juce::Component has no tooltip setter of its own, so the cast finds out whether this one
    // also derives from SettableTooltipClient; if not, it is null and only the tooltip is skipped.
    // For play the tooltip is "Starts the sound on your default output device.", a line break,
    // then "Space plays or stops."; the title is left out.
    if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&control))
        tooltipClient->setTooltip (juce::String (description.description) + "\n" + description.keys);
}
} // namespace velmora
