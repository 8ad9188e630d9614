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

QString ColorText(TColor bgr) { return QStringLiteral("$%1").arg(static_cast<uint32_t>(bgr), 6, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

QStringList MarkColorTexts() {
  QStringList list = {QStringLiteral("$4040FF"), QStringLiteral("$0000FF"), QStringLiteral("$FF0000"),
                      QStringLiteral("$00FF00"), QStringLiteral("$00FFFF"), QStringLiteral("$FF00FF"),
                      QStringLiteral("$FFFF00"), QStringLiteral("$00008F"), QStringLiteral("$8F0000"),
                      QStringLiteral("$008F00"), QStringLiteral("$008F8F"), QStringLiteral("$8F008F"),
                      QStringLiteral("$8F8F00"), QStringLiteral("$E0E0E0"), QStringLiteral("$C0C0C0"),
                      QStringLiteral("$404040")};
  // Ramps of twelve hues round the colour circle, from light to dark.
  static constexpr int kHues[12][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {128, 255, 0},
                                       {0, 255, 0},   {0, 255, 128}, {0, 255, 255}, {0, 128, 255},
                                       {0, 0, 255},   {128, 0, 255}, {255, 0, 255}, {255, 0, 128}};
  for (const auto& hue : kHues) {
    for (int step = 0; step < 14; ++step) {
      int c[3];
      for (int k = 0; k < 3; ++k) {
        // Steps 0..6 blend from near white to the full colour, 7..13 darken it.
        c[k] = step < 7 ? 255 - (255 - hue[k]) * (step + 1) / 7 : hue[k] * (14 - step) / 8;
      }
      list << ColorText(static_cast<TColor>(c[0] | (c[1] << 8) | (c[2] << 16)));
    }
  }
  for (int g = 1; g <= 7; ++g) {
    const int v = g * 32 - 1;
    list << ColorText(static_cast<TColor>(v | (v << 8) | (v << 16)));
  }
  return list;
}

TColor MarkColorOfText(const QString& text, TColor fallback) {
  if (!text.startsWith(QLatin1Char('$'))) return fallback;
  bool ok = false;
  const uint value = text.mid(1).toUInt(&ok, 16);
  return ok && value <= 0xFFFFFF ? static_cast<TColor>(value) : fallback;
}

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
