/*
 * Builds the texts of the colour, pen and fill lists, turns an item's text back into a number and
 * paints the items. The lists hold nothing but strings: selection, drawing and the mark of the
 * current value all go through ListItemValue, so the text is the one source of an item's value.
 * MakePropertyList joins the parts by giving a combo box its items and a handler that parses the
 * text of the item to draw and hands the number to DrawPropertyItem.
 */
#include "report/property_lists.h"

#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"

#include <algorithm>
#include <array>

namespace {

// Colour value 0x00BBGGRR from its parts.
constexpr uint32_t Bgr(int r, int g, int b) {
  return static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r);
}

struct TRgb {
  int R, G, B;
};

// a + (b - a) x step / steps, per channel, halves rounded up.
TRgb Mix(TRgb a, TRgb b, int step, int steps) {
  // Doubling both sides of the fraction lets the integer division round to the nearest value. From
  // 255 to 16 at step 1 of 15 it is (7140 + 32 + 15) / 30 = 239.
  auto ch = [&](int x, int y) { return (2 * x * (steps - step) + 2 * y * step + steps) / (2 * steps); };
  return TRgb{ch(a.R, b.R), ch(a.G, b.G), ch(a.B, b.B)};
}

// Appends a 16-step ramp from a to b (both ends included).
void Ramp(std::vector<uint32_t>& out, TRgb a, TRgb b) {
  for (int i = 0; i < 16; ++i) {
    const TRgb c = Mix(a, b, i, 15);
    out.push_back(Bgr(c.R, c.G, c.B));
  }
}

// The order is part of the result: 48 family shades, 48 greys, 6 x 48 ramp colours and 3 x 16 more
// make the 432 of ColorListCount.
std::vector<uint32_t> BuildColors() {
  // The eight families of six shades, as the lists start.
  static constexpr std::array<uint32_t, 48> families = {
      0xFFFFFF, 0xE0E0E0, 0xC0C0C0, 0x808080, 0x404040, 0x000000,  // grey
      0xC0C0FF, 0x8080FF, 0x0000FF, 0x0000C0, 0x000080, 0x000040,  // red
      0xE0FFFF, 0x80FFFF, 0x00FFFF, 0x00C0C0, 0x008080, 0x004040,  // yellow
      0xC0FFC0, 0x80FF80, 0x00FF00, 0x00C000, 0x008000, 0x004000,  // green
      0xFFC0C0, 0xFF8080, 0xFF0000, 0xC00000, 0x800000, 0x400000,  // blue
      0xFFFFC0, 0xFFFF80, 0xFFFF00, 0xC0C000, 0x808000, 0x404000,  // cyan
      0xFFC0FF, 0xFF80FF, 0xFF00FF, 0xC000C0, 0x800080, 0x400040,  // magenta
      0xC0E0FF, 0x80C0FF, 0x0080FF, 0x0040C0, 0x004080, 0x000040,  // orange
  };
  std::vector<uint32_t> out(families.begin(), families.end());
  // 48 greys from white to black.
  for (int i = 0; i < 48; ++i) {
    // Dividing by 47, the last index, makes both ends exact: i = 0 gives 255, i = 1 gives 255 -
    // 557 / 94 = 250 and i = 47 gives 0.
    const int v = 255 - (255 * 2 * i + 47) / (2 * 47);
    out.push_back(Bgr(v, v, v));
  }
  const TRgb white{255, 255, 255}, nearBlack{16, 16, 16}, grey{128, 128, 128};
  const TRgb full[6] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}};
  for (const TRgb& f : full) {
    Ramp(out, white, f);       // white to the full colour
    Ramp(out, f, nearBlack);   // the full colour to near black
    Ramp(out, grey, f);        // the half-tone ramp
  }
  Ramp(out, TRgb{255, 0, 0}, TRgb{16, 0, 0});        // red toward black
  Ramp(out, TRgb{255, 160, 0}, TRgb{96, 48, 0});     // orange to brown
  Ramp(out, TRgb{255, 200, 96}, TRgb{128, 64, 32});  // light orange to brown
  return out;
}

QStringList NumberItems(int last) {
  QStringList out;
  for (int i = 0; i <= last; ++i) out << QString::number(i);
  return out;
}

}  // namespace

const QStringList& ColorListItems() {
  static const QStringList items = [] {
    QStringList out;
    for (uint32_t c : BuildColors()) out << QStringLiteral("$%1").arg(c, 6, 16, QLatin1Char('0')).toUpper();
    return out;
  }();
  return items;
}

QStringList PenStyleItems(int last) { return NumberItems(last); }
QStringList PenWidthItems() { return NumberItems(11); }
QStringList FillStyleItems() { return NumberItems(7); }

// A failed parse leaves ok false and gives 0, so a bad text cannot be told from a real "0" or
// "$000000".
int64_t ListItemValue(const QString& text) {
  bool ok = false;
  const int64_t v = text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  return ok ? v : 0;
}

// Lists may hold a number twice and the first one wins: white stands at index 0 and again at 48,
// where the greys begin, and 0 is returned.
int ListIndexOfValue(const QStringList& items, int64_t value) {
  for (int i = 0; i < items.size(); ++i)
    if (ListItemValue(items[i]) == value) return i;
  return 0;
}

void ShowListValue(TComboBox& box, int64_t value) { box.SetItemIndex(ListIndexOfValue(box.Items(), value)); }

int64_t SelectedListValue(const TComboBox& box, int64_t fallback) {
  const int i = box.ItemIndex();
  const QStringList items = box.Items();
  return i >= 0 && i < items.size() ? ListItemValue(items[i]) : fallback;
}

void DrawPropertyItem(TCanvas& canvas, const TRect& rect, int64_t value, bool current, TPropertyItemLook look) {
  const int midY = (rect.Top + rect.Bottom) / 2;
  const bool mark = current && !look.Plain;
  // The background: white, or the current value's pale yellow box.
  canvas.Pen()->SetStyle(psClear);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(mark ? CurrentValueMark : clWhite);
  canvas.FillRect(rect);
  canvas.Pen()->SetStyle(psSolid);
  switch (look.Kind) {
    case plPenColor: {
      canvas.Pen()->SetColor(static_cast<TColor>(value));
      canvas.Pen()->SetWidth(1);
      canvas.Brush()->SetColor(static_cast<TColor>(value));
      const int thick = look.Plain ? 2 : 7;
      // For a middle of 10 the thick band covers rows 7 to 13 and the plain one rows 9 and 10.
      const int top = midY - thick / 2;
      canvas.FillRect(TRect{rect.Left + 2, top, rect.Right - 2, top + thick});
      break;
    }
    case plFillColor: {
      if (mark) {
        canvas.Pen()->SetColor(clBlack);
        canvas.Pen()->SetWidth(2);
        // With a clear brush the rectangle draws only its frame and leaves the yellow ground; the
        // brush must be solid again before the colour is filled inside it.
        canvas.Brush()->SetStyle(bsClear);
        canvas.Rectangle(rect.Left + 1, rect.Top + 1, rect.Right, rect.Bottom);
        canvas.Brush()->SetStyle(bsSolid);
      }
      canvas.Brush()->SetColor(static_cast<TColor>(value));
      canvas.FillRect(look.Plain ? rect : TRect{rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3});
      break;
    }
    case plPenStyle: {
      canvas.Pen()->SetColor(clBlack);
      canvas.Pen()->SetWidth(1);
      canvas.Pen()->SetStyle(static_cast<TPenStyle>(std::clamp<int64_t>(value, 0, psAlternate)));
      canvas.Brush()->SetStyle(bsClear);
      for (int y : {midY, midY + 1}) {
        canvas.MoveTo(rect.Left + 2, y);
        canvas.LineTo(rect.Right - 2, y);
      }
      canvas.Pen()->SetStyle(psSolid);
      break;
    }
    case plFillStyle: {
      canvas.Pen()->SetColor(clBlack);
      canvas.Pen()->SetWidth(1);
      canvas.Brush()->SetColor(clBlack);
      canvas.Brush()->SetStyle(static_cast<TBrushStyle>(std::clamp<int64_t>(value, 0, bsDiagCross)));
      canvas.Rectangle(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
      canvas.Brush()->SetStyle(bsSolid);
      break;
    }
    case plPenWidth: {
      const int w = static_cast<int>(std::clamp<int64_t>(value, 0, 1000));
      const int cx = (rect.Left + rect.Right) / 2;
      canvas.Pen()->SetColor(clBlack);
      canvas.Pen()->SetWidth(1);
      // Wide pens are shown as an outline, widths 1 to 15 as a filled dot, and width 0 leaves the
      // item empty.
      if (w > 15) {
        canvas.Brush()->SetStyle(bsClear);
        canvas.Ellipse(cx - w / 2, midY - w / 2, cx + w / 2, midY + w / 2);
        canvas.Brush()->SetStyle(bsSolid);
      } else if (w > 0) {
        canvas.Brush()->SetColor(clBlack);
        canvas.Pen()->SetStyle(psClear);
        // The far sides are counted from the near ones, so the halving loses nothing: for w = 5
        // the box runs from cx - 2 to cx + 4, w + 1 across.
        canvas.Ellipse(cx - w / 2, midY - w / 2, cx - w / 2 + w + 1, midY - w / 2 + w + 1);
        canvas.Pen()->SetStyle(psSolid);
      }
      break;
    }
  }
}

void MakePropertyList(TComboBox& box, const QStringList& items, TPropertyItemLook look,
                      std::function<int64_t()> currentValue) {
  box.SetStyle(csOwnerDrawFixed);
  box.SetItems(items);
  // currentValue is copied into the handler and asked again at each drawing, so the mark follows
  // the value without the list being rebuilt. Whatever it captures must live as long as the
  // handler does.
  box.OnDrawItem = [&box, look, currentValue](TWinControl*, int index, TRect rect, TOwnerDrawState) {
    const QStringList texts = box.Items();
    if (index < 0 || index >= texts.size()) return;
    const int64_t value = ListItemValue(texts[index]);
    DrawPropertyItem(*box.Canvas(), rect, value, currentValue && currentValue() == value, look);
  };
}
