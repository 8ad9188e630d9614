// The plan chart of the project window saved as an enhanced metafile.
//
// The chart paints itself into a recording canvas, so the file holds its lines,
// figures, text and pictures as drawing records that a reader scales without
// loss. The file is written through a temporary file beside the chosen one,
// which replaces it only when complete: nothing is written anywhere else, and a
// failed write leaves the old file as it was and says which file it was.

#include "plan/project_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/ui/chart.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/metafile.h"
#include "project/project_routines.h"

RESOURCESTRING(SExportToEMFTitle, "Export to EMF");

void TProjectForm::CreateEMFExport() {
  SaveDialogEMF = new TSaveDialog(this);
  SaveDialogEMF->SetName(QStringLiteral("SaveDialogEMF"));
  SaveDialogEMF->SetTitle(LoadResString(SExportToEMFTitle));
  SaveDialogEMF->SetFilter(QStringLiteral("EMF|*.emf"));
  SaveDialogEMF->SetDefaultExt(QStringLiteral("emf"));
  SaveDialogEMF->SetOptions(SaveDialogEMF->Options() | TOpenOptions{ofOverwritePrompt});
}

std::unique_ptr<TMetafile> TProjectForm::PaintChartToMetafile() {
  auto metafile = std::make_unique<TMetafile>(QStringLiteral("VIVIRA"));
  const int w = Chart->ClientWidth(), h = Chart->ClientHeight();
  {
    TMetafileCanvas recorder(*metafile, w, h);
    // A picture the program would not allocate as a bitmap is not recorded either.
    recorder.PictureSizeAllowed = IsBitmapSizeAllowed;
    Chart->PaintTo(*recorder.Canvas(), Rect(0, 0, w, h));
  }
  return metafile;
}

void TProjectForm::ExportToEMFactionExecute(TObject*) {
  if (!SaveDialogEMF->Execute()) return;
  const QString fileName = SaveDialogEMF->FileName();
  const std::unique_ptr<TMetafile> metafile = PaintChartToMetafile();
  try {
    metafile->SaveToFile(fileName);
  } catch (const EStreamError& error) {
    // The message names the file; the file that was there is unchanged.
    MessageDlg(QString::fromStdString(error.what()), mtError, TMsgDlgButtons{mbOK}, 0);
  }
}
