#pragma once
// The per-sample loops and the exports' number formatting are built for the
// baseline instruction set (SSE2, legacy encoding). While the upper halves of
// the AVX registers hold data, every such instruction waits on them; library
// code run earlier on the thread (the toolkit's fill of a picture, its drawing
// of the tool icons) can leave them so, which made the correlator's loop three
// to four times slower and the long double and libm loops up to fifteen.
// ClearUpperVectorState clears them when the processor has AVX (a single
// instruction) and does nothing elsewhere; such loops call it on entry.

void ClearUpperVectorState();
