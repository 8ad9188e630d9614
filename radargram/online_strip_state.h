#pragma once
// The online display's state in a radargram window: the strips a recording is
// painted into, the trace range they share, the trace of each strip's first
// column, and the speed bar. The window's paint pass and handlers use it on the
// user-interface thread; the strips' arithmetic is online_strip.h.

#include "platform/ui/bitmap.h"
#include "radargram/channel_layout.h"
#include "radargram/online_strip.h"

#include <array>
#include <cstdint>
#include <memory>

struct TOnlineStripState {
  // The strips: one column per trace of Range, LongTrace rows (8-bit palette
  // indices); the visible part of each.
  std::array<std::unique_ptr<TBitmap>, kChannelSlots> Full;
  std::array<std::unique_ptr<TBitmap>, kChannelSlots> Visible;
  // The traces every strip covers; a strip holds room beyond it to grow into.
  online_strip::TStripRange Range;
  // The trace of each strip's first column.
  std::array<int64_t, kChannelSlots> Origin{-100, -100, -100, -100, -100};
  // A stored trace had no buffer yet: the pass ends and is retried.
  bool PresentEmptyIndexTrace = false;
  // Top of the speed bar in the "<" strip (pixels from its top); -1: no bar.
  int IndicatorTop = -1;

  // The strip column of a trace in a slot.
  int64_t Column(int indx, int64_t trace) const { return trace - Origin[static_cast<size_t>(indx)]; }
  // Position s left the range: the range grows one step towards it and every
  // strip grows to cover it, each trace keeping its pixels. False when s lay
  // inside. std::bad_alloc (that strip as it was) when memory cannot be had.
  bool GrowFor(int64_t s);
  // A slot without a strip gets a new one of `rows` rows, and the range starts
  // again from its default: a new recording's first slot sets where the strips
  // begin. A slot that has its strip keeps it.
  TBitmap& StripFor(int indx, int rows);
};
