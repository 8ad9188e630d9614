#pragma once
// What the tests of markers put on a profile's strip share: a recording's
// picture whose colours are no marker's, a count of a marker's colour on the
// screen near a point, and the user's scrolling and clicking of the strips.

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/graphics.h"
#include "platform/ui/scroll_box.h"
#include "plan/project_form.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/ui_test_support.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace strip_marker_support {

// An 8-bit grey picture of w traces, h samples high, dark at trace 0 and
// brighter trace by trace: none of its pixels has a marker's colour, and the
// colour a strip shows tells which trace it shows. The acquisition program
// stores a recording's picture in recording order, flipped or not: a flip only
// mirrors what its window shows.
inline QByteArray RampPicture(int w, int h) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(w, h);
  TMaxLogPalette log;
  log.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    log.palPalEntry[static_cast<size_t>(i)] = {v, v, v, 0};
  }
  b.SetPalette(CreatePalette(log));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int t = 0; t < w; ++t) row[t] = static_cast<uint8_t>(t * 255 / (w - 1));
  }
  TMemoryStream s;
  b.SaveToStream(s);
  return s.Bytes();
}

// The pixels of colour within reach of `at` (a square of 2 reach + 1).
inline int CountNear(const TShownPixels& shown, TColor colour, TPoint at, int reach) {
  const auto* pixels = reinterpret_cast<const uint32_t*>(shown.Pixels.constData());
  // 0xffRRGGBB against $BBGGRR.
  const uint32_t rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  int n = 0;
  for (int y = std::max(0, at.Y - reach); y <= std::min(shown.Height - 1, at.Y + reach); ++y)
    for (int x = std::max(0, at.X - reach); x <= std::min(shown.Width - 1, at.X + reach); ++x)
      if ((pixels[y * shown.Width + x] & 0xFFFFFF) == rgb) ++n;
  return n;
}

// The user scrolls the strips until column x is in view, away from the box's edges.
inline void ScrollToShow(TProjectForm& window, int x) {
  TScrollBox& box = *TProjectFormProbe(window).ProfileScrollBox;
  const int scroll = box.HorzScrollPosition();
  if (x >= scroll + 10 && x < scroll + box.ClientWidth() - 30) return;
  box.SetHorzScrollPosition(std::clamp(x - box.ClientWidth() / 2, 0, box.HorzScrollMax()));
  window.ChangeSrollProc();
  Application->ProcessMessages();
}

// A click of the left button on the strips at `at`.
inline void Click(TProjectForm& window, TPoint at) {
  SendMouseShift(*TProjectFormProbe(window).PB, maPress, mbLeft, {}, at.X, at.Y);
  SendMouseShift(*TProjectFormProbe(window).PB, maRelease, mbLeft, TShiftState{ssLeft}, at.X, at.Y);
}

}  // namespace strip_marker_support
