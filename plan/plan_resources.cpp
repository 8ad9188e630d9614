#include "plan/plan_resources.h"

#include "platform/ui/cursors.h"

#include <array>

namespace {

constexpr std::array<const char*, kPlanCursorCount> kCursorNames = {
    "PLUSCURSOR",    "MINUSCURSOR",  "MINUSCURSOR2", "SPINCURSOR",   "DELPOLY2",     "MOVECURSOR",
    "CROSSCURSOR2",  "OnOnSelectMode", "OnOverObjM", "OnOverSurfM",  "OnOverPoly",   "OnOverDotPoly",
    "DElDOTREADY",   "DelObj",       "DelObjMReady", "DelSurfMReady", "DelPolyReady", "AddObjM",
    "AddSurfM",      "AddPoly",      "AddPolyIntDot"};

// A 16 x 16 picture: a cross-hair pointing at its centre with a small badge in
// the lower right corner that tells the tools apart (the badge's pattern is the
// bits of the slot's number).
TCursorImage PlanCursorImage(int index) {
  QStringList rows;
  for (int y = 0; y < 16; ++y) {
    QString row(16, QLatin1Char(' '));
    for (int x = 0; x < 16; ++x) {
      if ((x == 5 && y < 11) || (y == 5 && x < 11)) row[x] = QLatin1Char('#');
      if ((x == 4 || x == 6) && y < 11 && y != 5) row[x] = QLatin1Char('.');
      if ((y == 4 || y == 6) && x < 11 && x != 5) row[x] = QLatin1Char('.');
    }
    rows << row;
  }
  // Badge: a 4 x 4 block of cells from (11, 11), cell k black when bit k is set.
  const int code = index + 1;
  for (int k = 0; k < 5; ++k) {
    const int x = 11 + (k % 3) + (k / 3) * 2, y = 11 + (k / 3) * 2 + (k % 3 == 2 ? 1 : 0);
    rows[y][x] = (code >> k) & 1 ? QLatin1Char('#') : QLatin1Char('.');
  }
  return TCursorImage{rows, 5, 5};
}

}  // namespace

QStringList MarkGroupTexts() {
  QStringList list;
  for (int i = 0; i <= 30; ++i) list << QStringLiteral("Grp: %1").arg(i);
  return list;
}

QString PlanCursorName(int slot) {
  const int i = slot - kFirstPlanCursor;
  return i >= 0 && i < kPlanCursorCount ? QString::fromLatin1(kCursorNames[static_cast<size_t>(i)]) : QString();
}

void LoadPlanCursors() {
  for (int i = 0; i < kPlanCursorCount; ++i) {
    const QString name = QString::fromLatin1(kCursorNames[static_cast<size_t>(i)]);
    if (!LoadCursor(name)) RegisterCursorResource(name, PlanCursorImage(i));
    Screen->SetCursors(kFirstPlanCursor + i, LoadCursor(name));
  }
}
