// The depth-slice panels (scan_frames.h).

#include "plan/scan_frames.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/image.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "project/scan.h"
#include "project/slice_container.h"
#include "project/vandrel_project.h"
#include "raster/bitmap32.h"

#include <QFileInfo>

#include <memory>

namespace {

TLabel* NewScanLabel(TComponent* owner, TWinControl* parent, int left, int top, const QString& caption) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(left, top, 80, 16);
  label->SetCaption(caption);
  return label;
}

QString SliceMetresText(long double value) { return FloatToStrF(value, ffFixed, 15, 2); }

bool IsSliceSet(const QString& fileName) { return SameFileExt(fileName, QStringLiteral(".spng")); }

// The picture of a slice file: image index of a ".spng" set, else the file as it
// is. nullptr when it does not load.
std::unique_ptr<TBitmap32> LoadSlicePicture(const QString& fileName, int index) {
  auto picture = std::make_unique<TBitmap32>();
  if (IsSliceSet(fileName)) return LoadSpngImage(*picture, fileName, index) ? std::move(picture) : nullptr;
  try {
    picture->LoadFromFile(fileName);
  } catch (const std::exception&) {  // no picture the toolkit decodes, or cut short
    return nullptr;
  }
  return picture->Empty() ? nullptr : std::move(picture);
}

}  // namespace

// ---- The folder ---------------------------------------------------------------------------------

TPropertyScansFrame::TPropertyScansFrame(TProjectForm* window) : TPropertyPanel(window, TPanelKind::Scans) {
  SetBounds(0, 0, 250, 120);
  PropLabel = NewScanLabel(this, this, 8, 4, QString());
  PropLabel->SetWidth(230);
  ShowGroupBox = new TGroupBox(this);
  ShowGroupBox->SetParent(this);
  ShowGroupBox->SetCaption(LoadResString(SShowScansGroup));
  ShowGroupBox->SetBounds(4, 24, 240, 48);
  chShowScans = new TCheckBox(this);
  chShowScans->SetParent(ShowGroupBox);
  chShowScans->SetBounds(8, 20, 200, 20);
  chShowScans->SetCaption(LoadResString(SDepthSlicesTitle));
  chShowScans->SetChecked(true);
  chShowScans->OnClick = [this](TObject* sender) { chShowScansClick(sender); };
  LoadBitBtn = new TBitBtn(this);
  LoadBitBtn->SetParent(this);
  LoadBitBtn->SetBounds(8, 80, 160, 26);
  LoadBitBtn->SetCaption(LoadResString(SLoadDepthSlices));
  LoadBitBtn->OnClick = [this](TObject* sender) { LoadBitBtnClick(sender); };
  OpenScanBMPDialog = new TOpenDialog(this);
  OpenScanBMPDialog->SetDefaultExt(QStringLiteral("png"));
  OpenScanBMPDialog->SetFilter(LoadResString(SDepthSlicesFilter));
  OpenScanBMPDialog->SetOptions(TOpenOptions{ofHideReadOnly, ofAllowMultiSelect, ofEnableSizing});
}

void TPropertyScansFrame::InitPanel(const TPanelTarget&) { init(); }

void TPropertyScansFrame::init() {
  const TVandrelProject* project = Window()->Project();
  if (!project) return;
  filling_ = true;
  chShowScans->SetChecked(project->ScansVisible);
  filling_ = false;
  PropLabel->SetCaption(LoadResString(SDepthSlicesTitle) + QStringLiteral(" : ") +
                        QString::number(project->GetScansCount()));
}

void TPropertyScansFrame::chShowScansClick(TObject*) {
  TVandrelProject* project = Window()->Project();
  if (filling_ || !project) return;
  const bool shown = chShowScans->Checked();
  project->ScansVisible = shown;
  for (int i = 0; i < project->GetScansCount(); ++i)
    if (TScan* scan = project->GetScan(i)) scan->Visible = shown;
  Window()->RepaintPlan();
  TreeWindow()->PrjTreeViewIconReChange();
}

void TPropertyScansFrame::LoadBitBtnClick(TObject*) {
  IPanelWindow* window = Window();
  if (OpenScanBMPDialog->Execute() && window->Project()) {
    for (const QString& name : OpenScanBMPDialog->Files()) {
      if (name.size() <= 10 || !name.contains(QStringLiteral("SLICE"))) continue;
      std::unique_ptr<TScan> scan;
      try {
        scan = std::make_unique<TScan>(name);
      } catch (const EConvertError& e) {
        // The place is read from the name: a name that does not give one is
        // refused alone, the other files are still added.
        MessageDlg(Format(LoadResString(SSliceNameRefused), {name, e.Message()}), mtError, TMsgDlgButtons{mbOK}, 0);
        continue;
      } catch (const std::exception& e) {
        // Whatever else reading it ran into (memory for a picture that was not
        // there) is told as its picture's: the program and the project go on.
        MessageDlg(Format(LoadResString(SSlicePictureRefused), {name, FailureReason(e)}), mtError,
                   TMsgDlgButtons{mbOK}, 0);
        continue;
      }
      // A chosen file that is not there (a link to nothing) would lie in the
      // project as a hidden slice.
      if (!scan->ScanBMP && !scan->PictureRefused) {
        const QFileInfo file(name);
        MessageDlg(Format(LoadResString(SSliceFileMissing), {name, file.isSymLink() ? file.symLinkTarget() : name}),
                   mtError, TMsgDlgButtons{mbOK}, 0);
        continue;
      }
      // A file whose picture cannot be taken (damaged, too large, no regular
      // file) is told and not added, so it does not lie in the project as a
      // hidden slice; a slice of that file added before stays as it was.
      if (scan->PictureRefused) {
        MessageDlg(Format(LoadResString(SSlicePictureRefused), {name, scan->PictureRefusal}), mtError,
                   TMsgDlgButtons{mbOK}, 0);
        continue;
      }
      window->Project()->AddScan(std::move(scan));
      window->CreatePrjTreeView();
    }
  }
  window->RepaintPlan();
}

// ---- One slice ----------------------------------------------------------------------------------

TPropertyScanFrame::TPropertyScanFrame(TProjectForm* window) : TPropertyPanel(window, TPanelKind::Scan) {
  SetBounds(0, 0, 250, 330);
  FileNameLabel = new TEdit(this);
  FileNameLabel->SetParent(this);
  FileNameLabel->SetBounds(4, 4, 240, 22);
  FileNameLabel->SetReadOnly(true);
  VisibleCheckBox = new TCheckBox(this);
  VisibleCheckBox->SetParent(this);
  VisibleCheckBox->SetBounds(8, 30, 200, 20);
  VisibleCheckBox->SetCaption(LoadResString(SScanVisible));
  VisibleCheckBox->OnClick = [this](TObject* sender) { VisibleCheckBoxClick(sender); };
  const TResourceString captions[] = {SScanX, SScanY, SScanX2, SScanY2, SScanDepth};
  TLabel** values[] = {&XScanEdit, &YScanEdit, &X2ScanEdit, &Y2ScanEdit, &DepthScanEdit};
  for (int i = 0; i < 5; ++i) {
    const int top = 56 + 20 * i;
    NewScanLabel(this, this, 8, top, LoadResString(captions[i]));
    *values[i] = NewScanLabel(this, this, 100, top, QString());
  }
  ScanImage = new TImage(this);
  ScanImage->SetParent(this);
  ScanImage->SetBounds(8, 160, 210, 160);
  ScanImage->SetStretch(true);
  ScanImage->SetProportional(true);
  ScanImage->SetCenter(true);
  SPNGScrollBar = new TScrollBar(this);
  SPNGScrollBar->SetParent(this);
  SPNGScrollBar->SetKind(sbVertical);
  SPNGScrollBar->SetBounds(224, 160, 18, 160);
  SPNGScrollBar->SetVisible(false);
  SPNGScrollBar->OnChange = [this](TObject* sender) { SPNGScrollBarChange(sender); };
}

TScan* TPropertyScanFrame::Scan() const {
  const TVandrelProject* project = Window()->Project();
  return project ? project->GetScan(indxTekScan) : nullptr;
}

void TPropertyScanFrame::InitPanel(const TPanelTarget& target) { init(target.Scan); }

void TPropertyScanFrame::init(int32_t indxScan) {
  indxTekScan = 0;
  const TVandrelProject* project = Window()->Project();
  if (!project || !project->GetScan(indxScan)) return;
  indxTekScan = indxScan;
  ShowScan(false);
  const TScan* scan = Scan();
  filling_ = true;
  if (scan->CountSlices >= 2) {
    SPNGScrollBar->SetParams(scan->PNGindex, 0, scan->CountSlices - 1);
    SPNGScrollBar->Show();
  } else {
    SPNGScrollBar->Hide();
  }
  filling_ = false;
}

void TPropertyScanFrame::ShowScan(bool reloadPlan) {
  TScan* scan = Scan();
  if (!scan) return;
  filling_ = true;
  VisibleCheckBox->SetChecked(scan->Visible);
  filling_ = false;
  FileNameLabel->SetText(scan->FilenameScan);
  if (FileExists(scan->FilenameScan)) {
    // The picture is read from the file straight into the panel and the plan:
    // nothing is written beside the user's files.
    std::unique_ptr<TBitmap32> picture = LoadSlicePicture(scan->FilenameScan, scan->PNGindex);
    if (picture) picture->AssignTo(ScanImage->Picture());
    if (reloadPlan && IsSliceSet(scan->FilenameScan)) {
      if (picture) {
        scan->ScanBMP = std::move(picture);
        scan->ScanBMPAutoSize = std::make_unique<TBitmap32>();
      }
      TreeWindow()->RepaintPlanWithBackground();
    }
  }
  XScanEdit->SetCaption(SliceMetresText(scan->X00m));
  YScanEdit->SetCaption(SliceMetresText(scan->Y00m));
  X2ScanEdit->SetCaption(SliceMetresText(static_cast<long double>(scan->X00m) + scan->XWidthm));
  Y2ScanEdit->SetCaption(SliceMetresText(static_cast<long double>(scan->Y00m) - scan->YHeightm));
  // The cuts of a set go down from the first, a step each.
  const long double depth = scan->CountSlices < 2 ? static_cast<long double>(scan->Z00m)
                                                  : static_cast<long double>(scan->Z00m) +
                                                        static_cast<long double>(scan->PNGindex) * scan->Stepm;
  DepthScanEdit->SetCaption(SliceMetresText(depth));
}

void TPropertyScanFrame::SPNGScrollBarChange(TObject*) {
  TScan* scan = Scan();
  if (filling_ || !scan) return;
  scan->PNGindex = SPNGScrollBar->Position();
  ShowScan(true);
}

void TPropertyScanFrame::VisibleCheckBoxClick(TObject*) {
  TScan* scan = Scan();
  if (filling_ || !scan) return;
  scan->Visible = VisibleCheckBox->Checked();
  Window()->RepaintPlan();
  TreeWindow()->PrjTreeViewIconReChange();
}

void RegisterScanPanels() {
  RegisterPanelMaker(TPanelKind::Scans, [](TProjectForm* window) { return new TPropertyScansFrame(window); });
  RegisterPanelMaker(TPanelKind::Scan, [](TProjectForm* window) { return new TPropertyScanFrame(window); });
}
