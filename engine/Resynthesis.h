#pragma once

namespace velmora
{
// Rebuilds all fifteen loops from the source spectra: every bin outside the band or too far
// from one of its file's peaks is silenced, every bin gets a fresh random phase (drawn for
// every bin, silenced or not, in the order file, segment, bin), and each file's six inverse
// transforms are windowed, overlapped around the loop and scaled by one common factor so that
// the loudest sample of all loops is 1. If nothing passes the filters the loops stay all zero.
//
// Message thread only. The transforms are shared with one helper thread, started on the first
// call and ended at exit; the result is bit for bit that of doing everything in order.
void resynthesise();

// The triangular window that shapes each segment's frame: it rises from 0 at sample 0 to 1 at
// sample hopSize and falls to 1 / hopSize at its last sample, so that the falling half of one
// frame and the rising half of the next sum to 1.
double segmentWindow (int sample) noexcept;

// Overlaps the six windowed frames of one file into its loop: the rising half of frame s starts
// at s * hopSize and meets the falling half of frame s - 1; frame 0 meets frame 5 around the end.
void overlapAddFile (int file);

// The magnitude the resynthesis gives a source bin: the C library's cabs, which is hypot.
double binMagnitude (double re, double im) noexcept;

// What bin b of file f contributes to every segment: its magnitude if some peak of the file's
// list lies closer than half its scaled width and the bin is inside the band, else 0.
double filteredMagnitude (int file, int bin);
} // namespace velmora
