/*
 * Decides whether the prepared background piece can serve another paint. The painter builds a key
 * with KeyOf and asks BackgroundValid. After a rebuild it calls TakeBackground, which stores the
 * key, the piece's address and a 32-bit copy for composing.
 */
#include "plan/plan_paint_cache.h"

#include "platform/ui/bitmap.h"
#include "project/vandrel_project.h"

TPlanPaintKey TPlanPaintCache::KeyOf(const TVandrelProject& project, const TPlanRange& view, const TRect& plot) {
  TPlanPaintKey key;
  key.Picture = project.BackBMPplane.get();
  if (key.Picture) {
    key.PictureWidth = key.Picture->Width();
    key.PictureHeight = key.Picture->Height();
  }
  key.Mashtab = project.MashtabBMPplane;
  key.XReper = project.XReper;
  key.YReper = project.YReper;
  key.View = view;
  key.Plot = plot;
  return key;
}

bool TPlanPaintCache::BackgroundValid(const TPlanPaintKey& key, const TBitmap* inChart) const {
  // A null piece is never valid, so preparation is asked for again at each such paint.
  return valid_ && key == key_ && inChart == inChart_ && inChart != nullptr;
}

void TPlanPaintCache::TakeBackground(const TPlanPaintKey& key, const TBitmap* inChart) {
  key_ = key;
  inChart_ = inChart;
  valid_ = true;
  hasBackground_ = inChart != nullptr && !inChart->Empty();
  if (hasBackground_) {
    background_.Assign(static_cast<TObject*>(const_cast<TBitmap*>(inChart)));
  } else {
    background_.SetSize(0, 0);
  }
}
