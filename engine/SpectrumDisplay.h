#pragma once

namespace velmora
{
// The one thing that the engine hands to the screen: each blend ends by passing the display
// spectrum (transformSize values in FFTW's half-complex order) to whatever the panel registered
// as spectrumView. Called on the message thread.
class SpectrumDisplay
{
public:
    virtual ~SpectrumDisplay() = default;
    virtual void setSpectrum (const double* spectrum) = 0;
};
} // namespace velmora
