#pragma once

#include <memory>

namespace velmora::accessibility
{
// Velmora's windows for screen readers and other assistive technology on Linux: JUCE's
// accessibility tree exported over AT-SPI 2, as GTK and Qt programs export theirs. Made once the
// application is up, on the message thread, and deleted after them, so that it sees them come and go.
//
// Without an accessibility bus it does nothing and costs nothing; with one but no screen reader
// it answers calls and sends no events.
class AtspiBridge
{
public:
    AtspiBridge();
    ~AtspiBridge();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace velmora::accessibility
