/*
 * Scales the part of the background picture that the plan shows to plot size and stores it in the
 * project. PlanBackPicture works out the source and destination rectangles and which copy to read,
 * then ResampleTransfer draws onto a white bitmap. The project's piece and its offsets are
 * replaced only at the end, so a refusal leaves the old ones in force.
 */
#include "plan/plan_picture.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/cursors.h"
#include "project/vandrel_project.h"
#include "raster/bitmap32.h"
#include "raster/resampler_kernels.h"
#include "raster/resampler_transfer.h"

#include <memory>

namespace {

// Shows the hourglass while it lives.
class THourGlass {
public:
  THourGlass() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  // Restores the cursor found at construction, on whatever path the scope is left.
  ~THourGlass() { Screen->SetCursor(saved_); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;

private:
  TCursor saved_;
};

}  // namespace

bool PrepareBackPicture(TVandrelProject& project, const TPlanRange& view, int plotWidth, int plotHeight,
                        long double xScale, long double yScale) {
  if (!project.BackBMPplane || project.BackBMPplane->Empty()) {
    project.BackBMPplaneInChart.reset();
    return true;
  }
  TBackPictureInput in;
  in.PictureWidth = project.BackBMPplane->Width();
  in.PictureHeight = project.BackBMPplane->Height();
  in.Mashtab = project.MashtabBMPplane;
  in.XReper = project.XReper;
  in.YReper = project.YReper;
  in.View = view;
  in.PlotWidth = plotWidth;
  in.PlotHeight = plotHeight;
  in.XScale = xScale;
  in.YScale = yScale;
  TBackPicturePiece piece;
  if (!PlanBackPicture(in, piece)) return false;
  TBitmap* source = piece.UseLow ? project.BackBMPplaneLow.get() : project.BackBMPplane.get();
  // The half-size copy may be absent even though the full picture exists.
  if (!source || source->Empty()) return false;

  THourGlass hourGlass;
  TBitmap32 result;
  result.SetSize(plotWidth, plotHeight);
  result.Clear(0xFFFFFFFF);
  // With the picture wholly out of view a rectangle is empty; resampling is skipped and an
  // all-white piece is stored.
  if (piece.Source.Width() > 0 && piece.Source.Height() > 0 && piece.Destination.Width() > 0 &&
      piece.Destination.Height() > 0) {
    TBitmap32 from;
    from.Assign(static_cast<TObject*>(source));
    TKernelResampler resampler;
    resampler.SetKernel(std::make_unique<TLanczosKernel>());
    ResampleTransfer(&result, piece.Destination, result.BoundsRect(), &from, piece.Source, &resampler, dmOpaque,
                     nullptr);
  }
  auto inChart = std::make_unique<TBitmap>();
  result.AssignTo(static_cast<TObject*>(inChart.get()));
  project.BackBMPplaneInChart = std::move(inChart);
  project.BMP_XInChart = piece.BMP_XInChart;
  project.BMP_YInChart = piece.BMP_YInChart;
  return true;
}
