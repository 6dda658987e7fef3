#pragma once

#include "NativeSound.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The render's sound at another rate, through libsoxr: the one path that audio files and videos
// take, so the same render sounds the same in each.
namespace velmora::output
{
// The samples a signal of `frames` native frames has at the rate: frames * rate / 5996, rounded.
int64_t resampledLength (uint64_t frames, int rate);

// Hands the signal to `emit` in pieces, resampled to the rate: exactly resampledLength samples,
// the resampler's delay taken out. A periodic signal (whole repeats of one loop) is resampled with
// one loop of itself before and after it, so its ends join as they do at the native rate. At the
// native rate the samples go out untouched. False when a piece was refused, the sound could not be
// read or the resampler failed.
bool forEachPiece (int rate, bool periodic, const NativeSound& sound, const Piece& emit);

// Resampled sound can swing past the samples it is made from: the gain that keeps it within full
// scale, 1 or less. Below 1, `notice` is set to say by how many dB the whole sound is quieter. At
// another rate than the native one this takes a pass over the sound, told to `progress`, which may
// stop it (the gain is then that of the sound gone over).
float gainAgainstClipping (int rate, bool periodic, const NativeSound& sound, std::string& notice,
                           const Progress& progress = {});
} // namespace velmora::output
