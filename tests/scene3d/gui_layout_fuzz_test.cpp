// The GUI layout's file readers' fuzz harness in the normal suite: its seeds (a
// layout of two components, written by the layout's own writer, for appending
// and for naming) are the files of its seed folder, read whole, and junk made
// from each keeps every guarantee of the harness.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/gui_layout_fuzz_target.h"

#include <gtest/gtest.h>

namespace gui_layout_fuzz_test {

TEST(GuiLayoutFuzz, TheSeedFolderHoldsWhatTheWriterWrites) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/gui_layout"), gui_layout_fuzz::Seeds());
}

TEST(GuiLayoutFuzz, EachSeedReadsWholeAndJunkKeepsTheGuarantees) {
  using namespace gui_layout_fuzz;
  uint32_t random = 0x6A1u;
  for (const auto& [name, seed] : Seeds()) {
    SCOPED_TRACE(name.toStdString());
    const auto selector = static_cast<uint8_t>(seed[0]);
    const QByteArray body = seed.mid(1);
    EXPECT_EQ(RunWithSelector(ReadGuiLayoutOnce, selector, body), std::string());
    TGLGuiLayout layout(nullptr);
    const QString path = ScratchPath("whole.layout");
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(body);
    }
    layout.LoadFromFile(path);
    ASSERT_EQ(layout.GuiComponents()->Count(), 2);
    EXPECT_EQ(layout.GuiComponents()->FindItem(QStringLiteral("Panel"))->Elements()->Count(), 2);
    EXPECT_EQ(layout.GuiComponents()->FindItem(QStringLiteral("Button"))->Elements()->Items(0)->Align(), GLAlBorder);

    for (const QByteArray& input : JunkInputs(body, ++random, 150)) {
      const std::string broken = RunWithSelector(ReadGuiLayoutOnce, selector, input);
      ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
    }
  }
}

}  // namespace gui_layout_fuzz_test
