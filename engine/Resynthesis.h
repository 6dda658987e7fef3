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

// The three closing steps of resynthesise, each over all fifteen files.
void applyWindows();
void overlapAddSegments();
void normaliseLoops();

// The magnitude the resynthesis gives a source bin: the C library's cabs, which is hypot.
double binMagnitude (double re, double im) noexcept;

// What bin b of file f contributes to every segment: its magnitude if some peak of the file's
// list lies closer than half its scaled width and the bin is inside the band, else 0.
double filteredMagnitude (int file, int bin);
} // namespace velmora
