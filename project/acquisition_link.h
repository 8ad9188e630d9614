#pragma once
// What the planning program asks of the acquisition program over the
// copy-data link (platform/ipc): recording a new profile, opening a data file
// of the project there, re-saving a data file with the tool chain lying beside
// it, the news that a data file was saved here and that the language changed.
//
// The acquisition program is looked for by its window class, "TTalvorn3MainForm"
// first, then "DUvova3DuruZuza"; texts travel as CopyDataTextBytes (UTF-16 and
// a zero byte), a request without text with no bytes. When it is not running,
// the commands that need it start "Talvorn3" in the program folder with their
// arguments as a list.
//
// The project windows reach the re-save and the save news through the
// IAcquisitionLink of the program's context (planning_context.h); the null link
// (an empty place) sends nothing and answers that no file was re-saved, so a
// batch run leaves each file with its tool chain only. The main window puts
// TAcquisitionLink there while it lives.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>

RESOURCESTRING(SUnableToStart, "Unable to start %s");
RESOURCESTRING(SAcquisitionNotAnswering, "%s was started but did not answer.");

// What became of one re-save.
enum TResaveOutcome : uint8_t {
  roResaved,       // saved with the chain given
  roNotAnswered,   // the acquisition program did not come up or did not answer
  roWindowKept,    // a window of the file stayed open there (its close was cancelled)
  roChainKept,     // the chain was not given (giveChain said no)
  roNotReadWhole,  // the file could not be read there, or only in part
  roNotWritten,    // its save failed there
  roEnding,        // a termination signal ends one of the programs
  roNotDone,       // not re-saved, for a reason the acquisition program did not give
};

class IAcquisitionLink {
public:
  virtual ~IAcquisitionLink() = default;
  // Has the acquisition program open fileName, run the tool chain beside it
  // and save it (code 103). Starts the program and waits for its window when it
  // is not running; serves messages meanwhile and while the program works, so
  // the windows paint and commands are taken (a close waits for the batch).
  // The program closes its windows of the file first, then asks for the
  // chain (code 104): giveChain runs then, nested in this call, and puts the
  // chain beside the file (true when it is there). Returns once the program
  // answered, or AnswerGraceAtSignal after a termination signal at most.
  virtual TResaveOutcome ResaveWithTools(const QString& fileName, const std::function<bool()>& giveChain) = 0;
  // The acquisition program asks for the chain of fileName (code 104): the
  // answer it gets (cdChainForResave when given, ChainForResaveKept else).
  virtual int64_t ChainAsked(const QString& fileName) = 0;
  // A run of re-saves begins: a program that did not come up during an earlier
  // run is started again when the run needs it.
  virtual void StartResaveRun() = 0;
  // Tells the acquisition program that fileName was saved here (code 300).
  virtual void FileSaved(const QString& fileName) = 0;
};

// The class the acquisition program answers under, in look-up order; empty when
// neither answers.
QString FindAcquisitionWindow();
// The acquisition program's file: program folder + "Talvorn3".
QString AcquisitionProgramFile();
// Where the output of an acquisition program this program starts goes, in
// order: "talvorn3_output.log" in the program folder, beside the programs' own
// logs, else in the fallback folders (the user's data folder, the temporary
// folder). Each start replaces the log an earlier one left.
QStringList AcquisitionOutputLogs();
// Starts the acquisition program with arguments, its standard output and
// error into the first of AcquisitionOutputLogs that opens; a failure is
// shown ("Unable to start <file>") and gives false.
bool StartAcquisitionProgram(const QStringList& arguments);

// The folder the acquisition program records its next profiles into, as
// talvorn3.ini tells it (LastFolder, its own default "..\data\" when the key
// is missing; a relative folder lies in the program folder): absolute, with
// a trailing '/'; empty when it names none.
QString AcquisitionRecordingFolder();
// Create Profile (circle false) and Create Circle Profile (true) once the
// add-to-project dialog is over: brings a running acquisition program to the
// front and sends it code 200 or 201 without text; else writes TypeProfiles
// (1 for a circle, 0 for a line) into talvorn3.ini and starts the program with
// {"create"}.
void StartRecordingInAcquisition(bool circle);
// Open In Talvorn once the file is known: code 102 with the file (the new class
// gets it before it is raised, the old one is raised first), else the program
// started with {"reopen", file}.
void OpenInAcquisition(const QString& fileName);
// The after-save news: code 300 with the file, to the first class found; nothing
// for a name that begins with "_" or when the program is not running.
void ReportSavedToAcquisition(const QString& fileName);
// The language switch: code 400 with the locale id in decimal to each class
// that answers.
void SendLanguageToTalvorn3(int32_t lcid);

// The real link of the main window.
class TAcquisitionLink : public IAcquisitionLink {
public:
  // Without a running acquisition program the file goes to a program started
  // with {"open", ""} once its window answers, waiting (messages served) at
  // most StartPatience; a program that cannot be started or does not come up
  // is reported once, and is not started again for the files that follow in
  // the same run. The
  // blocking send returns once the file is re-saved: true when the program
  // answered 103.
  TResaveOutcome ResaveWithTools(const QString& fileName, const std::function<bool()>& giveChain) override;
  int64_t ChainAsked(const QString& fileName) override;
  void StartResaveRun() override { gaveUp_ = false; }
  void FileSaved(const QString& fileName) override { ReportSavedToAcquisition(fileName); }

  std::chrono::milliseconds StartPatience{30000};

private:
  // A program started in this run did not answer in time.
  bool gaveUp_ = false;
  // The re-save being served, while its answer is awaited.
  QString resaving_;
  const std::function<bool()>* giveChain_ = nullptr;
};
