// The report editor's files and pictures: saving and loading reports, deleting
// the report, the composed picture as a bitmap file and printing it.

#include "plan/project_panel.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/image.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/printers.h"
#include "platform/ui/scroll_box.h"
#include "profiledata/files_not_named.h"
#include "project/planning_context.h"
#include "project/project_windows.h"
#include "raster/bitmap32.h"
#include "raster/resampler_kernels.h"
#include "raster/resampler_transfer.h"
#include "report/report_file.h"
#include "report/report_form.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// A title that names a file (a saved or loaded report) rather than a new one.
bool ReportTitleHoldsPath(const QString& title) {
  return title.contains(QLatin1Char('\\')) || title.contains(QLatin1Char('/'));
}

// w x h scaled to fill a page of pw x ph keeping its aspect ratio; the integer
// products divided with rounding.
TPoint PrintedSize(int w, int h, int pw, int ph) {
  if (w <= 0 || h <= 0) return {0, 0};
  if (static_cast<long double>(w) / h > static_cast<long double>(pw) / ph)
    return {pw, RoundToInt32(static_cast<long double>(int64_t{h} * pw) / w)};
  return {RoundToInt32(static_cast<long double>(int64_t{w} * ph) / h), ph};
}

}  // namespace

// ---- pictures ---------------------------------------------------------------------------

void TReportForm::RestorePicture() {
  FKMashtab = 1.0L;
  ImageBMP->Picture()->Assign(*oldBackBMPplane);
  Picture_Width = oldBackBMPplane->Empty() ? Picture_Width : oldBackBMPplane->Width();
  Picture_Height = oldBackBMPplane->Empty() ? Picture_Height : oldBackBMPplane->Height();
  SizePictureControl();
  ScrollBox->SetHorzScrollPosition(0);
  ScrollBox->SetVertScrollPosition(0);
  PlaceAllShapes();
  ShapeModSizeAll->Resize();
  UpdateZoomLabel();
  ImageBMP->Invalidate();
}

void TReportForm::BurnShapesIntoPicture() {
  RestorePicture();
  TBitmap& picture = *ImageBMP->Picture();
  if (picture.Empty()) return;
  picture.SetPixelFormat(pf24bit);
  for (int i = 0; i < CountShapeMod; ++i) {
    TShapeMod& shape = *ShapesMod[static_cast<size_t>(i)];
    if (!shape.Visible()) continue;
    shape.isDrawWithXY = true;
    shape.PaintOnCanvas(*picture.Canvas());
  }
  ImageBMP->Invalidate();
}

bool TReportForm::CreatePicture() {
  SavePictureDialog->SetFileName(QString());
  if (!SavePictureDialog->Execute()) return false;
  const QString target = SavePictureDialog->FileName();
  BurnShapesIntoPicture();
  bool written = true;
  try {
    // Written beside the target first: a failed write leaves an older file whole.
    WriteFileReplacing(target, [this](TStream& stream) { ImageBMP->Picture()->SaveToStream(stream); });
  } catch (const std::exception&) {
    written = false;
  }
  RestorePicture();
  if (!written) ShowMessage(Format(LoadResString(SNoSavePicture), {target}));
  return written;
}

bool TReportForm::PrintReport() {
  BurnShapesIntoPicture();
  struct TRestoreAfter {
    TReportForm& form;
    ~TRestoreAfter() { form.RestorePicture(); }
  } restore{*this};
  // The report is one page.
  if (!ChoosePrint(1, 1)) return false;
  TBitmap& picture = *ImageBMP->Picture();
  TPrinter& printer = *Printer();
  try {
    printer.BeginDoc();
    const TPoint size = PrintedSize(picture.Width(), picture.Height(), printer.PageWidth(), printer.PageHeight());
    if (size.X > 0 && size.Y > 0) {
      TBitmap32 from;
      from.Assign(static_cast<TObject*>(&picture));
      TBitmap32 page;
      page.SetSize(size.X, size.Y);
      page.Clear(0xFFFFFFFF);
      TKernelResampler resampler;
      resampler.SetKernel(std::make_unique<TLanczosKernel>());
      ResampleTransfer(&page, page.BoundsRect(), page.BoundsRect(), &from, from.BoundsRect(), &resampler, dmOpaque,
                       nullptr);
      TBitmap printed;
      page.AssignTo(static_cast<TObject*>(&printed));
      printer.Canvas()->Draw(0, 0, printed);
    }
    printer.EndDoc();
  } catch (const EPrinter& e) {
    if (printer.Printing()) printer.Abort();
    ShowMessage(QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

// ---- saving -----------------------------------------------------------------------------

bool TReportForm::SaveReport(bool isDialog) {
  const QString title = Caption();
  const bool holdsPath = ReportTitleHoldsPath(title);
  QString target = holdsPath ? title : QString();
  SaveDialog->SetFileName(holdsPath ? ExtractFileName(title) : title);
  if (!holdsPath || isDialog) {
    IReportFolder& host = context_.ReportFolder();
    // The report goes with its project: another project's folder, left
    // behind by the last project created, is never proposed for it.
    const QString folder = owner_ ? owner_->ReportsFolder() : host.LastFolderReport();
    if (!holdsPath && !folder.isEmpty() && !DirectoryExists(folder)) ForceDirectories(folder);
    SaveDialog->SetInitialDir(folder);
    if (!SaveDialog->Execute()) return false;
    target = SaveDialog->FileName();
    host.SetLastFolderReport(ExtractFilePath(target));
  }
  return WriteReport(target);
}

bool TReportForm::WriteReport(const QString& target) {
  std::vector<TReportShape> shapes;
  shapes.reserve(static_cast<size_t>(CountShapeMod));
  for (int i = 0; i < CountShapeMod; ++i) {
    const TShapeMod& s = *ShapesMod[static_cast<size_t>(i)];
    shapes.push_back({s.ShapeRec, s.Visible()});
  }
  // The picture goes beside the report under the report's name: one there
  // that this editor did not read or write is asked about first, and No
  // writes neither (a report beside another's picture would show that one).
  if (!MayReplaceFilesNotNamed(target, FilesInTheWay({ReportPictureName(target)}, [this](const QString& f) {
                                 return knownPictures_.Knows(f);
                               })))
    return false;
  QString pictureName, message;
  const bool saved = SaveReportFile(target, shapes, *oldBackBMPplane, pictureName, message);
  if (!saved) {
    ShowMessage(message);
  } else {
    // Named only once written: a failed Save As keeps the name of the file the
    // editor's report still belongs to.
    TForm::SetCaption(target);
    state_.isChange = false;
    state_.FileNameBMPplane = pictureName;
    knownPictures_.Take(pictureName);
    if (owner_) owner_->AddProjectReport(target);
  }
  if (owner_) owner_->InsertSaveReportsSubMenu();
  return saved;
}

void TReportForm::KeepReportUnattended() {
  // Every message of the writes goes to the standard error instead of a box.
  TUnattendedMessages unattended;
  const QString title = Caption();
  const bool ownFile = ReportTitleHoldsPath(title);
  const TBesideFiles picture = [](const QString& name) { return QStringList{ReportPictureName(name)}; };
  QString wanted = title;
  if (!ownFile) {
    QString folder = owner_ ? owner_->ReportsFolder() : context_.ReportFolder().LastFolderReport();
    if (folder.isEmpty()) folder = FallbackFolders().value(0);
    folder = IncludeTrailingPathDelimiter(folder);
    ForceDirectories(folder);
    wanted = FreeFileNameBeside(folder + (title.isEmpty() ? LoadResString(SFirstReportTitle) : title),
                                u'.' + SaveExtension(), picture);
  }
  // Each place that refuses it is told as it happens (one whose picture name
  // holds another's picture among them); the last line says where the report
  // went.
  const QString written =
      WriteSomewhere(wanted, [this](const QString& name) { return WriteReport(name); }, picture);
  if (written.isEmpty()) {
    TellUnattended(Format(LoadResString(SReportKeptNowhere), {title}));
    return;
  }
  if (ownFile && written == title)
    TellUnattended(Format(LoadResString(SReportKeptOwnFile), {written}));
  else
    TellUnattended(Format(LoadResString(SReportKeptBeside), {title, written}));
  // The picture goes with the report, beside it.
  TellUnattended(Format(LoadResString(SReportPictureKept), {written, state_.FileNameBMPplane}));
}

// ---- loading ----------------------------------------------------------------------------

bool TReportForm::LoadReport(const QString& fileName) {
  DeselectShapeMod();
  QString name = fileName;
  if (name.isEmpty()) {
    IReportFolder& host = context_.ReportFolder();
    const bool newProject = !owner_ || owner_->isNewPrj();
    const QString folder = owner_ ? owner_->ReportsFolder() : host.LastFolderReport();
    if (!folder.isEmpty() && !DirectoryExists(folder)) ForceDirectories(folder);
    OpenDialog->SetInitialDir(folder);
    OpenDialog->SetFileName(QString());
    if (!OpenDialog->Execute()) return false;
    name = OpenDialog->FileName();
    if (newProject) host.SetLastFolderReport(ExtractFilePath(name));
  }
  TReportLoad loaded = LoadReportFile(name);
  if (loaded.Status == rlNotOpened) {
    // The editor keeps the report it shows rather than an empty one under a
    // name that reads nothing.
    ShowMessage(Format(LoadResString(SReportNotOpened), {name}));
    return false;
  }
  if (loaded.Status == rlRefused) {
    ShowMessage(loaded.Message);
    return false;
  }
  // A report read in part keeps no title, as a new one: a save asks for a
  // name, so what could be read never replaces the file it came from.
  TakeLoadedReport(loaded, loaded.Status == rlLoaded ? name : firstTitle_);
  if (loaded.Status == rlDamaged) ShowMessage(loaded.Message);
  return loaded.Status == rlLoaded;
}

void TReportForm::TakeLoadedReport(TReportLoad& loaded, const QString& title) {
  const TScrollBoxBatch batch(*ScrollBox);
  ClearShapesMod();
  TForm::SetCaption(title);
  if (loaded.Picture && !loaded.Picture->Empty()) {
    oldBackBMPplane = std::move(loaded.Picture);
    state_.FileNameBMPplane = loaded.PictureName;
    // The file read, not one put under its name since.
    if (loaded.PictureFile.Exists)
      knownPictures_.Take(loaded.PictureName, loaded.PictureFile);
    else
      knownPictures_.Take(loaded.PictureName);
  } else {
    // The picture shown before belongs to another report or to the plan: the
    // shapes are shown on white, and that is what a save writes.
    oldBackBMPplane = BlankReportPicture();
    state_.FileNameBMPplane.clear();
  }
  ImageBMP->Picture()->Assign(*oldBackBMPplane);
  Picture_Width = oldBackBMPplane->Width();
  Picture_Height = oldBackBMPplane->Height();
  FKMashtab = 1.0L;
  SizePictureControl();
  for (TReportShape& read : loaded.Shapes) {
    if (CountShapeMod >= MaxReportShapes) break;
    TShapeMod* shape = NewShapeFromRecord(read.ShapeRec);
    shape->SetVisible(read.Visible);
    PaintShapeMod(shape->ShapeRec.Num);
  }
  RebuildTree();
  UpdateZoomLabel();
  state_.isChange = false;
}

// ---- deleting the report ----------------------------------------------------------------

void TReportForm::DeleteReport() {
  const QString title = Caption();
  // The default keeps the files; Yes lets them go as they are now.
  if (MessageDlg(Format(LoadResString(SDeleteReportQuestion), {title}), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0,
                 mbNo) != mrYes)
    return;
  if (ReportTitleHoldsPath(title)) {
    DeselectShapeMod();
    // The report stays as it is while its file stays.
    if (FileExists(title) && !DeleteReportFiles(title)) return;
    // The project file stops naming the report at once, as the deletes of
    // the project panel and of the 3D window do: a file that is gone stays
    // named nowhere. A project never saved has no file yet; its save asks
    // where.
    if (owner_ && owner_->Project()) {
      owner_->RemoveProjectReport(title);
      owner_->SaveProjectFileAlone();
      owner_->InsertSaveReportsSubMenu();
    }
  }
  ClearShapesMod();
  TForm::SetCaption(LoadResString(SFirstReportTitle));
  state_.isChange = false;
  Close();
}
