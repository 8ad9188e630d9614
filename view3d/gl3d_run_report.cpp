// What the 3D window shows when an interpolation run has finished: the
// status line names the run's time and the profiles the volume was built
// from, until the next run starts; the boundaries take the volume's extent,
// so the rows name it and a cut to them keeps the whole volume, and the
// volume's own rows name the box it was made for.

#include "platform/rtl/date_time.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/status_bar.h"
#include "view3d/box_axes.h"
#include "view3d/gl3d_form.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_texts.h"

#include <algorithm>

int32_t Tgl3DForm::ProfilesWithTraces() const {
  // A profile gives the run points when it has a picture with rows.
  return static_cast<int32_t>(std::count_if(model_.arProfile.begin(), model_.arProfile.end(), [](const auto& profile) {
    return profile->Picture() != nullptr && !profile->BMP_ScanLine.empty();
  }));
}

void Tgl3DForm::ShowRunFinished(std::chrono::steady_clock::duration elapsed) {
  const double days = std::chrono::duration<double>(elapsed).count() / SecsPerDay;
  progress_.StatusBar1->SetPanelText(
      RunStatusPanel, Format(LoadResString(S3DRunFinished),
                             {FormatDateTime(QStringLiteral("h:nn:ss"), days), IntToStr(ProfilesWithTraces())}));
}

void Tgl3DForm::ClearRunStatus() { progress_.StatusBar1->SetPanelText(RunStatusPanel, QString()); }

void Tgl3DForm::ShowVolumeExtentInBoundaries() {
  for (char axis : {'X', 'Y', 'Z'}) {
    const TBoxAxis a = BoxAxis(axis);
    TRangeSelector& view = *a.View;
    // A selector ignores values outside its range: the extent is kept inside.
    const double lo = std::clamp(std::min(a.VolumeStart, a.VolumeEnd) * 1000.0, view.Min(), view.Max());
    const double hi = std::clamp(std::max(a.VolumeStart, a.VolumeEnd) * 1000.0, view.Min(), view.Max());
    view.SetSelEnd(hi);
    view.SetSelStart(lo);
    // The rows, grids and hint also when the selection was already there;
    // the volume's own row names the box it was made for.
    ViewSelectorChanged(axis);
    a.Interp->SetHint(ShowInterpolRangeCaptions(QChar(axis)));
  }
}
