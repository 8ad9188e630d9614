// The mouse on the project window: the plan chart's cursor read-out, wheel
// zoom and mouse-up, and the strip tools that pick, drag, add and delete
// markers, with their cursors and the status block. A real project window of
// two sites with real data files, fake marker panels and a main window whose
// tool-bar corner is a bitmap; the mouse input is synthesised as a user gives it.

#include "plan/marker_frames.h"
#include "plan/plan_mouse.h"
#include "plan/project_form.h"
#include "plan/property_panel.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/splitter.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_window_fake.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace plan_mouse_test {
namespace {

// As high as the main window's tool bar.
constexpr int32_t kCornerHeight = 44;
constexpr TColor kBarColour = 0xC0C0C0;
constexpr TColor kObjectColour = 0x0000FF;

// The main window with its tool-bar corner on a bitmap, which grows as the
// corner is widened; a repaint of the bar clears the corner to the bar's colour.
class TCornerHost : public TFakeWindowHost {
public:
  TCornerHost() {
    corner.SetPixelFormat(pf24bit);
    corner.SetSize(kToolBarCornerWidth, kCornerHeight);
    Clear();
  }
  TCanvas* ToolBarCornerCanvas() override { return corner.Canvas(); }
  int32_t ToolBarCornerHeight() const override { return kCornerHeight; }
  int32_t ToolBarCornerWidth() const override { return corner.Width(); }
  void SetToolBarCornerWidth(int32_t width) override {
    corner.SetSize(width, kCornerHeight);
    Clear();
  }
  void RepaintToolBar() override {
    TFakeWindowHost::RepaintToolBar();
    Clear();
  }
  void Clear() {
    corner.Canvas()->Brush()->SetStyle(bsSolid);
    corner.Canvas()->Brush()->SetColor(kBarColour);
    corner.Canvas()->FillRect(Rect(0, 0, corner.Width(), kCornerHeight));
  }
  // The corner's pixels, row by row.
  std::vector<TColor> Pixels() {
    std::vector<TColor> out;
    for (int y = 0; y < kCornerHeight; ++y)
      for (int x = 0; x < corner.Width(); ++x) out.push_back(corner.Canvas()->Pixels(x, y));
    return out;
  }
  TBitmap corner;
};

// The corner of `width` as it shows these lines, drawn here with the canvas
// calls alone: white, black text, top down in columns of as many lines as its
// height holds, the block centred, 10 pixels in and 12 between columns. The
// corner is as wide as they need with 10 to spare: every line shows whole.
std::vector<TColor> CornerShowing(const QStringList& lines, int width) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  TCanvas& c = *b.Canvas();
  const int pitch = c.TextHeight(QStringLiteral("0"));
  const int rows = std::max(1, kCornerHeight / pitch);
  const int shownRows = std::min<int>(rows, static_cast<int>(lines.size()));
  const int top = (kCornerHeight - shownRows * pitch) / 2;
  std::vector<TPoint> at;
  int x = 10, widest = 0;
  for (int i = 0; i < lines.size(); ++i) {
    if (i > 0 && i % rows == 0) {
      x += widest + 12;
      widest = 0;
    }
    at.push_back(TPoint{x, top + (i % rows) * pitch});
    widest = std::max(widest, c.TextWidth(lines[i]));
  }
  EXPECT_GE(width, x + widest + 10) << "the corner grew to its lines";
  b.SetSize(width, kCornerHeight);
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(0, 0, width, kCornerHeight));
  c.Font()->SetColor(clBlack);
  for (int i = 0; i < lines.size(); ++i) {
    EXPECT_LE(at[static_cast<size_t>(i)].X + c.TextWidth(lines[i]), width) << lines[i].toStdString();
    EXPECT_LE(at[static_cast<size_t>(i)].Y + pitch, kCornerHeight) << lines[i].toStdString();
    c.TextOut(at[static_cast<size_t>(i)].X, at[static_cast<size_t>(i)].Y, lines[i]);
  }
  std::vector<TColor> out;
  for (int y = 0; y < kCornerHeight; ++y)
    for (int px = 0; px < width; ++px) out.push_back(c.Pixels(px, y));
  return out;
}

// An object or surface marker's panel: what it shows and where it was told
// to move its marker.
class TMarkerPanel : public TPropertyPanel, public IMarkerMovePanel, public IShownMarker {
public:
  using TPropertyPanel::TPropertyPanel;
  void InitPanel(const TPanelTarget& t) override { target = t; }
  void MoveNode(int32_t trace, int32_t sample) override { moves.push_back(TPoint{trace, sample}); }
  TMarkerPanelSelection ShownMarker() const override {
    return TMarkerPanelSelection{Kind() == TPanelKind::ObjMarker ? tmObject : tmSurf, target.Site, target.Profile,
                                 target.Marker};
  }
  TPanelTarget target;
  std::vector<TPoint> moves;
};

// The polyline panel: the fake's operations on the polyline it is opened for.
class TPolyPanel : public TPropertyPanel, public TFakePolyLinePanel {
public:
  using TPropertyPanel::TPropertyPanel;
  void InitPanel(const TPanelTarget& t) override {
    target = t;
    const TSite* site = Window()->Project()->GetSite(t.Site);
    const TProfile* p = site ? site->Profile(t.Profile) : nullptr;
    buttonIndex = 0;
    UpdateParameters(p ? p->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(t.Marker) : nullptr);
  }
  TPanelTarget target;
};

// Every other panel: what it is opened for.
class TOtherPanel : public TPropertyPanel {
public:
  using TPropertyPanel::TPropertyPanel;
  void InitPanel(const TPanelTarget& t) override { target = t; }
  TPanelTarget target;
};

constexpr TPanelKind kKinds[] = {TPanelKind::Project,   TPanelKind::BaseLine,   TPanelKind::Profile,
                                 TPanelKind::ProfileMaster, TPanelKind::ProfileSlave, TPanelKind::ObjMarker,
                                 TPanelKind::SurfMarker, TPanelKind::PolyLineMarker, TPanelKind::Scans,
                                 TPanelKind::Scan,       TPanelKind::Shape};

class PlanMouse : public TProjectWindowTest {
public:
  void SetUp() override {
    // The main window with a status corner on its tool bar.
    context.SetHost(&cornerHost);
    for (TPanelKind kind : kKinds)
      UsePanelMaker(kind, [kind](TProjectForm* w) -> TPropertyPanel* {
        if (kind == TPanelKind::ObjMarker || kind == TPanelKind::SurfMarker) return new TMarkerPanel(w, kind);
        if (kind == TPanelKind::PolyLineMarker) return new TPolyPanel(w, kind);
        return new TOtherPanel(w, kind);
      });
    cornerHost.zoom = 9;  // the strips at full size
    TProjectWindowTest::SetUp();
    if (HasFatalFailure()) return;
    form->SetBounds(0, 0, 1150, 720);
    FormProbe(*form).LeftPanel->SetWidth(240);
    FormProbe(*form).ChartPanel->SetWidth(330);
    form->Show();
    form->AddSite();
    AddFiles(Site(0), 2, QStringLiteral("p"));
    form->AddSite();
    AddFiles(Site(1), 1, QStringLiteral("n"));
    // Every marker kind on the first profile of the first site.
    TSettingData& s = *Site(0)->Profile(0)->Settings();
    s.ObjectMarkersArray->Add(0, kObjectColour, QStringLiteral("M1"), 30, 300);
    s.ObjectMarkersArray->Add(0, kObjectColour, QStringLiteral("M2"), 30, 500);
    s.SurfaceMarkersArray->Add(0, 600, QStringLiteral("S1"));
    TPolyLineMarkersData* line = s.PolyLineMarkersArray->AddPolyLine(clRed, QStringLiteral("P1"));
    line->AddMark(-1, 700, 20);
    line->AddMark(0, 900, 50);
    form->AfterChangeZoom(9);
    SelectProfile(0, 0);
  }
  TProfile* P(int i = 0) { return Site(0)->Profile(i); }

  void AddFiles(TSite* site, int n, const QString& prefix) {
    QStringList names;
    for (int i = 0; i < n; ++i)
      names << profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("%1%2.dezo").arg(prefix).arg(i),
                                                profile_fields::PlacedProfileFields(64));
    site->AddProfilesNoSort(QString(), names, nullptr);
    for (int i = 0; i < site->ProfilesCount(); ++i)
      site->Profile(i)->Settings()->SetStartYShift(100 * (site->ProfilesCount() - i));
    for (TProfile* p : site->Profiles()) {
      p->ComputeScaleFactors();
      // A mid-grey radargram of a pixel per trace and sample.
      auto picture = std::make_unique<TBitmap>();
      picture->SetPixelFormat(pf24bit);
      picture->SetSize(1000, 64);
      picture->Canvas()->Brush()->SetColor(0x909090);
      picture->Canvas()->FillRect(Rect(0, 0, 1000, 64));
      p->Settings()->Bmp = std::move(picture);
      p->Strip().SetRealResizeBMP(true);
    }
    site->SetEtalonParamProfile(0);
  }
  void SelectProfile(int site, int profile) {
    form->CreatePrjTreeView(Site(site)->Profile(profile));
    form->ChangeSelected(site, profile);
    form->Project()->SetSelectedSiteIndex(site);
    Application->ProcessMessages();
  }

  // The strip point of trace and sample of profile p.
  TPoint At(TProfile* p, int32_t trace, int32_t sample) {
    int32_t x = 0, y = 0;
    p->GetXYscreenForTraceSample(trace, sample, x, y);
    return TPoint{x, y};
  }
  TPoint ObjectAt(int i) {
    const TObjectMarker* m = P()->Settings()->ObjectMarkersArray->GetObjectMarker(i);
    return At(P(), m->GetNumTrace(), m->GetNumSample());
  }
  TPoint SurfaceAt(int i) {
    const TSurfaceMarker* m = P()->Settings()->SurfaceMarkersArray->GetSurfaceMarker(i);
    return TPoint{At(P(), m->GetNumTrace(), 0).X, P()->Strip().ProfileChart_StartY() + 6};
  }
  TPoint NodeAt(int line, int node) {
    TPoint n;
    P()->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(line)->GetPolyLineMarker(node, n);
    return At(P(), n.X, n.Y);
  }
  // Somewhere on the first strip far from every marker.
  TPoint EmptyAt() { return At(P(), 150, 50); }
  TPoint Object0() { return ObjectAt(0); }
  TPoint Surface0() { return SurfaceAt(0); }
  TPoint Node0() { return NodeAt(0, 0); }

  void Press(TPoint at, TMouseButton button = mbLeft) { SendMouseShift(*FormProbe(*form).PB, maPress, button, {}, at.X, at.Y); }
  void Drag(TPoint at) { SendMouseShift(*FormProbe(*form).PB, maMove, mbLeft, TShiftState{ssLeft}, at.X, at.Y); }
  void Hover(TPoint at) { SendMouseShift(*FormProbe(*form).PB, maMove, mbLeft, {}, at.X, at.Y); }
  void Release(TPoint at) { SendMouseShift(*FormProbe(*form).PB, maRelease, mbLeft, TShiftState{ssLeft}, at.X, at.Y); }
  // The user clicks the tool's button.
  void ChooseTool(TToolButton* button) {
    SendMouse(*button, maPress, mbLeft, true, false, 4, 4);
    SendMouse(*button, maRelease, mbLeft, false, false, 4, 4);
    ASSERT_TRUE(button->Down());
  }

  // The status corner for the cursor at `at` over profile p (the first one's
  // file, p0.dezo): the trace text, and the distance, depth and time the profile
  // gives there.
  std::vector<TColor> StatusShowing(TProfile* p, TPoint at, const QString& traceText) {
    const auto fixed = [](long double v) { return FloatToStrF(v, ffFixed, 5, 2); };
    const long double distance = p->GetX_Metr(RoundToInt32(at.X / p->GetProportional(FormProbe(*form).State.FProportional)));
    const long double depth =
        p->GetY_Metr(at.Y, -1000, -1) - p->PxToLength(p->Settings()->GetNullShift(), PropInM11, 1000);
    return CornerShowing({QStringLiteral("p0.dezo"), traceText,
                          QStringLiteral("Distance: %1 m").arg(fixed(distance)),
                          QStringLiteral("Depth: %1 m").arg(fixed(depth)),
                          QStringLiteral("Time: %1 ns").arg(fixed(p->GetY_Time(at.Y, -1000, -1)))},
                         cornerHost.corner.Width());
  }

  // The distance the ruler above the strips shows straight above column x of
  // the strip box.
  double RulerAbove(int x) {
    TChart& ruler = *FormProbe(*form).FTopChart;
    const int onRuler = FormProbe(*form).PB->ClientToScreen(TPoint{x, 0}).X - ruler.ClientToScreen(TPoint{0, 0}).X;
    return ruler.TopAxis()->CalcPosPoint(onRuler);
  }

  template <typename T>
  T* Panel() {
    return dynamic_cast<T*>(FormProbe(*form).curFrame);
  }

  TCornerHost cornerHost;
};

// ---- the plan chart ----------------------------------------------------------------------------------

TEST_F(PlanMouse, AMoveOverThePlanWritesTheCursorsMetresInTheToolBarCorner) {
  form->SetViewRect(vrXY, -10, 30, -12, 12);
  form->CalcPlanTransform();
  const TPlanTransform& t = form->PlanTransform();
  // Pixel offsets from the plan origin whose metres are exact at this scale.
  ASSERT_NEAR(static_cast<double>(t.kx), 8.975, 1e-9);
  ASSERT_NEAR(static_cast<double>(t.ky), 8.975, 1e-9);
  const struct {
    int dx, dy;
    const char* xText;
    const char* yText;
  } cases[] = {{359, 0, "40.00", "0.00"}, {-48, 29, "-5.35", "-3.23"}, {14, -58, "1.56", "6.46"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xText);
    cornerHost.Clear();
    SendMouseShift(*FormProbe(*form).Chart, maMove, mbLeft, {}, t.X0 + c.dx, t.Y0 + c.dy);
    EXPECT_EQ(cornerHost.corner.Canvas()->Pixels(cornerHost.corner.Width() - 1, kCornerHeight - 1), clWhite)
        << "cleared white";
    EXPECT_EQ(cornerHost.Pixels(), CornerShowing({QStringLiteral("X Distance: %1 m").arg(QLatin1String(c.xText)),
                                            QStringLiteral("Y Distance: %1 m").arg(QLatin1String(c.yText))},
                                           cornerHost.corner.Width()));
  }
  // A plan not laid out in one direction gives no read-out.
  for (long double broken : {0.0L, static_cast<long double>(INFINITY)}) {
    cornerHost.Clear();
    Site(0)->YSeriesKoefPxTo1M = broken;
    SendMouseShift(*FormProbe(*form).Chart, maMove, mbLeft, {}, 100, 100);
    EXPECT_EQ(cornerHost.corner.Canvas()->Pixels(5, 5), kBarColour);
  }
  // Leaving the chart repaints the bar, which clears the corner.
  form->CalcPlanTransform();
  SendMouseShift(*FormProbe(*form).Chart, maMove, mbLeft, {}, 100, 100);
  const int repaints = cornerHost.toolBarRepaints;
  SendMouseLeave(*FormProbe(*form).Chart);
  EXPECT_EQ(cornerHost.toolBarRepaints, repaints + 1);
  EXPECT_EQ(cornerHost.corner.Canvas()->Pixels(5, 5), kBarColour);
}

// The wheel turned over the plan zooms it though another control had the
// focus: no click into the plan is needed first.
TEST_F(PlanMouse, TheWheelOverThePlanTakesTheFocusAndZoomsAboutTheCentre) {
  form->SetViewRect(vrXY, -10, 30, -12, 12);
  const TPlanRange before = form->PlanView();
  const long double cx = (before.Xmin + before.Xmax) / 2, cy = (before.Ymin + before.Ymax) / 2;
  const long double w = before.Xmax - before.Xmin, h = before.Ymax - before.Ymin;

  FormProbe(*form).PrjTreeView->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return FormProbe(*form).PrjTreeView->Focused(); }));
  ASSERT_FALSE(FormProbe(*form).Chart->Focused());
  const struct {
    int delta;
    long double factor;
  } steps[] = {{120, 1 / 1.05L}, {-120, 1.05L}, {-240, 1.05L}};
  long double expectW = w, expectH = h;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.delta);
    SendMouseWheel(*FormProbe(*form).Chart, s.delta, {}, 100, 100);
    expectW *= s.factor;
    expectH *= s.factor;
    const TPlanRange v = form->PlanView();
    EXPECT_NEAR(static_cast<double>(v.Xmax - v.Xmin), static_cast<double>(expectW), 1e-6);
    EXPECT_NEAR(static_cast<double>(v.Ymax - v.Ymin), static_cast<double>(expectH), 1e-6);
    EXPECT_NEAR(static_cast<double>((v.Xmin + v.Xmax) / 2), static_cast<double>(cx), 1e-6);
    EXPECT_NEAR(static_cast<double>((v.Ymin + v.Ymax) / 2), static_cast<double>(cy), 1e-6);
    EXPECT_TRUE(FormProbe(*form).Chart->Focused());
  }
}

TEST_F(PlanMouse, AMouseUpOnThePlanRebuildsTheBackgroundPicture) {
  TVandrelProject& project = *form->Project();
  project.BackBMPplane = std::make_unique<TBitmap>();
  project.BackBMPplane->SetPixelFormat(pf24bit);
  project.BackBMPplane->SetSize(400, 300);
  project.BackBMPplaneLow = std::make_unique<TBitmap>();
  project.BackBMPplaneLow->SetPixelFormat(pf24bit);
  project.BackBMPplaneLow->SetSize(200, 150);
  project.MashtabBMPplane = 1;
  project.XReper = 200;
  project.YReper = 150;
  project.BackBMPplaneInChart.reset();
  SendMouseShift(*FormProbe(*form).Chart, maPress, mbLeft, {}, 100, 100);
  project.BackBMPplaneInChart.reset();
  SendMouseShift(*FormProbe(*form).Chart, maRelease, mbLeft, TShiftState{ssLeft}, 100, 100);
  ASSERT_NE(project.BackBMPplaneInChart, nullptr);
  const TRect plot = form->PlotRect();
  EXPECT_EQ(project.BackBMPplaneInChart->Width(), plot.Width());
  EXPECT_EQ(project.BackBMPplaneInChart->Height(), plot.Height());
}

// A drag with the right button moves the plan with the pointer at the same
// scale: the plan point under the press lies under the release, so the base
// line and a background near the origin can be reached on any project. A
// drag with the left button moves nothing.
TEST_F(PlanMouse, ARightDragPansThePlanWithThePointer) {
  form->SetViewRect(vrXY, -10, 30, -12, 12);
  Application->ProcessMessages();
  form->CalcPlanTransform();
  const TSite& site = *form->Project()->GetSite(0);
  const TPlanRange before = form->PlanView();
  const long double kx = site.XSeriesKoefPxTo1M, ky = site.YSeriesKoefPxTo1M;
  const TRect plot = form->PlotRect();
  const TPoint press{plot.Left + plot.Width() / 2, plot.Top + plot.Height() / 2};
  const TPoint release{press.X - 70, press.Y + 45};
  // The plan point under the press, by the transform the drawing uses.
  const long double px = (press.X - site.XSeries0) / kx, py = (site.YSeries0 - press.Y) / ky;

  SendMouseShift(*FormProbe(*form).Chart, maPress, mbLeft, {}, press.X, press.Y);
  SendMouseShift(*FormProbe(*form).Chart, maMove, mbLeft, TShiftState{ssLeft}, release.X, release.Y);
  SendMouseShift(*FormProbe(*form).Chart, maRelease, mbLeft, {}, release.X, release.Y);
  EXPECT_EQ(form->PlanView().Xmin, before.Xmin) << "a left drag moves nothing";
  EXPECT_EQ(form->PlanView().Ymin, before.Ymin);

  SendMouseShift(*FormProbe(*form).Chart, maPress, mbRight, {}, press.X, press.Y);
  SendMouseShift(*FormProbe(*form).Chart, maMove, mbRight, TShiftState{ssRight}, (press.X + release.X) / 2,
                 (press.Y + release.Y) / 2);
  SendMouseShift(*FormProbe(*form).Chart, maMove, mbRight, TShiftState{ssRight}, release.X, release.Y);
  SendMouseShift(*FormProbe(*form).Chart, maRelease, mbRight, {}, release.X, release.Y);
  Application->ProcessMessages();
  const TPlanRange after = form->PlanView();
  // Dragged left and down: the plan shows what lay to the right and above.
  EXPECT_NEAR(static_cast<double>(after.Xmin - before.Xmin), static_cast<double>(70 / kx), 1e-6);
  EXPECT_NEAR(static_cast<double>(after.Xmax - before.Xmax), static_cast<double>(70 / kx), 1e-6);
  EXPECT_NEAR(static_cast<double>(after.Ymin - before.Ymin), static_cast<double>(45 / ky), 1e-6);
  EXPECT_NEAR(static_cast<double>(after.Ymax - before.Ymax), static_cast<double>(45 / ky), 1e-6);
  EXPECT_NEAR(static_cast<double>(site.XSeriesKoefPxTo1M), static_cast<double>(kx), 1e-9) << "the scale stays";
  EXPECT_NEAR(static_cast<double>(site.YSeriesKoefPxTo1M), static_cast<double>(ky), 1e-9);
  EXPECT_NEAR(static_cast<double>(site.XSeries0 + px * kx), release.X, 1.0);
  EXPECT_NEAR(static_cast<double>(site.YSeries0 - py * ky), release.Y, 1.0);
}

// ---- the select tool ----------------------------------------------------------------------------------

TEST_F(PlanMouse, APressOnAnObjectMarkerOpensItsPanelAndADragMovesItPastAnotherMarker) {
  const TPoint m1 = ObjectAt(0), m2 = ObjectAt(1);
  ASSERT_GT(m2.X - m1.X, 20) << "two markers apart on the strip";
  Press(m1);
  auto* panel = Panel<TMarkerPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Kind(), TPanelKind::ObjMarker);
  EXPECT_EQ(panel->target.Profile, 0);
  EXPECT_EQ(panel->target.Marker, 0);

  // The drag runs over the second marker and beyond it.
  const TPoint path[] = {TPoint{m1.X + 5, m1.Y}, m2, TPoint{m2.X + 15, m2.Y + 4}};
  for (const TPoint& at : path) {
    Drag(at);
    EXPECT_EQ(FormProbe(*form).PB->Cursor(), scMove);
  }
  EXPECT_EQ(Panel<TMarkerPanel>(), panel) << "the panel of the picked marker stays";
  ASSERT_EQ(panel->moves.size(), std::size(path));
  int32_t trace = 0, sample = 0;
  P()->GetTraceSampleForXYscreen(path[2].X, path[2].Y, trace, sample);
  EXPECT_EQ(panel->moves.back(), (TPoint{trace, sample}));
  P()->GetTraceSampleForXYscreen(m2.X, m2.Y, trace, sample);
  EXPECT_EQ(panel->moves[1], (TPoint{trace, sample}));

  // Released, the second marker is only hovered.
  Release(m2);
  Hover(m2);
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scOverObject);
  EXPECT_EQ(panel->moves.size(), std::size(path));
}

TEST_F(PlanMouse, APressOnTheBareStripOpensTheProfilesPanelAndOtherPressesDoNothing) {
  Press(EmptyAt());
  auto* panel = Panel<TOtherPanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Kind(), TPanelKind::Profile);
  EXPECT_EQ(panel->target.Profile, 0);
  Release(EmptyAt());

  TComponent* shown = FormProbe(*form).curFrame;
  const int objects = P()->Settings()->ObjectMarkersArray->Count();
  int lastStripBottom = 0;
  for (TProfile* p : Site(0)->Profiles())
    if (p->Strip().NumInPB() >= 0)
      lastStripBottom = std::max(lastStripBottom, p->Strip().ProfileChart_StartY() + p->Strip().ProfileChart_Height());
  ASSERT_LT(lastStripBottom + 2, FormProbe(*form).PB->Height()) << "room below the last strip";
  for (TToolButton* tool : {FormProbe(*form).SelectToolButton, FormProbe(*form).AddObjectMarkerToolButton}) {
    ChooseTool(tool);
    SCOPED_TRACE(tool->Name().toStdString());
    Press(ObjectAt(0), mbRight);
    Press(TPoint{EmptyAt().X, lastStripBottom + 1});
    EXPECT_EQ(FormProbe(*form).curFrame, shown);
    EXPECT_EQ(P()->Settings()->ObjectMarkersArray->Count(), objects);
  }
}

TEST_F(PlanMouse, MovesNearTheTopOrBottomEdgeChangeNeitherCursorNorStatus) {
  const TPoint inside = EmptyAt();
  Hover(inside);
  ASSERT_EQ(FormProbe(*form).PB->Cursor(), scSelectOverStrip);
  ChooseTool(FormProbe(*form).AddObjectMarkerToolButton);
  cornerHost.Clear();
  const std::vector<TColor> cleared = cornerHost.Pixels();
  for (int y : {0, 4, FormProbe(*form).PB->Height() - 4, FormProbe(*form).PB->Height() - 1}) {
    SCOPED_TRACE(y);
    FormProbe(*form).PB->SetCursor(crDefault);
    Hover(TPoint{inside.X, y});
    EXPECT_EQ(FormProbe(*form).PB->Cursor(), crDefault);
    EXPECT_EQ(cornerHost.Pixels(), cleared);
  }
  Hover(inside);
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scAddObject);
  EXPECT_NE(cornerHost.Pixels(), cleared);
}

TEST_F(PlanMouse, AMarkerDeletedDuringItsDragIsNotMoved) {
  Press(ObjectAt(0));
  auto* panel = Panel<TMarkerPanel>();
  ASSERT_NE(panel, nullptr);
  P()->DelMarks(0);
  P()->DelMarks(0);
  Drag(EmptyAt());
  EXPECT_TRUE(panel->moves.empty());
  EXPECT_NE(FormProbe(*form).PB->Cursor(), scMove);
}

TEST_F(PlanMouse, TheSelectToolDragsANodeOfTheShownPolyLineOrThePolyLineAsAWhole) {
  // The first press opens the polyline's panel and picks the polyline whole.
  const TPoint a = NodeAt(0, 0), b = NodeAt(0, 1);
  const TPoint middle{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  Press(middle);
  auto* panel = Panel<TPolyPanel>();
  ASSERT_NE(panel, nullptr);
  TPolyLineMarkersData* line = P()->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(0);
  ASSERT_EQ(panel->SelectPolyLineMarkersData(), line);
  EXPECT_TRUE(FormProbe(*form).State.isSelectPoly);
  int32_t t0 = 0, s0 = 0, t1 = 0, s1 = 0;
  P()->GetTraceSampleForXYscreen(middle.X, middle.Y, t0, s0);
  Hover(middle);  // where the drag starts from
  const TPoint to{middle.X + 12, middle.Y + 6};
  P()->GetTraceSampleForXYscreen(to.X, to.Y, t1, s1);
  Drag(to);
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scMove);
  TPoint n0;
  line->GetPolyLineMarker(0, n0);
  EXPECT_EQ(n0, (TPoint{700 + t1 - t0, 20 + s1 - s0})) << "every node moved by the cursor's step";
  Release(to);

  // A press on a node of the shown polyline grabs it; the drag takes it along.
  const TPoint node = NodeAt(0, 1);
  TPoint before;
  line->GetPolyLineMarker(1, before);
  Press(node);
  EXPECT_FALSE(FormProbe(*form).State.isSelectPoly);
  EXPECT_EQ(panel->SelectDownNode(), 1);
  const TPoint further{node.X + 9, node.Y + 5};
  Drag(further);
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scMove);
  int32_t tn = 0, sn = 0, tf = 0, sf = 0;
  P()->GetTraceSampleForXYscreen(node.X, node.Y, tn, sn);
  P()->GetTraceSampleForXYscreen(further.X, further.Y, tf, sf);
  TPoint after;
  line->GetPolyLineMarker(1, after);
  EXPECT_EQ(after, (TPoint{before.X + tf - tn, before.Y + sf - sn})) << "the node keeps its offset from the cursor";
  Release(further);
  // Hovering the other node of the shown polyline offers it.
  Hover(NodeAt(0, 0));
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scOverOtherNode);
}

// ---- the adding and deleting tools --------------------------------------------------------------------

TEST_F(PlanMouse, TheAddToolsPutAMarkerAtTheCursorAndTheDeleteToolRemovesTheOneUnderIt) {
  const TPoint at = At(P(), 520, 40);
  int32_t trace = 0, sample = 0;
  P()->GetTraceSampleForXYscreen(at.X, at.Y, trace, sample);
  // The distance the ruler above the strips shows at the cursor's column (the
  // profile crosses the base line at a right angle).
  const double ruler = RulerAbove(at.X);

  ChooseTool(FormProbe(*form).AddObjectMarkerToolButton);
  Press(at);
  const TObjectMarkersData* objects = P()->Settings()->ObjectMarkersArray;
  ASSERT_EQ(objects->Count(), 3);
  const TObjectMarker* added = objects->GetObjectMarker(2);
  EXPECT_EQ(added->GetComment(), QStringLiteral("M3"));
  EXPECT_NEAR(added->GetNumSample(), sample, 1) << "at the cursor's depth";
  EXPECT_NEAR(static_cast<double>(added->GetXMark()), ruler, 0.02) << "at the ruler's distance";

  ChooseTool(FormProbe(*form).AddSurfaceMarkerToolButton);
  const TPoint surfaceAt{At(P(), 250, 0).X, at.Y};
  Press(surfaceAt);
  const TSurfeMarkersData* surface = P()->Settings()->SurfaceMarkersArray;
  ASSERT_EQ(surface->Count(), 2);
  EXPECT_NEAR(static_cast<double>(surface->GetSurfaceMarker(1)->GetXMark()),
              RulerAbove(surfaceAt.X),
              0.02);

  // The delete tool takes the first object marker off the list and the strip.
  ChooseTool(FormProbe(*form).DelMarkerToolButton);
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scDelToolChosen);
  const TPoint m1 = ObjectAt(0);
  FormProbe(*form).PB->Repaint();
  Application->ProcessMessages();
  const TColor crossBefore = ShownColor(*FormProbe(*form).PB, m1.X - 4, m1.Y);
  EXPECT_EQ(crossBefore, kObjectColour) << "the marker's cross on the strip";
  Press(m1);
  ASSERT_EQ(objects->Count(), 2);
  EXPECT_EQ(objects->GetObjectMarker(0)->GetComment(), QStringLiteral("M2"));
  Application->ProcessMessages();
  EXPECT_NE(ShownColor(*FormProbe(*form).PB, m1.X - 4, m1.Y), kObjectColour) << "the strip no longer shows it";
}

TEST_F(PlanMouse, ThePolyLineToolStartsAPolyLineAddsANodeAndInsertsOneOnASegment) {
  ChooseTool(FormProbe(*form).AddPolyLineToolButton);
  const TPolyLineMarkersArray* lines = P()->Settings()->PolyLineMarkersArray;
  const TPoint first = At(P(), 100, 10), second = At(P(), 260, 45);
  Press(first);
  ASSERT_EQ(lines->Count(), 2) << "a new polyline";
  auto* panel = Panel<TPolyPanel>();
  ASSERT_NE(panel, nullptr);
  TPolyLineMarkersData* line = lines->GetPolyLineMarkersArray(1);
  EXPECT_EQ(panel->SelectPolyLineMarkersData(), line);
  ASSERT_EQ(line->Count(), 1);
  Release(first);

  Press(second);
  Release(second);
  ASSERT_EQ(line->Count(), 2) << "a second node";

  // Between the two nodes the cursor offers to insert one, and a press does.
  const TPoint a = NodeAt(1, 0), b = NodeAt(1, 1);
  const TPoint middle{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  Hover(middle);
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scAddPolyLineNode);
  Hover(TPoint{middle.X, middle.Y + 60});
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scAddPolyLine);
  Press(middle);
  ASSERT_EQ(line->Count(), 3);
  TPoint n0, n1, n2;
  line->GetPolyLineMarker(0, n0);
  line->GetPolyLineMarker(1, n1);
  line->GetPolyLineMarker(2, n2);
  EXPECT_GT(n1.X, n0.X);
  EXPECT_LT(n1.X, n2.X) << "inserted between the segment's ends";
}

// ---- cursors and the status block ---------------------------------------------------------------------

TEST_F(PlanMouse, TheCursorFollowsTheToolAndWhatLiesUnderIt) {
  // The order of MarkerToolButtons.
  enum { kSelectTool, kAddObjectTool, kAddSurfaceTool, kDelTool };
  const struct {
    const char* what;
    // The tool's button among the window's strip tools (MarkerToolButtons).
    int button;
    TPoint (PlanMouse::*where)();
    TCursor cursor;
  } cases[] = {
      {"select over the strip", kSelectTool, &PlanMouse::EmptyAt, scSelectOverStrip},
      {"select over an object", kSelectTool, &PlanMouse::Object0, scOverObject},
      {"select over a surface marker", kSelectTool, &PlanMouse::Surface0, scOverSurface},
      {"select over a polyline", kSelectTool, &PlanMouse::Node0, scOverPolyLine},
      {"add object", kAddObjectTool, &PlanMouse::Object0, scAddObject},
      {"add surface", kAddSurfaceTool, &PlanMouse::EmptyAt, scAddSurface},
      {"delete over the strip", kDelTool, &PlanMouse::EmptyAt, scDelOverStrip},
      {"delete over an object", kDelTool, &PlanMouse::Object0, scDelOverObject},
      {"delete over a surface marker", kDelTool, &PlanMouse::Surface0, scDelOverSurface},
      {"delete over a polyline", kDelTool, &PlanMouse::Node0, scDelOverPolyLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChooseTool(form->MarkerToolButtons()[static_cast<size_t>(c.button)]);
    Hover((this->*c.where)());
    EXPECT_EQ(FormProbe(*form).PB->Cursor(), c.cursor);
  }
  ChooseTool(FormProbe(*form).AddPolyLineToolButton);
  Hover(EmptyAt());
  EXPECT_EQ(FormProbe(*form).PB->Cursor(), scAddPolyLine);
}

// A profile along the base line has no trace for a distance from it, and a
// profile almost along it none beyond the distances a profile can hold.
TEST_F(PlanMouse, TheStatusBlockReportsTraceZeroWhereNoTraceLiesAtTheRulersDistance) {
  const struct {
    const char* what;
    int32_t angle;
    bool farRight;
  } cases[] = {{"along the base line", 0, false}, {"a hundred-thousandth of a degree off it", -1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    P()->Settings()->SetAngle(c.angle);
    TPoint at = At(P(), 400, 30);
    if (c.farRight) {
      at.X = FormProbe(*form).ProfileScrollBox->ClientWidth() - 30;
      const double ruler = RulerAbove(at.X);
      ASSERT_GT(std::fabs(ruler / std::sin(1e-5 * 3.14159265358979 / 180)), 1e8);
    }
    // The first move's repaint places the profile anew; the second shows it so.
    Hover(at);
    Hover(at);
    EXPECT_EQ(cornerHost.Pixels(), StatusShowing(P(), at, QStringLiteral("Trace: 0")));
  }
}

TEST_F(PlanMouse, AGpsProfileReportsTheTraceUnderTheCursorAndMarksItsTrackPoint) {
  TProfile* p = P();
  p->Gps().SetGPS(true);
  std::vector<double> x, y;
  for (int i = 0; i < 1000; ++i) {
    x.push_back(-4 + i * 0.01);
    y.push_back(3);
  }
  p->Gps().SetTrack(x, y);
  form->SetViewRect(vrXY, -10, 30, -12, 12);
  form->CalcPlanTransform();
  Application->ProcessMessages();
  const TPoint at = At(p, 400, 30);
  Hover(at);
  Hover(at);
  int32_t trace = 0, sample = 0;
  p->GetTraceSampleForXYscreen(at.X, at.Y, trace, sample);
  ASSERT_NEAR(trace, 400, 20);
  EXPECT_EQ(cornerHost.Pixels(), StatusShowing(p, at, QStringLiteral("Trace: %1").arg(trace)));
  // The grey cursor mark sits on the track point of that trace.
  const TPlanTransform& t = form->PlanTransform();
  const int px =
      t.X0 + static_cast<int>(std::lround(p->Gps().xGPS()[static_cast<size_t>(trace)] * static_cast<double>(t.kx)));
  const int py = t.Y0 - static_cast<int>(std::lround(3 * static_cast<double>(t.ky)));
  int grey = 0;
  for (int dy = -4; dy <= 6; ++dy)
    for (int dx = -4; dx <= 6; ++dx)
      if (ShownColor(*FormProbe(*form).Chart, px + dx, py + dy) == 0x808080) ++grey;
  EXPECT_GT(grey, 4);

  // An empty track marks nothing and reports trace 0.
  p->Gps().SetTrack({}, {});
  Hover(at);
  EXPECT_EQ(cornerHost.Pixels(), StatusShowing(p, at, QStringLiteral("Trace: 0")));
}

// A marker added with the mouse is stored, drawn and read on the ruler at the
// column clicked, also with the strips scrolled sideways: the ruler above the
// strips, the strip pictures and the mouse tools share one column-to-distance
// mapping.
TEST_F(PlanMouse, AnAddedMarkerLiesUnderTheCursorsColumn) {
  TChart& ruler = *FormProbe(*form).FTopChart;
  ASSERT_TRUE(ruler.Visible()) << "distances in metres above the strips";
  // The first colour of the marker colour box, "$4040FF".
  constexpr TColor kAdded = 0x4040FF;
  // Metres per strip pixel along the ruler.
  const long double perPixel = P()->PxToLength(1000, form->Proportional(), Site(0)->ZoomFactor) / 1000;
  ASSERT_GT(perPixel, 0);

  // The ruler shows its distances: a tick for every label, above the column
  // whose distance the label gives.
  TChartAxis& top = *ruler.TopAxis();
  ASSERT_TRUE(top.Visible());
  EXPECT_FALSE(ruler.BottomAxis()->Visible());
  const std::vector<double> labels = top.LabelValues();
  ASSERT_GE(labels.size(), 2u);
  for (double v : labels) {
    const int tick = top.CalcPosValue(v);
    EXPECT_EQ(ShownColor(ruler, tick, top.PosAxis() - 3), clBlack) << "tick of " << v;
  }

  // The ruler's plotting area spans the strip box's visible columns.
  const int boxLeft = FormProbe(*form).ProfileScrollBox->ClientToScreen(TPoint{0, 0}).X - ruler.ClientToScreen(TPoint{0, 0}).X;
  EXPECT_EQ(ruler.TopAxis()->IStartPos(), boxLeft);
  EXPECT_EQ(ruler.ChartRect().Width(), FormProbe(*form).ProfileScrollBox->ClientWidth());

  // Columns over the profile's traces (its strip is some 138 pixels wide here).
  const struct {
    const char* what;
    int scroll;
    int x;
  } cases[] = {{"near the strip's start", 0, 12},
               {"in the middle", 0, 75},
               {"near the strip's end", 0, 133},
               {"scrolled sideways", 40, 100}};
  const int row = At(P(), 0, 40).Y;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The paint box spans the scroll range, and its next paint takes the range
    // the strips need: to scroll, the box is made narrower than the strip.
    if (c.scroll > 0) {
      FormProbe(*form).Splitter2->MoveBy(FormProbe(*form).ProfileScrollBox->ClientWidth() - 110);
      Application->ProcessMessages();
    }
    form->SetProfileScrollRange(5000);
    FormProbe(*form).ProfileScrollBox->SetHorzScrollPosition(c.scroll);
    form->ChangeSrollProc();
    Application->ProcessMessages();
    ASSERT_EQ(form->ProfileScrollPosition(), c.scroll);
    const TPoint at{c.x, row};
    ASSERT_GT(at.X, c.scroll + 5) << "a visible column";

    ChooseTool(FormProbe(*form).AddObjectMarkerToolButton);
    const TObjectMarkersData* objects = P()->Settings()->ObjectMarkersArray;
    const int before = objects->Count();
    Press(at);
    Release(at);
    ASSERT_EQ(objects->Count(), before + 1);
    const TObjectMarker* added = objects->GetObjectMarker(before);

    // Read back from the channel's list, the marker lies in the clicked column.
    const TPoint stored = At(P(), added->GetNumTrace(), added->GetNumSample());
    EXPECT_NEAR(stored.X, at.X, 1) << "trace " << added->GetNumTrace();
    EXPECT_NEAR(stored.Y, at.Y, 1) << "sample " << added->GetNumSample();
    // The ruler above that column shows the marker's distance from the base line.
    EXPECT_NEAR(RulerAbove(at.X), static_cast<double>(added->GetXMark()), static_cast<double>(perPixel));

    // The status block reports the trace under the cursor there.
    int32_t under = 0, sample = 0;
    P()->GetTraceSampleForXYscreen(at.X, at.Y, under, sample);
    Hover(at);
    Hover(at);
    bool reported = false;
    for (int32_t t = under - 1; t <= under + 1; ++t)
      reported = reported || cornerHost.Pixels() == StatusShowing(P(), at, QStringLiteral("Trace: %1").arg(t));
    EXPECT_TRUE(reported) << "trace " << under << " is under the cursor";

    // Drawn again from the list, its cross stands in the clicked column.
    FormProbe(*form).PB->Repaint();
    Application->ProcessMessages();
    int first = 0, last = -1;
    for (int x = at.X - 8; x <= at.X + 8; ++x) {
      if (ShownColor(*FormProbe(*form).PB, x, at.Y - 4) != kAdded) continue;
      if (last < first) first = x;
      last = x;
    }
    ASSERT_GE(last, first) << "the cross's upright bar is drawn";
    EXPECT_LE(std::abs((first + last) / 2 - at.X), 1) << "bar at " << first << ".." << last;
  }
}

// The same window with the real object, surface and polyline panels.
class PlanMouseRealPanels : public PlanMouse {
public:
  void SetUp() override {
    PlanMouse::SetUp();
    RegisterMarkerPanels();
  }
  // The trace and sample of profile 0 under point at.
  TPoint TraceSampleAt(TPoint at) {
    int32_t trace = 0, sample = 0;
    P()->GetTraceSampleForXYscreen(at.X, at.Y, trace, sample);
    return TPoint{trace, sample};
  }
};

// A drag of the select tool moves the picked marker through its real panel,
// and the panel shows where the marker went.
TEST_F(PlanMouseRealPanels, DraggingAMarkerMovesItThroughItsRealPanel) {
  TSettingData& s = *P()->Settings();
  // An object marker goes to the trace and sample under the cursor.
  Press(ObjectAt(0));
  auto* objectPanel = Panel<TPropertyMarkerFrame>();
  ASSERT_NE(objectPanel, nullptr) << "the press opens the object marker's panel";
  const TPoint objectTo = At(P(), 380, 45);
  Drag(TPoint{objectTo.X - 6, objectTo.Y - 3});
  Drag(objectTo);
  Release(objectTo);
  const TPoint objectTarget = TraceSampleAt(objectTo);
  const TObjectMarker* object = s.ObjectMarkersArray->GetObjectMarker(0);
  EXPECT_EQ(object->GetComment(), QStringLiteral("M1"));
  EXPECT_EQ((TPoint{object->GetNumTrace(), object->GetNumSample()}), objectTarget);
  EXPECT_NE(objectTarget, (TPoint{300, 30})) << "the drag went somewhere";
  EXPECT_EQ(objectPanel->TraceNumberDigitEdit->ValueInt(), objectTarget.X);
  EXPECT_EQ(objectPanel->NumSampleMarkDigitEdit->ValueInt(), objectTarget.Y);
  EXPECT_EQ(s.ObjectMarkersArray->GetObjectMarker(1)->GetNumTrace(), 500) << "the other marker stays";

  // A surface marker goes to the trace under the cursor.
  Press(SurfaceAt(0));
  auto* surfacePanel = Panel<TPropertySurfMarkerFrame>();
  ASSERT_NE(surfacePanel, nullptr) << "the press opens the surface marker's panel";
  const TPoint surfaceTo{At(P(), 660, 0).X, SurfaceAt(0).Y + 2};
  Drag(surfaceTo);
  Release(surfaceTo);
  const int32_t surfaceTrace = TraceSampleAt(surfaceTo).X;
  EXPECT_NE(surfaceTrace, 600);
  EXPECT_EQ(s.SurfaceMarkersArray->GetSurfaceMarker(0)->GetNumTrace(), surfaceTrace);
  EXPECT_EQ(surfacePanel->TraceNumberDigitEdit->ValueInt(), surfaceTrace);

  // A press on a segment picks the polyline whole; the drag moves every node.
  TPolyLineMarkersData* line = s.PolyLineMarkersArray->GetPolyLineMarkersArray(0);
  const TPoint a = NodeAt(0, 0), b = NodeAt(0, 1);
  const TPoint middle{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  Press(middle);
  auto* polyPanel = Panel<TPropertyPolyLineMarkerFrame>();
  ASSERT_NE(polyPanel, nullptr) << "the press opens the polyline's panel";
  ASSERT_EQ(polyPanel->SelectPolyLineMarkersData(), line);
  EXPECT_TRUE(FormProbe(*form).State.isSelectPoly);
  Hover(middle);
  const TPoint lineTo{middle.X - 12, middle.Y + 6};
  Drag(lineTo);
  Release(lineTo);
  const TPoint step{TraceSampleAt(lineTo).X - TraceSampleAt(middle).X,
                    TraceSampleAt(lineTo).Y - TraceSampleAt(middle).Y};
  ASSERT_NE(step, (TPoint{0, 0}));
  EXPECT_EQ(line->Nodes(), (std::vector<TPoint>{TPoint{700 + step.X, 20 + step.Y}, TPoint{900 + step.X, 50 + step.Y}}));

  // A press on a node grabs it; the node keeps its offset from the cursor, and
  // the panel shows the node's new trace and sample.
  const TPoint node = NodeAt(0, 1);
  const TPoint before = line->Nodes()[1];
  Press(node);
  EXPECT_FALSE(FormProbe(*form).State.isSelectPoly);
  EXPECT_EQ(polyPanel->SelectDownNode(), 1);
  const TPoint nodeTo{node.X - 9, node.Y - 5};
  Drag(nodeTo);
  Release(nodeTo);
  const TPoint after = line->Nodes()[1];
  EXPECT_EQ(after, (TPoint{before.X + TraceSampleAt(nodeTo).X - TraceSampleAt(node).X,
                           before.Y + TraceSampleAt(nodeTo).Y - TraceSampleAt(node).Y}));
  EXPECT_NE(after, before);
  EXPECT_TRUE(polyPanel->StartMarkerGroupBox->Visible());
  EXPECT_EQ(polyPanel->TraceNumberDigitEdit->ValueInt(), after.X);
  EXPECT_EQ(polyPanel->NumSampleMarkDigitEdit->ValueInt(), after.Y);
  EXPECT_EQ(Panel<TPropertyPolyLineMarkerFrame>(), polyPanel);
}

}  // namespace
}  // namespace plan_mouse_test
