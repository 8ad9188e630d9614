// The series kinds of TChart: the common point list, lines with marks, points,
// fast lines, arrows and bubbles.

#include "platform/ui/chart.h"

#include <algorithm>
#include <cmath>

namespace {

// Liang-Barsky: clips the segment to clip (edges inclusive); false when nothing
// of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const TRect& clip) {
  // TRect's right and bottom edges are exclusive, as in Inside, so the last pixel that counts is
  // one less: Left 0 and Right 100 give 0 to 99. An empty rectangle is rejected on the next line.
  const double xmin = clip.Left, xmax = clip.Right - 1, ymin = clip.Top, ymax = clip.Bottom - 1;
  if (xmax < xmin || ymax < ymin) return false;
  // t0 and t1 bound the visible part of the segment, with 0 at its start and 1 at its end. Each
  // edge can only narrow them.
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  // One entry per edge, in the order left, right, top, bottom. A negative p means the segment runs
  // inwards across that edge; q is how far the start lies inside it, negative when outside.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
  for (int i = 0; i < 4; ++i) {
    // The segment is parallel to this edge, so it is either wholly outside it or not limited by
    // it. This also keeps the division below from dividing by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // An inward crossing raises t0 and an outward one lowers t1. From x0 = -10 to x1 = 30 with
    // xmin = 0, p is -40 and q is -10, so t0 becomes 0.25 and the start moves to x = 0.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The new start waits in temporaries because the end point is still computed from the original
  // x0 and y0.
  const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = nx0;
  y0 = ny0;
  return true;
}

bool Inside(int x, int y, const TRect& clip) { return x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom; }

int Pixel(double v) { return static_cast<int>(std::lround(v)); }

// A clipped line from (x0, y0) to (x1, y1) in the canvas's pen; the end point
// itself is drawn when last and inside.
void ClippedLine(TCanvas& canvas, double x0, double y0, double x1, double y1, bool last, const TRect& clip) {
  // Both lines read the end point before ClipSegment, which overwrites x1 and y1 with the clipped
  // end. Otherwise a line cut off at the border would seem to end inside.
  const bool endInside = Inside(Pixel(x1), Pixel(y1), clip);
  const int ex = Pixel(x1), ey = Pixel(y1);
  if (!ClipSegment(x0, y0, x1, y1, clip)) return;
  canvas.MoveTo(Pixel(x0), Pixel(y0));
  canvas.LineTo(Pixel(x1), Pixel(y1));
  // A line stops before its end point; the last point of a line is drawn too.
  if (last && endInside) {
    canvas.MoveTo(ex, ey);
    canvas.LineTo(ex + 1, ey);
  }
}

// The colour is passed apart from the pen, so a series can combine its pen's width and style with
// the colour of a single point.
void UsePen(TCanvas& canvas, const TPen& pen, TColor color) {
  canvas.Pen()->SetColor(color);
  canvas.Pen()->SetWidth(pen.Width());
  canvas.Pen()->SetStyle(pen.Style());
}

// Copies property by property, so dest's own OnChange handler, which the constructors bind to the
// series that owns the pen, is not assigned over.
void CopyPen(TPen& dest, const TPen& source) {
  dest.SetColor(source.Color());
  dest.SetWidth(source.Width());
  dest.SetStyle(source.Style());
}

// Keeps value's place among list: ascending or descending, after its equals.
bool Before(double value, double other, TChartListOrder order) {
  // The comparison is strict, so equal values give false and a new point lands after its equals.
  // Any order but loAscending counts as descending here; InsertIndex returns early for loNone.
  return order == loAscending ? value < other : value > other;
}

}  // namespace

// ---- TChartSeries -----------------------------------------------------------------------

TChartSeries::TChartSeries(TComponent* AOwner) : TComponent(AOwner) {}

// Leaving through SetParentChart calls the chart's RemoveSeries while the members of this class
// still exist.
TChartSeries::~TChartSeries() {
  Destroying();
  SetParentChart(nullptr);
}

void TChartSeries::SetParentChart(TChart* chart) {
  // Setting the same chart again must not remove and re-add the series. On a real change the old
  // chart is told while chart_ still points to it, and the new one once chart_ has been set.
  if (chart == chart_) return;
  if (chart_) chart_->RemoveSeries(this);
  chart_ = chart;
  if (chart_) chart_->AddSeries(this);
}

void TChartSeries::Changed() {
  if (!chart_) return;
  // Inside an update the chart repaints once at its end, but no range measured
  // before the change may be used meanwhile.
  if (updating_ == 0) chart_->Changed();
  else chart_->DropCachedRanges();
}

// Updates nest: with updating_ at 2, the first call lowers it to 1 and reports nothing, and the
// second reaches 0 and calls Changed. A call at 0 is ignored.
void TChartSeries::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) Changed();
}

void TChartSeries::SetHorizAxis(THorizAxis value) {
  horizAxis_ = value;
  Changed();
}

void TChartSeries::SetVertAxis(TVertAxis value) {
  vertAxis_ = value;
  Changed();
}

// Null while the series has no chart, so callers test the result before using it. Every value
// other than aTopAxis means the bottom axis.
TChartAxis* TChartSeries::GetHorizAxis() const {
  if (!chart_) return nullptr;
  return horizAxis_ == aTopAxis ? chart_->TopAxis() : chart_->BottomAxis();
}

TChartAxis* TChartSeries::GetVertAxis() const {
  if (!chart_) return nullptr;
  return vertAxis_ == aLeftAxis ? chart_->LeftAxis() : chart_->RightAxis();
}

void TChartSeries::SetSeriesColor(TColor value) {
  color_ = value;
  Changed();
}

void TChartSeries::SetActive(bool value) {
  active_ = value;
  Changed();
}

void TChartSeries::SetColorEachPoint(bool value) {
  colorEachPoint_ = value;
  Changed();
}

void TChartSeries::SetMarksVisible(bool value) {
  marksVisible_ = value;
  Changed();
}

// The order takes effect in InsertIndex when points are added; points already held are not sorted
// again. Set it before adding any.
void TChartSeries::SetXValuesOrder(TChartListOrder value) { xOrder_ = value; }
void TChartSeries::SetYValuesOrder(TChartListOrder value) { yOrder_ = value; }

// An X order takes precedence over a Y order, and with neither the point goes to the end. The
// binary search relies on the points already being in that order. With ascending x of 1, 2, 2, 5,
// a new 2 gets index 3.
int TChartSeries::InsertIndex(double x, double y) const {
  const bool byX = xOrder_ != loNone;
  const TChartListOrder order = byX ? xOrder_ : yOrder_;
  if (order == loNone) return Count();
  const double value = byX ? x : y;
  // After the last point it does not come before.
  const auto it = std::upper_bound(points_.begin(), points_.end(), value, [&](double v, const TPointValue& p) {
    return Before(v, byX ? p.x : p.y, order);
  });
  return static_cast<int>(it - points_.begin());
}

// TArrowSeries and TBubbleSeries extend this and ErasePoint to keep their own per-point lists in
// step, so points are added and removed through these two methods rather than on points_ directly.
void TChartSeries::InsertPoint(int index, TPointValue point) {
  points_.insert(points_.begin() + index, std::move(point));
}

void TChartSeries::ErasePoint(int index) { points_.erase(points_.begin() + index); }

// Returns where the point landed, which need not be the end when an order is set. The indices of
// points behind it go up by one.
int TChartSeries::AddXY(double x, double y, const QString& label, TColor color) {
  const int index = InsertIndex(x, y);
  InsertPoint(index, TPointValue{x, y, label, color});
  Changed();
  return index;
}

void TChartSeries::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  ErasePoint(index);
  Changed();
}

// Erases one by one through ErasePoint so the additional lists of derived series shrink too. Going
// from the end means no remaining point has to be moved.
void TChartSeries::Clear() {
  while (!points_.empty()) ErasePoint(Count() - 1);
  Changed();
}

// The three readers answer an index out of range with 0 or an empty text instead of failing.
double TChartSeries::XValue(int i) const { return i >= 0 && i < Count() ? Point(i).x : 0.0; }
double TChartSeries::YValue(int i) const { return i >= 0 && i < Count() ? Point(i).y : 0.0; }
QString TChartSeries::Label(int i) const { return i >= 0 && i < Count() ? Point(i).label : QString(); }

// The point keeps its index whatever the new value is; only AddXY looks for a place in the order.
void TChartSeries::SetXValue(int i, double value) {
  if (i < 0 || i >= Count()) return;
  points_[static_cast<size_t>(i)].x = value;
  Changed();
}

void TChartSeries::SetYValue(int i, double value) {
  if (i < 0 || i >= Count()) return;
  points_[static_cast<size_t>(i)].y = value;
  Changed();
}

// clTeeColor marks a point without a colour of its own. Such a point, an index out of range and a
// series with ColorEachPoint off all give the series colour.
TColor TChartSeries::ValueColor(int i) const {
  if (!colorEachPoint_ || i < 0 || i >= Count() || Point(i).color == clTeeColor) return color_;
  return Point(i).color;
}

void TChartSeries::SetValueColor(int i, TColor color) {
  if (i < 0 || i >= Count()) return;
  points_[static_cast<size_t>(i)].color = color;
  Changed();
}

// Gives 0 without a chart or for a bad index. As 0 is also a valid pixel, callers that must tell
// the two apart check the axes first.
int TChartSeries::CalcXPos(int i) const {
  const TChartAxis* axis = GetHorizAxis();
  return axis && i >= 0 && i < Count() ? axis->CalcPosValue(XValue(i)) : 0;
}

int TChartSeries::CalcYPos(int i) const {
  const TChartAxis* axis = GetVertAxis();
  return axis && i >= 0 && i < Count() ? axis->CalcPosValue(YValue(i)) : 0;
}

// NaN and infinite values are skipped, since one of them would spoil the whole range: 3, NaN, -1
// gives -1 to 3. When no finite value exists the result is false and min and max are left
// untouched.
bool TChartSeries::ValueRange(bool horizontal, double& min, double& max) const {
  bool any = false;
  for (const TPointValue& p : points_) {
    const double v = horizontal ? p.x : p.y;
    if (!std::isfinite(v)) continue;
    min = any ? std::min(min, v) : v;
    max = any ? std::max(max, v) : v;
    any = true;
  }
  return any;
}

// Copies settings and points but not the parent chart, the tag or the event handlers. Assigning a
// series to itself has to stop here, because the points are erased before the source is read.
void TChartSeries::Assign(const TChartSeries& source) {
  if (&source == this) return;
  horizAxis_ = source.horizAxis_;
  vertAxis_ = source.vertAxis_;
  color_ = source.color_;
  active_ = source.active_;
  colorEachPoint_ = source.colorEachPoint_;
  marksVisible_ = source.marksVisible_;
  xOrder_ = source.xOrder_;
  yOrder_ = source.yOrder_;
  title_ = source.title_;
  while (!points_.empty()) ErasePoint(Count() - 1);
  // Inserting at i keeps the source's sequence as it is, without a search by order. Derived series
  // get default entries in their own lists here, which their Assign then replaces.
  for (int i = 0; i < source.Count(); ++i) InsertPoint(i, source.Point(i));
  Changed();
}

// Kept apart from Assign, so that assigning one series to another leaves the target's handlers
// alone; the CreateClone methods call both.
void TChartSeries::CopyEventsTo(TChartSeries& clone) const {
  clone.SetTag(Tag());
  clone.OnBeforeDrawValues = OnBeforeDrawValues;
  clone.OnAfterDrawValues = OnAfterDrawValues;
  clone.OnClick = OnClick;
  clone.OnDblClick = OnDblClick;
}

void TChartSeries::DrawMarks(TCanvas& canvas, const TRect& clip) {
  if (!marksVisible_) return;
  // A clear brush keeps the text from painting a background over the drawing. It is set back to
  // solid at the end for whatever is drawn next.
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(clBlack);
  const int th = canvas.TextHeight(QStringLiteral("0"));
  for (int i = 0; i < Count(); ++i) {
    const QString& text = Point(i).label;
    if (text.isEmpty()) continue;
    const int x = CalcXPos(i), y = CalcYPos(i);
    // The point decides, not the text: a label whose point is inside may reach past the edge of
    // clip.
    if (!Inside(x, y, clip)) continue;
    // The text is centred over the point with a gap of 6 pixels. For y = 100 and a text height of
    // 12 its top is at 82 and its bottom at 94.
    canvas.TextOut(x - canvas.TextWidth(text) / 2, y - th - 6, text);
  }
  canvas.Brush()->SetStyle(bsSolid);
}

// ---- TLineSeries --------------------------------------------------------------------------

TLineSeries::TLineSeries(TComponent* AOwner) : TChartSeries(AOwner) {
  // The colour is set before OnChange is assigned, so construction itself reports no change. Later
  // edits made directly on the pen reach the chart through the handler.
  pen_.SetColor(SeriesColor());
  pen_.OnChange = [this](TObject*) { Changed(); };
}

// Pen and series colour are changed together, because lines are drawn in the pen's colour while
// pointers take theirs from ValueColor.
void TLineSeries::SetSeriesColor(TColor value) {
  pen_.SetColor(value);
  TChartSeries::SetSeriesColor(value);
}

void TLineSeries::SetPointer(const TSeriesPointer& value) {
  pointer_ = value;
  Changed();
}

void TLineSeries::SetLineVisible(bool value) {
  lineVisible_ = value;
  Changed();
}

// A source of another kind passes on only the common part; the line's own settings then stay as
// they were.
void TLineSeries::Assign(const TChartSeries& source) {
  TChartSeries::Assign(source);
  if (const auto* line = dynamic_cast<const TLineSeries*>(&source)) {
    CopyPen(pen_, line->pen_);
    pointer_ = line->pointer_;
    lineVisible_ = line->lineVisible_;
  }
}

TChartSeries* TLineSeries::CreateClone(TComponent* AOwner) const {
  auto* clone = new TLineSeries(AOwner);
  clone->Assign(*this);
  CopyEventsTo(*clone);
  return clone;
}

void TLineSeries::DrawLines(TCanvas& canvas, const TRect& clip) {
  if (!lineVisible_ || Count() == 0 || pen_.Style() == psClear) return;
  UsePen(canvas, pen_, pen_.Color());
  // A single point has no segment, so it is drawn as a line one pixel long.
  if (Count() == 1) {
    const int x = CalcXPos(0), y = CalcYPos(0);
    if (Inside(x, y, clip)) {
      canvas.Pen()->SetColor(ColorEachPoint() ? ValueColor(0) : pen_.Color());
      canvas.MoveTo(x, y);
      canvas.LineTo(x + 1, y);
    }
    return;
  }
  // Segment i runs from point i - 1 to point i and takes the colour of point i. Only the final
  // segment asks for its end pixel, as every other end is where the next segment starts.
  for (int i = 1; i < Count(); ++i) {
    if (ColorEachPoint()) canvas.Pen()->SetColor(ValueColor(i));
    ClippedLine(canvas, CalcXPos(i - 1), CalcYPos(i - 1), CalcXPos(i), CalcYPos(i), i == Count() - 1, clip);
  }
}

void TLineSeries::DrawPointers(TCanvas& canvas, const TRect& clip) {
  if (!pointer_.Visible) return;
  // Negative sizes count as 0, so the corners computed below cannot change sides.
  const int h = std::max(0, pointer_.HorizSize), v = std::max(0, pointer_.VertSize);
  canvas.Pen()->SetColor(clBlack);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsSolid);
  for (int i = 0; i < Count(); ++i) {
    const int x = CalcXPos(i), y = CalcYPos(i);
    // A pointer is drawn whole or not at all, depending on its centre; one near the border may
    // extend beyond clip.
    if (!Inside(x, y, clip)) continue;
    canvas.Brush()->SetColor(ValueColor(i));
    switch (pointer_.Style) {
      case psRectangle:
        // The added 1 makes up for exclusive right and bottom edges. With x = 10 and h = 4 the box
        // runs from 6 to 15 and covers 6 to 14, centred on 10.
        canvas.Rectangle(x - h, y - v, x + h + 1, y + v + 1);
        break;
      case psCircle:
        canvas.Ellipse(x - h, y - v, x + h + 1, y + v + 1);
        break;
      case psTriangle:
        canvas.Polygon({{x - h, y + v}, {x + h, y + v}, {x, y - v}});
        break;
      case psDownTriangle:
        canvas.Polygon({{x - h, y - v}, {x + h, y - v}, {x, y + v}});
        break;
      case psDiamond:
        canvas.Polygon({{x, y - v}, {x + h, y}, {x, y + v}, {x - h, y}});
        break;
    }
  }
}

// Later steps paint over earlier ones, so the pointers cover the line and the labels stay on top
// of both.
void TLineSeries::DrawValues(TCanvas& canvas, const TRect& clip) {
  DrawLines(canvas, clip);
  DrawPointers(canvas, clip);
  DrawMarks(canvas, clip);
}

// ---- TPointSeries, TFastLineSeries -----------------------------------------------------------

TPointSeries::TPointSeries(TComponent* AOwner) : TLineSeries(AOwner) {
  // A line series with its line off and its pointers on. With the line off, Clicked tests the
  // points alone and not the gaps between them.
  SetLineVisible(false);
  TSeriesPointer pointer;
  pointer.Visible = true;
  SetPointer(pointer);
}

// Overridden so the copy is a TPointSeries too. Assign then replaces the constructor's pointer and
// line settings with those of this series.
TChartSeries* TPointSeries::CreateClone(TComponent* AOwner) const {
  auto* clone = new TPointSeries(AOwner);
  clone->Assign(*this);
  CopyEventsTo(*clone);
  return clone;
}

TFastLineSeries::TFastLineSeries(TComponent* AOwner) : TLineSeries(AOwner) {}

TChartSeries* TFastLineSeries::CreateClone(TComponent* AOwner) const {
  auto* clone = new TFastLineSeries(AOwner);
  clone->Assign(*this);
  CopyEventsTo(*clone);
  return clone;
}

// Draws the track in the pen's colour alone: no colours per point, no pointers and no labels.
// Fewer than two points draw nothing.
void TFastLineSeries::DrawValues(TCanvas& canvas, const TRect& clip) {
  if (Count() < 2 || LinePen()->Style() == psClear) return;
  UsePen(canvas, *LinePen(), LinePen()->Color());
  // A point on the pixel of the last one drawn adds nothing: a long track costs
  // what the pixels it covers cost. Joined segments go out as one polyline;
  // clipping breaks the line into several.
  std::vector<TPoint> run;
  // Sends out the collected polyline and starts a new one. A run of a single point is dropped, as
  // it holds no segment.
  const auto flush = [&] {
    if (run.size() >= 2) canvas.Polyline(run);
    run.clear();
  };
  int px = CalcXPos(0), py = CalcYPos(0);
  const int last = Count() - 1;
  for (int i = 1; i <= last; ++i) {
    const int x = CalcXPos(i), y = CalcYPos(i);
    if (x == px && y == py && i != last) continue;
    // Clipping works on copies, because px and py must keep the true position for the next segment
    // to start from.
    double x0 = px, y0 = py, x1 = x, y1 = y;
    if (ClipSegment(x0, y0, x1, y1, clip)) {
      const TPoint from{Pixel(x0), Pixel(y0)}, to{Pixel(x1), Pixel(y1)};
      // The run goes on only if this segment starts where the last one stopped. With clip reaching
      // x = 99, (50,10) to (150,10) ends at (99,10); the way back to (50,40) enters at (99,25), so
      // a new run begins instead of a line along the border.
      if (run.empty() || !(run.back() == from)) {
        flush();
        run.push_back(from);
      }
      // A segment that shrinks to one pixel after clipping adds no second point.
      if (!(to == from)) run.push_back(to);
    } else {
      flush();
    }
    px = x;
    py = y;
  }
  flush();
  // A line stops before its end point; the last point of the track is drawn too.
  if (Inside(px, py, clip)) {
    canvas.MoveTo(px, py);
    canvas.LineTo(px + 1, py);
  }
}

// ---- TArrowSeries ----------------------------------------------------------------------------

TArrowSeries::TArrowSeries(TComponent* AOwner) : TChartSeries(AOwner) {
  pen_.SetColor(SeriesColor());
  pen_.OnChange = [this](TObject*) { Changed(); };
}

// AddXY has no parameters for the end, so it travels to InsertPoint in the pending fields. That
// way the end is stored before AddXY reports the change. The flag is cleared afterwards so that a
// later plain AddXY does not pick up this end.
int TArrowSeries::AddArrow(double x0, double y0, double x1, double y1, const QString& label, TColor color) {
  pendingEndX_ = x1;
  pendingEndY_ = y1;
  pendingEnd_ = true;
  const int index = AddXY(x0, y0, label, color);
  pendingEnd_ = false;
  return index;
}

void TArrowSeries::InsertPoint(int index, TPointValue point) {
  // A point added without an end (AddXY) is an arrow of length 0.
  const double ex = pendingEnd_ ? pendingEndX_ : point.x;
  const double ey = pendingEnd_ ? pendingEndY_ : point.y;
  // ex and ey are read before this line because point is moved from here. The ends then go in at
  // the same index, which keeps the three lists parallel.
  TChartSeries::InsertPoint(index, std::move(point));
  endX_.insert(endX_.begin() + index, ex);
  endY_.insert(endY_.begin() + index, ey);
}

void TArrowSeries::ErasePoint(int index) {
  TChartSeries::ErasePoint(index);
  endX_.erase(endX_.begin() + index);
  endY_.erase(endY_.begin() + index);
}

// Checking against Count() is enough, since endX_ and endY_ have one entry for each point.
double TArrowSeries::EndXValue(int i) const { return i >= 0 && i < Count() ? endX_[static_cast<size_t>(i)] : 0.0; }
double TArrowSeries::EndYValue(int i) const { return i >= 0 && i < Count() ? endY_[static_cast<size_t>(i)] : 0.0; }

void TArrowSeries::SetEndXValue(int i, double value) {
  if (i < 0 || i >= Count()) return;
  endX_[static_cast<size_t>(i)] = value;
  Changed();
}

void TArrowSeries::SetEndYValue(int i, double value) {
  if (i < 0 || i >= Count()) return;
  endY_[static_cast<size_t>(i)] = value;
  Changed();
}

void TArrowSeries::SetArrowWidth(int value) {
  arrowWidth_ = std::max(0, value);
  Changed();
}

void TArrowSeries::SetArrowHeight(int value) {
  arrowHeight_ = std::max(0, value);
  Changed();
}

// The end points count as well, so the range covers whole arrows. If the base finds no finite
// start, min and max are not set yet and the first finite end sets them.
bool TArrowSeries::ValueRange(bool horizontal, double& min, double& max) const {
  bool any = TChartSeries::ValueRange(horizontal, min, max);
  for (double v : horizontal ? endX_ : endY_) {
    if (!std::isfinite(v)) continue;
    min = any ? std::min(min, v) : v;
    max = any ? std::max(max, v) : v;
    any = true;
  }
  return any;
}

void TArrowSeries::Assign(const TChartSeries& source) {
  TChartSeries::Assign(source);
  if (const auto* arrows = dynamic_cast<const TArrowSeries*>(&source)) {
    // The base Assign has just filled both lists with ends equal to the starts. These copies
    // replace them, and the lengths match because the points came from the same source.
    endX_ = arrows->endX_;
    endY_ = arrows->endY_;
    arrowWidth_ = arrows->arrowWidth_;
    arrowHeight_ = arrows->arrowHeight_;
    CopyPen(pen_, arrows->pen_);
  }
}

TChartSeries* TArrowSeries::CreateClone(TComponent* AOwner) const {
  auto* clone = new TArrowSeries(AOwner);
  clone->Assign(*this);
  CopyEventsTo(*clone);
  return clone;
}

void TArrowSeries::DrawValues(TCanvas& canvas, const TRect& clip) {
  const TChartAxis* horiz = GetHorizAxis();
  const TChartAxis* vert = GetVertAxis();
  if (!horiz || !vert) return;
  for (int i = 0; i < Count(); ++i) {
    const TColor color = ValueColor(i);
    const double x0 = CalcXPos(i), y0 = CalcYPos(i);
    const double x1 = horiz->CalcPosValue(EndXValue(i)), y1 = vert->CalcPosValue(EndYValue(i));
    // Set anew for each arrow, because drawing a head changes the pen's width and style.
    UsePen(canvas, pen_, color);
    ClippedLine(canvas, x0, y0, x1, y1, true, clip);
    // The head: a filled triangle with its tip at the end point, ArrowHeight
    // long and ArrowWidth wide at its base.
    const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    // Below one pixel there is no usable direction, and a length of 0 would divide by zero. The
    // head is also left out when its tip is outside the plotting area.
    if (length < 1 || !Inside(Pixel(x1), Pixel(y1), clip)) continue;
    // (ux, uy) points along the arrow and (-uy, ux) across it. For an arrow from (0,0) to (100,0)
    // with height 10 and width 6, the base centre is (90,0) and the base corners are (90,3) and
    // (90,-3).
    const double ux = dx / length, uy = dy / length;
    const double bx = x1 - ux * arrowHeight_, by = y1 - uy * arrowHeight_;
    const double half = arrowWidth_ / 2.0;
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color);
    canvas.Polygon({{Pixel(x1), Pixel(y1)},
                    {Pixel(bx - uy * half), Pixel(by + ux * half)},
                    {Pixel(bx + uy * half), Pixel(by - ux * half)}});
  }
  DrawMarks(canvas, clip);
}

// ---- TBubbleSeries ---------------------------------------------------------------------------

TBubbleSeries::TBubbleSeries(TComponent* AOwner) : TChartSeries(AOwner) {
  // The black pen draws the outline only; the fill comes from ValueColor, so with ColorEachPoint
  // on each bubble can have its own colour.
  pen_.SetColor(clBlack);
  pen_.OnChange = [this](TObject*) { Changed(); };
  SetColorEachPoint(true);
}

// The radius reaches InsertPoint through pendingRadius_, as the end of an arrow does, and is set
// back to 0 for a later plain AddXY.
int TBubbleSeries::AddBubble(double x, double y, double radius, const QString& label, TColor color) {
  pendingRadius_ = radius;
  const int index = AddXY(x, y, label, color);
  pendingRadius_ = 0;
  return index;
}

void TBubbleSeries::InsertPoint(int index, TPointValue point) {
  // A point added without a radius (AddXY) is a bubble of radius 0: one pixel.
  TChartSeries::InsertPoint(index, std::move(point));
  // Stored without its sign, as in SetRadiusValue, so ValueRange can rely on v - r being the lower
  // bound.
  radius_.insert(radius_.begin() + index, std::fabs(pendingRadius_));
}

void TBubbleSeries::ErasePoint(int index) {
  TChartSeries::ErasePoint(index);
  radius_.erase(radius_.begin() + index);
}

double TBubbleSeries::RadiusValue(int i) const {
  return i >= 0 && i < Count() ? radius_[static_cast<size_t>(i)] : 0.0;
}

void TBubbleSeries::SetRadiusValue(int i, double value) {
  if (i < 0 || i >= Count()) return;
  radius_[static_cast<size_t>(i)] = std::fabs(value);
  Changed();
}

// Widens the range by each radius so that whole bubbles fit: centre 10 with radius 3 gives 7 to
// 13. A bubble whose value or radius is not finite is skipped.
bool TBubbleSeries::ValueRange(bool horizontal, double& min, double& max) const {
  bool any = false;
  for (int i = 0; i < Count(); ++i) {
    const double v = horizontal ? XValue(i) : YValue(i), r = radius_[static_cast<size_t>(i)];
    if (!std::isfinite(v) || !std::isfinite(r)) continue;
    min = any ? std::min(min, v - r) : v - r;
    max = any ? std::max(max, v + r) : v + r;
    any = true;
  }
  return any;
}

void TBubbleSeries::Assign(const TChartSeries& source) {
  TChartSeries::Assign(source);
  if (const auto* bubbles = dynamic_cast<const TBubbleSeries*>(&source)) {
    // Replaces the zero radii that the base Assign stored while it inserted the points.
    radius_ = bubbles->radius_;
    CopyPen(pen_, bubbles->pen_);
  }
}

TChartSeries* TBubbleSeries::CreateClone(TComponent* AOwner) const {
  auto* clone = new TBubbleSeries(AOwner);
  clone->Assign(*this);
  CopyEventsTo(*clone);
  return clone;
}

void TBubbleSeries::DrawValues(TCanvas& canvas, const TRect& clip) {
  const TChartAxis* horiz = GetHorizAxis();
  const TChartAxis* vert = GetVertAxis();
  if (!horiz || !vert) return;
  for (int i = 0; i < Count(); ++i) {
    const double r = RadiusValue(i);
    const int x = CalcXPos(i), y = CalcYPos(i);
    // The radius is in axis units, so it is converted on each axis separately and a bubble may
    // come out as an ellipse. The absolute value is needed where pixels fall as values rise, and
    // the minimum of 1 keeps tiny bubbles visible.
    const int rx = std::max(1, std::abs(horiz->CalcPosValue(XValue(i) + r) - x));
    const int ry = std::max(1, std::abs(vert->CalcPosValue(YValue(i) + r) - y));
    // As the marks of a point series: a bubble whose centre is outside the
    // plotting area is not drawn.
    if (!Inside(x, y, clip)) continue;
    UsePen(canvas, pen_, pen_.Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(ValueColor(i));
    canvas.Ellipse(x - rx, y - ry, x + rx + 1, y + ry + 1);
  }
  DrawMarks(canvas, clip);
}

// ---- clicks ---------------------------------------------------------------------------------------

namespace {

// Distance in pixels from (x, y) to the segment (x0, y0)-(x1, y1).
double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  // t is the place along the segment nearest to the point, held within the ends. For (0,0) to
  // (10,0), the point (5,3) gives t = 0.5 and distance 3; (14,3) gives 1.4, cut to 1, and distance
  // 5. A segment of length 0 counts as its start point.
  double t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

}  // namespace

// Without axes every position would read as 0 and a click near the corner would hit, so that case
// returns -1 first. The search runs backwards because later points are drawn over earlier ones.
int TChartSeries::Clicked(int x, int y) const {
  if (!GetHorizAxis() || !GetVertAxis()) return -1;
  for (int i = Count() - 1; i >= 0; --i)
    if (std::hypot(x - CalcXPos(i), y - CalcYPos(i)) <= kClickTolerance) return i;
  return -1;
}

// A hit on the line returns the index of the segment's first point. The search runs forwards, so a
// click where two segments meet gives the lower index.
int TLineSeries::Clicked(int x, int y) const {
  if (!GetHorizAxis() || !GetVertAxis()) return -1;
  if (!lineVisible_ || Count() < 2) return TChartSeries::Clicked(x, y);
  for (int i = 0; i + 1 < Count(); ++i)
    if (SegmentDistance(x, y, CalcXPos(i), CalcYPos(i), CalcXPos(i + 1), CalcYPos(i + 1)) <= kClickTolerance) return i;
  return TChartSeries::Clicked(x, y);
}

// The whole shaft can be clicked, not just its start. The arrow drawn last wins where several
// overlap.
int TArrowSeries::Clicked(int x, int y) const {
  const TChartAxis* horiz = GetHorizAxis();
  const TChartAxis* vert = GetVertAxis();
  if (!horiz || !vert) return -1;
  for (int i = Count() - 1; i >= 0; --i) {
    const double x1 = horiz->CalcPosValue(EndXValue(i)), y1 = vert->CalcPosValue(EndYValue(i));
    if (SegmentDistance(x, y, CalcXPos(i), CalcYPos(i), x1, y1) <= kClickTolerance) return i;
  }
  return -1;
}
