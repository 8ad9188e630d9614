#pragma once
// The parts of a horizontal track bar as the toolkit's style draws them, for
// controls that draw a track-bar look of their own (a range with two thumbs):
// the track, the thumbs that point down to the track from above or up to it
// from below, and a plain thumb that stretches over any rectangle (the bar of
// a selected range). Each thumb shows one of four states; hot and pressed
// look different from normal and from each other, as a user sees a thumb
// under the mouse and one being dragged.
//
// Threads: user-interface thread only.

#include "platform/ui/graphics.h"

#include <cstdint>

class TCanvas;

enum TTrackBarPartState : uint8_t { tpsNormal, tpsHot, tpsPressed, tpsDisabled };
enum TTrackBarThumbShape : uint8_t { tbtPlain, tbtPointingDown, tbtPointingUp };

struct TTrackBarThumbSize {
  int Width = 0;
  int Height = 0;
};

// The size the style gives a pointing thumb of a horizontal track bar; 0 x 0
// when it gives none.
TTrackBarThumbSize TrackBarThumbSize();

// The track, across the middle of rect.
void DrawTrackBarTrack(TCanvas& canvas, const TRect& rect);
// A thumb filling rect: a plain one as wide as rect, a pointing one drawn at
// the style's size from rect's top-left corner (clipped to rect).
void DrawTrackBarThumb(TCanvas& canvas, const TRect& rect, TTrackBarThumbShape shape, TTrackBarPartState state);
