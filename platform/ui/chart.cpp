/*
 * Draws a chart of four axes, grids, series, title and back image, and converts between data
 * values and pixels. Layout measures labels and titles to fix the plotting rectangle and the pixel
 * ends of the axes; position queries reach it through EnsureLayout, so a setter only marks it
 * stale by way of Changed. PaintTo lays out for the given canvas and bounds, then pins that result
 * while it draws, which lets one routine serve both the control and a bitmap file. Automatic axes
 * take their range from the series on them. Mouse handlers look up the series under the pointer
 * and pan by shifting axis limits.
 */
#include "platform/ui/chart.h"

#include "platform/rtl/format_float.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// In pixels. A tick and the gap after it make up LabelBand, 4 + 2 = 6, the distance from the axis
// line to its labels.
constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;
constexpr int kTitleGap = 4;
// Bounds the work on a very long axis: LabelValuesFor multiplies its step by ten until the range
// holds no more steps than this.
constexpr int kMaxLabels = 1000;
// Pixels are kept this far inside the int range, so that lines to far values
// stay drawable.
constexpr double kFarPixel = 1.0e6;

int SaturatedPixel(double pos) {
  // NaN has to be caught first: clamp does not turn it into a number and lround has no defined
  // result for it. Infinities need no case, as they end at plus or minus kFarPixel.
  if (std::isnan(pos)) return 0;
  return static_cast<int>(std::lround(std::clamp(pos, -kFarPixel, kFarPixel)));
}

// The background fill and the box behind turned titles both take their colour from here, so they
// match even when the control's colour is clNone or clDefault.
TColor SolidColor(TColor color) { return color == clNone || color == clDefault ? clBtnFace : color; }

// Selects font into canvas for the scope and puts the canvas's own back.
class TFontScope {
public:
  TFontScope(TCanvas& canvas, const TFont& font) : canvas_(canvas) {
    // The font is saved by value, because the Assign below overwrites the canvas's own font object
    // in place. Scopes must therefore end in the reverse of the order they began.
    saved_.Assign(*canvas.Font());
    canvas.Font()->Assign(font);
  }
  ~TFontScope() { canvas_.Font()->Assign(saved_); }
  TFontScope(const TFontScope&) = delete;
  TFontScope& operator=(const TFontScope&) = delete;

private:
  TCanvas& canvas_;
  TFont saved_;
};

}  // namespace

// ---- TChartAxis ------------------------------------------------------------------------

TChartAxis::TChartAxis(TChart& chart, TAxisKind kind) : chart_(chart), kind_(kind) {
  // A font or pen can be edited directly, past the setters of the axis; its change event brings
  // such an edit to Changed as well.
  titleFont_.OnChange = [this](TObject*) { Changed(); };
  labelsFont_.OnChange = [this](TObject*) { Changed(); };
  axisPen_.OnChange = [this](TObject*) { Changed(); };
}

void TChartAxis::Changed() { chart_.Changed(); }

void TChartAxis::SetVisible(bool value) {
  visible_ = value;
  Changed();
}

void TChartAxis::SetInverted(bool value) {
  inverted_ = value;
  Changed();
}

void TChartAxis::SetAutomatic(bool value) {
  automatic_ = value;
  Changed();
}

// The order of the arguments does not matter: (10, 0) is stored as 0 to 10. Reversing the
// direction is left to SetInverted. Fixed limits also end the automatic range.
void TChartAxis::SetMinMax(double min, double max) {
  if (max < min) std::swap(min, max);
  minimum_ = min;
  maximum_ = max;
  automatic_ = false;
  Changed();
}

void TChartAxis::Range(double& min, double& max) const {
  if (!automatic_) {
    min = minimum_;
    max = maximum_;
    return;
  }
  // The cache holds until DropCachedRanges, which Changed calls for all axes of the chart, since a
  // change to a series can affect more than one.
  if (rangeCached_) {
    min = cachedMin_;
    max = cachedMax_;
    return;
  }
  bool any = false;
  for (TChartSeries* series : chart_.series_) {
    if (!series->Active()) continue;
    const bool onThis = Horizontal() ? series->GetHorizAxis() == this : series->GetVertAxis() == this;
    if (!onThis) continue;
    double smin, smax;
    if (!series->ValueRange(Horizontal(), smin, smax)) continue;
    // The caller's min and max hold nothing useful yet, so the first series found sets both and
    // later ones only widen them.
    min = any ? std::min(min, smin) : smin;
    max = any ? std::max(max, smax) : smax;
    any = true;
  }
  // With no series to go by, the range is 0 to 0. Callers treat such an empty range apart:
  // CalcPosValue answers the middle of the axis and LabelValuesFor a single label.
  if (!any) min = max = 0;
  // PaintTo turns this on while it draws. Without it, each call goes through the series again and
  // so sees their present data.
  if (chart_.cacheRanges_) {
    cachedMin_ = min;
    cachedMax_ = max;
    rangeCached_ = true;
  }
}

double TChartAxis::Minimum() const {
  double min, max;
  Range(min, max);
  return min;
}

double TChartAxis::Maximum() const {
  double min, max;
  Range(min, max);
  return max;
}

void TChartAxis::SetTitle(const QString& value) {
  title_ = value;
  Changed();
}

void TChartAxis::SetLabelFormat(const QString& value) {
  labelFormat_ = value;
  Changed();
}

void TChartAxis::SetLabels(bool value) {
  labels_ = value;
  Changed();
}

void TChartAxis::SetAutomaticLabels(bool value) {
  automaticLabels_ = value;
  Changed();
}

// Zero means that Layout works out the room for labels itself; a negative size is taken as zero.
void TChartAxis::SetLabelsSize(int value) {
  labelsSize_ = std::max(0, value);
  Changed();
}

// A percentage of the label's own height or width, used by LabelValues. The resulting gap is never
// less than one text height.
void TChartAxis::SetLabelsSeparation(int value) {
  labelsSeparation_ = std::max(0, value);
  Changed();
}

void TChartAxis::SetIncrement(double value) {
  // Zero, negative, infinite and NaN increments all become 0, which LabelValuesFor reads as leave
  // to choose a step freely.
  increment_ = std::isfinite(value) && value > 0 ? value : 0;
  Changed();
}

void TChartAxis::SetGrid(bool value) {
  grid_ = value;
  Changed();
}

void TChartAxis::Assign(const TChartAxis& source) {
  if (&source == this) return;
  // The plain fields are written past their setters, with one Changed at the end for them all.
  // Pixel positions are not copied: they follow from the layout of this axis's own chart.
  visible_ = source.visible_;
  inverted_ = source.inverted_;
  automatic_ = source.automatic_;
  minimum_ = source.minimum_;
  maximum_ = source.maximum_;
  title_ = source.title_;
  labelFormat_ = source.labelFormat_;
  labels_ = source.labels_;
  automaticLabels_ = source.automaticLabels_;
  labelsSize_ = source.labelsSize_;
  labelsSeparation_ = source.labelsSeparation_;
  increment_ = source.increment_;
  grid_ = source.grid_;
  labelsFont_.Assign(source.labelsFont_);
  titleFont_.Assign(source.titleFont_);
  axisPen_.SetColor(source.axisPen_.Color());
  axisPen_.SetWidth(source.axisPen_.Width());
  axisPen_.SetStyle(source.axisPen_.Style());
  Changed();
}

// The left or top end, inverted or not; inversion enters only when values are mapped. The call may
// run Layout first if the last one is stale.
int TChartAxis::IStartPos() const {
  chart_.EnsureLayout();
  return startPos_;
}

int TChartAxis::IEndPos() const {
  chart_.EnsureLayout();
  return endPos_;
}

int TChartAxis::PosAxis() const {
  chart_.EnsureLayout();
  return posAxis_;
}

int TChartAxis::LabelBand() const { return kTickLength + kLabelGap; }

int TChartAxis::PosLabels() const {
  chart_.EnsureLayout();
  // Labels lie on the side away from the plot, which is towards smaller coordinates for the top
  // and left axes. A left axis line at x = 50 puts the labels' near edge at 44.
  const bool outwardsIsLess = kind_ == akTop || kind_ == akLeft;
  return outwardsIsLess ? posAxis_ - LabelBand() : posAxis_ + LabelBand();
}

int TChartAxis::CalcPosValue(double value) const {
  chart_.EnsureLayout();
  double min, max;
  Range(min, max);
  const double start = startPos_, end = endPos_;
  // Written as a negation so that a NaN limit also ends up here, as well as an empty range, which
  // would divide by zero below.
  if (!(max > min)) return SaturatedPixel((start + end) / 2);
  // With a range of 0 to 10 over pixels 20 to 120, the value 2.5 gives a span of 25: pixel 45 on a
  // plain horizontal axis, 95 on a plain vertical one. Values outside the range fall beyond the
  // ends and are not cut here.
  const double span = (value - min) / (max - min) * (end - start);
  // Screen y grows downwards: a plain vertical axis counts from its bottom end.
  const bool fromEnd = Horizontal() ? inverted_ : !inverted_;
  return SaturatedPixel(fromEnd ? end - span : start + span);
}

double TChartAxis::CalcPosPoint(int pos) const {
  chart_.EnsureLayout();
  double min, max;
  Range(min, max);
  const double start = startPos_, end = endPos_;
  // An area one pixel wide or high has end equal to start, which would divide by zero below.
  if (!(max > min) || end <= start) return min;
  const bool fromEnd = Horizontal() ? inverted_ : !inverted_;
  // The inverse of CalcPosValue, so both must choose the end to count from alike. For 0 to 10 over
  // pixels 20 to 120, pixel 95 on a plain vertical axis gives 25 and so the value 2.5.
  const double span = fromEnd ? end - pos : pos - start;
  return min + span / (end - start) * (max - min);
}

QString TChartAxis::LabelText(double value) const {
  QString text = FormatFloat(labelFormat_, value);
  // The handler may replace the text. Layout measures through this method and DrawAxis draws
  // through it, so the room reserved fits the text shown.
  if (chart_.OnGetAxisLabel) chart_.OnGetAxisLabel(const_cast<TChartAxis*>(this), value, text);
  return text;
}

// Takes the length as an argument and does not ask for the layout, because Layout itself calls
// this before the axis has its pixel ends.
std::vector<double> TChartAxis::LabelValuesFor(int length, int spacing) const {
  double min, max;
  Range(min, max);
  if (!std::isfinite(min) || !std::isfinite(max)) return {};
  if (!(max > min)) return {min};
  double step = increment_;
  // A given increment is kept unless its labels would overlap: then its
  // multiples 2, 5, 10, ... as for a free step.
  const int count = std::max(1, length / std::max(1, spacing));
  // The smallest step that leaves each label its spacing. A length of 200 with a spacing of 40
  // allows 5 labels, so a range of 0 to 12 gives 2.4.
  const double raw = (max - min) / count;
  if (!(step > 0) || step < raw) {
    // A free step starts from the power of ten at or below raw, a given increment from itself. For
    // raw = 2.4 the free base is 1 and the step 5; an increment of 0.25 gives n = 9.6 and the step
    // 2.5.
    const double base = step > 0 ? step : std::pow(10.0, std::floor(std::log10(raw)));
    double magnitude = base;
    // Leaves raw at most ten times the magnitude, so that the factors 1, 2, 5 and 10 below are
    // enough to cover it. The guard ends the loop whatever the numbers are.
    for (int guard = 0; guard < 400 && magnitude * 10 < raw; ++guard) magnitude *= 10;
    const double n = raw / magnitude;
    step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
  }
  // Too many labels for the axis: a coarser step.
  while ((max - min) / step > kMaxLabels) step *= 10;
  std::vector<double> values;
  const double epsilon = step * 1e-9;
  // The first multiple of step at or above min: for min 12 and step 5, 2.4 rounds up to 3 and
  // gives 15. The small allowance keeps a min that is itself a multiple when the division comes
  // out slightly high, as 3.0000000001.
  const double first = std::ceil(min / step - 1e-9) * step;
  for (int i = 0; i <= kMaxLabels; ++i) {
    // Multiplied out afresh each time, so rounding errors do not add up along the axis as they
    // would in a running sum.
    double v = first + i * step;
    if (v > max + epsilon) break;
    // A rounding remainder next to zero would otherwise reach the label as a tiny number or as
    // minus zero.
    if (std::fabs(v) < epsilon) v = 0;
    values.push_back(v);
  }
  return values;
}

std::vector<double> TChartAxis::LabelValues() const {
  chart_.EnsureLayout();
  TCanvas& canvas = *chart_.Canvas();
  TFontScope font(canvas, labelsFont_);
  const int textHeight = canvas.TextHeight(QStringLiteral("0"));
  // Both ends are pixels of the axis, hence the one added.
  const int length = endPos_ - startPos_ + 1;
  if (!Horizontal()) return LabelValuesFor(length, textHeight + std::max(textHeight, textHeight * labelsSeparation_ / 100));
  double min, max;
  Range(min, max);
  // The width is estimated from the texts of the two limits, since the values between them are not
  // known until a spacing has been chosen.
  const int widest = std::max(canvas.TextWidth(LabelText(min)), canvas.TextWidth(LabelText(max)));
  return LabelValuesFor(length, widest + std::max(textHeight, widest * labelsSeparation_ / 100));
}

// ---- TChart ------------------------------------------------------------------------------

TChart::TChart(TComponent* AOwner) : TCustomControl(AOwner), backImage_(std::make_unique<TBitmap>()) {
  // Axis kinds serve as indexes into axes_ here, in Assign and in PanTo, so they must stay
  // consecutive from akLeft to akBottom.
  for (int kind = akLeft; kind <= akBottom; ++kind)
    axes_[kind] = std::make_unique<TChartAxis>(*this, static_cast<TAxisKind>(kind));
  // Only the left and bottom axes show until a program asks for the others.
  axes_[akTop]->visible_ = false;
  axes_[akRight]->visible_ = false;
  backImage_->SetPixelFormat(pf32bit);
  backImage_->OnChange = [this](TObject*) {
    // While the image is locked, drawing on it asks for no repaint. PaintTo holds a lock too, so a
    // handler that draws the image during a paint does not set off another one.
    if (!BackImageLocked()) Invalidate();
  };
  SetColor(clBtnFace);
}

TChart::~TChart() {
  Destroying();
  // The series are not deleted here and may outlive the chart, so their pointers back to it are
  // cleared.
  for (TChartSeries* series : series_) series->chart_ = nullptr;
  series_.clear();
}

void TChart::AddSeries(TChartSeries* series) {
  series_.push_back(series);
  Changed();
}

void TChart::RemoveSeries(TChartSeries* series) {
  std::erase(series_, series);
  // PaintTo compares this count to notice that a series left the list while it was walking its
  // copy.
  ++seriesRemovals_;
  Changed();
}

// Relies on SetParentChart(nullptr) taking the series off the list; the loop would not end
// otherwise. Going from the back saves moving the remaining entries.
void TChart::RemoveAllSeries() {
  while (!series_.empty()) series_.back()->SetParentChart(nullptr);
}

void TChart::SetTitle(const QString& value) {
  title_ = value;
  Changed();
}

void TChart::SetBackColor(TColor value) {
  backColor_ = value;
  Changed();
}

void TChart::SetMargin(int value) {
  margin_ = std::max(0, value);
  Changed();
}

void TChart::SetPlotToEdges(bool value) {
  plotToEdges_ = value;
  Changed();
}

void TChart::SetBackImageMode(TBackImageMode value) {
  backImageMode_ = value;
  Changed();
}

void TChart::SetBackImageInside(bool value) {
  backImageInside_ = value;
  Changed();
}

void TChart::ClearBackImage() {
  // Counts every request, even one that finds the image empty and has nothing to fill.
  ++backImageClears_;
  if (backImage_->Empty()) return;
  // Fills with whatever brush the image's canvas holds at the time, so the caller chooses the
  // colour through that brush.
  backImage_->Canvas()->FillRect(Rect(0, 0, backImage_->Width(), backImage_->Height()));
}

// Call UnlockBackImage only after this has returned true: PaintTo counts its own lock in the same
// field, and an extra unlock would release it.
bool TChart::TryLockBackImage() {
  if (BackImageLocked()) return false;
  ++backImageLocks_;
  return true;
}

void TChart::UnlockBackImage() {
  if (backImageLocks_ > 0) --backImageLocks_;
}

void TChart::Changed() {
  DropCachedRanges();
  // During a paint the pixel layout stays as it is, and no repaint is requested, which would let a
  // handler that sets a property on every paint keep the chart repainting. The ranges were dropped
  // above all the same, so later mapping sees new limits.
  if (layoutPinned_) return;
  layoutValid_ = false;
  Invalidate();
}

void TChart::DropCachedRanges() {
  for (auto& axis : axes_) axis->rangeCached_ = false;
}

void TChart::Resize() {
  layoutValid_ = false;
  TCustomControl::Resize();
}

TRect TChart::ChartRect() {
  EnsureLayout();
  return chartRect_;
}

// Inside paint events this is the canvas being painted, such as the picture of SaveToBitmapFile;
// at other times it is the control's own.
TCanvas* TChart::DrawCanvas() { return drawCanvas_ ? drawCanvas_ : Canvas(); }

void TChart::EnsureLayout() {
  if (layoutPinned_) return;
  const TRect client = Rect(0, 0, ClientWidth(), ClientHeight());
  // Comparing the bounds as well catches a change of client size that nobody reported.
  if (layoutValid_ && layoutBounds_ == client) return;
  Layout(*Canvas(), client);
}

void TChart::Layout(TCanvas& canvas, const TRect& bounds) {
  layoutBounds_ = bounds;
  // Set before the work is done, so that an OnGetAxisLabel handler asking for a position of the
  // control's layout gets the previous numbers instead of starting Layout again without end.
  layoutValid_ = true;
  const int th = canvas.TextHeight(QStringLiteral("0"));
  TRect r = Rect(bounds.Left + margin_, bounds.Top + margin_, bounds.Right - margin_, bounds.Bottom - margin_);
  if (!title_.isEmpty()) r.Top += th + kTitleGap;

  auto titleDepth = [&canvas](TChartAxis& axis) {
    if (axis.title_.isEmpty()) return 0;
    TFontScope font(canvas, axis.titleFont_);
    // The text height serves for the left and right axes too, because their titles are turned and
    // take up that much width.
    return canvas.TextHeight(axis.title_) + kTitleGap;
  };
  // The width of the side labels depends on the plot height, which in turn depends on the top and
  // bottom axes not yet measured. An estimate breaks the circle: 300 pixels less two text lines of
  // 13 gives 274.
  const int estimatedHeight = std::max(1, r.Height() - 2 * th);
  int halfWidest = 0;
  int labelHeight = th;
  for (TChartAxis* axis : {axes_[akLeft].get(), axes_[akRight].get()}) {
    axis->labelExtent_ = 0;
    if (!axis->visible_) continue;
    if (axis->labels_) {
      TFontScope font(canvas, axis->labelsFont_);
      labelHeight = std::max(labelHeight, canvas.TextHeight(QStringLiteral("0")));
      if (axis->labelsSize_ > 0) {
        axis->labelExtent_ = axis->labelsSize_;
      } else if (axis->automaticLabels_) {
        for (double v : axis->LabelValuesFor(estimatedHeight, 2 * th))
          axis->labelExtent_ = std::max(axis->labelExtent_, canvas.TextWidth(axis->LabelText(v)));
      }
    }
    // Must add up to the offsets DrawAxis uses for labels and title, or they would run into the
    // plot or out of the bounds.
    const int size = axis->LabelBand() + axis->labelExtent_ + titleDepth(*axis);
    if (axis->kind_ == akLeft)
      r.Left += size;
    else
      r.Right -= size;
  }
  for (TChartAxis* axis : {axes_[akTop].get(), axes_[akBottom].get()}) {
    axis->labelExtent_ = 0;
    if (!axis->visible_) continue;
    if (axis->labels_) {
      TFontScope font(canvas, axis->labelsFont_);
      axis->labelExtent_ = axis->labelsSize_ > 0 ? axis->labelsSize_ : canvas.TextHeight(QStringLiteral("0"));
      if (axis->automaticLabels_) {
        double min, max;
        axis->Range(min, max);
        // Half of the wider limit text, since a label is centred on its tick and at the end of the
        // axis half of it sticks out.
        halfWidest = std::max({halfWidest, canvas.TextWidth(axis->LabelText(min)) / 2,
                               canvas.TextWidth(axis->LabelText(max)) / 2});
      }
    }
    const int size = axis->LabelBand() + axis->labelExtent_ + titleDepth(*axis);
    if (axis->kind_ == akTop)
      r.Top += size;
    else
      r.Bottom -= size;
  }
  // Labels centred on the ends of an axis reach beyond the plotting area.
  const auto centredLabels = [](const TChartAxis& axis) {
    return axis.visible_ && axis.labels_ && axis.automaticLabels_;
  };
  if (!plotToEdges_ && (centredLabels(*axes_[akLeft]) || centredLabels(*axes_[akRight]))) {
    // The larger of the two, as room already taken by the title or the top axis counts towards it.
    // With a margin of 4 and a label height of 13, the plot starts at least 10 pixels down.
    r.Top = std::max(r.Top, bounds.Top + margin_ + labelHeight / 2);
    r.Bottom = std::min(r.Bottom, bounds.Bottom - margin_ - labelHeight / 2);
  }
  // When plotting to the edges no such room is kept; DrawAxis then pushes the outer labels back
  // inside the bounds.
  if (!plotToEdges_) {
    r.Left = std::max(r.Left, bounds.Left + margin_ + halfWidest);
    r.Right = std::min(r.Right, bounds.Right - margin_ - halfWidest);
  }
  // However small the control is, the plot keeps one pixel each way, so the rectangle is never
  // empty or reversed.
  if (r.Right <= r.Left) r.Right = r.Left + 1;
  if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  chartRect_ = r;
  for (auto& axis : axes_) {
    if (axis->Horizontal()) {
      axis->startPos_ = r.Left;
      // Right and Bottom lie one past the plot, so the last pixel of an axis is one less.
      axis->endPos_ = r.Right - 1;
    } else {
      axis->startPos_ = r.Top;
      axis->endPos_ = r.Bottom - 1;
    }
  }
  // The axis lines lie just outside the plot on all four sides; Right and Bottom are already
  // outside, Left and Top need one pixel less.
  axes_[akLeft]->posAxis_ = r.Left - 1;
  axes_[akRight]->posAxis_ = r.Right;
  axes_[akTop]->posAxis_ = r.Top - 1;
  axes_[akBottom]->posAxis_ = r.Bottom;
}

void TChart::Paint() {
  PaintTo(*Canvas(), Rect(0, 0, ClientWidth(), ClientHeight()));
  TCustomControl::Paint();
}

void TChart::DrawBackImage(TCanvas& canvas, const TRect& bounds) {
  if (backImage_->Empty()) return;
  // Inside means the plotting area only; otherwise the image also lies under the axes, labels and
  // margins.
  const TRect area = backImageInside_ ? chartRect_ : bounds;
  if (area.Width() <= 0 || area.Height() <= 0) return;
  if (backImageMode_ == pbmStretch) {
    canvas.StretchDraw(area, *backImage_);
    return;
  }
  // Unscaled from the area's top-left, cut at the area's edges.
  const int w = std::min(backImage_->Width(), area.Width());
  const int h = std::min(backImage_->Height(), area.Height());
  canvas.CopyRect(Bounds(area.Left, area.Top, w, h), *backImage_->Canvas(), Rect(0, 0, w, h));
}

void TChart::PaintTo(TCanvas& canvas, const TRect& bounds) {
  // Done on every paint, even with a valid layout, because text may measure differently on another
  // canvas.
  Layout(canvas, bounds);
  // Drawing must not move the axes back to the control's own layout, and the
  // events draw on this canvas.
  layoutPinned_ = true;
  ++backImageLocks_;
  TCanvas* const outerCanvas = drawCanvas_;
  drawCanvas_ = &canvas;
  // The state is put back by a destructor, so an exception from a handler cannot leave the chart
  // pinned or its back image locked.
  struct TUnpin {
    TChart& chart;
    TCanvas* outerCanvas;
    const TRect client;
    ~TUnpin() {
      chart.cacheRanges_ = false;
      chart.DropCachedRanges();
      chart.drawCanvas_ = outerCanvas;
      --chart.backImageLocks_;
      chart.layoutPinned_ = false;
      // A layout made for other bounds, such as those of a picture, must not answer later
      // questions about the control; it is made anew when next needed.
      if (!(chart.layoutBounds_ == client)) chart.layoutValid_ = false;
    }
  } unpin{*this, outerCanvas, Rect(0, 0, ClientWidth(), ClientHeight())};

  if (OnBeforeDrawChart) OnBeforeDrawChart(this);
  // Starts only after OnBeforeDrawChart, so data changed by that handler is still read. From here
  // on, the many CalcPosValue calls need not go through the series each time.
  cacheRanges_ = true;
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(SolidColor(Color()));
  canvas.FillRect(bounds);
  canvas.Brush()->SetColor(backColor_);
  canvas.FillRect(chartRect_);
  DrawBackImage(canvas, bounds);
  if (OnBeforeDrawGrids) OnBeforeDrawGrids(this);

  // Grids under the series.
  for (auto& axis : axes_) {
    if (!axis->visible_ || !axis->grid_) continue;
    canvas.Pen()->SetColor(clSilver);
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetStyle(psDot);
    for (double v : axis->LabelValues()) {
      const int p = axis->CalcPosValue(v);
      if (axis->Horizontal()) {
        canvas.MoveTo(p, chartRect_.Top);
        canvas.LineTo(p, chartRect_.Bottom);
      } else {
        canvas.MoveTo(chartRect_.Left, p);
        canvas.LineTo(chartRect_.Right, p);
      }
    }
  }

  if (OnBeforeDrawAxes) OnBeforeDrawAxes(this);
  for (auto& axis : axes_)
    if (axis->visible_) DrawAxis(canvas, *axis);

  // The series list may change under a handler: walk a copy, skipping those
  // that left meanwhile (looked for only once one has left).
  const std::vector<TChartSeries*> series = series_;
  const unsigned removals = seriesRemovals_;
  for (TChartSeries* s : series) {
    // The search comes before s is used in any way, because a series that has left may be gone.
    // Series added meanwhile are not in the copy and wait for the next paint.
    if (seriesRemovals_ != removals && std::find(series_.begin(), series_.end(), s) == series_.end()) continue;
    if (!s->Active()) continue;
    if (s->OnBeforeDrawValues) s->OnBeforeDrawValues(s);
    s->DrawValues(canvas, chartRect_);
    if (s->OnAfterDrawValues) s->OnAfterDrawValues(s);
  }

  if (!title_.isEmpty()) {
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextOut((bounds.Left + bounds.Right - canvas.TextWidth(title_)) / 2, bounds.Top + margin_, title_);
  }
  if (OnAfterDraw) OnAfterDraw(this);
}

void TChart::DrawAxis(TCanvas& canvas, TChartAxis& axis) {
  const TRect r = chartRect_;
  canvas.Pen()->SetColor(axis.axisPen_.Color());
  canvas.Pen()->SetWidth(axis.axisPen_.Width());
  canvas.Pen()->SetStyle(axis.axisPen_.Style());
  canvas.Brush()->SetStyle(bsClear);
  const bool values = axis.labels_ && axis.automaticLabels_;
  const std::vector<double> labels = values ? axis.LabelValues() : std::vector<double>{};
  const TColor around = SolidColor(Color());
  int titleHeight = 0;
  if (!axis.title_.isEmpty()) {
    TFontScope font(canvas, axis.titleFont_);
    titleHeight = canvas.TextHeight(axis.title_);
  }
  const int x0 = axis.posAxis_;
  switch (axis.kind_) {
    case akBottom:
    case akTop: {
      const bool bottom = axis.kind_ == akBottom;
      const int y = x0;
      canvas.MoveTo(r.Left - 1, y);
      canvas.LineTo(r.Right + 1, y);
      {
        TFontScope font(canvas, axis.labelsFont_);
        const int th = canvas.TextHeight(QStringLiteral("0"));
        // Text is placed by its top edge, so labels above the axis are raised by their own height:
        // with y = 100 and th = 13, the tops are at 106 below and 81 above.
        const int labelTop = bottom ? y + kTickLength + kLabelGap : y - kTickLength - kLabelGap - th;
        for (double v : labels) {
          const int x = axis.CalcPosValue(v);
          canvas.MoveTo(x, y);
          canvas.LineTo(x, bottom ? y + kTickLength + 1 : y - kTickLength - 1);
          const QString text = axis.LabelText(v);
          const int w = canvas.TextWidth(text);
          int left = x - w / 2;
          // With bounds of 0 to 300, a label 40 wide centred on 299 moves from 279 to 260. The
          // inner max keeps the upper limit from falling below the lower one, which clamp does not
          // allow, when the text is wider than the bounds.
          if (plotToEdges_) left = std::clamp(left, layoutBounds_.Left, std::max(layoutBounds_.Left, layoutBounds_.Right - w));
          canvas.TextOut(left, labelTop, text);
        }
      }
      if (!axis.title_.isEmpty()) {
        TFontScope font(canvas, axis.titleFont_);
        const int x = (r.Left + r.Right - canvas.TextWidth(axis.title_)) / 2;
        // The same sum that Layout reserved: a label extent of 20 puts the title 6 + 20 + 4 = 30
        // pixels from the axis line.
        const int outer = axis.LabelBand() + axis.labelExtent_ + kTitleGap;
        canvas.TextOut(x, bottom ? y + outer : y - outer - titleHeight, axis.title_);
      }
      break;
    }
    case akLeft:
    case akRight: {
      const bool left = axis.kind_ == akLeft;
      const int x = x0;
      canvas.MoveTo(x, r.Top - 1);
      canvas.LineTo(x, r.Bottom + 1);
      {
        TFontScope font(canvas, axis.labelsFont_);
        const int th = canvas.TextHeight(QStringLiteral("0"));
        for (double v : labels) {
          const int y = axis.CalcPosValue(v);
          canvas.MoveTo(x, y);
          canvas.LineTo(left ? x - kTickLength - 1 : x + kTickLength + 1, y);
          const QString text = axis.LabelText(v);
          const int w = canvas.TextWidth(text);
          int top = y - th / 2;
          if (plotToEdges_) top = std::clamp(top, layoutBounds_.Top, std::max(layoutBounds_.Top, layoutBounds_.Bottom - th));
          canvas.TextOut(left ? x - kTickLength - kLabelGap - w : x + kTickLength + kLabelGap, top, text);
        }
      }
      if (!axis.title_.isEmpty()) {
        TFontScope font(canvas, axis.titleFont_);
        const int outer = axis.LabelBand() + axis.labelExtent_ + kTitleGap;
        // After turning, the title is titleHeight wide and its text width high, so the height
        // moves it sideways and the width centres it vertically.
        const int tx = left ? x - outer - titleHeight : x + outer;
        const int ty = (r.Top + r.Bottom - canvas.TextWidth(axis.title_)) / 2;
        TextOutTurned(canvas, tx, ty, axis.title_, around);
      }
      break;
    }
  }
}

// Draws the text flat in a bitmap and copies it over a quarter turn anticlockwise, so that it
// reads upwards. The result covers its whole box, which is why the caller passes the colour around
// it.
void TChart::TextOutTurned(TCanvas& canvas, int x, int y, const QString& text, TColor background) {
  const int width = canvas.TextWidth(text);
  const int height = canvas.TextHeight(text);
  if (width <= 0 || height <= 0) return;
  TBitmap flat;
  flat.SetPixelFormat(pf32bit);
  flat.SetSize(width, height);
  TCanvas& fc = *flat.Canvas();
  fc.Font()->Assign(*canvas.Font());
  fc.Brush()->SetStyle(bsSolid);
  fc.Brush()->SetColor(background);
  fc.FillRect(Rect(0, 0, width, height));
  fc.TextOut(0, 0, text);
  // The drawing must have reached the pixels before ScanLine reads them below.
  fc.Flush();
  TBitmap turned;
  turned.SetPixelFormat(pf32bit);
  turned.SetSize(height, width);
  for (int row = 0; row < width; ++row) {
    auto* dest = reinterpret_cast<uint32_t*>(turned.ScanLine(row));
    // Row r of the turned picture is column width - 1 - r of the flat one.
    for (int col = 0; col < height; ++col) {
      const auto* src = reinterpret_cast<const uint32_t*>(flat.ScanLine(col));
      // For a text 50 wide and 12 high, the top row of the turned picture takes column 49 of the
      // flat one and its bottom row column 0. Reading whole pixels as uint32_t needs both bitmaps
      // at 32 bits.
      dest[col] = src[width - 1 - row];
    }
  }
  canvas.Draw(x, y, turned);
}

void TChart::SaveToBitmapFile(const QString& fileName) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(ClientWidth(), ClientHeight());
  // The paint events run as they do for the control, with DrawCanvas giving the picture's canvas.
  PaintTo(*picture.Canvas(), Rect(0, 0, ClientWidth(), ClientHeight()));
  WriteFileReplacing(fileName, [&picture](TStream& file) { picture.SaveToStream(file); });
}

// Copies settings only; the series and the event handlers stay as they are in the target.
void TChart::Assign(const TChart& source) {
  if (&source == this) return;
  for (int kind = akLeft; kind <= akBottom; ++kind) axes_[kind]->Assign(*source.axes_[kind]);
  title_ = source.title_;
  backColor_ = source.backColor_;
  margin_ = source.margin_;
  allowPanning_ = source.allowPanning_;
  plotToEdges_ = source.plotToEdges_;
  backImageMode_ = source.backImageMode_;
  backImageInside_ = source.backImageInside_;
  backImage_->Assign(*source.backImage_);
  // The brush is carried over as well, so that ClearBackImage fills the copy as it would the
  // source.
  backImage_->Canvas()->Brush()->SetColor(source.backImage_->Canvas()->Brush()->Color());
  backImage_->Canvas()->Brush()->SetStyle(source.backImage_->Canvas()->Brush()->Style());
  SetColor(source.Color());
  Changed();
}

// The clone gets the drawing, label and scroll handlers on top of the settings. Assign brings no
// series, so the caller has to supply them.
TChart* TChart::CreateClone(TComponent* AOwner) const {
  auto* clone = new TChart(AOwner);
  clone->AssignControl(*this);
  clone->Assign(*this);
  clone->OnBeforeDrawChart = OnBeforeDrawChart;
  clone->OnBeforeDrawGrids = OnBeforeDrawGrids;
  clone->OnBeforeDrawAxes = OnBeforeDrawAxes;
  clone->OnAfterDraw = OnAfterDraw;
  clone->OnGetAxisLabel = OnGetAxisLabel;
  clone->OnScroll = OnScroll;
  return clone;
}

// ---- series clicks --------------------------------------------------------------------------------

bool TChart::SeriesAt(int x, int y, TChartSeries*& series, int& valueIndex) const {
  // Later series are drawn over earlier ones, so the search runs backwards and the topmost one
  // wins. On a miss the output arguments are left alone.
  for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
    if (!(*it)->Active()) continue;
    const int i = (*it)->Clicked(x, y);
    if (i >= 0) {
      series = *it;
      valueIndex = i;
      return true;
    }
  }
  return false;
}

void TChart::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Kept for DblClick, which is given neither a position nor a button.
  pressButton_ = button;
  pressShift_ = shift;
  pressX_ = x;
  pressY_ = y;
  if (button == mbRight && allowPanning_ != pmNone) {
    const TRect plot = ChartRect();
    // Right and Bottom are excluded, as they lie one past the plot.
    if (x >= plot.Left && x < plot.Right && y >= plot.Top && y < plot.Bottom) {
      panning_ = true;
      panX_ = x;
      panY_ = y;
    }
  }
  TChartSeries* series = nullptr;
  int index = -1;
  if (SeriesAt(x, y, series, index)) {
    if (series->OnClick) series->OnClick(series);
    if (OnClickSeries) OnClickSeries(this, series, index, button, shift, x, y);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TChart::DblClick() {
  TChartSeries* series = nullptr;
  int index = -1;
  if (SeriesAt(pressX_, pressY_, series, index)) {
    if (series->OnDblClick) series->OnDblClick(series);
    if (OnDblClickSeries) OnDblClickSeries(this, series, index, pressButton_, pressShift_, pressX_, pressY_);
  }
  TCustomControl::DblClick();
}

// ---- panning ------------------------------------------------------------------------------------------

void TChart::PanTo(int x, int y) {
  // A release where the last move ended does nothing, so a right click without movement neither
  // fixes automatic axes nor fires OnScroll.
  if (x == panX_ && y == panY_) return;
  const bool horizontal = allowPanning_ == pmHorizontal || allowPanning_ == pmBoth;
  const bool vertical = allowPanning_ == pmVertical || allowPanning_ == pmBoth;
  // The value that lay under the pointer at the last step lies under it now.
  double shifts[4] = {};
  for (int kind = akLeft; kind <= akBottom; ++kind) {
    const TChartAxis& axis = *axes_[kind];
    if (axis.Horizontal() ? !horizontal : !vertical) continue;
    // Worked out for all axes before any is changed, because new limits can alter label widths and
    // with them the pixel ends of the others. For 0 to 10 over pixels 0 to 100, a move from 50 to
    // 60 gives 5 - 6 = -1, hence -1 to 9.
    shifts[kind] = axis.Horizontal() ? axis.CalcPosPoint(panX_) - axis.CalcPosPoint(x)
                                     : axis.CalcPosPoint(panY_) - axis.CalcPosPoint(y);
  }
  panX_ = x;
  panY_ = y;
  for (int kind = akLeft; kind <= akBottom; ++kind) {
    TChartAxis& axis = *axes_[kind];
    if (axis.Horizontal() ? !horizontal : !vertical) continue;
    // Read before the automatic range is switched off, since from then on Range answers the stored
    // limits instead of those on display.
    const double min = axis.Minimum(), max = axis.Maximum();
    axis.SetAutomatic(false);
    axis.SetMinMax(min + shifts[kind], max + shifts[kind]);
  }
  if (OnScroll) OnScroll(this);
}

void TChart::MouseMove(TShiftState shift, int x, int y) {
  // The button state is checked too, so that a release that never reached MouseUp does not leave
  // the chart following the pointer.
  if (panning_ && shift.Contains(ssRight)) PanTo(x, y);
  TCustomControl::MouseMove(shift, x, y);
}

void TChart::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (panning_ && button == mbRight) {
    // Takes in any movement since the last MouseMove before panning ends.
    PanTo(x, y);
    panning_ = false;
  }
  TCustomControl::MouseUp(button, shift, x, y);
}
