// The simulated ground seen in 3D: profiles of the radar simulator's ground
// (two gently dipping layers, three pipes) built in memory through the
// project's profile classes, straight and along a GPS track, at the wave
// speeds of the acquisition program's default and of the ground itself,
// shown in the 3D window and interpolated with what the window proposes (and
// with "Radius, m" 1, as the README's user types). In every volume each
// column along the track has its strongest deviation near each layer's depth
// (the layer's travel time converted by the profile's own wave speed), the
// pipes stand out as bright spots in the cut at their apex, and cuts at
// different depths differ.

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/scan.h"
#include "project/vandrel_project.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/radarsim/sim_engine.h"
#include "tests/support/radarsim/sim_gps.h"
#include "tests/support/radarsim/sim_model.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/model_file.h"
#include "view3d/range_selector.h"
#include "view3d/slice_property_form.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace simulated_ground_volume_test {
namespace {

const radarsim::TSubsurfaceModel kGround = radarsim::TSubsurfaceModel::DefaultProfile();
// A trace of 512 samples over 131 ns, as the acquisition program records by
// default: 19.6 m deep at 299 m/us.
constexpr int32_t kSamples = 512;
constexpr double kWindowNs = 131;
// The stretch of track the box takes (m from the start): the three pipes
// and 5 m of quiet ground past the last one.
constexpr double kStretchM = 10.5;

struct TCase {
  int32_t speed;   // the profile's wave speed, m/us
  int32_t traces;  // 200 traces five wheel pulses apart, 2000 one apart
  bool gps;
  bool radiusOne;  // "Radius, m" 1 typed; else the window's proposals
};

std::ostream& operator<<(std::ostream& os, const TCase& c) {
  return os << c.speed << " m/us, " << c.traces << " traces, " << (c.gps ? "GPS" : "straight") << ", "
            << (c.radiusOne ? "Radius 1" : "proposed radii");
}

// Where each trace stands on the simulated line (m) and on the plan.
struct TTrack {
  std::vector<double> along, px, py;
  // The trace nearest the plan point, and its distance from it.
  size_t Nearest(double x, double y, double& distance) const {
    size_t best = 0;
    distance = 1e30;
    for (size_t t = 0; t < px.size(); ++t) {
      const double d = std::hypot(px[t] - x, py[t] - y);
      if (d < distance) distance = d, best = t;
    }
    return best;
  }
};

TTrack TrackOf(const TCase& c) {
  TTrack track;
  const double step = radarsim::TSimConfig{}.WheelPulseMm * (c.traces == 200 ? 5 : 1) / 1000.0;
  for (int32_t t = 0; t < c.traces; ++t) {
    const double s = t * step;
    track.along.push_back(s);
    // A straight line north from (2, 1); a walked track wanders east and
    // west of it.
    track.px.push_back(c.gps ? 2 + 0.3 * std::sin(s / 3) : 2);
    track.py.push_back(1 + s);
  }
  return track;
}

// The picture the strip shows: the simulated trace of each position, full
// scale at the palette's ends.
void FillWithGround(TProfile& profile, const TTrack& track) {
  TBitmap& picture = *profile.Settings()->Bmp;
  ASSERT_EQ(picture.Height(), kSamples);
  ASSERT_EQ(picture.Width(), static_cast<int>(track.along.size()));
  const double stepNs = kWindowNs / kSamples;
  for (int32_t t = 0; t < picture.Width(); ++t) {
    const std::vector<int32_t> samples =
        kGround.Samples(static_cast<uint32_t>(t), track.along[static_cast<size_t>(t)], kSamples, stepNs, 127);
    for (int32_t r = 0; r < kSamples; ++r) picture.ScanLine(r)[t] = static_cast<uint8_t>(127 + samples[static_cast<size_t>(r)]);
  }
}

// The depth (m) of a travel time (ns) at the profile's wave speed (m/us).
double DepthOf(double ns, int32_t speed) { return ns * speed / 1000.0 / 2; }

// A model the window saved, read back with the window-free reader: its
// header, and its volume when the file holds one.
struct TSavedModel {
  TModelHeader header;
  std::unique_ptr<T3DInterpol> volume;
};

class SimulatedGroundVolume : public TView3dUserTest, public testing::WithParamInterface<TCase> {
protected:
  // The profile on the plan, shown in a new 3D window; with fullScaleFrom the
  // picture's traces from that one on are full scale at every depth.
  TForm& Show(const TCase& c, const TTrack& track, int32_t fullScaleFrom = -1) {
    window_ = StartWithProjectWindow();
    EXPECT_NE(window_, nullptr);
    TVandrelProject& project = *window_->Project();
    while (project.SitesCount() > 0) project.DelSite(0);
    shown_ = std::make_unique<shown_profiles::TShownProject>(&project);
    shown_profiles::TProfileSpec spec = shown_profiles::Along(track.px[0], track.py[0], 0, c.traces);
    spec.longTrace = kSamples;
    spec.speed = c.speed;
    spec.depth = DepthOf(kWindowNs, c.speed);
    spec.wheelStep = (track.along[1] - track.along[0]) * 1000;
    TProfile* profile = profile_ = c.gps ? shown_->AddGps(spec, track.px, track.py) : shown_->Add(spec);
    if (c.gps) profile->Gps().GetMinMaxGPSProfile();
    // The unit's step along the line (the recording's wheel step), and the
    // line placed anew by it.
    profile->Settings()->SetWheelStep(spec.wheelStep);
    profile->Recalculate();
    // The strip's pixels a metre: one trace a trace step.
    profile->Strip().SetProfilePxTo1M(1000 / spec.wheelStep);
    FillWithGround(*profile, track);
    if (fullScaleFrom >= 0) {
      TBitmap& picture = *profile->Settings()->Bmp;
      for (int32_t r = 0; r < picture.Height(); ++r)
        for (int32_t t = fullScaleFrom; t < picture.Width(); ++t) picture.ScanLine(r)[t] = 255;
    }
    window_->CreatePrjTreeView(nullptr);
    window_->ZoomToModelRect(0, 5, 0, track.py.back() + 1);
    FormProbe(*window_).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
    view3d_user::RunWindow(context).SetMemoryStatus(plenty_);
    return View();
  }

  // A profile recorded walking north along the simulated line: the NMEA
  // lines of the simulator's GPS walk give traces firstFix .. endFix - 1 a
  // fix one trace step apart; the traces before the first fix (a receiver
  // still without one when the recording started) and after the last have
  // no line (the plan draws the first at the first fix, the others on after
  // the last, 1 cm a trace). The picture holds the ground at each trace's
  // place on the line, full scale at every depth on the traces before
  // loudBefore and from loudFrom on. track: the traces' places, as the
  // profile's track gives them.
  TForm& ShowWalked(const TCase& c, int32_t firstFix, int32_t endFix, int32_t loudBefore, int32_t loudFrom,
                    TTrack& track) {
    window_ = StartWithProjectWindow();
    EXPECT_NE(window_, nullptr);
    TVandrelProject& project = *window_->Project();
    while (project.SitesCount() > 0) project.DelSite(0);
    shown_ = std::make_unique<shown_profiles::TShownProject>(&project);
    const double step = radarsim::TSimConfig{}.WheelPulseMm * (c.traces == 200 ? 5 : 1) / 1000.0;
    const radarsim::TGpsWalk walk{48.1173, 11.5167, step};
    QList<QByteArray> lines;
    for (int32_t t = firstFix; t < endFix; ++t)
      lines << QByteArray::number(t + 1) + "=" +
                   QByteArray::fromStdString(radarsim::GpsWalkSentence(walk, static_cast<uint32_t>(t + 1)));
    shown_profiles::TProfileSpec spec = shown_profiles::Along(0, 0, 0, c.traces);
    spec.longTrace = kSamples;
    spec.speed = c.speed;
    spec.depth = DepthOf(kWindowNs, c.speed);
    spec.wheelStep = step * 1000;
    spec.nmea = lines.join("\r\n");
    TProfile* profile = profile_ = shown_->Add(spec);
    EXPECT_TRUE(profile->isGPS()) << "placed by its fixes";
    EXPECT_EQ(profile->Gps().FirstPointByFixes(), firstFix);
    EXPECT_EQ(profile->Gps().PointsByFixes(), endFix);
    profile->Strip().SetProfilePxTo1M(1000 / spec.wheelStep);
    track = TTrack{};
    for (int32_t t = 0; t < c.traces; ++t) {
      double x = 0, y = 0;
      EXPECT_TRUE(profile->GetXYcoordAtTraceGPS(t, x, y)) << "the plan draws trace " << t;
      track.along.push_back(t * step);
      track.px.push_back(x);
      track.py.push_back(y);
    }
    FillWithGround(*profile, track);
    TBitmap& picture = *profile->Settings()->Bmp;
    for (int32_t r = 0; r < picture.Height(); ++r)
      for (int32_t t = 0; t < picture.Width(); ++t)
        if (t < loudBefore || t >= loudFrom) picture.ScanLine(r)[t] = 255;
    window_->CreatePrjTreeView(nullptr);
    window_->ZoomToModelRect(-3, 3, -1, track.py.back() + 1);
    FormProbe(*window_).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
    view3d_user::RunWindow(context).SetMemoryStatus(plenty_);
    return View();
  }

  void TearDown() override {
    if (view3d_user::Window(context)) view3d_user::RunWindow(context).SetMemoryStatus(SystemMemoryStatus());
    TView3dUserTest::TearDown();
  }

  // The user types "Radius, m" and confirms it.
  void TypeRadius(const QString& metres) { view3d_user::TypeValue(Control<TDigitEdit>("REdit"), metres); }
  void StartInterpolation() { Control<TButton>("btnRunInterpol").Click(); }

  // "Save 3D View" into the test's own folder (the save dialog answered with
  // a new file there), the file read back.
  TSavedModel SaveModel() {
    TSavedModel saved;
    EXPECT_TRUE(models_.isValid());
    const QString file = models_.filePath(QStringLiteral("model%1.mp3dmodel").arg(++saves_));
    TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
    Control<TToolButton>("SaveToolButton").Click();
    Application->ProcessMessages();
    if (!QFile::exists(file)) {
      ADD_FAILURE() << "\"Save 3D View\" wrote no " << file.toStdString();
      return saved;
    }
    TFileStream in(file, fmOpenRead | fmShareDenyWrite);
    if (CheckModelFile(in, saved.header) != mcOk) {
      ADD_FAILURE() << "the saved model " << file.toStdString() << " does not read back";
      return saved;
    }
    if (!saved.header.HoldsVolume()) return saved;
    auto volume = std::make_unique<T3DInterpol>();
    if (volume->createiMap(saved.header.CountX, saved.header.CountZ) && ReadModelMap(in, *volume, saved.header.Count1map) &&
        volume->createiPnt(saved.header.CountY) && ReadModelColumns(in, *volume, {}))
      saved.volume = std::move(volume);
    else
      ADD_FAILURE() << "the saved model's columns do not read back";
    return saved;
  }

  TProjectForm* window_ = nullptr;
  TProfile* profile_ = nullptr;
  std::unique_ptr<shown_profiles::TShownProject> shown_;
  volume_test_support::TFixedMemory plenty_{8000, 0};
  QTemporaryDir models_;
  int saves_ = 0;
};

// An axis of the interpolation box: its selector (thousandths of the scene)
// and the row labels that show the metres of the selector's start and end.
// Scene x runs against px: the selector's start is the box's larger px.
struct TBoxAxis {
  const char* selector;
  const char* startLabel;
  const char* endLabel;
};
constexpr TBoxAxis kPx{"TBYZPosition", "lbx2i", "lbx1i"};
constexpr TBoxAxis kPy{"TBXYPosition", "lby1i", "lby2i"};
constexpr TBoxAxis kHeight{"TBXZPosition", "lbz1i", "lbz2i"};

// The user selects metres from .. to on an axis of the interpolation box: the
// thumbs dragged to the selector's ends first, where the row labels show the
// metres they stand for, then to the places of from and to (within the ends).
void SelectMetres(const TForm& view, const TBoxAxis& axis, double from, double to) {
  auto& selector = view3d_user::Control<TRangeSelector>(view, axis.selector);
  const auto metres = [&](const char* label) {
    return view3d_user::Control<TLabel>(view, label).Caption().toDouble();
  };
  view3d_user::MoveRange(selector, selector.Min(), selector.Max());
  const double atMin = metres(axis.startLabel), atMax = metres(axis.endLabel);
  ASSERT_NE(atMin, atMax) << axis.selector;
  const auto place = [&](double m) {
    return selector.Min() + (m - atMin) / (atMax - atMin) * (selector.Max() - selector.Min());
  };
  const double a = place(from), b = place(to);
  view3d_user::MoveRange(selector, std::max(selector.Min(), std::min(a, b)), std::min(selector.Max(), std::max(a, b)));
}

// The box: traces first .. last of the track (their px range 1 m either
// side, py from before .. to after them), from the surface to 1.5 m below the
// deeper layer (at the profile's speed).
void SelectTrackPart(const TForm& view, const TTrack& track, size_t first, size_t last, double before, double after,
                     int32_t speed) {
  double xMin = 1e9, xMax = -1e9;
  for (size_t t = first; t <= last; ++t) xMin = std::min(xMin, track.px[t]), xMax = std::max(xMax, track.px[t]);
  const double bottom = DepthOf(kGround.Arrivals(0)[2].TimeNs, speed) + DepthOf(15, speed);
  SelectMetres(view, kPx, xMin - 1, xMax + 1);
  SelectMetres(view, kPy, track.py[first] - before, track.py[last] + after);
  SelectMetres(view, kHeight, -bottom, 0);
}

// The box: the first kStretchM of track, 1 m either side of it.
void SelectStretch(const TForm& view, const TTrack& track, int32_t speed) {
  size_t last = 0;
  while (last + 1 < track.along.size() && track.along[last + 1] <= kStretchM) ++last;
  SelectTrackPart(view, track, 0, last, 0.5, kStretchM - track.along[last], speed);
}

// The voxels of a saved run and where they lie: voxel (i, j, k) at plan
// (a1s - k dStepZa, a3s + i dStepXa), height a2s + j dStepYa, from the
// file's start corner and steps; the columns standing on the track (within
// 0.2 m of a trace) with the trace's place on the simulated line.
struct TVolumeView {
  const T3DInterpol* volume = nullptr;
  double a1s = 0, a2s = 0, a3s = 0, dx = 0, dy = 0, dz = 0;
  struct TTrackColumn {
    const uint8_t* voxels;
    double px, py, along;
  };
  std::vector<TTrackColumn> onTrack;

  TVolumeView(const TSavedModel& saved, const TTrack& track) : volume(saved.volume.get()) {
    const TModelHeader& h = saved.header;
    a1s = h.Start.X, a2s = h.Start.Y, a3s = h.Start.Z, dx = h.dStepXa, dy = h.dStepYa, dz = h.dStepZa;
    for (int32_t i = 0; i < volume->CountX(); ++i)
      for (int32_t k = 0; k < volume->CountZ(); ++k)
        if (const uint8_t* voxels = volume->Column(i, k)) {
          const double px = a1s - k * dz, py = a3s + i * dx;
          double d = 0;
          const size_t t = track.Nearest(px, py, d);
          if (d <= 0.2) onTrack.push_back({voxels, px, py, track.along[t]});
        }
  }
  // The layer whose voxels lie nearest the depth (m below the zero line).
  int32_t LayerAt(double depth) const {
    int32_t best = 0;
    for (int32_t j = 1; j < volume->CountY(); ++j)
      if (std::fabs(a2s + j * dy + depth) < std::fabs(a2s + best * dy + depth)) best = j;
    return best;
  }
  double DepthOfLayer(int32_t j) const { return -(a2s + j * dy); }
};

int Deviation(uint8_t v) { return std::abs(int{v} - 127); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Each layer where the ground puts it: in the columns on the track, the
// strongest deviation within 8 ns of the layer's echo lies within 2 ns (and
// half a voxel) of it and stands out of the column.
void ExpectLayersAtTheirDepths(const TVolumeView& v, int32_t speed) {
  ASSERT_GT(v.onTrack.size(), 20u);
  for (size_t layer = 0; layer < kGround.Layers.size(); ++layer) {
    SCOPED_TRACE(testing::Message() << "layer " << layer + 1);
    int32_t found = 0;
    double worstMiss = 0;
    for (const auto& c : v.onTrack) {
      const double expected = DepthOf(kGround.Arrivals(c.along)[1 + layer].TimeNs, speed);
      std::vector<double> all;
      for (int32_t j = 0; j < v.volume->CountY(); ++j) all.push_back(Deviation(c.voxels[j]));
      int32_t peak = -1;
      for (int32_t j = 0; j < v.volume->CountY(); ++j)
        if (std::fabs(v.DepthOfLayer(j) - expected) <= DepthOf(8, speed) &&
            (peak < 0 || Deviation(c.voxels[j]) > Deviation(c.voxels[peak])))
          peak = j;
      if (peak < 0) continue;
      const double miss = std::fabs(v.DepthOfLayer(peak) - expected);
      const int strongest = Deviation(c.voxels[peak]);
      if (miss <= DepthOf(2, speed) + v.dy / 2 && strongest >= 8 && strongest >= 2 * Median(all))
        ++found;
      else
        worstMiss = std::max(worstMiss, miss);
    }
    EXPECT_GE(found * 10, static_cast<int32_t>(v.onTrack.size()) * 9)
        << found << " of " << v.onTrack.size() << " columns on the track; farthest miss " << worstMiss << " m";
  }
}

// Each pipe a bright spot in the cut at its apex: the columns within 0.5 m of
// its place deviate at least twice as much as the median of the columns
// 2.5 m or more along the line from every pipe.
void ExpectPipesAsBrightSpots(const TVolumeView& v, const TTrack& track, int32_t speed) {
  for (size_t p = 0; p < kGround.Diffractors.size(); ++p) {
    const radarsim::TModelDiffractor& pipe = kGround.Diffractors[p];
    SCOPED_TRACE(testing::Message() << "pipe at " << pipe.PositionM << " m");
    const size_t trace = static_cast<size_t>(std::lround(pipe.PositionM / (track.along[1] - track.along[0])));
    const int32_t j = v.LayerAt(DepthOf(kGround.Arrivals(pipe.PositionM)[1 + kGround.Layers.size() + p].TimeNs, speed));
    double near = 0;
    int32_t nearCount = 0;
    std::vector<double> quiet;
    for (const auto& c : v.onTrack) {
      bool far = true;
      for (const auto& other : kGround.Diffractors) far = far && std::fabs(c.along - other.PositionM) >= 2.5;
      if (std::hypot(c.px - track.px[trace], c.py - track.py[trace]) <= 0.5)
        near += Deviation(c.voxels[j]), ++nearCount;
      else if (far)
        quiet.push_back(Deviation(c.voxels[j]));
    }
    ASSERT_GT(nearCount, 0);
    ASSERT_GT(quiet.size(), 5u);
    near /= nearCount;
    EXPECT_GE(near, 8);
    EXPECT_GE(near, 2 * Median(quiet)) << "quiet median " << Median(quiet);
  }
}

// The cuts at the layers' and the pipes' depths differ from each other.
void ExpectCutsDiffer(const TVolumeView& v, int32_t speed) {
  std::vector<int32_t> layers;
  for (size_t e = 1; e < kGround.Arrivals(0).size(); ++e) {
    const double along = e <= kGround.Layers.size() ? 0 : kGround.Diffractors[e - 1 - kGround.Layers.size()].PositionM;
    layers.push_back(v.LayerAt(DepthOf(kGround.Arrivals(along)[e].TimeNs, speed)));
  }
  for (size_t a = 0; a < layers.size(); ++a)
    for (size_t b = a + 1; b < layers.size(); ++b) {
      int32_t differ = 0;
      for (const auto& c : v.onTrack) differ += c.voxels[layers[a]] != c.voxels[layers[b]];
      EXPECT_GT(differ, 0) << "the cuts at " << v.DepthOfLayer(layers[a]) << " m and " << v.DepthOfLayer(layers[b])
                           << " m are the same";
    }
}

TEST_P(SimulatedGroundVolume, TheVolumeHoldsTheLayersAtTheirDepthsAndThePipesAsBrightSpots) {
  const TCase c = GetParam();
  const TTrack track = TrackOf(c);
  const TForm& view = Show(c, track);
  if (c.radiusOne) TypeRadius(QStringLiteral("1"));
  SelectStretch(view, track, c.speed);
  StartInterpolation();
  const TSavedModel saved = SaveModel();
  ASSERT_TRUE(saved.volume) << "the run made no volume";
  const TVolumeView v(saved, track);
  ExpectLayersAtTheirDepths(v, c.speed);
  ExpectPipesAsBrightSpots(v, track, c.speed);
  ExpectCutsDiffer(v, c.speed);
}

// Radii too small for the traces: a column between two traces would find
// none of them. The window says so before the run, naming the profile and
// its spacing; "No" leaves the volume as it was, "Yes" runs.
TEST_F(SimulatedGroundVolume, RadiiTooSmallForTheDataAreToldBeforeTheRun) {
  const TCase c{100, 200, true, false};
  const TTrack track = TrackOf(c);
  const TForm& view = Show(c, track);
  SelectStretch(view, track, c.speed);
  TypeRadius(QStringLiteral("0.05"));
  TDialogScript::QueueAnswer(mrNo);
  StartInterpolation();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  const QString text = TDialogScript::Shown()[0].Text;
  // The traces lie along the walked track, five wheel pulses (5 x 31.47 mm)
  // apart along its line: the track's length over its steps.
  double length = 0;
  for (size_t t = 1; t < track.px.size(); ++t)
    length += std::hypot(track.px[t] - track.px[t - 1], track.py[t] - track.py[t - 1]);
  const QString spacing = QString::number(length / (track.px.size() - 1), 'f', 3);
  EXPECT_TRUE(text.startsWith(QStringLiteral("The radii are too small for the data"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("p1.dezo: traces ") + spacing + QStringLiteral(" m apart"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("Start the interpolation anyway?"))) << text.toStdString();
  EXPECT_FALSE(SaveModel().header.HoldsVolume()) << "no run after \"No\": the model saved holds no volume";
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  StartInterpolation();
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(SaveModel().volume) << "the run after \"Yes\"";
  // The window's own proposals are enough for these traces: no question (the
  // volume made was saved: nothing asks to save it first).
  TDialogScript::Reset();
  TypeRadius(QStringLiteral("0.4"));
  StartInterpolation();
  for (const TShownDialog& shown : TDialogScript::Shown())
    EXPECT_FALSE(shown.Text.startsWith(QStringLiteral("The radii"))) << shown.Text.toStdString();
}

// Depth slices of the simulated ground saved from the 3D window lie on the
// plan under the track they were cut from, at their own depths, and the
// project tree names those depths.
TEST_F(SimulatedGroundVolume, SavedDepthSlicesLieUnderTheTrackAtTheirDepths) {
  const TCase c{100, 200, true, false};
  const TTrack track = TrackOf(c);
  const TForm& view = Show(c, track);
  SelectStretch(view, track, c.speed);
  StartInterpolation();
  ASSERT_TRUE(SaveModel().volume) << "the run made no volume";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ProgramMainWindow()->SetLastFolderScan(folder.path());
  TDialogScript::QueueModal([](TForm& form) {
    auto& d = static_cast<TSlicePropertyForm&>(form);
    d.FromToButton->Click();
    d.UpSliceDigitEdit->SetValueReal(1.2L);
    d.DownSliceDigitEdit->SetValueReal(1.3L);
    d.StepSliceDigitEdit->SetValueReal(0.1L);
    d.CountSlices();
    d.OkButton->Click();
  });
  TDialogScript::QueueAnswer(mrOk);
  Control<TToolButton>("LayerCutInterpolToolButton").Click();
  TVandrelProject& project = *window_->Project();
  ASSERT_EQ(project.ScansCount(), 2);
  QStringList nodes;
  TTreeNodes& items = *window_->ProjectTree()->Items();
  for (int n = 0; n < items.Count(); ++n)
    if (items.Item(n)->Text() == QStringLiteral("Depth Slices"))
      for (int k = 0; k < items.Item(n)->Count(); ++k) nodes << items.Item(n)->Item(k)->Text();
  EXPECT_EQ(nodes, (QStringList{QStringLiteral("Depth=1.20"), QStringLiteral("Depth=1.30")}));
  for (int i = 0; i < 2; ++i) {
    const TScan& scan = *project.GetScan(i);
    SCOPED_TRACE(scan.FilenameScan.toStdString());
    EXPECT_FLOAT_EQ(scan.Z00m, 1.2f + 0.1f * i);
    // The plan rectangle from its north-west corner (X00m, Y00m), XWidthm
    // east and YHeightm south, holds every trace of the stretch the box took.
    int outside = 0;
    for (size_t t = 0; t < track.px.size() && track.along[t] <= kStretchM - 0.5; ++t)
      outside += !(track.px[t] >= scan.X00m && track.px[t] <= scan.X00m + scan.XWidthm &&
                   track.py[t] <= scan.Y00m && track.py[t] >= scan.Y00m - scan.YHeightm);
    EXPECT_EQ(outside, 0) << "corner (" << scan.X00m << ", " << scan.Y00m << "), " << scan.XWidthm << " x "
                          << scan.YHeightm;
    EXPECT_LT(scan.XWidthm, 4) << "the box is the stretch 1 m either side of the track";
  }
}

// "From to .." from the surface, right after the road: at the acquisition
// program's wave speed and at the ground's, the run over the box the window
// proposes (from the surface down), the series from 0.00 m to the bottom
// the dialog proposes (the volume's own, seldom a whole step) and to the
// last whole step above it, every 0.1 m. The pictures written are those of
// every step from 0.00 m that does not pass the bottom, each once; the
// dialog counted as many; nothing is said to lie outside the volume.
class SimulatedGroundSeries : public SimulatedGroundVolume {};

TEST_P(SimulatedGroundSeries, FromToFromTheSurfaceWritesEveryStepDownToTheBottomAndCountsThose) {
  constexpr long double kStep = 0.1L;
  const TCase c = GetParam();
  const TTrack track = TrackOf(c);
  Show(c, track);
  StartInterpolation();
  ASSERT_TRUE(Control<TToolButton>("LayerCutInterpolToolButton").Enabled()) << "the run made no volume";
  // The bottom the dialog proposes, read with Cancel.
  long double proposed = -1;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& d = static_cast<TSlicePropertyForm&>(form);
    proposed = d.DownSliceDigitEdit->ValueReal();
    d.CancelButton->Click();
  });
  Control<TToolButton>("LayerCutInterpolToolButton").Click();
  ASSERT_GT(proposed, 1) << "the volume's bottom";
  // The last whole step above it.
  const long double onAStep = std::floor(static_cast<double>(proposed / kStep) + 1e-9) * kStep;

  for (const long double bottom : {proposed, onAStep}) {
    SCOPED_TRACE(testing::Message() << "to " << static_cast<double>(bottom) << " m");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ProgramMainWindow()->SetLastFolderScan(folder.path());
    TDialogScript::Reset();
    QString counted;
    TDialogScript::QueueModal([&](TForm& form) {
      auto& d = static_cast<TSlicePropertyForm&>(form);
      d.FromToButton->Click();
      view3d_user::TypeValue(*d.UpSliceDigitEdit, QStringLiteral("0.00"));
      view3d_user::TypeValue(*d.DownSliceDigitEdit, QString::number(static_cast<double>(bottom), 'f', 2));
      view3d_user::TypeValue(*d.StepSliceDigitEdit, QStringLiteral("0.1"));
      counted = d.CountSlicesLabel->Caption();
      d.OkButton->Click();
    });
    // "Saved"; a box more fails the test with its text.
    TDialogScript::QueueAnswer(mrOk);
    Control<TToolButton>("LayerCutInterpolToolButton").Click();
    Application->ProcessMessages();

    // The depths of the rule, in centimetres: 0, 10, 20, ... while a step
    // stays above the bottom typed (whole centimetres) or lands on it.
    const int64_t bottomCm = std::llround(static_cast<double>(bottom) * 100);
    std::vector<int64_t> expected;
    for (int64_t cm = 0; cm <= bottomCm; cm += 10) expected.push_back(cm);
    // The depths written, from the names: "_Y=<height in cm>_".
    std::vector<int64_t> written;
    const QRegularExpression height(QStringLiteral("^SLICE_X=-?\\d+_Y=(-?\\d+)_.*\\.png$"));
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
      const QRegularExpressionMatch m = height.match(name);
      ASSERT_TRUE(m.hasMatch()) << name.toStdString();
      written.push_back(-m.captured(1).toLongLong());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(counted, QString::number(expected.size())) << "the dialog's count";
    int saved = 0;
    for (const TShownDialog& shown : TDialogScript::Shown()) {
      if (shown.Kind != dkMessageBox) continue;
      saved += shown.Text.startsWith(QStringLiteral("Saved "));
      EXPECT_FALSE(shown.Text.contains(QStringLiteral("does not reach"))) << shown.Text.toStdString();
    }
    EXPECT_EQ(saved, 1);
  }
}

// A GPS track that ends before the recording does: the traces past its last
// fix have no place and give no points (they would all stand at the last
// fix). Those traces record full scale at every depth here: standing at the
// last fix they would outweigh its own trace in the columns around it.
TEST_F(SimulatedGroundVolume, TracesPastTheTracksEndGiveNoPoints) {
  const TCase c{100, 200, true, false};
  constexpr size_t kFixes = 120;
  const TTrack track = TrackOf(c);
  const TForm& view = Show(c, track, kFixes);
  TTrack placed = track;
  for (std::vector<double>* v : {&placed.along, &placed.px, &placed.py}) v->resize(kFixes);
  profile_->Gps().SetTrack(placed.px, placed.py);
  // The box around the track's last 20 fixes and 2 m past its end.
  SelectTrackPart(view, placed, kFixes - 20, kFixes - 1, 0.5, 2, c.speed);
  StartInterpolation();
  const TSavedModel saved = SaveModel();
  ASSERT_TRUE(saved.volume) << "the run made no volume";
  const TVolumeView v(saved, placed);
  // The quiet ground deviates at the layers alone: at most depths of a column
  // by less than the 8 that stands out in the layers' check.
  int32_t nearEnd = 0;
  for (const auto& column : v.onTrack) {
    if (std::hypot(column.px - placed.px.back(), column.py - placed.py.back()) > 0.5) continue;
    ++nearEnd;
    std::vector<double> deviations;
    for (int32_t j = 0; j < v.volume->CountY(); ++j) deviations.push_back(Deviation(column.voxels[j]));
    EXPECT_LT(Median(deviations), 8) << "the column at (" << column.px << ", " << column.py
                                      << ") takes the full scale of the traces past the track's end";
  }
  EXPECT_GT(nearEnd, 0) << "no column within 0.5 m of the track's last fix";
}

// A profile recorded walking whose GPS fixes begin at trace 20 (a receiver
// still without its fix when the recording started) or end at trace 119 of
// 200 (a receiver that lost its fix): the traces before the first fix and
// after the last have no place on the ground, though the plan draws the
// first at the first fix and the others on after the last, 1 cm a trace.
// Traces 0 .. 19 and 120 .. 199 record full scale at every depth here: the
// columns near the first and the last fix keep the quiet ground, the radius
// check measures the traces at the fixes' spacing (the walk's trace step,
// 0.157 m), and the point count the radii propose counts the fixes' traces a
// metre. The control, fixes for every trace: the full scale of the traces
// before 20 and after 119 stands out near traces 20 and 119, where those
// traces lie, and the spacing is the track's length over its steps, as ever.
class WalkedGpsTrack : public SimulatedGroundVolume {
protected:
  static constexpr int32_t kFirstFix = 20, kLastFix = 119, kTraces = 200;
  void ExpectTracesPlacedByTheFixesAlone(int32_t firstFix, int32_t endFix) {
    const TCase c{100, kTraces, true, false};
    TTrack track;
    const TForm& view = ShowWalked(c, firstFix, endFix, kFirstFix, kLastFix + 1, track);
    // Traces 20 .. 119, which every case places by their fixes.
    TTrack placed;
    for (std::vector<double> TTrack::*v : {&TTrack::along, &TTrack::px, &TTrack::py})
      placed.*v = std::vector<double>((track.*v).begin() + kFirstFix, (track.*v).begin() + kLastFix + 1);
    // The box around them and 2 m before and after.
    SelectTrackPart(view, placed, 0, placed.px.size() - 1, 2, 2, c.speed);
    StartInterpolation();
    const TSavedModel saved = SaveModel();
    ASSERT_TRUE(saved.volume) << "the run made no volume";
    const TVolumeView v(saved, placed);
    const auto loudColumnsNear = [&](double px, double py, const char* trace) {
      int32_t near = 0, loud = 0;
      for (const auto& column : v.onTrack) {
        if (std::hypot(column.px - px, column.py - py) > 0.5) continue;
        ++near;
        std::vector<double> deviations;
        for (int32_t j = 0; j < v.volume->CountY(); ++j) deviations.push_back(Deviation(column.voxels[j]));
        loud += Median(deviations) >= 8;
      }
      EXPECT_GT(near, 0) << "no column within 0.5 m of trace " << trace;
      return std::pair{near, loud};
    };
    const auto [nearFirst, loudFirst] = loudColumnsNear(placed.px.front(), placed.py.front(), "20");
    if (firstFix > 0)
      EXPECT_EQ(loudFirst, 0) << "of " << nearFirst << " columns near the first fix, these take the full scale of "
                              << "the traces before it";
    else
      EXPECT_GT(loudFirst, 0) << "none of " << nearFirst << " columns near trace 20 shows the traces placed before it";
    const auto [nearLast, loudLast] = loudColumnsNear(placed.px.back(), placed.py.back(), "119");
    if (endFix < kTraces)
      EXPECT_EQ(loudLast, 0) << "of " << nearLast << " columns near the last fix, these take the full scale of the "
                             << "traces after it";
    else
      EXPECT_GT(loudLast, 0) << "none of " << nearLast << " columns near trace 119 shows the traces placed after it";

    // The fixes' traces and the track's length from the first fix to the
    // last, as the profile's track gives them.
    double length = 0;
    for (int32_t t = firstFix + 1; t < endFix; ++t)
      length += std::hypot(track.px[t] - track.px[t - 1], track.py[t] - track.py[t - 1]);
    const int32_t fixes = endFix - firstFix;

    // The radius check's spacing of the traces: the walk's step, which is
    // the fixes' length over their steps.
    TDialogScript::Reset();
    TypeRadius(QStringLiteral("0.05"));
    TDialogScript::QueueAnswer(mrNo);
    StartInterpolation();
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    const QString text = TDialogScript::Shown()[0].Text;
    const QString spacing = QString::number(length / (fixes - 1), 'f', 3);
    EXPECT_EQ(spacing, QStringLiteral("0.157"));
    EXPECT_TRUE(text.contains(QStringLiteral("p1.dezo: traces ") + spacing + QStringLiteral(" m apart")))
        << text.toStdString();
    TDialogScript::Reset();

    // The points the radii propose: R x Rv x the fixes' traces a metre
    // along x the picture's rows a metre down (512 samples over the window's
    // depth), within 40 .. 400.
    view3d_user::TypeValue(Control<TDigitEdit>("RvDigitEdit"), QStringLiteral("0.5"));
    TypeRadius(QStringLiteral("1"));
    const double proposed = 1 * (fixes / length) * 0.5 * (kSamples / DepthOf(kWindowNs, c.speed));
    ASSERT_GT(proposed, 40);
    ASSERT_LT(proposed, 400);
    EXPECT_NEAR(view3d_user::Columns(context).NearPointCount(), proposed, 1 + proposed / 100);
  }
};

TEST_F(WalkedGpsTrack, TracesAfterTheLastFixGiveNoPointsAndNoStep) {
  ExpectTracesPlacedByTheFixesAlone(0, kLastFix + 1);
}

TEST_F(WalkedGpsTrack, TracesBeforeTheFirstFixGiveNoPointsAndNoStep) {
  ExpectTracesPlacedByTheFixesAlone(kFirstFix, kTraces);
}

TEST_F(WalkedGpsTrack, TracesBeforeTheFirstFixAndAfterTheLastGiveNoPointsAndNoStep) {
  ExpectTracesPlacedByTheFixesAlone(kFirstFix, kLastFix + 1);
}

TEST_F(WalkedGpsTrack, ATrackFixedWholeKeepsItsPointsAndStep) { ExpectTracesPlacedByTheFixesAlone(0, kTraces); }

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  for (const int32_t speed : {299, 100})
    for (const int32_t traces : {200, 2000})
      for (const bool gps : {false, true})
        for (const bool radiusOne : {false, true}) cases.push_back({speed, traces, gps, radiusOne});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  const TCase& c = info.param;
  return "Speed" + std::to_string(c.speed) + "Traces" + std::to_string(c.traces) + (c.gps ? "Gps" : "Straight") +
         (c.radiusOne ? "Radius1" : "Proposed");
}

INSTANTIATE_TEST_SUITE_P(Surveys, SimulatedGroundVolume, testing::ValuesIn(Cases()), CaseName);

INSTANTIATE_TEST_SUITE_P(Speeds, SimulatedGroundSeries,
                         testing::Values(TCase{299, 200, false, false}, TCase{100, 200, false, false}), CaseName);

}  // namespace
}  // namespace simulated_ground_volume_test
