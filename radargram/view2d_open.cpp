// The radargram window opening a profile file, and finishing a recording before
// its data are saved.

#include "radargram/view2d_form.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/pal_maker.h"
#include "profiledata/record_format.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

RESOURCESTRING(SFileIsNotPresent, "File %s is not present!");
// A file read without a failure that holds no traces: which file.
RESOURCESTRING(SFileError, "File error: file \"%s\" holds no traces to show.");

namespace {

// The left page control's pages by index.
constexpr int kFirstPage = 0;
constexpr int kGpsPage = 5;
// Header versions from which a record carries the display picture the window
// paints first, without running the chain.
constexpr uint8_t kFirstPictureVersion = 34;

// Traces placed by distance: neither without a source nor by GPS.
bool IsDistanceTopoType(TTopoType type) { return type != ttNil && type != ttGPS; }

}  // namespace

// ---- Opening a file -----------------------------------------------------------------------

void TView2DForm::ReadFromFile(const QString& FileName) {
  // The readers and the tool chain show their progress over the channels: no
  // box is left when the open ends, however it ends. Reading serves messages,
  // so the window may be gone by then.
  const std::shared_ptr<const bool> alive = windowAlive_;
  struct TProgressOff {
    TView2DForm& form;
    const std::shared_ptr<const bool>& alive;
    ~TProgressOff() {
      if (*alive) form.AllProgressPanelOff();
    }
  } progressOff{*this, alive};
  // While the main window lays its windows out nothing is read; the window is
  // laid out for what it has, no channel, and no chain file is opened for a
  // profile that was never read.
  if (shell_.Layout->StartResize()) {
    LayoutAfterOpen(0);
    return;
  }
  if (!FileExists(FileName)) {
    ReportNoProfileFile(SFileIsNotPresent, FileName);
    return;
  }
  IRadargramFilesShell& files = *shell_.Files;
  files.SetErrorLoadFile(false);
  if (FileName.isEmpty()) return;

  // The extension makes a container in any letter case: a FAT stick lists a
  // container written as "a.frn" as "A.FRN".
  const bool container = SameFileExt(FileName, QStringLiteral(".frn"));
  if (container) {
    channels_.MasterChannal = 0;
    channels_.CountChannalView = kChannelSlots;
  } else {
    channels_.CountChannalView = 1;
  }
  SetCaption(FileName);
  file_.PartOfFile = false;
  bool whole = true;
  // The reader has told the user what is wrong with the file.
  bool readerTold = false;
  TDiskStamp read;  // the file the stream read
  {
    // A file that does not open has been reported with its reason: there is
    // nothing more to tell.
    const std::unique_ptr<TFileStream> stream = OpenFileForReading(FileName);
    if (!stream) return;
    read = stream->Opened();
    if (container) {
      // A container read only in part has told which channel and why.
      whole = ReadFrnDataChannels(FileName, *stream);
      readerTold = !whole;
    } else {
      if (T2Dview* first = View2D_[0]) {
        // A record that could not be read has been told with its reason; a
        // file without a record's magic is either refused (too large for a
        // profile without a header) or taken as samples after "Format is not
        // correct": the reader has told the user either way.
        readerTold = !first->LoadFromFileStream(FileName, *stream, 0);
        // Bytes behind the record (told by the reader) are not in the window,
        // and samples taken without a header are not the file as it stands.
        whole = !first->ReadPartOfFile;
      }
      channels_.MasterChannal = 0;
    }
  }

  const int count = GetCountChannalWithData();
  if (count == 0) {
    if (!readerTold) ShowMessage(Format(LoadResString(SFileError), {FileName}));
    return;
  }
  // The channels after a damaged one, or the bytes behind the records, are not
  // in the window, and a file without a header is not a record: a save in
  // place would drop them from the file or make it one.
  file_.PartOfFile = !whole;
  if (!whole) NoteFileHeldInPart(FileName, read);
  channels_.CountChannalView = count;
  SetNewViewChannalCount(count);
  SetAllChannalVisible();

  bool colorMatched = false;
  for (int i = 0; i < count; ++i)
    if (Chart_[static_cast<size_t>(i)]) {
      ShowChannelAfterOpen(i);
      ShowChannelMarkColor(i, colorMatched);
    }

  OpenSideToolChain(FileName, container);
  LayoutAfterOpen(count);

  const TBitmap* picture = Bmp_[0].get();
  if (files.ErrorLoadFile() || (picture && picture->Width() == 0)) {
    // A stored picture that could not be used: everything from the data.
    Paint2D(0);
    files.SetErrorLoadFile(false);
    ChartResizeAndVisible();
  }
}

bool TView2DForm::GpsPageFor(const T2Dview* store) const {
  if (!store) return false;
  const TSettingData& settings = *store->Settings();
  return settings.GetTopoType() == ttGPS || settings.NMEIStrings.size() >= 2;
}

void TView2DForm::ShowChannelAfterOpen(int indx) {
  T2Dview* store = View2D_[static_cast<size_t>(indx)];
  if (!store) return;
  TSettingData& settings = *store->Settings();

  // The picture the record carried becomes the display bitmap, in the window's palette.
  if (TBitmap* bmp = Bmp_[static_cast<size_t>(indx)].get(); bmp && settings.Bmp) {
    bmp->Assign(*settings.Bmp);
    // A record without a picture leaves a bitmap without pixels (0 x 2): it
    // only takes the palette.
    if (bmp->Empty())
      bmp->SetPalette(PalMaker1->GetPal());
    else
      PalMaker1->SetPal(bmp);
  }
  if (indx == 0) FilValueList(0);

  if (const T2Dview* first = View2D_[0]) TopoCorrSpeedButton->SetDown(first->Settings()->Topocorrection);
  SetPropButtonAsProportional();

  LeftPageControl->SetActivePageIndex(GpsPageFor(store) ? kGpsPage : kFirstPage);
  GetLocationDataButton->SetEnabled(false);

  PrepareButtons();
  Application->ProcessMessages();

  // A recent record's picture is shown as stored; the chain runs on the first
  // command that needs the processed data.
  if (settings.GetVersion() >= kFirstPictureVersion && display_.FirstPaintAfterOpen)
    MakeZoomBmp(indx);
  else
    Paint2D_Radar(0, indx);

  ResizeAxis();
  const bool byDistance =
      settings.GetRunMode() == rmWheel && settings.GetMeasureStep() != 0 && IsDistanceTopoType(settings.GetTopoType());
  DistanceMenu->SetEnabled(byDistance);
  if (byDistance) TracesMenu->SetChecked(false);
  store->SetNeedForSave(false);
  settings.SetNeedForSave(false);
}

void TView2DForm::LayoutAfterOpen(int count) {
  channels_.CountChannalView = count;
  channels_.CountChannalVisible = count;
  // The trees' titles follow the channels shown.
  RebuildObjectsTrees();
  SetNoActiveAddMarkers();
  MeasureAxisSize();
  ResizePanelsChart();
  SetScrollBars();
  if (Chart_[0]) SetActiveView(Chart_[0]);
  ResizeAxis();
  if (T2Dview* first = View2D_[0]) {
    FilValueList(0);
    first->SetNeedForSave(false);
    first->Settings()->SetNeedForSave(false);
    if (GpsPageFor(GetView2DByIndx(channels_.MasterChannal))) {
      LeftPageControl->SetActivePageIndex(kGpsPage);
      GPSarrayToMetres();
    } else {
      LeftPageControl->SetActivePageIndex(kFirstPage);
    }
  }
  ResizePanelsChart();
  SetLeftAxisCaption();
}

// ---- After a recording -------------------------------------------------------------------------

void TView2DForm::PrepareDataAfterRun() {
  // A reader may still be handing over a trace its unit sent before the stop:
  // give it a moment, unless no radar is left to hand one (a lost link took
  // them all). The online painter may still be drawing the last traces: wait
  // for it, but never without end.
  const TControlRadar* radars = shell_.Radars ? shell_.Radars->ControlRadar() : nullptr;
  if (radars && radars->isPresentRadarNotNil()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 0; i < 20 && PaintOnlineRunning.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  PackRecordedTraces();
  RebuildObjectsTrees();
  PaintOnlinePass();
  ChangeRadarInTools();
}
