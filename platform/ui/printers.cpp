#include "platform/ui/printers.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"

#include "platform/ui/canvas.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPageSize>
#include <QCoreApplication>
#include <QPrinter>

#include <algorithm>
#include <optional>

namespace {

// PDF pages are drawn at this resolution; the system's printer keeps its own.
constexpr int kPdfDotsPerInch = 300;

}  // namespace

// What the print dialog chose beyond the orientation; a setting never chosen
// stays as the printer has it.
struct TPrinter::TSettings {
  QString PrinterName;
  QString OutputFile;
  int Copies = 1;
  std::optional<bool> Collate;
  std::optional<QPrinter::DuplexMode> Duplex;
  std::optional<QPrinter::ColorMode> Color;
  std::optional<QPageSize> PageSize;
  int FromPage = 0, ToPage = 0;
};

// One running job: the printer device, the painter that stays open for all its
// pages, and the canvas that draws through it on the current page.
class TPrinter::TJob final : public TCanvasSurface {
public:
  explicit TJob(const QString& file) : printer_(QPrinter::HighResolution), file_(file) {}
  ~TJob() {
    canvas_.reset();
    if (painter_.isActive()) painter_.end();
  }

  QPrinter& Device() { return printer_; }
  void Begin() {
    // The device writes a new file beside the one named, which takes that
    // one's place only when the job ends whole: an aborted or failed job
    // leaves a file that was there as it was. It passes the file guard first;
    // nothing can confirm the file while the job runs.
    if (!file_.isEmpty()) {
      try {
        replacing_ = std::make_unique<TReplacingFile>(file_);
        if (!replacing_->Allowed()) GuardReplace(file_);
      } catch (const EStreamError& e) {
        replacing_.reset();
        throw EPrinter(e.what());
      }
      // The format stays the one the name chose (a PDF for ".pdf").
      printer_.setOutputFileName(replacing_->TempName());
    }
    if (!painter_.begin(&printer_)) {
      replacing_.reset();
      throw EPrinter("The printer could not be opened.");
    }
    canvas_ = std::make_unique<TCanvas>(*this);
  }
  void NextPage() {
    canvas_.reset();
    if (!painter_.isActive() || !printer_.newPage()) throw EPrinter("A new page could not be started.");
    // A canvas of its own for each page: every page starts from the settings
    // the first one did.
    canvas_ = std::make_unique<TCanvas>(*this);
  }
  void End() {
    canvas_.reset();
    if (painter_.isActive() && !painter_.end()) throw EPrinter("The print job could not be finished.");
    if (!replacing_) return;
    try {
      replacing_->Commit();
    } catch (const EStreamError& e) {
      throw EPrinter(e.what());
    }
    replacing_.reset();
  }
  void Drop() {
    canvas_.reset();
    if (painter_.isActive()) {
      printer_.abort();
      painter_.end();
    }
    // Only what the job wrote goes, never the file it would have replaced.
    replacing_.reset();
  }
  bool Active() const { return painter_.isActive(); }
  int Width() const { return printer_.width(); }
  int Height() const { return printer_.height(); }
  TCanvas* Canvas() const { return canvas_.get(); }
  // The file the job writes; empty when it goes to a printer.
  const QString& File() const { return file_; }
  bool WritesPdf() const { return printer_.outputFormat() == QPrinter::PdfFormat && !file_.isEmpty(); }

  QImage* BeginPaint() override { return nullptr; }
  void EndPaint() override {}
  const QImage* PixelImage() override { return nullptr; }
  QPainter* DevicePainter() override { return painter_.isActive() ? &painter_ : nullptr; }

private:
  QPrinter printer_;
  QPainter painter_;
  QString file_;
  std::unique_ptr<TReplacingFile> replacing_;  // the new file the device writes, until put in place
  std::unique_ptr<TCanvas> canvas_;
};

TPrinter::TPrinter() : settings_(std::make_unique<TSettings>()) {}
TPrinter::~TPrinter() {
  if (job_) job_->Drop();
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
  if (!Printing()) orientation_ = value;
}

QString TPrinter::PrinterName() const { return settings_->PrinterName; }
void TPrinter::SetPrinterName(const QString& name) {
  settings_->PrinterName = name;
  settings_->OutputFile.clear();
}
QString TPrinter::OutputFile() const { return settings_->OutputFile; }
void TPrinter::SetOutputFile(const QString& file) { settings_->OutputFile = file; }
int TPrinter::Copies() const { return settings_->Copies; }
void TPrinter::SetCopies(int copies) { settings_->Copies = std::max(1, copies); }
int TPrinter::FromPage() const { return settings_->FromPage; }
int TPrinter::ToPage() const { return settings_->ToPage; }
void TPrinter::SetPageRange(int from, int to) {
  const bool valid = from >= 1 && to >= from;
  settings_->FromPage = valid ? from : 0;
  settings_->ToPage = valid ? to : 0;
}

void TPrinter::ConfigureJob(QPrinter& device, bool pdfFolder, const QString& pdfFile) const {
  const TSettings& s = *settings_;
  if (!s.OutputFile.isEmpty()) {
    // A ".pdf" name makes the device write a PDF.
    device.setOutputFileName(s.OutputFile);
    if (device.outputFormat() == QPrinter::PdfFormat) device.setResolution(kPdfDotsPerInch);
  } else if (pdfFolder && !pdfFolder_.isEmpty()) {
    device.setOutputFormat(QPrinter::PdfFormat);
    // An empty name would turn the device back to the printer's format: a
    // page measured outside a job keeps the PDF page.
    if (!pdfFile.isEmpty()) device.setOutputFileName(pdfFile);
    device.setResolution(kPdfDotsPerInch);
  } else if (!s.PrinterName.isEmpty()) {
    device.setPrinterName(s.PrinterName);
  }
  device.setCopyCount(s.Copies);
  if (s.Collate) device.setCollateCopies(*s.Collate);
  if (s.Duplex) device.setDuplex(*s.Duplex);
  if (s.Color) device.setColorMode(*s.Color);
  if (s.PageSize) device.setPageSize(*s.PageSize);
  if (s.FromPage > 0) {
    device.setPrintRange(QPrinter::PageRange);
    device.setFromTo(s.FromPage, s.ToPage);
  }
  device.setPageOrientation(orientation_ == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  device.setDocName(title_);
  // The program that prints: its executable's name unless it named itself.
  device.setCreator(QCoreApplication::applicationName());
}

// The dialog shows the printer the user chose, not the PDF folder a program
// or a test prints into instead.
void TPrinter::LoadSettings(QPrinter& device) const { ConfigureJob(device, false, QString()); }

void TPrinter::TakeSettings(const QPrinter& device) {
  TSettings& s = *settings_;
  s.OutputFile = device.outputFileName();
  s.PrinterName = device.printerName();
  s.Copies = std::max(1, device.copyCount());
  s.Collate = device.collateCopies();
  s.Duplex = device.duplex();
  s.Color = device.colorMode();
  s.PageSize = device.pageLayout().pageSize();
  if (device.printRange() == QPrinter::PageRange) SetPageRange(device.fromPage(), device.toPage());
  else SetPageRange(0, 0);
  SetOrientation(device.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait);
}

int TPrinter::PageWidth() const {
  if (job_) return job_->Width();
  QPrinter probe(QPrinter::HighResolution);
  ConfigureJob(probe, true, QString());
  return probe.width();
}

int TPrinter::PageHeight() const {
  if (job_) return job_->Height();
  QPrinter probe(QPrinter::HighResolution);
  ConfigureJob(probe, true, QString());
  return probe.height();
}

void TPrinter::BeginDoc() {
  if (Printing()) throw EPrinter("Printing is already in progress.");
  aborted_ = false;
  QString pdfFile;
  if (settings_->OutputFile.isEmpty() && !pdfFolder_.isEmpty())
    pdfFile = QDir(pdfFolder_).filePath(QStringLiteral("job%1.pdf").arg(jobCount_ + 1));
  auto job = std::make_unique<TJob>(settings_->OutputFile.isEmpty() ? pdfFile : settings_->OutputFile);
  ConfigureJob(job->Device(), true, pdfFile);
  job->Begin();
  ++jobCount_;
  job_ = std::move(job);
}

void TPrinter::NewPage() {
  if (!Printing()) throw EPrinter("No print job is running.");
  job_->NextPage();
}

void TPrinter::EndDoc() {
  if (!job_) return;
  std::unique_ptr<TJob> job = std::move(job_);
  job->End();
  if (job->WritesPdf()) pdfFiles_.append(job->File());
}

void TPrinter::Abort() {
  if (!job_) return;
  job_->Drop();
  job_.reset();
  aborted_ = true;
}

bool TPrinter::Printing() const { return job_ && job_->Active(); }

TCanvas* TPrinter::Canvas() { return job_ ? job_->Canvas() : nullptr; }

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}
