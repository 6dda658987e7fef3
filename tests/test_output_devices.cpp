// Which device a text names, as "velmora --device TEXT" takes it: the line that is the text, else
// the one line that holds it, letters' case aside; else every line that holds it.

#include "audio/OutputDevices.h"

#include <gtest/gtest.h>

TEST (OutputDevicesTest, ATextNamesTheLineItIsOrTheOneLineThatHoldsIt)
{
    const std::vector<std::string> lines { "ALSA: default",    "ALSA: pulse",  "ALSA: HDMI projector",
                                           "ALSA: headphones", "JACK: system", "ALSA: system" };

    const struct
    {
        const char* text;
        const char* chosen;
        std::vector<std::string> candidates;
    } cases[] = {
        { "ALSA: pulse", "ALSA: pulse", {} },
        { "pulse", "ALSA: pulse", {} },
        { "PULSE", "ALSA: pulse", {} },
        { "hdmi", "ALSA: HDMI projector", {} },
        { "jack", "JACK: system", {} },
        // A line given whole wins over the other lines that hold it.
        { "ALSA: system", "ALSA: system", {} },
        { "system", "", { "JACK: system", "ALSA: system" } },
        { "h", "", { "ALSA: HDMI projector", "ALSA: headphones" } },
        { "speakers", "", {} },
        { "", "", {} },
        // Case counts only when matching a part: a whole line is also found in another case.
        { "alsa: default", "ALSA: default", {} },
    };

    for (const auto& c : cases)
    {
        const auto choice = velmora::chooseDeviceLine (lines, c.text);
        EXPECT_EQ (choice.chosen, c.chosen) << "\"" << c.text << "\"";
        EXPECT_EQ (choice.candidates, c.candidates) << "\"" << c.text << "\"";
    }
}
