// Saves that write files beside the one the user named: a window of several
// channels saved under a ".dezo" name writes one record and one tool chain a
// channel ("t_0.dezo", "t_0.tls", ...) and never the name itself; a profile
// and a container take their tool chain along (".tls", ".btls"). Files of
// those names that another save left there are asked about in one question
// that names them all; No leaves every byte and writes nothing, Yes writes
// them all, and a later Save writes the same files again without asking. With
// nobody to ask (a termination signal) they are not written over: the work
// goes under a free name beside, and the standard error says where.

#include "acquisition/main_form.h"

#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/disk_stamp.h"
#include "profiledata/tool_chain_format.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>
#include <optional>
#include <vector>

namespace files_beside_save_test {

using frn_fixture::ReadFile;
using frn_fixture::WriteFile;

// The raw block of the one record a single-channel file holds.
QByteArray RecordRaw(const QString& path) {
  const QByteArray bytes = ReadFile(path);
  if (bytes.size() < 12) return {};
  const record_fixtures::TParsedHeader h = record_fixtures::ParseWgpr42(bytes);
  return bytes.mid(h.headerEnd, static_cast<qsizetype>(h.recordEnd) - h.headerEnd);
}

class FilesBesideSave : public TMainWindowTest {
protected:
  // A container of three channels of 30, 25 and 20 traces, each channel's
  // samples its own, built from the layout; its records' raw blocks in
  // channel order.
  QString ThreeChannelContainer(const QString& name) {
    frn_fixture::TContainerFields c;
    c.comment = QStringLiteral("three channels");
    const int traces[] = {30, 25, 20};
    for (int ch = 0; ch < 3; ++ch) {
      record_fixtures::TRecordFields f = frn_fixture::ChannelFields(0, 30000 * ch, 0, traces[ch]);
      for (qsizetype i = 0; i + 3 < f.raw.size(); i += 4) f.raw[i + 1] = static_cast<char>(ch * 16 + 5);
      channelRaw.push_back(f.raw);
      c.records.push_back(f);
    }
    const QString path = data + name;
    EXPECT_TRUE(WriteFile(path, c.Build()));
    return path;
  }
  TView2DForm* Opened(const QString& path) {
    MainWindow->OpenFiles({path});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    TDialogScript::Reset();
    return window;
  }
  // Other recordings and chains under the names given: their bytes by path.
  std::map<QString, QByteArray> Others(const QStringList& names) {
    std::map<QString, QByteArray> others;
    for (const QString& name : names) {
      const QString path = data + name;
      const QByteArray bytes = name.endsWith(QStringLiteral(".dezo"))
                                   ? record_fixtures::PlainRecord(3 + static_cast<int>(others.size()))
                                   : QByteArray("another chain ") + name.toLatin1();
      EXPECT_TRUE(WriteFile(path, bytes));
      others[path] = bytes;
    }
    return others;
  }
  // File > Save As with `typed` in the dialog, the question (when one is
  // asked) answered with `answer`.
  static bool SaveAs(const QString& typed, std::optional<int> answer) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{typed}});
    if (answer) TDialogScript::QueueAnswer(*answer);
    return MainWindow->SaveAsActionExecute();
  }
  static std::vector<TShownDialog> Boxes() {
    std::vector<TShownDialog> boxes;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) boxes.push_back(shown);
    return boxes;
  }
  QStringList DataFiles() const {
    return QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  std::vector<QByteArray> channelRaw;
};

TEST_F(FilesBesideSave, ChannelFilesOfAnotherSaveAreAskedAboutAndNoWritesNothing) {
  TView2DForm* window = Opened(ThreeChannelContainer(QStringLiteral("c.frn")));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetCountChannalWithData(), 3);
  const QStringList names{QStringLiteral("t_0.dezo"), QStringLiteral("t_0.tls"), QStringLiteral("t_1.dezo"),
                          QStringLiteral("t_1.tls"),  QStringLiteral("t_2.dezo"), QStringLiteral("t_2.tls")};
  const std::map<QString, QByteArray> others = Others(names);
  const QStringList before = DataFiles();
  const QString caption = window->Caption();
  const QString question =
      QStringLiteral("Saving t.dezo writes over these files, which are there already and which this program did not "
                     "read or write:\r\n") +
      names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.");

  EXPECT_FALSE(SaveAs(data + QStringLiteral("t.dezo"), mrNo));
  ASSERT_EQ(Boxes().size(), 1u) << "one question, and no word after the No";
  EXPECT_EQ(Boxes()[0].Text, question);
  EXPECT_EQ(Boxes()[0].Buttons, mbYesNo);
  EXPECT_EQ(Boxes()[0].DefaultResult, mrNo) << "Enter keeps the files";
  for (const auto& [path, bytes] : others) EXPECT_EQ(ReadFile(path), bytes) << path.toStdString();
  EXPECT_EQ(DataFiles(), before) << "nothing written, not even a temporary file";
  EXPECT_EQ(window->Caption(), caption);

  TDialogScript::Reset();
  ASSERT_TRUE(SaveAs(data + QStringLiteral("t.dezo"), mrYes));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, question);
  for (int ch = 0; ch < 3; ++ch) {
    const QString record = data + QStringLiteral("t_%1.dezo").arg(ch);
    EXPECT_EQ(RecordRaw(record), channelRaw[static_cast<size_t>(ch)]) << "channel " << ch << " reads back";
    EXPECT_TRUE(ReadFile(ChangeFileExt(record, QStringLiteral(".tls"))).startsWith(ToolChainMagic)) << ch;
  }
  EXPECT_FALSE(FileExists(data + QStringLiteral("t.dezo"))) << "the name itself holds no channel";
  // The window keeps the name chosen, which its Save writes again; the recent
  // files name the records on disk.
  EXPECT_EQ(window->Caption(), data + QStringLiteral("t.dezo"));
  ASSERT_FALSE(MainWindow->Settings.History.isEmpty());
  EXPECT_EQ(MainWindow->Settings.History.first(), data + QStringLiteral("t_0.dezo"));
  EXPECT_FALSE(MainWindow->Settings.History.contains(data + QStringLiteral("t.dezo")));

  // Save writes the same files again: the window wrote them, nothing to ask.
  std::map<QString, TDiskStamp> written;
  for (const QString& name : names) written[data + name] = TDiskStamp::Of(data + name);
  TDialogScript::Reset();
  window->GetView2DByIndx(1)->SetNeedForSave(true);
  ASSERT_TRUE(MainWindow->SaveActionExecute());
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].Text.toStdString();
  for (int ch = 0; ch < 3; ++ch) {
    const QString record = data + QStringLiteral("t_%1.dezo").arg(ch);
    EXPECT_NE(TDiskStamp::Of(record), written[record]) << "written again: " << ch;
    EXPECT_EQ(RecordRaw(record), channelRaw[static_cast<size_t>(ch)]) << ch;
  }
}

// Save As of several channels under the name of another profile: the save
// writes the channels' files and not that name, so the dialog does not ask
// about it and it keeps its bytes. The window keeps the name for its saves,
// but it is not that profile's window: File > Open of the name shows the
// profile itself, and a Save of the window's changed chain writes each
// channel's chain, not one beside channel 0's record that nothing reads.
TEST_F(FilesBesideSave, SeveralChannelsSavedUnderAnotherProfilesNameLeaveThatProfileAlone) {
  TView2DForm* window = Opened(ThreeChannelContainer(QStringLiteral("c.frn")));
  ASSERT_NE(window, nullptr);
  const QString profile = data + QStringLiteral("t.dezo");
  const QByteArray another = record_fixtures::PlainRecord(7);
  ASSERT_TRUE(WriteFile(profile, another));

  ASSERT_TRUE(SaveAs(profile, std::nullopt));
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].Text.toStdString();
  EXPECT_EQ(ReadFile(profile), another);
  for (int ch = 0; ch < 3; ++ch)
    EXPECT_EQ(RecordRaw(data + QStringLiteral("t_%1.dezo").arg(ch)), channelRaw[static_cast<size_t>(ch)]) << ch;

  MainWindow->OpenFiles({profile});
  TView2DForm* opened = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(opened, window) << "the profile opens in a window of its own";
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetCountChannalWithData(), 1);
  EXPECT_EQ(opened->GetView2DByIndx(0)->NumTraces(), 7);

  TDialogScript::Reset();
  MainWindow->SetActiveRadargramWindow(window);
  TView2DFormProbe::ToolChain(*window).TlsNeedForSave = true;
  std::map<QString, TDiskStamp> chains;
  for (int ch = 0; ch < 3; ++ch) {
    const QString chain = data + QStringLiteral("t_%1.tls").arg(ch);
    chains[chain] = TDiskStamp::Of(chain);
  }
  ASSERT_TRUE(MainWindow->SaveActionExecute());
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].Text.toStdString();
  EXPECT_FALSE(FileExists(data + QStringLiteral("t_0.btls")));
  for (const auto& [chain, stamp] : chains) {
    EXPECT_NE(TDiskStamp::Of(chain), stamp) << "written: " << chain.toStdString();
    EXPECT_TRUE(ReadFile(chain).startsWith(ToolChainMagic)) << chain.toStdString();
  }
  EXPECT_EQ(ReadFile(profile), another);
}

// A profile and a container take their tool chain along to the new name; a
// chain there that the window did not read or write is another profile's.
TEST_F(FilesBesideSave, AChainBesideTheNewNameIsAskedAboutAndNoKeepsItsBytes) {
  struct TCase {
    const char* what;
    QString opened;  // empty: the three-channel container
    QString typed, chain;
  };
  const TCase cases[] = {
      {"a profile", QStringLiteral("p.dezo"), QStringLiteral("q.dezo"), QStringLiteral("q.tls")},
      {"a container", QString(), QStringLiteral("d.frn"), QStringLiteral("d.btls")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow->CloseAllChilds();
    QString source;
    if (c.opened.isEmpty()) {
      source = ThreeChannelContainer(QStringLiteral("c.frn"));
    } else {
      source = data + c.opened;
      ASSERT_TRUE(WriteFile(source, record_fixtures::PlainRecord(12)));
    }
    TView2DForm* window = Opened(source);
    ASSERT_NE(window, nullptr);
    const QString target = data + c.typed;
    const QString chain = data + c.chain;
    const QByteArray foreign("a chain of another profile");
    ASSERT_TRUE(WriteFile(chain, foreign));
    const QString question =
        QStringLiteral("Saving %1 writes over these files, which are there already and which this program did not "
                       "read or write:\r\n%2\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.")
            .arg(c.typed, c.chain);

    EXPECT_FALSE(SaveAs(target, mrNo));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, question);
    EXPECT_EQ(ReadFile(chain), foreign);
    EXPECT_FALSE(FileExists(target)) << "the profile is not written beside another's chain";

    TDialogScript::Reset();
    ASSERT_TRUE(SaveAs(target, mrYes));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, question);
    EXPECT_TRUE(FileExists(target));
    EXPECT_TRUE(ReadFile(chain).startsWith(c.opened.isEmpty() ? ToolChainFrnMagic : ToolChainMagic));

    // Opened again, the chain read with the profile is the window's own: its
    // Save writes over it without a question.
    MainWindow->CloseAllChilds();
    TView2DForm* again = Opened(target);
    ASSERT_NE(again, nullptr);
    again->GetView2DByIndx(0)->SetNeedForSave(true);
    const TDiskStamp chainBefore = TDiskStamp::Of(chain);
    ASSERT_TRUE(MainWindow->SaveActionExecute());
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].Text.toStdString();
    EXPECT_NE(TDiskStamp::Of(chain), chainBefore) << "the chain was written";
    MainWindow->CloseAllChilds();
    QFile::remove(target);
    QFile::remove(chain);
  }
}

// Closing a window whose chain changed: Yes to saving its tools saves the
// window and then the chain alone. A chain of another profile that appeared
// beside it since it was opened is asked about in both, and No keeps it.
TEST_F(FilesBesideSave, TheChainSavedAtCloseAsksAboutAChainItDidNotRead) {
  const QString profile = data + QStringLiteral("p.dezo");
  ASSERT_TRUE(WriteFile(profile, record_fixtures::PlainRecord(12)));
  TView2DForm* window = Opened(profile);
  ASSERT_NE(window, nullptr);
  const QString chain = data + QStringLiteral("p.tls");
  const QByteArray foreign("a chain another program wrote");
  ASSERT_TRUE(WriteFile(chain, foreign));
  TView2DFormProbe::ToolChain(*window).TlsNeedForSave = true;
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_FALSE(window->CheckForTlsSave()) << "the window stays open";
  const QString question = QStringLiteral(
      "Saving p.dezo writes over these files, which are there already and which this program did not read or "
      "write:\r\np.tls\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.");
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Save tools for the %1 file before closed?").arg(profile));
  EXPECT_EQ(Boxes()[1].Text, question) << "the window's save";
  EXPECT_EQ(Boxes()[2].Text, question) << "the chain alone";
  EXPECT_EQ(ReadFile(chain), foreign);
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*window).TlsNeedForSave);

  // A termination signal: the chain goes beside, and the standard error says where.
  TDialogScript::Reset();
  TStderrCapture capture(program.path() + QStringLiteral("/stderr.txt"));
  EXPECT_TRUE(window->KeepToolChainUnattended());
  const QStringList kept = capture.LinesWith(QStringLiteral("The set of tools for"));
  capture.Restore();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(chain), foreign);
  EXPECT_TRUE(ReadFile(data + QStringLiteral("p_2.tls")).startsWith(ToolChainMagic));
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept[0].endsWith(QStringLiteral("The set of tools for %1 was written to %2.")
                                   .arg(chain, data + QStringLiteral("p_2.tls"))))
      << kept[0].toStdString();
}

// A termination signal: nobody to ask. The channels' files another program
// put where the window's records were are not written over; the records go
// under the next free name beside, and the standard error says so and where.
TEST_F(FilesBesideSave, WithNobodyToAskTheChannelsGoUnderAFreeNameBeside) {
  TView2DForm* window = Opened(ThreeChannelContainer(QStringLiteral("c.frn")));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SaveAs(data + QStringLiteral("t.dezo"), std::nullopt));
  ASSERT_TRUE(Boxes().empty()) << "nothing there yet";
  // Another program puts its recording in channel 1's place.
  const QByteArray foreign = record_fixtures::PlainRecord(4);
  ASSERT_TRUE(QFile::remove(data + QStringLiteral("t_1.dezo")));
  ASSERT_TRUE(WriteFile(data + QStringLiteral("t_1.dezo"), foreign));
  window->GetView2DByIndx(2)->SetNeedForSave(true);
  TDialogScript::Reset();

  const QString log = program.path() + QStringLiteral("/stderr.txt");
  TStderrCapture capture(log);
  ASSERT_TRUE(MainWindow->KeepWindowUnattended(*window));
  const QStringList refused = capture.LinesWith(QStringLiteral("was not saved there"));
  const QStringList kept = capture.LinesWith(QStringLiteral("was written to"));
  capture.Restore();

  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(data + QStringLiteral("t_1.dezo")), foreign);
  ASSERT_EQ(refused.size(), 1) << refused.join(u'\n').toStdString();
  EXPECT_TRUE(refused[0].contains(data + QStringLiteral("t_1.dezo"))) << refused[0].toStdString();
  EXPECT_FALSE(refused[0].contains(QStringLiteral("t_0.dezo"))) << "its own files are not in the way";
  // The first of t, t_2, t_3 ... whose name and channel files are all free:
  // t's records are there, and "t_2.dezo" is channel 2's.
  QStringList beside;
  for (int ch = 0; ch < 3; ++ch) beside << data + QStringLiteral("t_3_%1.dezo").arg(ch);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept[0].endsWith(QStringLiteral("The unsaved profile of %1 was written to %2.")
                                   .arg(data + QStringLiteral("t.dezo"), beside.join(QStringLiteral(", ")))))
      << kept[0].toStdString();
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(RecordRaw(beside[ch]), channelRaw[static_cast<size_t>(ch)]) << ch;
    EXPECT_TRUE(FileExists(ChangeFileExt(beside[ch], QStringLiteral(".tls")))) << ch;
  }
  EXPECT_EQ(window->Caption(), data + QStringLiteral("t_3.dezo"));
}

}  // namespace files_beside_save_test
