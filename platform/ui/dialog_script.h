#pragma once
// Answers for message boxes, folder, colour, font, file and print dialogs and
// modal forms, queued by tests.
//
// While enabled, every such dialog records what it showed and takes the next
// answer of its kind instead of waiting for a user. A dialog that finds no answer
// of its kind (or an answer it cannot give) calls the unexpected handler with a
// description and returns as if cancelled. Answers of different kinds have queues
// of their own, each first in, first out.
//
// Threads: dialogs run on the user-interface thread; the calls here may come from
// any thread.

#include "platform/ui/control_types.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/printers.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TForm;

enum TDialogKind : uint8_t { dkMessageBox, dkFolder, dkModal, dkColor, dkOpenFile, dkSaveFile, dkFont, dkPrint };

// What a dialog showed.
struct TShownDialog {
  TDialogKind Kind = dkMessageBox;
  // Message boxes.
  QString Caption;
  QString Text;
  UINT Icon = 0;  // MB_ICONHAND .. MB_ICONASTERISK, 0 for none
  TMsgDlgButtons Buttons;
  // What the default button (the one Enter presses) returns, IDxxx / mrXxx; 0
  // when the box names none of its buttons.
  int DefaultResult = 0;
  // Folder dialogs.
  QString Title;
  QString InitialFolder;
  QString Root;
  int X = 0;
  int Y = 0;
  // Modal forms (Caption too).
  QString FormClass;
  // Colour dialogs: the colour they opened with (font dialogs: the font's).
  TColor Color = 0;
  // Font dialogs: the face and point size they opened with, and whether they
  // showed their colour list.
  QString FontName;
  int FontSize = 0;
  bool FontShowsColor = true;
  // File dialogs (Title and InitialFolder too): the filter, the file type chosen
  // (from 1), the default extension and the file name they opened with.
  QString Filter;
  int FilterIndex = 1;
  QString DefaultExt;
  QString FileName;
  // Print dialogs (Caption "Print", and FileName: the file it would print
  // into): the pages it let the user choose from, 0 and 0 when it offered no
  // page range.
  int MinPage = 0;
  int MaxPage = 0;
};

// The answer of a message box: the IDxxx / mrXxx value of its button.
// WhileShown, when set, runs first, while the box is up (a test that has
// something happen meanwhile: a termination signal leaves the box as its
// Cancel would, and the box returns that instead).
struct TMessageAnswer {
  int Result = 0;
  std::function<void()> WhileShown = {};
};

// The font a font dialog returns; without a colour the font's colour stays.
struct TFontAnswer {
  QString Name;
  int Size = 0;  // points
  TFontStyles Style;
  std::optional<TColor> Color;
};

// The answer of a file dialog: the folders the user opened in turn (each runs
// the dialog's folder-change event), then the files chosen, or none when the
// dialog is cancelled. WhileShown, when set, runs first, while the dialog is up
// (what the user types into it, say).
struct TFileAnswer {
  std::vector<QString> FoldersVisited;
  std::optional<std::vector<QString>> Files;
  std::function<void()> WhileShown = {};
};

// What the user chose in a print dialog before OK; what is left empty stays as
// the printer has it.
struct TPrintAnswer {
  // A printer chosen by name (this ends printing to a file), or a file to print
  // into ("print to file"; the file wins when both are given).
  QString PrinterName;
  QString OutputFile;
  std::optional<TPrinterOrientation> Orientation;
  int Copies = 0;  // 0: as it was
  // The pages chosen (from, to), which must lie in the range the dialog
  // offered; none: all pages.
  std::optional<std::pair<int, int>> Pages;
};

class TDialogScript {
public:
  static void Enable(bool on);
  static bool Enabled();

  // The IDxxx / mrXxx value the next message box returns; it must be one of the
  // box's buttons, or kEnter.
  static void QueueAnswer(int result);
  // An answer that presses the box's default button, as Enter does: the box
  // returns what that button returns (a box that names no default takes it as
  // an answer it cannot give).
  static constexpr int kEnter = -1;
  // The same, with what runs while the box is up.
  static void QueueAnswer(TMessageAnswer answer);
  // The folder the next folder dialog returns; nullopt cancels it.
  static void QueueFolder(std::optional<QString> path);
  // Works the next modal form and closes it by setting its ModalResult (left at
  // mrNone, ShowModal returns mrCancel).
  static void QueueModal(std::function<void(TForm&)> work);
  // The colour the next colour dialog returns; nullopt cancels it.
  static void QueueColor(std::optional<TColor> color);
  // The next open or save dialog's answer.
  static void QueueFiles(TFileAnswer answer);
  // The font the next font dialog returns; nullopt cancels it.
  static void QueueFont(std::optional<TFontAnswer> font);
  // The choices the next print dialog returns with OK; nullopt cancels it.
  static void QueuePrint(std::optional<TPrintAnswer> answer);

  static std::vector<TShownDialog> Shown();
  // Answers queued and not used yet.
  static int Pending();
  // Forgets the answers and the record; the enabled state and handler stay.
  static void Reset();
  static void SetUnexpectedHandler(std::function<void(const QString& description)> handler);
  // True while a dialog answered from the script is up (a file dialog while it
  // runs its WhileShown): it holds the keyboard as a modal window on the screen
  // does.
  static bool DialogUp();

  // ---- for the dialogs ----
  // Records shown and gives its answer; nullopt after reporting an unexpected box.
  static std::optional<TMessageAnswer> TakeAnswer(const TShownDialog& shown);
  // Records shown; the outer nullopt after reporting an unexpected dialog.
  static std::optional<std::optional<QString>> TakeFolder(const TShownDialog& shown);
  // Records shown; an empty function after reporting an unexpected form.
  static std::function<void(TForm&)> TakeModal(const TShownDialog& shown);
  // Records shown; the outer nullopt after reporting an unexpected dialog.
  static std::optional<std::optional<TColor>> TakeColor(const TShownDialog& shown);
  // Records shown; nullopt after reporting an unexpected dialog.
  static std::optional<TFileAnswer> TakeFiles(const TShownDialog& shown);
  // A scripted dialog is up between the two (nested dialogs count).
  static void BeginDialogUp();
  static void EndDialogUp();
  // Records shown; the outer nullopt after reporting an unexpected dialog.
  static std::optional<std::optional<TFontAnswer>> TakeFont(const TShownDialog& shown);
  // Records shown; the outer nullopt after reporting an unexpected dialog or
  // pages outside the offered range.
  static std::optional<std::optional<TPrintAnswer>> TakePrint(const TShownDialog& shown);
};
