// The GUI layout's file readers' fuzz harness in the normal suite: its seeds (a
// layout of two components, written by the layout's own writer, for appending
// and for naming) are the files of its seed folder, read whole, and junk made
// from each keeps every guarantee of the harness.

#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/gui_layout_fuzz_target.h"

#include <gtest/gtest.h>

#include <QFile>

namespace gui_layout_fuzz_test {

TEST(GuiLayoutFuzz, TheSeedFolderHoldsWhatTheWriterWrites) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/gui_layout"), gui_layout_fuzz::Seeds());
}

TEST(GuiLayoutFuzz, EachSeedReadsWholeAndJunkKeepsTheGuarantees) {
  using namespace gui_layout_fuzz;
  ExpectSeedsAndTheirJunkKeepTheGuarantees(ReadGuiLayoutOnce, Seeds(), 0x6A1u, 150, [](uint8_t,
                                                                                      const QByteArray& body) {
    TGLGuiLayout layout(nullptr);
    const QString path = ScratchPath("whole.layout");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(body);
    file.close();
    layout.LoadFromFile(path);
    EXPECT_EQ(layout.GuiComponents()->Count(), 2);
    const TGLGuiComponent* panel = layout.GuiComponents()->FindItem(QStringLiteral("Panel"));
    const TGLGuiComponent* button = layout.GuiComponents()->FindItem(QStringLiteral("Button"));
    EXPECT_TRUE(panel && panel->Elements()->Count() == 2);
    EXPECT_TRUE(button && button->Elements()->Items(0)->Align() == GLAlBorder);
    return true;
  });
}

}  // namespace gui_layout_fuzz_test
