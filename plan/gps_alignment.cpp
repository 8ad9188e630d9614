// GPS profile alignment and the project window's members that run it.

#include "plan/gps_alignment.h"

#include "plan/project_form.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/chart.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/nmea_track.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

RESOURCESTRING(SGPSTrackTooFar, "These GPS profiles lie too far from the project origin and were not moved:%s");

namespace {

// A track's first fix: plane position (the profile's own axis order: northing
// first) and degrees.
struct TTrackStart {
  long double North = 0, East = 0, Lat = 0, Lon = 0;
};

// The first fix of the profile's NMEA lines over its traces; false when none of
// them gives a position.
bool FirstTrackFix(const TProfile& p, TTrackStart& start) {
  const int64_t traces = p.D2view ? std::max<int64_t>(p.D2view->NumTraces(), 0) : 0;
  return FirstNmeaFix(p.Settings()->NMEIStrings, traces, start.North, start.East, start.Lat, start.Lon);
}

bool Fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// round(metres x 100000) (halves to even) when it fits 32 bits.
bool OffsetUnits(long double metres, int64_t& units) {
  if (!std::isfinite(metres)) return false;
  units = Round(metres * 100000);
  return Fits32(units);
}

}  // namespace

bool IsAlignedGpsProfile(const TProfile& p) { return p.isGPS() && p.TypeProfiles == tpLinear && p.ModeRadar() < 2; }

// ---- Save flags ----------------------------------------------------------------------------

TSaveFlagsKeeper::TSaveFlagsKeeper(TVandrelProject& project) {
  for (int s = 0; s < project.SitesCount(); ++s)
    for (TProfile* p : project.GetSite(s)->Profiles())
      flags_.push_back({p, p->D2view && p->D2view->OwnNeedForSave(), p->Settings()->GetNeedForSave()});
}

TSaveFlagsKeeper::~TSaveFlagsKeeper() {
  for (const TFlags& f : flags_) {
    if (f.profile->D2view) f.profile->D2view->SetNeedForSave(f.view);
    f.profile->Settings()->SetNeedForSave(f.settings);
  }
}

// ---- Alignment -------------------------------------------------------------------------------

TGpsAlignment::TGpsAlignment(TVandrelProject& project) : project_(project) {}

void TGpsAlignment::NoteTooFar(const TProfile& p) {
  const QString name = ExtractFileName(p.Settings()->GetFileName());
  if (!tooFar_.contains(name)) tooFar_.append(name);
}

void TGpsAlignment::ReportTooFar() const {
  if (tooFar_.isEmpty()) return;
  ShowMessage(Format(LoadResString(SGPSTrackTooFar), {QStringLiteral("\r\n") + tooFar_.join(QStringLiteral("\r\n"))}));
}

void TGpsAlignment::StartOffsets() {
  // The origin. A profile without a fix would put it at (0, 0): the first one
  // that has a fix gives it.
  long double rx = project_.X00GPS, ry = project_.Y00GPS;
  if (project_.X00GPS == 0 && project_.Y00GPS == 0) {
    bool found = false;
    for (int s = 0; s < project_.SitesCount() && !found; ++s) {
      for (const TProfile* p : project_.GetSite(s)->Profiles()) {
        TTrackStart start;
        if (!IsAlignedGpsProfile(*p) || !FirstTrackFix(*p, start)) continue;
        project_.X00GPS = static_cast<double>(start.North);
        project_.Y00GPS = static_cast<double>(start.East);
        project_.Xgr00GPS = static_cast<double>(start.Lon);
        project_.Ygr00GPS = static_cast<double>(start.Lat);
        rx = project_.X00GPS;
        ry = project_.Y00GPS;
        found = true;
        break;
      }
    }
  }

  for (int s = 0; s < project_.SitesCount(); ++s) {
    TSite* site = project_.GetSite(s);
    for (int j = 0; j < site->ProfilesCount(); ++j) {
      TProfile* p = site->Profile(j);
      TTrackStart start;
      // Without a fix the track says nothing about where the profile lies.
      if (!IsAlignedGpsProfile(*p) || !FirstTrackFix(*p, start)) continue;
      int64_t dx = 0, dy = 0;
      if (!OffsetUnits(start.North - rx, dx) || !OffsetUnits(start.East - ry, dy)) {
        NoteTooFar(*p);
        continue;
      }
      TSettingData* settings = p->Settings();
      // Stored minus computed; within 0.1 mm the stored offset stands.
      const int64_t diffX = int64_t{settings->GetStartXShift()} - dx;
      const int64_t diffY = int64_t{settings->GetStartYShift()} - dy;
      if (std::llabs(diffX) <= 10 && std::llabs(diffY) <= 10) continue;
      if (p->ModeRadar() != 1) {
        settings->SetStartXShift(static_cast<int32_t>(dx));
        settings->SetStartYShift(static_cast<int32_t>(dy));
        continue;
      }
      // A master moves its whole channel group: the group's device offsets take
      // the difference and the site places the channels from them again.
      const QString file = settings->GetFileName();
      int32_t deviceX = 0, deviceY = 0, deviceZ = 0;
      project_.GetFrnDeviceXYZ(file, p->GroupRadar(), deviceX, deviceY, deviceZ);
      const int64_t newX = int64_t{deviceX} - diffX;
      const int64_t newY = int64_t{deviceY} - diffY;
      if (!Fits32(newX) || !Fits32(newY)) {
        NoteTooFar(*p);
        continue;
      }
      settings->SetStartXShift(static_cast<int32_t>(dx));
      settings->SetStartYShift(static_cast<int32_t>(dy));
      int32_t group = 0;
      project_.SetFrnDeviceXYZ(static_cast<int32_t>(newX), static_cast<int32_t>(newY), deviceZ, file, group);
      site->StartCoordForAngleFRN(j);
    }
  }
}

void TGpsAlignment::Groups(bool switchGPS) {
  for (int32_t g = 1; g <= project_.CountGroupRadar(); ++g) AlignGroup(g, switchGPS);
}

void TGpsAlignment::AlignGroup(int32_t group, bool switchGPS) {
  TProfile* reference = nullptr;
  int referenceIndex = -1;
  for (int s = 0; s < project_.SitesCount() && !reference; ++s) {
    TSite* site = project_.GetSite(s);
    for (int j = 0; j < site->ProfilesCount(); ++j) {
      TProfile* p = site->Profile(j);
      if (p->GroupRadar() == group && IsAlignedGpsProfile(*p)) {
        reference = p;
        referenceIndex = j;
        break;
      }
    }
  }
  if (!reference) return;
  const int64_t rx = reference->Settings()->GetStartXShift();
  const int64_t ry = reference->Settings()->GetStartYShift();
  TTrackStart s0;
  const bool referenceFix = FirstTrackFix(*reference, s0);
  reference->GPSarrayToMetres();

  for (int s = 0; s < project_.SitesCount(); ++s) {
    TSite* site = project_.GetSite(s);
    for (int j = 0; j < site->ProfilesCount(); ++j) {
      TProfile* p = site->Profile(j);
      if (p->GroupRadar() != group || p->TypeProfiles != tpLinear) continue;
      const bool slave = p->ModeRadar() == 2;
      if (slave) {
        p->Settings()->NMEIStrings = reference->Settings()->NMEIStrings;
        p->Gps().SetGPS(switchGPS);
        p->InitGPStrack();
      }
      if (!p->isGPS()) continue;
      TTrackStart start;
      if (referenceFix && FirstTrackFix(*p, start)) {
        int64_t dx = 0, dy = 0;
        if (!OffsetUnits(start.North - s0.North, dx) || !OffsetUnits(start.East - s0.East, dy) ||
            !Fits32(dx + rx) || !Fits32(dy + ry)) {
          NoteTooFar(*p);
          continue;
        }
        p->Settings()->SetStartXShift(static_cast<int32_t>(dx + rx));
        p->Settings()->SetStartYShift(static_cast<int32_t>(dy + ry));
      }
      p->Recalculate();
      // The index test compares positions within each site, as the plan always
      // has: a channel at the reference's position in another site converts its
      // own lines.
      if (j == referenceIndex || !slave || p->DualFrequenceGPRDevice) {
        p->GPSarrayToMetres();
      } else {
        p->AddParallelGPStrackWithEtalon(*reference);
      }
      p->Gps().RefillSeries();
    }
  }
}

void AlignGpsProfiles(TVandrelProject& project, bool groups, bool switchGPS) {
  const TSaveFlagsKeeper flags(project);
  TGpsAlignment alignment(project);
  alignment.StartOffsets();
  if (groups) alignment.Groups(switchGPS);
  alignment.ReportTooFar();
}

// ---- The project window's members ---------------------------------------------------------

void TProjectForm::SetSinhronizeXYforGPSprofiles() {
  if (VandrelProject) AlignGpsProfiles(*VandrelProject, /*groups=*/false, context_.Shell().SwitchGPS());
}

void TProjectForm::SetSinhronizeGPSprofiles() {
  if (!VandrelProject) return;
  AlignGpsProfiles(*VandrelProject, /*groups=*/true, context_.Shell().SwitchGPS());
  Set_ciSizeArrowGPS();
}
