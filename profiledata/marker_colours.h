#pragma once
// The marker colours both programs offer in their owner-drawn colour boxes: one
// list, so a colour chosen in one program is found in the other's box.
//
// Each item is "$" and six hexadecimal digits, the blue, green and red bytes of
// the colour ("$0000FF" is red). The list: "$4040FF" (the planning program's
// default), the six bright colours and their darker forms, three greys, a
// light/full/dark triple of each hue, a light-to-dark ramp of each hue, grey steps
// from "$EBEBEB" to "$0B0B0B", and "$0F1F1F" last; some colours occur more than
// once, "$4040FF" among them (in the red ramp).
//
// Every routine is pure; the lists are built once, on first use.

#include "platform/ui/control_types.h"

#include <QString>
#include <QStringList>

namespace marker_colours {

// The planning program's boxes show the whole list and start at its first item.
inline constexpr int kPlanMarkColorCount = 191;
const QStringList& PlanMarkColorItems();

// The acquisition program's boxes show the list without its first item, and its
// default-colour box starts at item 1 ("$FF0000").
inline constexpr int kMarkColorCount = 190;
inline constexpr int kDefaultMarkColorItem = 1;
const QStringList& MarkColorItems();

// The colour of an item text; fallback for a text that is no colour.
TColor MarkColorOfText(const QString& text, TColor fallback);
// The first of items whose colour equals color; -1 when none does.
int MarkColorIndex(const QStringList& items, TColor color);

}  // namespace marker_colours
