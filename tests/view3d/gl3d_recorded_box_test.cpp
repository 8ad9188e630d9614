// The box the 3D window proposes right after a recording came into the
// project through the link with the acquisition program: the recording's
// stop reported with its first part, the file saved again grown to its whole
// length (as the acquisition program saves a recording that went on), then
// "3D View" > "New". The proposed box holds every trace of the whole track,
// fitted to it as for the same project reopened, though the recording's
// picture is not drawn yet.

#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "project/base_line.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/acquisition_report.h"
#include "tests/plan/project_form_probe.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/profile_fields.h"
#include "tests/view3d/view3d_user.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gl3d_recorded_box_test {
namespace {

constexpr int kSamples = 200;
// Half a metre from trace to trace: the wheel's 100 mm times 5.
constexpr double kSpacing = 0.5;
constexpr int kFirstPart = 54, kWhole = 100;

// A wheel recording of traces traces, 2 m along its site's base line and
// square to it, as the acquisition program stores it.
record_fixtures::TRecordFields Recording(int traces) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(kSamples);
  f.speedLight = 100;
  f.spanWidth = 100;
  f.overStep = 2;
  f.maxTrace = traces;
  f.incl.resize(static_cast<size_t>(traces));
  f.runMode = rmWheel;
  f.topoType = ttWheel;
  f.wheelStep = 100;
  f.wheelMult = 5;
  f.FillRaw();
  return f;
}

class Gl3DBoxAfterARecording : public TView3dUserTest {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("data"))));
    data = QDir(root.filePath(QStringLiteral("data")));
  }

  // The recording saved with that many traces and reported as the
  // acquisition program reports it.
  void Save(int traces) {
    const QString file = profile_fields::WriteProfileFile(data, QStringLiteral("road_1.dezo"), Recording(traces));
    ASSERT_NO_FATAL_FAILURE(ReportFromAcquisition(runtime.path(), cdFilesSaved, file));
    Application->ProcessMessages();
  }

  QDir data;
};

// The rows of the interpolation box, in metres: px from lbx1i to lbx2i, py
// from lby1i to lby2i.
struct TRows {
  double pxMin, pxMax, pyMin, pyMax;
};

TEST_F(Gl3DBoxAfterARecording, TheBoxProposedRightAfterARecordingHoldsItsWholeTrack) {
  TViviraMainForm& main = Start();
  MakeReportForm(context);
  MakeGl3DForm(context);
  ASSERT_TRUE(main.BindEndpoint());
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  window->SetBounds(0, 0, 1200, 800);
  window->Show();
  Application->ProcessMessages();

  // The stop reported with the recording's first part; the acquisition
  // program's next save of it, grown to its whole length.
  ASSERT_NO_FATAL_FAILURE(Save(kFirstPart));
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  ASSERT_NO_FATAL_FAILURE(Save(kWhole));
  ASSERT_EQ(site->ProfilesCount(), 1);
  ASSERT_EQ(site->Profile(0)->D2view->NumTraces(), kWhole) << "the whole recording read";

  // Where each trace stands: from the point 2 m along the base line, square
  // to it at the recording's angle (90 degrees from the line's azimuth),
  // half a metre a trace.
  const TBaseLine& line = *site->BaseLine;
  const double azimuth = line.AzimuthBaseLine() / 100000.0 * M_PI / 180;
  const double along = 2, x0 = line.XBasePoint() / 100000.0 + std::sin(azimuth) * along,
               y0 = line.YBasePoint() / 100000.0 + std::cos(azimuth) * along;
  const double heading = azimuth - M_PI / 2;
  std::vector<double> xs, ys;
  for (int t = 0; t < kWhole; ++t) {
    xs.push_back(x0 + std::sin(heading) * t * kSpacing);
    ys.push_back(y0 + std::cos(heading) * t * kSpacing);
  }
  const auto [xMin, xMax] = std::minmax_element(xs.begin(), xs.end());
  const auto [yMin, yMax] = std::minmax_element(ys.begin(), ys.end());
  ASSERT_NEAR(std::hypot(*xMax - *xMin, *yMax - *yMin), 49.5, 1e-9) << "a track of 49.5 m";

  FormProbe(*window).D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  ASSERT_TRUE(View().Visible());
  const auto row = [&](const char* label) { return Control<TLabel>(label).Caption().toDouble(); };
  const TRows box{row("lbx1i"), row("lbx2i"), row("lby1i"), row("lby2i")};
  // The rows show centimetres.
  constexpr double kShown = 0.005 + 1e-9;
  EXPECT_LE(box.pxMin, *xMin + kShown) << box.pxMin << " .. " << box.pxMax;
  EXPECT_GE(box.pxMax, *xMax - kShown) << box.pxMin << " .. " << box.pxMax;
  EXPECT_LE(box.pyMin, *yMin + kShown) << box.pyMin << " .. " << box.pyMax;
  EXPECT_GE(box.pyMax, *yMax - kShown) << box.pyMin << " .. " << box.pyMax << " of a track to " << *yMax;
  // Fitted along the track, not the whole plan: no farther from its ends
  // than the band of the largest radius the window proposes (2 m), and a
  // trace step past its last trace, where the plan's line ends. (Across a
  // single straight line, which has no extent there, the box spans the plan.)
  constexpr double kBand = 2 + kSpacing;
  EXPECT_GE(box.pyMin, *yMin - kBand - kShown) << box.pyMin << " .. " << box.pyMax;
  EXPECT_LE(box.pyMax, *yMax + kBand + kShown) << box.pyMin << " .. " << box.pyMax;
}

}  // namespace
}  // namespace gl3d_recorded_box_test
