/*
 * Draws a sampler's output into a bitmap rectangle, combining each sample with the destination
 * pixel by a chosen rule. SetCombineInfo turns the draw mode into a member-function pointer once,
 * so the pixel loop need not examine the mode. Rasterize clips the rectangle, brackets the work
 * with PrepareSampling and FinalizeSampling, and leaves the loop to RasterizeCore. The sampler is
 * held as a plain pointer and must outlive its use here.
 */
#include "raster/rasterizers.h"

#include "raster/coordinate_helpers.h"
#include "raster/cpu_features.h"

#include "platform/rtl/sys_utils.h"

TRasterizerClass DefaultRasterizerClass = []() -> std::unique_ptr<TRasterizer> {
  return std::make_unique<TRegularRasterizer>();
};

int RasterizerProcessorCount = 1;

// Until this runs the count is 1.
void InitRasterizers() { RasterizerProcessorCount = ProcessorCount(); }

TCombineInfo CombineInfo(const TCustomBitmap32& Bitmap) {
  TCombineInfo info;
  info.SrcAlpha = static_cast<int32_t>(Bitmap.MasterAlpha());
  info.DrawMode = Bitmap.DrawMode();
  info.CombineMode = Bitmap.CombineMode();
  info.CombineCallBack = Bitmap.OnPixelCombine;
  info.TransparentColor = Bitmap.OuterColor();
  // Custom mode without a callback becomes opaque here, so settings taken from a bitmap never
  // reach the blend fallback that SetCombineInfo has for the same case.
  if (info.DrawMode == dmCustom && !info.CombineCallBack) info.DrawMode = dmOpaque;
  return info;
}

// ---- TRasterizer ---------------------------------------------------------------------

TRasterizer::TRasterizer() { SetCombineInfo(TCombineInfo{}); }

void TRasterizer::SetSampler(TCustomSampler* Value) {
  if (Value == FSampler) return;
  FSampler = Value;
  Changed();
}

void TRasterizer::SetCombineInfo(const TCombineInfo& Info) {
  FTransparentColor = Info.TransparentColor;
  FSrcAlpha = Info.SrcAlpha;
  FCombineCallBack = Info.CombineCallBack;
  // Every combine mode other than cmMerge uses the cmBlend entry, which keeps the table index to
  // these two values.
  FBlendMemEx = BlendPxIntoExTbl[Info.CombineMode == cmMerge ? cmMerge : cmBlend];
  switch (Info.DrawMode) {
    case dmBlend: FAssignColor = &TRasterizer::AssignBlend; break;
    case dmTransparent: FAssignColor = &TRasterizer::AssignTransparent; break;
    case dmCustom:
      FAssignColor = FCombineCallBack ? &TRasterizer::AssignCustom : &TRasterizer::AssignBlend;
      break;
    default: FAssignColor = &TRasterizer::AssignOpaque; break;
  }
}

void TRasterizer::AssignOpaque(TColor32& Dst, TColor32 Src) { Dst = Src; }

void TRasterizer::AssignBlend(TColor32& Dst, TColor32 Src) {
  (*FBlendMemEx)(Src, Dst, static_cast<uint32_t>(FSrcAlpha));
  EndMmxState();
}

void TRasterizer::AssignTransparent(TColor32& Dst, TColor32 Src) {
  if (Src != FTransparentColor) Dst = Src;
}

void TRasterizer::AssignCustom(TColor32& Dst, TColor32 Src) {
  FCombineCallBack(Src, Dst, static_cast<TColor32>(FSrcAlpha));
}

void TRasterizer::Rasterize(TCustomBitmap32* Dst) {
  if (Dst == nullptr) return;
  Rasterize(Dst, Dst->BoundsRect());
}

void TRasterizer::Rasterize(TCustomBitmap32* Dst, const TRect& DstRect) {
  if (Dst == nullptr) return;
  // Remembered before sampling so that finish undoes only the BeginUpdate calls made during this
  // run, not those the caller already had open.
  const int32_t updateCount = Dst->UpdateCount();
  if (FSampler == nullptr) return;
  TCustomSampler* sampler = FSampler;
  sampler->PrepareSampling();
  // A failing sample may leave Dst inside BeginUpdate; bring it back and let the
  // sampler release what it prepared before the failure goes on.
  auto finish = [&] {
    while (Dst->UpdateCount() > updateCount) Dst->EndUpdate();
    sampler->FinalizeSampling();
  };
  try {
    TRect r;
    IntersectRect(r, DstRect, Dst->BoundsRect());
    if (sampler->HasBounds()) {
      // Rounded outward so that pixels the sampler's bounds cover only partly are still drawn.
      const TRect bounds = RectFromFloat(sampler->GetSampleBounds(), rdOutward);
      IntersectRect(r, r, bounds);
    }
    // An empty rectangle goes in too: RasterizeCore closes with its report
    // either way.
    RasterizeCore(Dst, r);
  } catch (...) {
    // Runs before the rethrow; the normal path calls it after the try block, so FinalizeSampling
    // runs once either way.
    finish();
    throw;
  }
  finish();
}

void TRasterizer::Rasterize(TCustomBitmap32* Dst, const TRect& DstRect, const TCombineInfo& Info) {
  SetCombineInfo(Info);
  Rasterize(Dst, DstRect);
}

void TRasterizer::Rasterize(TCustomBitmap32* Dst, const TRect& DstRect, const TCustomBitmap32& Src) {
  Rasterize(Dst, DstRect, CombineInfo(Src));
}

void TRasterizer::Assign(TObject* Source) {
  // Holds back the Changed call that SetSampler makes through AssignTo. EndUpdate does not notify
  // by itself, so the explicit Changed after it gives a single notification, on failure too,
  // unless an outer update is still open.
  BeginUpdate();
  try {
    if (auto* bitmap = dynamic_cast<TCustomBitmap32*>(Source)) {
      SetCombineInfo(CombineInfo(*bitmap));
    } else if (auto* rasterizer = dynamic_cast<TRasterizer*>(Source)) {
      rasterizer->AssignTo(*this);
    } else {
      const QString from = Source == nullptr ? QStringLiteral("nil") : ClassNameOf(*Source);
      RaiseAssignError(from, ClassNameOf(*this));
    }
  } catch (...) {
    EndUpdate();
    Changed();
    throw;
  }
  EndUpdate();
  Changed();
}

void TRasterizer::AssignTo(TRasterizer& Dest) const {
  if (&Dest == this) return;
  Dest.SetSampler(FSampler);
}

// ---- TRegularRasterizer --------------------------------------------------------------

void TRegularRasterizer::AssignTo(TRasterizer& Dest) const {
  TRasterizer::AssignTo(Dest);
  // The row count carries over only when the target is also a regular rasterizer; other targets
  // receive just the sampler.
  if (auto* regular = dynamic_cast<TRegularRasterizer*>(&Dest)) regular->SetUpdateRowCount(FUpdateRowCount);
}

void TRegularRasterizer::RasterizeCore(TCustomBitmap32* Dst, const TRect& R) {
  TCustomSampler& sampler = *FSampler;
  // Counts finished rows since the last report. With rows 10 to 15 (Bottom 16) and FUpdateRowCount
  // 4, the report at j = 13 covers 10..14, and the closing one covers 14..16.
  int32_t unreported = 0;
  for (int32_t j = R.Top; j < R.Bottom; ++j) {
    PColor32 pixel = Dst->PixelPtr(R.Left, j);
    for (int32_t i = R.Left; i < R.Right; ++i, ++pixel) AssignColor(*pixel, sampler.GetSampleInt(i, j));
    ++unreported;
    // The counter is at least 1 here, so an FUpdateRowCount of 0 or less never matches and the
    // whole area goes out in the closing report.
    if (unreported == FUpdateRowCount) {
      Dst->Changed(TRect{R.Left, j - unreported + 1, R.Right, j + 1}, AreaKindRect);
      unreported = 0;
    }
  }
  // The rows not yet reported; empty when every row went out already, or when
  // R had none, and reported all the same.
  Dst->Changed(TRect{R.Left, R.Bottom - unreported, R.Right, R.Bottom}, AreaKindRect);
}
