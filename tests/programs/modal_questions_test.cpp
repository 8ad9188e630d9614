// The questions a modal window raises take the user's answer: the real
// Talvorn3 on a virtual X server with a window manager that hands the focus
// around in its own time (openbox), its GPR Settings window (a modal window)
// saving settings and a preset onto files that are there already. The replace
// question is answered by Return, a click on No and a click on Yes, each
// delivered by the X server: the box goes, No keeps the file as it was, Yes
// writes the settings.

#include "tests/programs/managed_program_fixture.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <vector>

namespace modal_questions_test {

using virtual_display::WaitFor;

const QString kSaveDialog = QStringLiteral("Save current settings");

QByteArray Bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

bool WriteBytes(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A button of a box, in the box's own coordinates.
struct TButtonPlace {
  int X = 0, Y = 0;
};

class ModalQuestions : public programs_test_support::TManagedProgramTest {
protected:
  void SetUp() override { StartManagedDisplay(/*keepScreen=*/true); }

  // The save dialog, once the settings window's File menu gave the item
  // `downs` places below its first one.
  QString SaveDialogFromMenu(const QString& settings, int downs) {
    QStringList keys{QStringLiteral("alt"), QStringLiteral("Down")};
    for (int i = 0; i < downs; ++i) keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    QString dialog;
    virtual_display::ActUntil(
        [&] { return Keys(settings, keys); },
        [&] { return !(dialog = WaitWindow(kSaveDialog, std::chrono::seconds(0))).isEmpty(); },
        std::chrono::seconds(4));
    return dialog;
  }

  // The name typed into the save dialog, and Return.
  bool GiveName(const QString& dialog, const QString& name) const {
    return Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}) &&
           Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), name}) &&
           Keys(dialog, {QStringLiteral("Return")});
  }

  // The box's buttons, left to right, as the screen shows them: the runs of
  // the row through them that differ from the box's background.
  std::vector<TButtonPlace> Buttons(const QString& box) {
    const programs_test_support::TGeometry size = Geometry(box);
    // Where the box's own corner is on the screen (the window manager's frame
    // lies around it).
    QByteArray where;
    const QString corner = QStringLiteral("0");
    if (!Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), box, corner, corner}) ||
        !Xdo({QStringLiteral("getmouselocation"), QStringLiteral("--shell")}, &where))
      return {};
    int left = 0, top = 0;
    for (const QByteArray& line : where.split('\n')) {
      if (line.startsWith("X=")) left = line.mid(2).toInt();
      if (line.startsWith("Y=")) top = line.mid(2).toInt();
    }
    const virtual_display::TScreenPixels screenNow = screen->Screen();
    if (screenNow.Width < left + size.Width || screenNow.Height < top + size.Height || size.Height < 60) return {};
    const auto pixel = [&](int x, int y) {
      return screenNow.Rgb[static_cast<size_t>(top + y) * static_cast<size_t>(screenNow.Width) +
                           static_cast<size_t>(left + x)];
    };
    std::vector<TButtonPlace> best;
    std::vector<int> bestRows;
    for (int y = size.Height - 8; y > size.Height - 60; --y) {
      const uint32_t background = pixel(size.Width - 2, y);
      std::vector<TButtonPlace> found;
      int start = -1;
      for (int x = 0; x <= size.Width - 2; ++x) {
        const bool face = x < size.Width - 2 && pixel(x, y) != background;
        if (face && start < 0) start = x;
        if (!face && start >= 0) {
          if (x - start >= 40 && x - start <= 200) found.push_back({(start + x) / 2, y});
          start = -1;
        }
      }
      if (found.size() > best.size()) {
        best = found;
        bestRows = {y};
      } else if (!found.empty() && found.size() == best.size()) {
        bestRows.push_back(y);
      }
    }
    // The middle of the rows that cross every button.
    const int middle = bestRows.empty() ? 0 : bestRows[bestRows.size() / 2];
    for (TButtonPlace& place : best) place.Y = middle;
    return best;
  }

  // A click on the box's button `index` (left to right) of `count`.
  bool ClickButton(const QString& box, size_t index, size_t count) {
    std::vector<TButtonPlace> places;
    if (!WaitFor([&] { return (places = Buttons(box)).size() == count; }, kPatience)) return false;
    return ClickAt(box, places[index].X, places[index].Y);
  }

  enum TAnswer { aReturn, aNo, aYes };
  static const char* Name(TAnswer answer) {
    return answer == aReturn ? "Return" : answer == aNo ? "a click on No" : "a click on Yes";
  }
  // Yes stands left of No.
  bool Answer(const QString& box, TAnswer answer) {
    if (answer == aReturn) return Keys(box, {QStringLiteral("Return")});
    return ClickButton(box, answer == aYes ? 0 : 1, 2);
  }
};

TEST_F(ModalQuestions, TheSettingsWindowsReplaceQuestionsTakeReturnAndClicksOnNoAndYes) {
  radarsim::TSimConfig unit;
  unit.TraceLimit = 1;
  unit.DeviceType = 8;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());
  const QString data = StartTalvorn3Creating(sim.Port());
  ASSERT_FALSE(data.isEmpty());
  ASSERT_TRUE(program.waitForStarted(kPatienceMs));
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience)) << "never connected";
  const QString caption = QStringLiteral("GPR Settings, Profile: ") + data + QStringLiteral("line_1.dezo");
  const QString settings = OpenTalvorn3Settings(caption);
  ASSERT_FALSE(settings.isEmpty()) << "GPR Settings did not open";

  // File > Save Settings (third item) under a new name: what the settings
  // are, written without a question.
  const QString fresh = data + QStringLiteral("fresh.bstt");
  {
    const QString dialog = SaveDialogFromMenu(settings, 2);
    ASSERT_FALSE(dialog.isEmpty()) << "Save Settings showed no save dialog";
    ASSERT_TRUE(GiveName(dialog, fresh));
    ASSERT_TRUE(WaitGone(kSaveDialog));
  }
  QByteArray settingsBytes;
  // The file is put in place whole.
  ASSERT_TRUE(WaitFor(
      [&] {
        settingsBytes = Bytes(fresh);
        return settingsBytes.size() > 100;
      },
      kPatience))
      << "Save Settings wrote no file";

  // Save Settings onto a file that is there: "... already exists. Do you want
  // to replace it?". No and Return show the dialog again, and Escape leaves it.
  const QString existing = data + QStringLiteral("existing.bstt");
  const QByteArray old("settings of another survey");
  ASSERT_TRUE(WriteBytes(existing, old));
  for (const TAnswer answer : {aReturn, aNo, aYes}) {
    SCOPED_TRACE(std::string("Save Settings answered by ") + Name(answer));
    const QString dialog = SaveDialogFromMenu(settings, 2);
    ASSERT_FALSE(dialog.isEmpty()) << "Save Settings showed no save dialog";
    ASSERT_TRUE(GiveName(dialog, existing));
    const QString box = WaitWindow(QStringLiteral("Warning"));
    ASSERT_FALSE(box.isEmpty()) << "no replace question";
    ASSERT_TRUE(Answer(box, answer));
    ASSERT_TRUE(WaitGone(QStringLiteral("Warning"))) << "the question took no answer";
    if (answer == aYes) {
      EXPECT_TRUE(WaitFor([&] { return Bytes(existing) == settingsBytes; }, kPatience))
          << "Yes did not write the settings";
    } else {
      const QString again = WaitWindow(kSaveDialog);
      ASSERT_FALSE(again.isEmpty()) << "the save dialog did not come back";
      ASSERT_TRUE(Keys(again, {QStringLiteral("Escape")}));
      ASSERT_TRUE(WaitGone(kSaveDialog));
      EXPECT_EQ(Bytes(existing), old) << "the file was not kept";
    }
  }

  // File > Save Preset (fourth item): the presets folder, the radar's type in
  // front of the name. A first preset shows the names and what a preset's
  // files hold.
  const QDir presets(folder.filePath(QStringLiteral("setofpresets")));
  {
    const QString dialog = SaveDialogFromMenu(settings, 3);
    ASSERT_FALSE(dialog.isEmpty()) << "Save Preset showed no save dialog";
    ASSERT_TRUE(GiveName(dialog, QStringLiteral("probe")));
    ASSERT_TRUE(WaitGone(kSaveDialog));
  }
  QString typeField;
  ASSERT_TRUE(WaitFor(
      [&] {
        const QStringList chains = presets.entryList({QStringLiteral("*probe.bstcl")}, QDir::Files);
        if (chains.size() != 1) return false;
        typeField = chains[0].chopped(QStringLiteral("probe.bstcl").size());
        return presets.exists(typeField + QStringLiteral("probe.bstt"));
      },
      kPatience))
      << "Save Preset wrote no preset";
  ASSERT_TRUE(WaitFor([&] { return Bytes(presets.filePath(typeField + QStringLiteral("probe.bstcl"))).size() > 0; },
                      kPatience));
  const QByteArray presetBytes = Bytes(presets.filePath(typeField + QStringLiteral("probe.bstt")));
  const QByteArray chainBytes = Bytes(presets.filePath(typeField + QStringLiteral("probe.bstcl")));
  ASSERT_EQ(presetBytes, settingsBytes) << "a preset holds the settings";

  // Another's preset p1, both files: "Saving p1.bstt writes over these files ...".
  const QString p1 = presets.filePath(typeField + QStringLiteral("p1.bstt"));
  const QString p1Chain = presets.filePath(typeField + QStringLiteral("p1.bstcl"));
  const QByteArray oldPreset("another preset"), oldChain("another chain");
  ASSERT_TRUE(WriteBytes(p1, oldPreset));
  ASSERT_TRUE(WriteBytes(p1Chain, oldChain));
  for (const TAnswer answer : {aReturn, aNo, aYes}) {
    SCOPED_TRACE(std::string("Save Preset answered by ") + Name(answer));
    const QString dialog = SaveDialogFromMenu(settings, 3);
    ASSERT_FALSE(dialog.isEmpty()) << "Save Preset showed no save dialog";
    ASSERT_TRUE(GiveName(dialog, QStringLiteral("p1")));
    const QString box = WaitWindow(QStringLiteral("Confirm"));
    ASSERT_FALSE(box.isEmpty()) << "no replace question";
    ASSERT_TRUE(Answer(box, answer));
    ASSERT_TRUE(WaitGone(QStringLiteral("Confirm"))) << "the question took no answer";
    if (answer == aYes) {
      EXPECT_TRUE(WaitFor([&] { return Bytes(p1) == presetBytes && Bytes(p1Chain) == chainBytes; }, kPatience))
          << "Yes did not write the preset";
    } else {
      // Nothing follows a No: the settings window takes the next command.
      EXPECT_EQ(Bytes(p1), oldPreset) << "the preset was not kept";
      EXPECT_EQ(Bytes(p1Chain), oldChain) << "the chain was not kept";
    }
  }

  // The settings window takes input again: Escape closes it.
  ASSERT_TRUE(Keys(settings, {QStringLiteral("Escape")}));
  EXPECT_TRUE(WaitGone(caption)) << "GPR Settings did not close";
  EXPECT_EQ(program.state(), QProcess::Running);
}

}  // namespace modal_questions_test
