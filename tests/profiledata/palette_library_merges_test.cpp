// Two processes saving palettes into one palette library at the same time, as
// both programs do: each palette goes behind what the library holds when it
// is saved, and none of either is lost.

#include "profiledata/palette_stream.h"
#include "profiledata/palette_stream_library.h"
#include "platform/rtl/streams.h"
#include "tests/support/merging_peers.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace palette_library_merges_test {

constexpr int kPalettes = 200;

// Palette i of a program: its own colours, so that every palette of both is
// told apart by its bytes.
std::vector<TPalettePoint> Palette(int program, int i) {
  return {{0, program << 16 | i}, {128, 0x7F7F7F}, {256, i}};
}

QByteArray StreamOf(const std::vector<TPalettePoint>& points) {
  TMemoryStream stream;
  WritePaletteStream(stream, points);
  return stream.Bytes();
}

void SavePalettes(const QStringList& role) {
  const QString& file = role[1];
  const int program = role[2].toInt();
  merging_peers::AwaitGo();
  for (int i = 0; i < kPalettes; ++i) {
    try {
      const int64_t position = AppendPaletteToLibrary(file, Palette(program, i));
      merging_peers::Report(QStringLiteral("ok %1 %2").arg(i).arg(position));
    } catch (const std::exception& e) {
      merging_peers::Report(QStringLiteral("refused %1 %2").arg(i).arg(QString::fromLocal8Bit(e.what())));
    }
  }
}

TEST(PaletteLibraryMerges, TwoProcessesSavingPalettesIntoOneLibraryKeepEveryPaletteOfBoth) {
  if (const QStringList role = merging_peers::Role(); !role.isEmpty()) return SavePalettes(role);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("palset"));
  std::vector<std::unique_ptr<merging_peers::TPeer>> peers;
  ASSERT_NO_FATAL_FAILURE(merging_peers::RunTogether(
      QStringLiteral("PaletteLibraryMerges.TwoProcessesSavingPalettesIntoOneLibraryKeepEveryPaletteOfBoth"),
      {{QStringLiteral("palettes"), file, QStringLiteral("1")},
       {QStringLiteral("palettes"), file, QStringLiteral("2")}},
      peers));

  QFile read(file);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  const QByteArray library = read.readAll();
  const std::vector<QByteArray> streams = SplitPaletteStreams(library);
  EXPECT_EQ(streams.size(), 2u * kPalettes);
  for (int program = 1; program <= 2; ++program) {
    SCOPED_TRACE(program);
    const QStringList reported =
        peers[static_cast<size_t>(program - 1)]->Lines().filter(QRegularExpression(QStringLiteral("^(ok|refused) ")));
    ASSERT_EQ(reported.size(), kPalettes);
    // Each program's palettes in the order it saved them, wherever the
    // other's fell between them.
    size_t next = 0;
    int missing = 0;
    // Nothing is removed, so a palette stays where it was put.
    int misplaced = 0;
    QStringList refused;
    for (int i = 0; i < kPalettes; ++i) {
      const QByteArray own = StreamOf(Palette(program, i));
      const QStringList fields = reported[i].split(u' ');
      if (fields[0] != u"ok") refused << reported[i];
      if (fields[0] == u"ok" && library.mid(fields.value(2).toLongLong(), own.size()) != own) ++misplaced;
      const auto at = std::find(streams.begin() + static_cast<std::ptrdiff_t>(next), streams.end(), own);
      if (at == streams.end())
        ++missing;
      else
        next = static_cast<size_t>(at - streams.begin()) + 1;
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    EXPECT_EQ(misplaced, 0) << "palettes not where the save said";
    EXPECT_EQ(missing, 0) << "palettes of " << kPalettes << " lost or out of order";
  }
}

// While the other program's change of the library does not end, a palette
// saved or deleted here waits, then fails as a write and changes nothing.
TEST(PaletteLibraryMerges, AChangeTheOtherProgramKeepsOutFailsAndChangesNothing) {
  if (const QStringList role = merging_peers::Role(); !role.isEmpty()) return merging_peers::HoldMergeLock(role[1]);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("palset"));
  AppendPaletteToLibrary(file, Palette(1, 0));
  AppendPaletteToLibrary(file, Palette(1, 1));
  const QByteArray before = StreamOf(Palette(1, 0)) + StreamOf(Palette(1, 1));
  std::unique_ptr<merging_peers::TPeer> holder;
  ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(
      QStringLiteral("PaletteLibraryMerges.AChangeTheOtherProgramKeepsOutFailsAndChangesNothing"), file, holder));
  const merging_peers::TMergeLockPatience patience(std::chrono::milliseconds(1000));
  EXPECT_THROW(AppendPaletteToLibrary(file, Palette(1, 2)), EFCreateError);
  EXPECT_EQ(RemovePaletteFromLibrary(file, SplitPaletteStreams(before), 1), prWriteFailed);
  QFile read(file);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.readAll(), before);
}

}  // namespace palette_library_merges_test
