/*
 * Keeps scripted answers for dialogs, one queue per kind of answer, and a record of the dialogs
 * that asked for one. The Queue methods append; a Take method records the dialog, removes the
 * oldest answer of its kind and, for message boxes, folders and page ranges, checks that the
 * dialog could have given it. A missing or unfitting answer is reported to the unexpected handler,
 * and the caller gets an empty result. One mutex guards the queues, the record, the flag and the
 * handler; it is released before the handler runs.
 */
#include "platform/ui/dialog_script.h"

#include <QDir>

#include <deque>
#include <mutex>

namespace {

// In the queues of optionals an empty entry is itself an answer, distinct from an empty queue. A
// new queue also has to be added to Pending and Reset.
struct TScriptState {
  std::mutex lock;
  bool enabled = false;
  std::deque<TMessageAnswer> answers;
  std::deque<std::optional<QString>> folders;
  std::deque<std::function<void(TForm&)>> modals;
  std::deque<std::optional<TColor>> colors;
  std::deque<TFileAnswer> files;
  std::deque<std::optional<TFontAnswer>> fonts;
  std::deque<std::optional<TPrintAnswer>> prints;
  std::vector<TShownDialog> shown;
  std::function<void(const QString&)> unexpected;
};

TScriptState& State() {
  static TScriptState state;
  return state;
}

// The button a message-box result stands for.
std::optional<TMsgDlgBtn> ButtonOfResult(int result) {
  switch (result) {
    case 1: return mbOK;
    case 2: return mbCancel;
    case 3: return mbAbort;
    case 4: return mbRetry;
    case 5: return mbIgnore;
    case 6: return mbYes;
    case 7: return mbNo;
    case 8: return mbAll;
    case 9: return mbNoToAll;
    case 10: return mbYesToAll;
    case 11: return mbClose;
    // TakeAnswer refuses a result without a button, so only 1 to 11 can pass.
    default: return std::nullopt;
  }
}

// The handler is copied under the lock and called after its release. std::mutex is not recursive,
// so a handler that calls Shown or Pending would otherwise deadlock; the copy also survives a
// handler that replaces itself. Without a handler the report is dropped.
void ReportUnexpected(const QString& description) {
  std::function<void(const QString&)> handler;
  {
    std::lock_guard guard(State().lock);
    handler = State().unexpected;
  }
  if (handler) handler(description);
}

// Compares cleaned paths as text, without asking the disk. With root "/data", "/data/a/../b"
// becomes "/data/b" and passes, while "/data/../x" becomes "/x" and fails.
bool InsideFolder(const QString& path, const QString& root) {
  const QString cleanPath = QDir::cleanPath(path);
  const QString cleanRoot = QDir::cleanPath(root);
  // The added slash keeps "/database" out of "/data". A root that already ends in one, such as
  // "/", must not get a second, or nothing would match.
  return cleanPath == cleanRoot || cleanPath.startsWith(cleanRoot.endsWith(u'/') ? cleanRoot : cleanRoot + u'/');
}

}  // namespace

// Sets only the flag that Enabled reports; the Queue and Take methods work the same either way.
void TDialogScript::Enable(bool on) {
  std::lock_guard guard(State().lock);
  State().enabled = on;
}

bool TDialogScript::Enabled() {
  std::lock_guard guard(State().lock);
  return State().enabled;
}

void TDialogScript::QueueAnswer(int result) { QueueAnswer(TMessageAnswer{result}); }

// The buttons of the box are not known yet, so an unfitting result is noticed only when TakeAnswer
// takes it.
void TDialogScript::QueueAnswer(TMessageAnswer answer) {
  std::lock_guard guard(State().lock);
  State().answers.push_back(std::move(answer));
}

void TDialogScript::QueueFolder(std::optional<QString> path) {
  std::lock_guard guard(State().lock);
  State().folders.push_back(std::move(path));
}

void TDialogScript::QueueModal(std::function<void(TForm&)> work) {
  std::lock_guard guard(State().lock);
  State().modals.push_back(std::move(work));
}

void TDialogScript::QueueColor(std::optional<TColor> color) {
  std::lock_guard guard(State().lock);
  State().colors.push_back(color);
}

void TDialogScript::QueueFont(std::optional<TFontAnswer> font) {
  std::lock_guard guard(State().lock);
  State().fonts.push_back(std::move(font));
}

void TDialogScript::QueuePrint(std::optional<TPrintAnswer> answer) {
  std::lock_guard guard(State().lock);
  State().prints.push_back(std::move(answer));
}

void TDialogScript::QueueFiles(TFileAnswer answer) {
  std::lock_guard guard(State().lock);
  State().files.push_back(std::move(answer));
}

// Returns a copy made under the lock, so later dialogs do not disturb a caller walking the list.
std::vector<TShownDialog> TDialogScript::Shown() {
  std::lock_guard guard(State().lock);
  return State().shown;
}

// Counts the answers not yet taken, not the dialogs shown: two message answers and a folder give
// 3, and 2 after one TakeAnswer.
int TDialogScript::Pending() {
  std::lock_guard guard(State().lock);
  const TScriptState& s = State();
  return static_cast<int>(s.answers.size() + s.folders.size() + s.modals.size() + s.colors.size() + s.files.size() +
                          s.fonts.size() + s.prints.size());
}

namespace {
// Dialogs run on the user-interface thread only: no lock.
int scriptedDialogsUp = 0;
}  // namespace

bool TDialogScript::DialogUp() { return scriptedDialogsUp > 0; }
// A count rather than a flag, so dialogs can nest: after two begins and one end, DialogUp is still
// true.
void TDialogScript::BeginDialogUp() { ++scriptedDialogsUp; }
void TDialogScript::EndDialogUp() {
  // Stops at 0; at -1 the next BeginDialogUp would only reach 0 and DialogUp would stay false.
  if (scriptedDialogsUp > 0) --scriptedDialogsUp;
}

// Empties the queues and the record; the enabled flag, the handler and the count of dialogs up
// keep their values.
void TDialogScript::Reset() {
  std::lock_guard guard(State().lock);
  TScriptState& s = State();
  s.answers.clear();
  s.folders.clear();
  s.modals.clear();
  s.colors.clear();
  s.files.clear();
  s.fonts.clear();
  s.prints.clear();
  s.shown.clear();
}

void TDialogScript::SetUnexpectedHandler(std::function<void(const QString&)> handler) {
  std::lock_guard guard(State().lock);
  State().unexpected = std::move(handler);
}

// The answer leaves the queue before it is checked, so a refused one is used up and the next box
// gets the one after it.
std::optional<TMessageAnswer> TDialogScript::TakeAnswer(const TShownDialog& shown) {
  std::optional<TMessageAnswer> answer;
  {
    std::lock_guard guard(State().lock);
    TScriptState& s = State();
    s.shown.push_back(shown);
    if (!s.answers.empty()) {
      answer = std::move(s.answers.front());
      s.answers.pop_front();
    }
  }
  // Both texts go in through one arg call, so a "%2" inside the caption stays plain text.
  const QString box = QStringLiteral("message box \"%1\": %2").arg(shown.Caption, shown.Text);
  if (!answer) {
    ReportUnexpected(QStringLiteral("Unexpected ") + box);
    return std::nullopt;
  }
  // Must come before the button check, which the default result has to pass too: a DefaultResult
  // of 6 needs mbYes among the buttons.
  if (answer->Result == kEnter) answer->Result = shown.DefaultResult;
  const std::optional<TMsgDlgBtn> button = ButtonOfResult(answer->Result);
  if (!button || !shown.Buttons.Contains(*button)) {
    ReportUnexpected(QStringLiteral("Answer %1 is not a button of the %2").arg(answer->Result).arg(box));
    return std::nullopt;
  }
  return answer;
}

// The outer optional is empty when no answer was queued or it was refused; an empty inner one is a
// queued answer without a folder, and skips the root check.
std::optional<std::optional<QString>> TDialogScript::TakeFolder(const TShownDialog& shown) {
  std::optional<std::optional<QString>> answer;
  {
    std::lock_guard guard(State().lock);
    TScriptState& s = State();
    s.shown.push_back(shown);
    if (!s.folders.empty()) {
      answer = s.folders.front();
      s.folders.pop_front();
    }
  }
  if (!answer) {
    ReportUnexpected(QStringLiteral("Unexpected folder dialog \"%1\"").arg(shown.Title));
    return std::nullopt;
  }
  // The dialog cannot leave its root, so neither may its answer.
  if (*answer && !shown.Root.isEmpty() && !InsideFolder(**answer, shown.Root)) {
    ReportUnexpected(QStringLiteral("Folder %1 is outside the root %2 of the folder dialog \"%3\"")
                         .arg(**answer, shown.Root, shown.Title));
    return std::nullopt;
  }
  return answer;
}

std::function<void(TForm&)> TDialogScript::TakeModal(const TShownDialog& shown) {
  std::function<void(TForm&)> work;
  {
    std::lock_guard guard(State().lock);
    TScriptState& s = State();
    s.shown.push_back(shown);
    if (!s.modals.empty()) {
      work = std::move(s.modals.front());
      s.modals.pop_front();
    }
  }
  // A queued empty function is reported too, although it has been taken from the queue.
  if (!work)
    ReportUnexpected(QStringLiteral("Unexpected modal form %1 \"%2\"").arg(shown.FormClass, shown.Caption));
  return work;
}

// The two optionals work as in TakeFolder, but the font is passed on unchecked.
std::optional<std::optional<TFontAnswer>> TDialogScript::TakeFont(const TShownDialog& shown) {
  std::optional<std::optional<TFontAnswer>> answer;
  {
    std::lock_guard guard(State().lock);
    TScriptState& s = State();
    s.shown.push_back(shown);
    if (!s.fonts.empty()) {
      answer = s.fonts.front();
      s.fonts.pop_front();
    }
  }
  if (!answer)
    ReportUnexpected(QStringLiteral("Unexpected font dialog opened with %1 at %2 points").arg(shown.FontName).arg(shown.FontSize));
  return answer;
}

std::optional<std::optional<TPrintAnswer>> TDialogScript::TakePrint(const TShownDialog& shown) {
  std::optional<std::optional<TPrintAnswer>> answer;
  {
    std::lock_guard guard(State().lock);
    TScriptState& s = State();
    s.shown.push_back(shown);
    if (!s.prints.empty()) {
      answer = s.prints.front();
      s.prints.pop_front();
    }
  }
  if (!answer) {
    ReportUnexpected(QStringLiteral("Unexpected print dialog"));
    return std::nullopt;
  }
  // The dialog lets the user give only pages of its range.
  if (*answer && (*answer)->Pages) {
    const auto [from, to] = *(*answer)->Pages;
    // With a range of 1 to 10, pages 3 to 5 pass, while 0 to 4, 8 to 12 and 5 to 3 are refused. A
    // MaxPage of 0 refuses any pages; an answer without Pages never gets here.
    if (shown.MaxPage <= 0 || from < shown.MinPage || to > shown.MaxPage || from > to) {
      ReportUnexpected(QStringLiteral("Pages %1 to %2 are outside the print dialog's range %3 to %4")
                           .arg(from)
                           .arg(to)
                           .arg(shown.MinPage)
                           .arg(shown.MaxPage));
      return std::nullopt;
    }
  }
  return answer;
}

std::optional<std::optional<TColor>> TDialogScript::TakeColor(const TShownDialog& shown) {
  std::optional<std::optional<TColor>> answer;
  {
    std::lock_guard guard(State().lock);
    TScriptState& s = State();
    s.shown.push_back(shown);
    if (!s.colors.empty()) {
      answer = s.colors.front();
      s.colors.pop_front();
    }
  }
  // The colour is padded to six hexadecimal digits: 255 is reported as $0000ff.
  if (!answer)
    ReportUnexpected(QStringLiteral("Unexpected colour dialog opened with colour $%1")
                         .arg(static_cast<uint32_t>(shown.Color), 6, 16, QLatin1Char('0')));
  return answer;
}

// Open and save dialogs share one queue, so an answer goes to whichever comes next; Kind only
// chooses the word in the report.
std::optional<TFileAnswer> TDialogScript::TakeFiles(const TShownDialog& shown) {
  std::optional<TFileAnswer> answer;
  {
    std::lock_guard guard(State().lock);
    TScriptState& s = State();
    s.shown.push_back(shown);
    if (!s.files.empty()) {
      answer = std::move(s.files.front());
      s.files.pop_front();
    }
  }
  if (!answer)
    ReportUnexpected(QStringLiteral("Unexpected %1 dialog \"%2\"")
                         .arg(shown.Kind == dkSaveFile ? QStringLiteral("save") : QStringLiteral("open"), shown.Title));
  return answer;
}
