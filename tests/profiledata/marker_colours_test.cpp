// The marker colour list both programs' colour boxes show.

#include "profiledata/marker_colours.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace marker_colours_test {

namespace mc = marker_colours;

TEST(MarkerColours, ThePlanningBoxesStartWithTheNamedColoursAndTheirDefault) {
  const QStringList& items = mc::PlanMarkColorItems();
  // The size is asserted, not just expected, so that a short list ends the test before items are
  // taken from it by position.
  ASSERT_EQ(items.size(), 191);
  EXPECT_EQ(mc::kPlanMarkColorCount, 191);
  // The default comes first and the 15 named colours after it are those that open the acquisition
  // list, which explains 191 items against 190.
  EXPECT_EQ(items.mid(0, 16), (QStringList{"$4040FF", "$0000FF", "$FF0000", "$00FF00", "$00FFFF", "$FF00FF",
                                           "$FFFF00", "$00008F", "$8F0000", "$008F00", "$008F8F", "$8F008F",
                                           "$8F8F00", "$E0E0E0", "$C0C0C0", "$404040"}));
  // Then the light, full and dark red of the triples.
  EXPECT_EQ(items.mid(16, 3), (QStringList{"$C0C0FF", "$0000FF", "$000080"}));
  EXPECT_EQ(items.first(), "$4040FF") << "the first item is the default";
}

TEST(MarkerColours, TheAcquisitionBoxesStartAtRedAndEndWithTheGreySteps) {
  const QStringList& items = mc::MarkColorItems();
  ASSERT_EQ(items.size(), 190);
  EXPECT_EQ(mc::kMarkColorCount, 190);
  EXPECT_EQ(items.mid(0, 15), (QStringList{"$0000FF", "$FF0000", "$00FF00", "$00FFFF", "$FF00FF", "$FFFF00",
                                           "$00008F", "$8F0000", "$008F00", "$008F8F", "$8F008F", "$8F8F00",
                                           "$E0E0E0", "$C0C0C0", "$404040"}));
  // Here the default is an index into the list and not its first item. The text holds blue, green
  // and red bytes in that order, so "$FF0000" is blue.
  EXPECT_EQ(items.at(mc::kDefaultMarkColorItem), "$FF0000");
  EXPECT_EQ(items.last(), "$0F1F1F");
  // The grey steps: from "$EBEBEB" down to "$0B0B0B", each a grey darker than the
  // one before, just before the last item.
  const qsizetype lightest = items.lastIndexOf("$EBEBEB");
  // lastIndexOf gives -1 for a missing text, which would make the loop below start outside the
  // list.
  ASSERT_GT(lightest, 0);
  EXPECT_EQ(items.at(items.size() - 2), "$0B0B0B");
  // One above the largest two-digit hex value, so the first grey passes the comparison.
  int previous = 0x100;
  // The last item is left out because "$0F1F1F" is not a grey: its first byte differs from the
  // other two.
  for (qsizetype i = lightest; i < items.size() - 1; ++i) {
    const QString& item = items.at(i);
    EXPECT_TRUE(item.mid(1, 2) == item.mid(3, 2) && item.mid(3, 2) == item.mid(5, 2)) << item.toStdString();
    const int level = item.mid(1, 2).toInt(nullptr, 16);
    EXPECT_LT(level, previous) << item.toStdString();
    previous = level;
  }
}

TEST(MarkerColours, EveryColourOfOneProgramsBoxIsInTheOthers) {
  const QStringList& plan = mc::PlanMarkColorItems();
  const QStringList& acquisition = mc::MarkColorItems();
  const QRegularExpression form(QStringLiteral("^\\$[0-9A-F]{6}$"));
  // Sets compare membership only. "$0000FF" stands twice in the planning list, so neither the
  // sizes nor the positions of the two lists could be compared directly.
  const QSet<QString> inPlan(plan.begin(), plan.end());
  const QSet<QString> inAcquisition(acquisition.begin(), acquisition.end());
  for (const QString& item : plan) {
    EXPECT_TRUE(form.match(item).hasMatch()) << item.toStdString();
    EXPECT_TRUE(inAcquisition.contains(item)) << item.toStdString() << " is missing from the acquisition boxes";
  }
  for (const QString& item : acquisition)
    EXPECT_TRUE(inPlan.contains(item)) << item.toStdString() << " is missing from the planning boxes";
}

TEST(MarkerColours, TextsAndColoursConvertBothWays) {
  // The second argument is what comes back for a text that is no colour.
  EXPECT_EQ(mc::MarkColorOfText("$0000FF", -1), 0x0000FF);  // red: blue, green, red bytes
  EXPECT_EQ(mc::MarkColorOfText("$4040FF", -1), 0x4040FF);
  // The last text has seven digits, and its value 0x1000000 is one above the largest three-byte
  // colour.
  for (const char* notAColour : {"", "0000FF", "$", "$GG0000", "$1000000"})
    EXPECT_EQ(mc::MarkColorOfText(notAColour, 7), 7) << notAColour;

  // "none" stands before "$000000" on purpose: if an unreadable text counted as 0, looking up
  // black would give index 0 instead of 1. Looking up -1 likewise must not hit it through a
  // fallback value.
  const QStringList items{"none", "$000000", "$FF0000", "$FF0000"};
  EXPECT_EQ(mc::MarkColorIndex(items, 0xFF0000), 2) << "the first equal item";
  EXPECT_EQ(mc::MarkColorIndex(items, 0), 1) << "a text that is no colour matches nothing";
  EXPECT_EQ(mc::MarkColorIndex(items, -1), -1);
  EXPECT_EQ(mc::MarkColorIndex(items, 0x123456), -1);
}

}  // namespace marker_colours_test
