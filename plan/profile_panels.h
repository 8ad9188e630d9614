#pragma once
// The property panels of a selected profile, which place the profile on its
// site against the site's base line:
// - TProfilePropertyFrame, a single-channel profile: its offsets (by course,
//   aside, by height), its angle to the base line, GPS smoothing, saving and
//   visibility;
// - TProfilePropertyMasterFrame, the master channel of a multichannel group:
//   the channel's resulting offsets shown read-only, the device's offsets and
//   angle editable, every channel of the group placed from them;
// - TProfilePropertySlaveFrame, a slave channel or a linear GPS profile:
//   everything read-only but the visibility.
//
// A panel always works on the project's selected site and its selected
// profile; with either gone its handlers do nothing. Each edit writes through
// to the channel's settings at once and marks the channel as needing a save.
// A shift that leaves the 32-bit range of 1e-5 m (or is no number at all) is
// reported by a "Profile[" message and not stored: the channel keeps its
// previous value.
//
// User-interface thread only.

#include "plan/property_panel.h"
#include "platform/rtl/resource_strings.h"

#include <QString>

#include <cstdint>

class TBitBtn;
class TCheckBox;
class TDigitEdit;
class TEdit;
class TGroupBox;
class TImage;
class TLabel;
class TProfile;
class TSite;

RESOURCESTRING(SLengthOfProfile, "Length of Profile: 0.0 m");

// Converts the profile's GPS array to metres from its offsets (an arc profile
// by its arc), then reloads its track.
void RebuildGPStrack(TProfile& profile);

// What the three profile panels share: the file name, the length, the
// visibility switch and the hidden group-change box.
class TProfilePanelBase : public TPropertyPanel, public IPanelEditFocus {
public:
  TProfilePanelBase(TProjectForm* window, TPanelKind kind);

  void chProfileVisibleClick(TObject* Sender);

  TEdit* FileNameLabel = nullptr;
  TLabel* PropertyLabel = nullptr;
  TCheckBox* chProfileVisible = nullptr;
  TCheckBox* chGroupChange = nullptr;

protected:
  TSite* Site() const;
  // The selected profile of the selected site; nullptr when either is gone.
  TProfile* Selected() const;
  // Shows the file name, the length and the visibility of p.
  void ShowCommon(const TProfile& p);
  // An offset in 1e-5 m as the labels show it (three decimals for topo type 11).
  static QString OffsetText(const TProfile& p, int32_t units);
  static QString AngleText(int32_t units);
  // False while init fills the boxes: their clicks then change nothing.
  bool filled_ = false;
};

// The offset and angle edits, the smoothing and the save button that the
// single and the master panel share.
class TProfileOffsetsPanel : public TProfilePanelBase {
public:
  TProfileOffsetsPanel(TProjectForm* window, TPanelKind kind, int top);

  bool EditFocused() const override;
  // Runs the main window's Save Profile command on this window.
  void SaveBitBtnClick(TObject* Sender);
  // The edits' handlers, which this panel wires and each panel gives.
  virtual void AngleDigitEditChangeFinish(TObject* Sender) = 0;
  virtual void XOffsetDigitEditChangeFinish(TObject* Sender) = 0;
  virtual void YOffsetDigitEditChangeFinish(TObject* Sender) = 0;
  virtual void ZOffsetDigitEditChangeFinish(TObject* Sender) = 0;
  // Smooths the selected GPS profile's track.
  virtual void RunBlurGPSBitBtnClick(TObject* Sender);

  TDigitEdit* XOffsetDigitEdit = nullptr;
  TDigitEdit* YOffsetDigitEdit = nullptr;
  TDigitEdit* ZOffsetDigitEdit = nullptr;
  TDigitEdit* AngleDigitEdit = nullptr;
  TDigitEdit* AzimuthDigitEdit = nullptr;
  TDigitEdit* CPntBlurDigitEdit = nullptr;
  TDigitEdit* CProhodDigitEdit = nullptr;
  TBitBtn* RunBlurGPSBitBtn = nullptr;
  TBitBtn* SaveBitBtn = nullptr;

protected:
  // The enable rules every init applies for p on site.
  void ApplyEnableRules(const TSite& site, const TProfile& p);
  // The edits show p's offsets, azimuth and angle, enabled by the rules.
  void ShowOffsets(const TSite& site, const TProfile& p);
  // Every profile of channel group `group` on site moves up by change (1e-5
  // m), as the group's device did, keeping its own height offset, and is
  // redrawn; a height its field cannot hold is reported and left as it was.
  void ShiftGroupZ(TSite& site, int32_t group, int64_t change);
  // The typed angle kept off 0 and +-180 by at least a degree (the edit shows it).
  long double ClampedAngle();
  // The profile's azimuth for angle a against the site's base line.
  static long double AzimuthFor(const TSite& site, long double a);
  // Smooths the selected GPS profile's track; the profile, or nullptr when
  // it has none.
  TProfile* BlurSelectedTrack();
  void MarkChanged(TProfile& p);
  // The last step of an angle edit: the selected profile takes the angle (0
  // stored as the value 10000) and the azimuth z, and the profile and plan are redrawn.
  void StoreSelectedAngle(TProfile& s, int32_t wholeAngle, long double z);
};

class TProfilePropertyFrame : public TProfileOffsetsPanel {
public:
  explicit TProfilePropertyFrame(TProjectForm* window);

  void InitPanel(const TPanelTarget&) override { init(); }
  void init();

  void AngleDigitEditChangeFinish(TObject* Sender) override;
  void XOffsetDigitEditChangeFinish(TObject* Sender) override;
  void YOffsetDigitEditChangeFinish(TObject* Sender) override;
  void ZOffsetDigitEditChangeFinish(TObject* Sender) override;

  TImage* Image1 = nullptr;
  TImage* Image2 = nullptr;
  TImage* Image3 = nullptr;
  TImage* Image4 = nullptr;
  TImage* Image5 = nullptr;
};

class TProfilePropertyMasterFrame : public TProfileOffsetsPanel {
public:
  explicit TProfilePropertyMasterFrame(TProjectForm* window);

  void InitPanel(const TPanelTarget&) override { init(); }
  void init();

  void AngleDigitEditChangeFinish(TObject* Sender) override;
  void XOffsetDigitEditChangeFinish(TObject* Sender) override;
  void YOffsetDigitEditChangeFinish(TObject* Sender) override;
  void ZOffsetDigitEditChangeFinish(TObject* Sender) override;
  // Also gives the group's other GPS channels a track parallel to the smoothed one.
  void RunBlurGPSBitBtnClick(TObject* Sender) override;

  TGroupBox* DeviceGroupBox = nullptr;
  TGroupBox* ProfileGroupBox = nullptr;
  TLabel* XOffsetLabel = nullptr;
  TLabel* YOffsetLabel = nullptr;
  TLabel* ZOffsetLabel = nullptr;
  TLabel* AngleLabel = nullptr;
  TImage* Image1 = nullptr;
  TImage* Image2 = nullptr;
  TImage* Image1_ARC = nullptr;
  TImage* Image2_ARC = nullptr;

  QString DeviceFileName;
  int32_t DeviceGroup = 0;
  int32_t DeviceMasterChannal = 0;
  int32_t DeviceX = 0, DeviceY = 0, DeviceZ = 0;

private:
  void RefreshProfileLabels(const TProfile& p);
  void FetchDevice(const TProfile& p);
  void StoreDevice();
};

class TProfilePropertySlaveFrame : public TProfilePanelBase {
public:
  explicit TProfilePropertySlaveFrame(TProjectForm* window);

  void InitPanel(const TPanelTarget&) override { init(); }
  void init();
  // The slave panel has no edit the window's keys must leave alone.
  bool EditFocused() const override { return false; }

  TLabel* XOffsetLabel = nullptr;
  TLabel* YOffsetLabel = nullptr;
  TLabel* ZOffsetLabel = nullptr;
  TLabel* AngleLabel = nullptr;
};

// Registers the three profile panels.
void RegisterProfilePanels();
