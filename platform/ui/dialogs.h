#pragma once
// Standard dialogs of the toolkit layer. In tests every dialog answers from the
// script in platform/ui/dialog_script.h instead of showing itself. A dialog up
// when a termination signal comes is cancelled; from the signal on, each
// returns as cancelled without showing (open_boxes.h).

#include "platform/ui/control_types.h"

#include <QString>

class TFont;
class TPrinter;

// The folder browser: its top-left corner at screen position (x, y), the initial
// folder preselected, browsing limited to root when root is not empty. Modal: the
// other windows of the application are disabled while it is open. Returns true and
// the chosen folder, or false (and an empty path) when cancelled.
class TControl;

bool BrowseForFolder(int x, int y, const QString& title, const QString& initialFolder, const QString& root,
                     QString& path);

// The colour dialog, opened with color chosen. Modal like the folder browser.
// Returns true and the chosen colour (0x00BBGGRR), or false and color unchanged
// when cancelled. It belongs to the window of over, the control that asked
// (else the active window), so the window system keeps it above that window
// and raises no other window over it.
bool ChooseColor(TColor& color, const TControl* over = nullptr);

// The font dialog, opened with font's face, size, styles and colour. With
// showColor false its colour list and the list's label are hidden (the
// caller keeps the colour elsewhere). Modal like the folder browser. Returns
// true with font taking the chosen face, size and styles (and, with its list
// shown, colour), or false and font unchanged when cancelled.
bool ChooseFont(TFont& font, bool showColor = true);

// The print dialog over printer: it opens with the printer and settings the
// printer holds, and OK leaves the ones the user chose there for the printer's
// next jobs. With maxPage above 0 the user may give pages from minPage to
// maxPage; otherwise no page range is offered. True when the user chose to
// print. A file chosen to print into that is there already is asked about
// first ("... already exists. Do you want to replace it?", No the default):
// No prints nothing, Yes lets the next job replace that file as it is now. In
// tests it takes a queued print answer (TDialogScript::QueuePrint), then the
// question's.
bool ChoosePrint(TPrinter& printer, int minPage = 0, int maxPage = 0);
// The same over the program's printer (Printer()).
bool ChoosePrint(int minPage = 0, int maxPage = 0);
