#pragma once
// The value lists the shape property panels and the default-properties dialog
// share (each item's text is its value), which item shows a value, and how
// each list's items are drawn: the program draws every item itself.
//
// User-interface thread only.

#include "platform/ui/control_types.h"
#include "platform/ui/graphics.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TCanvas;
class TComboBox;

// The 432 colours as "$" and six hexadecimal digits in the order blue, green,
// red (the toolkit's colour value: "$0000FF" is red): eight families of six
// shades, 48 greys from white to black, six blocks of three 16-step ramps
// (red, yellow, green, blue, cyan, magenta) and three further ramps.
const QStringList& ColorListItems();
constexpr int ColorListCount = 432;
// Pen styles "0".."5" (shape panel, dialog) or "0".."8" (all-shapes panel).
QStringList PenStyleItems(int last);
// Pen widths "0".."11".
QStringList PenWidthItems();
// Fill styles "0".."7".
QStringList FillStyleItems();

// The number an item's text stands for ("$" texts are hexadecimal); 0 for a
// text that is no number.
int64_t ListItemValue(const QString& text);
// The first item whose number equals value; item 0 when none does.
int ListIndexOfValue(const QStringList& items, int64_t value);
// Selects that item in the box.
void ShowListValue(TComboBox& box, int64_t value);
// The selected item's number; fallback when nothing is selected.
int64_t SelectedListValue(const TComboBox& box, int64_t fallback);

// The pale yellow that marks the item of the current value.
constexpr TColor CurrentValueMark = static_cast<TColor>(0xC0FFFF);

// What one list draws.
enum TPropertyListKind : uint8_t { plPenColor, plFillColor, plPenStyle, plFillStyle, plPenWidth };

struct TPropertyItemLook {
  TPropertyListKind Kind = plPenColor;
  // The all-shapes panel draws its colours plainer (a 2-pixel line, the whole
  // item filled) and marks no current value.
  bool Plain = false;
};

// Draws the item of value into rect; current marks it as the current value.
void DrawPropertyItem(TCanvas& canvas, const TRect& rect, int64_t value, bool current, TPropertyItemLook look);

// Makes box an owner-drawn list of items drawn as look says; currentValue
// gives the value marked (nullptr: none).
void MakePropertyList(TComboBox& box, const QStringList& items, TPropertyItemLook look,
                      std::function<int64_t()> currentValue);
