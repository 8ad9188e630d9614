/*
 * Answers what a radargram window asks of its main window with fixed values, and drops nearly
 * everything the window reports back. One object implements all the shell interfaces, and Parts
 * hands them out as pointers to that same object. Only the run window, the radar set, the Run
 * command's check and the started flag are real state, which a benchmark or the window can change
 * and read back. TMainFrame is separate: it is the MDI form that can hold the windows, and knows
 * nothing of the shell.
 */
#pragma once
// A main window for the benchmarks' radargram windows: it lets a recording
// window be created and asks nothing else. The toolkit comes from
// bench_toolkit.h.

#include "bench/bench_toolkit.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "radargram/radargram_shell.h"
#include "radargram/view2d_form.h"

#include <atomic>


// A main window that lets a recording window be created and asks nothing else.
class TBenchShell : public IRadargramLayoutShell,
                    public IRadargramFilesShell,
                    public IRadargramRadarsShell,
                    public IRadargramNextWindowShell,
                    public IRadargramRecordingShell,
                    public IRadargramActionsShell,
                    public IRadargramActiveChildShell,
                    public IRadargramDisplayShell,
                    public IRadargramGpsShell,
                    public IRadargramReadoutShell,
                    public IRadargramRunShell,
                    public IRadargramSliceShell,
                    public IRadargramWiFiLossShell,
                    public IRadargramPalettesShell,
                    public IRadargramToolSetsShell {
public:
  // Constant, as its setter below stores nothing: a window that asks for closing leaves no trace
  // for the next one.
  bool isCloseChild() const override { return false; }
  void SetCloseChild(bool) override {}
  bool isActivatedClosed() const override { return false; }
  bool StartResize() const override { return false; }
  void SetStartResize(bool) override {}
  // Stays true even after SetErrorNewCreate, so an error reported by one window does not change
  // the answer given to the next.
  bool flNewCreate() const override { return true; }
  void SetErrorNewCreate(bool) override {}
  // The child area is a fixed 900 x 640, whatever the real size of the frame, so layouts that
  // start from it are the same on every screen.
  int ChildAreaWidth() const override { return 900; }
  int ChildAreaHeight() const override { return 640; }
  TColor PageColor() const override { return clBtnFace; }
  bool SimpleMode() const override { return false; }
  bool AutoDepthOnline() const override { return false; }
  bool AlphaScanDepthOn() const override { return false; }
  void SetAutoDepthOnline(bool) override {}
  bool NormalizationOnlineAllTraces() const override { return false; }
  // No slot has a radar, and GetRadarByIndex agrees by returning null for every index; change the
  // two together.
  bool SlotHasRadar(int) const override { return false; }
  QString GlobalPrefixFiles() const override { return QStringLiteral("Bench"); }
  // Remains 1, since SetGlobalCountFiles ignores its value: the count does not advance from one
  // recording to the next.
  int32_t GlobalCountFiles() const override { return 1; }
  bool isCheckDeviceRunned() const override { return false; }
  void SetCheckDeviceRunned(bool) override {}
  ISettingsRadar* GetRadarByIndex(int) const override { return nullptr; }
  void SetGlobalCountFiles(int32_t) override {}
  void AddToReopenList(const QString&) override {}
  // Null until a benchmark sets the field. The shell never deletes the radar set, so whoever made
  // it must keep it alive while windows use it and free it afterwards.
  TControlRadar* ControlRadar() const override { return controlRadar; }
  TRadar* CurrentRadar() const override { return nullptr; }
  void SetCurrentRadar(TRadar*) override {}
  int CountRadarFromMaster() const override { return 5; }
  TTypeProfiles GlobalTypeProfiles() const override { return tpLinear; }
  void SetGlobalTypeProfiles(TTypeProfiles) override {}
  TProportional GlobalProportional() const override { return PropInSamples11; }
  bool GlobalViewSectOfDeep() const override { return false; }
  bool SimpleBackgroundRemoval() const override { return false; }
  int Language() const override { return 1033; }
  bool RadarStarted() const override { return radarStarted; }
  bool RunButtonDown() const override { return false; }
  // Not owned, and not cleared when the window is destroyed: call SetRunChild(nullptr) before the
  // pointer would dangle.
  TView2DForm* runChild = nullptr;
  TView2DForm* RunChild() const override { return runChild; }
  void SetRunChild(TView2DForm* window) override { runChild = window; }
  // Null even while runChild is set; the two are not linked.
  TView2DForm* ActiveRadargramWindow() const override { return nullptr; }
  void SetActiveRadargramWindow(TView2DForm*) override {}
  void SetRadarPausedWithGPS(bool) override {}
  bool isClosedMain() const override { return false; }
  void ClearTraceSinceWiFiLoss() override {}
  // Reports success without writing anything, so the caller goes on as after a save and no disk
  // time enters the measurement.
  bool SaveWindow(TView2DForm&) override { return true; }
  bool KeepWindowUnattended(TView2DForm&) override { return true; }
  void SetFileActionsEnabled(bool) override {}
  void SetButtonDirect() override {}
  void RefreshGprStatus() override {}
  void SetMDIChildCountOld(int) override {}
  void SetToolDialogActionsEnabled(bool) override {}
  void ChainRunChanged(TView2DForm&) override {}
  void CloseWhenWorkEnds(TView2DForm&) override {}
  void CloseWaitEnded(TView2DForm&) override {}

  QString LastFolder() const override { return {}; }
  QString LastFile() const override { return {}; }
  void SetLastFile(const QString&) override {}
  bool ErrorLoadFile() const override { return false; }
  void SetErrorLoadFile(bool) override {}
  bool HasActiveMDIChild() const override { return false; }
  bool isActiveMDIChild_OneChannal() const override { return false; }
  float KoefArrMax() const override { return 0.75f; }

  bool RadarPausedWithGPS() const override { return false; }
  void SetGPSTrekRange(long double, long double, long double, long double) override {}

  // The readout text is dropped, which keeps the cost of showing it out of the timings.
  void DispInfo(const QString&, const QString&, const QString&, const QString&) override {}

  // The Run command: checked and started as a recording benchmark sets it.
  bool RunActionChecked() const override { return runActionChecked; }
  // Changes the flag only. Checking the command starts nothing, as RunActionExecute is empty; a
  // benchmark has to start its recording itself.
  void SetRunActionChecked(bool checked) override { runActionChecked = checked; }
  void RunActionExecute() override {}
  void StopRecording() override {}
  bool RunActionEnabled() const override { return true; }
  void SetRunActionEnabled(bool) override {}
  void SetRunImage(int, const QString&) override {}
  // Kept, unlike most setters here, so that RadarStarted gives back what was last set. It is
  // independent of runActionChecked: setting one leaves the other as it was.
  void SetRadarStarted(bool value) override { radarStarted = value; }
  void SetBindingActionEnabled(bool) override {}
  void Updatemenu() override {}
  void DispCmCursor(const QString&) override {}
  bool SimpleStretchPaint() const override { return false; }
  void ActionsInStop() override {}
  void ReportRecordingStopped(const QString&) override {}
  void ReportBlankTraces(int64_t, bool) override {}
  void ClearWiFiInterruptedRecording() override {}
  void SaveWIFIDisconnection() override {}

  // The radar set a recording benchmark gives the window; none by default.
  TControlRadar* controlRadar = nullptr;
  // Atomic, so one thread may read it while another sets it. radarStarted and the pointers are
  // plain: set them before other threads start to read them.
  std::atomic<bool> runActionChecked{false};
  bool radarStarted = false;

  // An empty palette library.
  std::vector<int64_t> PaletteOffsets() const override { return {}; }
  // Null goes with the empty offsets and streams: there is no palette whose preview could be asked
  // for. Filling one of the three means filling the others.
  TImageList* PalettePreviews() const override { return nullptr; }
  std::vector<QByteArray> PaletteStreams() const override { return {}; }
  void PalReadAll() override {}

  // No simple-mode tool sets; the online stages keep what they hold.
  QStringList GetListOfDSTCL() const override { return {}; }
  QString GetSimpleDSTCL() const override { return {}; }
  void SetSimpleDSTCL(const QString&) override {}
  void SetSimpleBackgroundRemoval(bool) override {}
  void Sinchronize3ToolsToOnline(TView2DForm&, bool) override {}

  // The braces fill the first eight pointers and the names the other seven, fifteen in all, one
  // for each base class. A new interface needs both a base class and a line here. The pointers
  // refer to this very object and do not own it, so the shell must outlive every window given
  // them, and a copy of the shell needs its own call.
  TRadargramShell Parts() {
    TRadargramShell parts{this, this, this, this, this, this, this, this};
    parts.Gps = this;
    parts.Readout = this;
    parts.Run = this;
    parts.Slice = this;
    parts.WiFiLoss = this;
    parts.Palettes = this;
    parts.ToolSets = this;
    return parts;
  }
};

class TMainFrame : public TForm {
public:
  // The MDI style is set during construction, so the form can take child windows as soon as it
  // exists.
  explicit TMainFrame(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIForm); }
};

