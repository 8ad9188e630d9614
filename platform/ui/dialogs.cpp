/*
 * Runs the folder, colour, font and print choices in one of two ways: as a modal Qt dialog for the
 * user, or as a record of what would have been shown plus an answer taken from the test script. A
 * public call first returns as cancelled when nobody can answer, then lets
 * TDialogScript::Enabled() pick the way. On the Qt way the box is built completely, a local
 * TDisabledWindows shuts the other windows, and ExecBox runs the box. The caller's colour, font or
 * printer is written only after acceptance, while the folder path is emptied at the start.
 */
#include "platform/ui/dialogs.h"

#include "platform/rtl/file_guard.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/disabled_windows.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/graphics.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/printers.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace {

// Compares cleaned path text, so "/data/../etc" counts as "/etc" and lies outside "/data". The
// slash added to the root keeps "/database" from passing as a folder in "/data"; a root of "/"
// already ends in one and gets no second.
bool InsideRoot(const QString& folder, const QString& root) {
  const QString path = QDir::cleanPath(folder);
  const QString top = QDir::cleanPath(root);
  return path == top || path.startsWith(top.endsWith(u'/') ? top : top + u'/');
}

// Writes path only when it returns true; the caller has emptied it before.
bool ShowFolderDialog(int x, int y, const QString& title, const QString& initialFolder, const QString& root,
                      QString& path) {
  QFileDialog dialog(TDisabledWindows::OwnerOfNewBox(), title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setWindowModality(Qt::ApplicationModal);
  const bool limited = !root.isEmpty();
  QString start = initialFolder;
  // With a root set, an empty or outside start would open the browser beyond the limit, so the
  // root takes its place.
  if (limited && (start.isEmpty() || !InsideRoot(start, root))) start = root;
  if (!start.isEmpty()) {
    // Opening the parent with the folder selected shows the folder preselected.
    const QDir folder(start);
    QDir parent(folder);
    // The parent is opened only when it exists and lies within the root. With root and start both
    // "/data", the parent "/" is outside, so "/data" itself is opened with nothing preselected.
    if (parent.cdUp() && (!limited || InsideRoot(parent.path(), root))) {
      dialog.setDirectory(parent);
      dialog.selectFile(folder.absolutePath());
    } else {
      dialog.setDirectory(folder);
    }
  }
  if (limited) {
    dialog.setSidebarUrls({QUrl::fromLocalFile(root)});
    // Sends the user back to the root whenever navigation leaves it. The handler holds its own
    // copy of root and is tied to the dialog's lifetime.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, root](const QString& folder) {
      if (!InsideRoot(folder, root)) dialog.setDirectory(root);
    });
  }
  dialog.move(x, y);
  // Declared after the dialog, so it is destroyed first: the other windows take input again before
  // the dialog goes away.
  TDisabledWindows disabled(&dialog);
  if (ExecBox(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
  // The handler above only reacts to folders being entered; this checks the folder finally
  // returned, however it was chosen, and treats one outside the root as a cancel.
  if (limited && !InsideRoot(chosen, root)) return false;
  path = chosen;
  return true;
}

// The colours a font dialog's colour list offers, as the system's font dialog
// lists them.
struct TFontListColor {
  const char* Name;
  TColor Color;
};
// Values are 0x00BBGGRR, red in the lowest byte: Red is 0x0000FF and Blue 0xFF0000.
constexpr TFontListColor kFontListColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
};

// The colour is stored as an int, the same type ShowFontDialog searches for with findData and
// reads back with toInt.
void AddFontListColor(QComboBox& list, const QString& name, TColor color) {
  QPixmap swatch(16, 12);
  swatch.fill(ColorToQColor(color));
  list.addItem(QIcon(swatch), name, QVariant(static_cast<int>(color)));
}

// The toolkit's font chooser with a colour list under it (hidden when the
// caller keeps the colour elsewhere) and the OK and Cancel buttons.
bool ShowFontDialog(TFont& font, bool showColor) {
  QDialog dialog(TDisabledWindows::OwnerOfNewBox());
  dialog.setWindowTitle(QStringLiteral("Font"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* chooser = new QFontDialog(font.ToQFont(), &dialog);
  // A font dialog is a window of its own by default; as a plain widget it sits in this dialog's
  // layout. Changing the flags hides it, hence the explicit setVisible below. NoButtons leaves OK
  // and Cancel to the outer dialog.
  chooser->setWindowFlags(Qt::Widget);
  chooser->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
  chooser->setVisible(true);
  layout->addWidget(chooser);
  auto* colorRow = new QHBoxLayout;
  auto* colorLabel = new QLabel(QStringLiteral("Color:"), &dialog);
  colorLabel->setObjectName(QStringLiteral("FontColorLabel"));
  auto* colorList = new QComboBox(&dialog);
  colorList->setObjectName(QStringLiteral("FontColorList"));
  colorLabel->setBuddy(colorList);
  for (const TFontListColor& c : kFontListColors) AddFontListColor(*colorList, QString::fromLatin1(c.Name), c.Color);
  // A colour the list does not hold stays choosable, so that OK keeps it.
  int current = colorList->findData(QVariant(static_cast<int>(font.Color())));
  if (current < 0) {
    AddFontListColor(*colorList, QStringLiteral("Custom"), font.Color());
    // The added entry is the last one: after the 16 listed colours it gets index 16.
    current = colorList->count() - 1;
  }
  colorList->setCurrentIndex(current);
  colorLabel->setVisible(showColor);
  colorList->setVisible(showColor);
  colorRow->addWidget(colorLabel);
  colorRow->addWidget(colorList);
  colorRow->addStretch();
  layout->addLayout(colorRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.setWindowModality(Qt::ApplicationModal);
  TDisabledWindows disabled(&dialog);
  if (ExecBox(dialog) != QDialog::Accepted) return false;
  // Only the outer dialog is accepted, never the chooser itself, so the choice is read from its
  // current font.
  const QFont chosen = chooser->currentFont();
  TFontStyles style;
  if (chosen.bold()) style.Include(fsBold);
  if (chosen.italic()) style.Include(fsItalic);
  if (chosen.underline()) style.Include(fsUnderline);
  if (chosen.strikeOut()) style.Include(fsStrikeOut);
  font.SetName(chosen.family());
  // Qt gives a point size of -1 for a font sized in pixels; the old size is kept then.
  font.SetSize(chosen.pointSize() > 0 ? chosen.pointSize() : font.Size());
  font.SetStyle(style);
  if (showColor) font.SetColor(static_cast<TColor>(colorList->currentData().toInt()));
  return true;
}

}  // namespace

bool BrowseForFolder(int x, int y, const QString& title, const QString& initialFolder, const QString& root,
                     QString& path) {
  path.clear();
  // Nobody is there to choose (a termination signal): as cancelled, without showing.
  if (NobodyToAnswer()) return false;
  if (!TDialogScript::Enabled()) return ShowFolderDialog(x, y, title, initialFolder, root, path);
  TShownDialog shown;
  shown.Kind = dkFolder;
  shown.Title = title;
  shown.InitialFolder = initialFolder;
  shown.Root = root;
  shown.X = x;
  shown.Y = y;
  const std::optional<std::optional<QString>> answer = TDialogScript::TakeFolder(shown);
  // The outer optional is empty when the script had no fitting answer, the inner one when the test
  // queued a cancel. Both end as cancelled, with path still empty.
  if (!answer || !*answer) return false;
  path = **answer;
  return true;
}

bool ChooseColor(TColor& color, const TControl* over) {
  if (NobodyToAnswer()) return false;
  if (!TDialogScript::Enabled()) {
    // Over the control it was asked from, unless that lies in a window waiting
    // for a modal one.
    QWidget* owner = over && over->Widget() ? over->Widget()->window() : nullptr;
    // A hidden or disabled window cannot serve as owner, so the choice falls back to the window
    // any new box would get.
    if (!owner || !owner->isVisible() || TDisabledWindows::InDisabledWindow(owner))
      owner = TDisabledWindows::OwnerOfNewBox();
    QColorDialog dialog(ColorToQColor(color), owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    TDisabledWindows disabled(&dialog);
    if (ExecBox(dialog) != QDialog::Accepted) return false;
    color = QColorToColor(dialog.selectedColor());
    return true;
  }
  TShownDialog shown;
  shown.Kind = dkColor;
  shown.Color = color;
  const std::optional<std::optional<TColor>> answer = TDialogScript::TakeColor(shown);
  if (!answer || !*answer) return false;
  color = **answer;
  return true;
}

bool ChooseFont(TFont& font, bool showColor) {
  if (NobodyToAnswer()) return false;
  if (!TDialogScript::Enabled()) return ShowFontDialog(font, showColor);
  TShownDialog shown;
  shown.Kind = dkFont;
  shown.Color = font.Color();
  shown.FontName = font.Name();
  shown.FontSize = font.Size();
  shown.FontShowsColor = showColor;
  const std::optional<std::optional<TFontAnswer>> answer = TDialogScript::TakeFont(shown);
  if (!answer || !*answer) return false;
  const TFontAnswer& chosen = **answer;
  font.SetName(chosen.Name);
  font.SetSize(chosen.Size);
  font.SetStyle(chosen.Style);
  // The colour changes only when the list was shown and the answer names one; otherwise the font
  // keeps its own.
  if (showColor && chosen.Color) font.SetColor(*chosen.Color);
  return true;
}

bool ChoosePrint(TPrinter& printer, int minPage, int maxPage) {
  // Pages count from 1, so 1 to 10 is offered as a range, while 0 to 10, 5 to 3 and the default 0
  // to 0 offer none.
  const bool range = maxPage > 0 && minPage >= 1 && minPage <= maxPage;
  if (NobodyToAnswer()) return false;
  if (!TDialogScript::Enabled()) {
    QPrinter device(QPrinter::HighResolution);
    // The dialog works on this separate device, so a cancel leaves printer as it was; TakeSettings
    // carries the choices back after OK.
    printer.LoadSettings(device);
    QPrintDialog dialog(&device, TDisabledWindows::OwnerOfNewBox());
    if (range) dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, range);
    dialog.setWindowModality(Qt::ApplicationModal);
    TDisabledWindows disabled(&dialog);
    if (ExecBox(dialog) != QDialog::Accepted) return false;
    printer.TakeSettings(device);
    // The system's dialog asked whether to replace a file there already (its
    // default keeps it) and returns only after Yes: that Yes is for this file
    // as it is now, for the job about to print into it.
    if (!printer.OutputFile().isEmpty() && QFileInfo::exists(printer.OutputFile()))
      NoteReplaceConfirmed(printer.OutputFile());
    return true;
  }
  TShownDialog shown;
  shown.Kind = dkPrint;
  shown.Caption = QStringLiteral("Print");
  shown.FileName = printer.OutputFile();
  shown.MinPage = range ? minPage : 0;
  shown.MaxPage = range ? maxPage : 0;
  const std::optional<std::optional<TPrintAnswer>> answer = TDialogScript::TakePrint(shown);
  if (!answer || !*answer) return false;
  const TPrintAnswer& chosen = **answer;
  // A file there already is asked about as the system's dialog asks (the
  // default keeps it); No prints nothing and changes no setting.
  if (!chosen.OutputFile.isEmpty() && !ConfirmReplaceFile(chosen.OutputFile)) return false;
  // A file to print into takes precedence, and a printer name given with it is ignored.
  if (!chosen.OutputFile.isEmpty()) printer.SetOutputFile(chosen.OutputFile);
  else if (!chosen.PrinterName.isEmpty()) printer.SetPrinterName(chosen.PrinterName);
  if (chosen.Orientation) printer.SetOrientation(*chosen.Orientation);
  if (chosen.Copies > 0) printer.SetCopies(chosen.Copies);
  // Without chosen pages the range is set to 0 and 0, so that one left from an earlier job does
  // not limit this one.
  if (chosen.Pages) printer.SetPageRange(chosen.Pages->first, chosen.Pages->second);
  else printer.SetPageRange(0, 0);
  return true;
}

bool ChoosePrint(int minPage, int maxPage) { return ChoosePrint(*Printer(), minPage, maxPage); }
