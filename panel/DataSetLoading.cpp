#include "DataSetLoading.h"

#include "CMBComponent.h"
#include "data/DataSetFiles.h"
#include "session/Controls.h"
#include "session/Session.h"

namespace velmora
{
juce::File dataFiles[fileCount];

void loadDataSet (CMBComponent& panel, const juce::File& folder)
{
    loadDataSet (panel, folder.getFullPathName().toStdString());
}

void loadDataSet (CMBComponent& panel, const std::string& folder)
{
    if (folder.empty())
    {
        panel.statusLabel->setText ("< - load data set", juce::sendNotification);
        return;
    }

    // The folder's path goes in unchanged, whatever characters it holds.
    for (int f = 0; f < fileCount; ++f)
        dataFiles[f] =
            juce::File (juce::String::fromUTF8 (folder.c_str(), (int) folder.size()) + dataFileSuffixes[f]);

    std::string problems, outcome;
    session::readAndAnalyse (folder, &problems, &outcome);

    // Notifications from here on are asynchronous and come only for values that really change.
    panel.masterSlider->setValue (session::valuesAfterLoad.master, juce::sendNotificationAsync);
    // Before the band is ever moved both thumbs stand at 0, so the lower one cannot pass the
    // upper one and only the upper moves: the first load leaves the band at 0..2999.
    panel.bandSlider->setMinValue (session::valuesAfterLoad.bandLow, juce::sendNotificationAsync);
    panel.bandSlider->setMaxValue (session::valuesAfterLoad.bandHigh, juce::sendNotificationAsync);
    panel.peakWidthSlider->setValue (session::valuesAfterLoad.peakWidth, juce::dontSendNotification);

    session::rebuildLoops();

    panel.statusLabel->setText ("ready, push play ->", juce::sendNotification);
    // The status line says the same whatever the files held; the title says what could not be had.
    panel.windowTitle().showProblem (juce::String::fromUTF8 (problems.c_str(), (int) problems.size()));
    panel.blendSlider->setValue (session::valuesAfterLoad.blend, juce::sendNotificationAsync);
    panel.fileNumberSlider->setValue (session::valuesAfterLoad.fileNumber, juce::sendNotificationAsync);
    panel.dataSetLoaded (folder, outcome);
}
} // namespace velmora
