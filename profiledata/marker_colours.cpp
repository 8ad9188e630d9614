// The one marker colour list (marker_colours.h).

#include "profiledata/marker_colours.h"

#include <array>
#include <cstdint>

namespace marker_colours {

namespace {

QString ColourItem(uint32_t colour) {
  return QStringLiteral("$") + QString::number(colour & 0xFFFFFF, 16).toUpper().rightJustified(6, u'0');
}

// A colour from a channel mask (bit 0 red, 1 green, 2 blue) with the value of the
// channels in the mask and of those outside it.
uint32_t Mix(int mask, int on, int off) {
  uint32_t colour = 0;
  for (int c = 0; c < 3; ++c) colour |= static_cast<uint32_t>((mask >> c) & 1 ? on : off) << (8 * c);
  return colour;
}

bool IsPrimary(int mask) { return mask == 1 || mask == 2 || mask == 4; }

QStringList BuildItems() {
  QStringList items{QStringLiteral("$4040FF")};
  // Red, blue, green, yellow, magenta, cyan.
  constexpr std::array<int, 6> kHues{1, 4, 2, 3, 5, 6};
  for (int mask : kHues) items << ColourItem(Mix(mask, 0xFF, 0));
  for (int mask : kHues) items << ColourItem(Mix(mask, 0x8F, 0));
  items << QStringLiteral("$E0E0E0") << QStringLiteral("$C0C0C0") << QStringLiteral("$404040");
  for (int mask : kHues) {
    items << ColourItem(Mix(mask, 0xFF, 0xC0)) << ColourItem(Mix(mask, 0xFF, 0)) << ColourItem(Mix(mask, 0x80, 0));
  }
  // Each ramp whitens less and less (the other channels from $E0 down to $10 in
  // steps of $10, so the red ramp holds "$4040FF"), passes the full colour, then
  // darkens the hue's own channels from $FF to $20 in nine steps for a primary
  // and eight for a mixed hue: 3 x 24 + 3 x 23 items.
  for (int mask : kHues) {
    for (int other = 0xE0; other >= 0x10; other -= 0x10) items << ColourItem(Mix(mask, 0xFF, other));
    items << ColourItem(Mix(mask, 0xFF, 0));
    const int darkSteps = IsPrimary(mask) ? 9 : 8;
    for (int k = 1; k <= darkSteps; ++k) items << ColourItem(Mix(mask, 0xFF - (0xFF - 0x20) * k / darkSteps, 0));
  }
  for (int grey = 0xEB; grey >= 0x0B; grey -= 0x10) items << ColourItem(Mix(7, grey, 0));
  items << QStringLiteral("$0F1F1F");
  return items;
}

}  // namespace

const QStringList& PlanMarkColorItems() {
  static const QStringList items = BuildItems();
  return items;
}

const QStringList& MarkColorItems() {
  static const QStringList items = PlanMarkColorItems().mid(1);
  return items;
}

TColor MarkColorOfText(const QString& text, TColor fallback) {
  if (!text.startsWith(u'$')) return fallback;
  bool ok = false;
  const uint value = text.mid(1).toUInt(&ok, 16);
  return ok && value <= 0xFFFFFF ? static_cast<TColor>(value) : fallback;
}

int MarkColorIndex(const QStringList& items, TColor color) {
  for (int i = 0; i < items.size(); ++i) {
    // A fallback that differs from color, so a text that is no colour never matches.
    if (MarkColorOfText(items[i], ~color) == color) return i;
  }
  return -1;
}

}  // namespace marker_colours
