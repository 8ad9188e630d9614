#pragma once
// GPS profile alignment: profiles recorded with NMEA lines stand on the plan
// where their tracks put them, around one project origin. Every aligned
// profile's start offset is the distance of its track's first fix from the
// origin (1e-5 m), the origin itself comes from the first profile with a fix
// while the project has none, and the slave channels of each channel group take
// their reference channel's NMEA lines and a track parallel to it.
//
// The project window runs these steps (TProjectForm::SetSinhronizeGPSprofiles);
// they are kept here apart from the form.
//
// Offsets are computed in 64 bits: a profile whose offset (or whose group's
// device offset) would leave the 32-bit range stays as it was and its data file
// is named in the report. Alignment never changes what a profile needs to save.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TProfile;
class TVandrelProject;

// isGPS, a linear profile and no slave channel.
bool IsAlignedGpsProfile(const TProfile& p);

// The need-for-save flags of every profile of the project (its store's own and
// its settings'), taken when made and put back when destroyed. The project's
// profiles must stay the same meanwhile.
class TSaveFlagsKeeper {
public:
  explicit TSaveFlagsKeeper(TVandrelProject& project);
  ~TSaveFlagsKeeper();
  TSaveFlagsKeeper(const TSaveFlagsKeeper&) = delete;
  TSaveFlagsKeeper& operator=(const TSaveFlagsKeeper&) = delete;

private:
  struct TFlags {
    TProfile* profile = nullptr;
    bool view = false;
    bool settings = false;
  };
  std::vector<TFlags> flags_;
};

class TGpsAlignment {
public:
  // The rebuilt tracks are drawn in the project's window (its plan chart).
  explicit TGpsAlignment(TVandrelProject& project);

  // Start offsets from the origin; takes the origin first when the project has
  // none. A master channel whose offset moves corrects its group's device
  // offsets by the same amount and has its site re-place the group.
  void StartOffsets();
  // For each channel group: slaves get the reference's lines and a track
  // parallel to the reference's; every GPS channel of the group its offset from
  // the reference's fix and its track series refilled.
  void Groups(bool switchGPS);
  // The data files left as they were because an offset would not fit, each once.
  const QStringList& TooFar() const { return tooFar_; }
  // Shows TooFar in one message; nothing when it is empty.
  void ReportTooFar() const;

private:
  void NoteTooFar(const TProfile& p);
  void AlignGroup(int32_t group, bool switchGPS);

  TVandrelProject& project_;
  QStringList tooFar_;
};

// One alignment of the project's GPS profiles with their need-for-save flags
// kept and the files left as they were reported: the start offsets, then (with
// groups) the channel groups.
void AlignGpsProfiles(TVandrelProject& project, bool groups, bool switchGPS);
