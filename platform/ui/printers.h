#pragma once
// TPrinter: print jobs on the system's printer, or into PDF files.
//
// A job runs from BeginDoc to EndDoc (or Abort), one page, or more with
// NewPage between them; meanwhile Canvas() draws on the current page in device
// pixels (PageWidth x PageHeight of the printable area), and fonts keep their
// point sizes at the printer's resolution. Orientation and Title are set
// before BeginDoc and hold for every page of the job; the title names the job
// (the PDF's document title).
//
// Where a job goes, first match: the output file chosen in the print dialog
// ("print to file", a PDF when its name ends in ".pdf"); the PDF folder
// (SetPdfFolder), where each job becomes its own file "job<n>.pdf" with n
// counting the jobs of this printer from 1; else the printer chosen in the
// print dialog, the system's default until one is chosen. A job into a file
// is written beside it and put in its place whole when EndDoc ends it; a file
// there already is replaced only as the file guard lets it (the print dialog's
// Yes, or a file this program wrote), else BeginDoc throws, naming it. An
// aborted or failed job leaves no file of its own, and a file that was there
// as it was, whichever page it failed on. Each job into the chosen file
// replaces the one before: what belongs in that file together is one job of
// several pages (PrintsIntoFile). Tests print into PDF files, as does a
// program that prints to a file.
//
// The print dialog (ChoosePrint) leaves what the user chose in the printer:
// the printer or file, and its settings (copies, collation, two-sided
// printing, colour, paper, orientation, page range); every later job uses them.
//
// Threads: user-interface thread only.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>

class QPrinter;
class TCanvas;

class EPrinter : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  TPrinterOrientation Orientation() const { return orientation_; }
  // Ignored while a job runs.
  void SetOrientation(TPrinterOrientation value);
  const QString& Title() const { return title_; }
  void SetTitle(const QString& value) { title_ = value; }

  // The folder PDF jobs go to; empty prints on the system's printer.
  const QString& PdfFolder() const { return pdfFolder_; }
  void SetPdfFolder(const QString& folder) { pdfFolder_ = folder; }
  // The PDF files of the jobs ended so far, in order.
  const QStringList& PdfFiles() const { return pdfFiles_; }

  // The printer chosen by name; empty: the system's default printer. Choosing
  // one ends printing to a file.
  QString PrinterName() const;
  void SetPrinterName(const QString& name);
  // The file chosen to print into; empty: none.
  QString OutputFile() const;
  void SetOutputFile(const QString& file);
  // The jobs go into the file chosen in the print dialog, each one replacing
  // what the job before wrote there.
  bool PrintsIntoFile() const { return !OutputFile().isEmpty(); }
  int Copies() const;
  void SetCopies(int copies);
  // The pages asked for (from, to, counted from 1); 0 and 0: all.
  int FromPage() const;
  int ToPage() const;
  void SetPageRange(int from, int to);

  // The print dialog's side: a printer device shows the settings held here;
  // what the user chose on a device is taken back (orientation included).
  void LoadSettings(QPrinter& device) const;
  void TakeSettings(const QPrinter& device);

  // The printable area in device pixels for the current orientation.
  int PageWidth() const;
  int PageHeight() const;

  // Starts a job; throws EPrinter when the printer or the file cannot be opened.
  void BeginDoc();
  // Ends the running job's page and starts its next one, with a new Canvas()
  // drawing as the first page's did. Throws EPrinter when no job runs or the
  // device cannot start the page; the caller then aborts the job.
  void NewPage();
  // Ends the job and hands it to the printer (writes the file).
  void EndDoc();
  // Drops the running job; nothing is printed.
  void Abort();
  bool Printing() const;
  bool Aborted() const { return aborted_; }
  // The current page of the running job; nullptr outside a job.
  TCanvas* Canvas();

private:
  class TJob;
  struct TSettings;
  // Sets the device up with the chosen printer or file and settings; with
  // pdfFolder the PDF folder comes before the printer, and pdfFile names the
  // job's file in it (empty: none yet).
  void ConfigureJob(QPrinter& device, bool pdfFolder, const QString& pdfFile) const;
  std::unique_ptr<TJob> job_;
  std::unique_ptr<TSettings> settings_;
  TPrinterOrientation orientation_ = poPortrait;
  QString title_;
  QString pdfFolder_;
  QStringList pdfFiles_;
  int jobCount_ = 0;
  bool aborted_ = false;
};

// The program's printer, as the print dialog leaves it.
TPrinter* Printer();
