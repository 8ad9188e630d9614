// File > Save As by the name the user gives: a ".frn" name (in any letter
// case, or none typed, which the dialog's default extension makes ".frn")
// gets the container under that very name, starting with its header "FRN05",
// and the chain of every
// channel beside it (".btls"); another name gets single profile records with
// a chain each (".tls"). Whatever is written opens again through File > Open
// with every trace, from a one-channel recording, an opened single file and an
// opened container. The window and the recent files name the file written.

#include "acquisition/main_form.h"

#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace save_as_kinds_test {

constexpr int kTraces = 30;

QByteArray Head(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(5) : QByteArray();
}

// A channel's samples as the window holds them, trace after trace.
std::vector<int32_t> Samples(const T2Dview& store) {
  const int64_t n = store.NumTraces() * store.Settings()->GetLongTrace();
  const int32_t* raw = store.RawData.Data();
  return raw && n > 0 ? std::vector<int32_t>(raw, raw + n) : std::vector<int32_t>();
}

// What a window holds: each channel with traces.
std::vector<std::vector<int32_t>> Channels(const TView2DForm& window) {
  std::vector<std::vector<int32_t>> channels;
  for (int c = 0; c < window.GetCountChannalWithData(); ++c) channels.push_back(Samples(*window.GetView2DByIndx(c)));
  return channels;
}

class SaveAsKinds : public TMainWindowTest {
protected:
  // A new recording of one channel whose every sample differs.
  TView2DForm* Recorded() {
    MainWindow->CreateActionExecute();
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    T2Dview* first = window->GetView2DByIndx(0);
    std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()));
    for (int t = 0; t < kTraces; ++t) {
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = t * 1000 + static_cast<int32_t>(i) - 500;
      first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    }
    first->PackTraces();
    first->SetNeedForSave(true);
    return window;
  }

  // A single-channel file of `traces` traces of 16 samples.
  QString WriteRecord(const QString& name, int traces) const {
    const QString path = data + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record_fixtures::PlainRecord(traces));
    return path;
  }
  // The same, opened.
  TView2DForm* OpenedSingle(const QString& name, int traces) {
    MainWindow->OpenFiles({WriteRecord(name, traces)});
    return MainWindow->ActiveRadargramWindow();
  }

  // A container of two channels (the second with fewer traces), opened.
  TView2DForm* OpenedContainer() {
    TView2DForm* source = OpenedSingle(QStringLiteral("first.dezo"), kTraces);
    if (!source) return nullptr;
    EXPECT_TRUE(source->GetView2DByIndx(1)->LoadFromFile(WriteRecord(QStringLiteral("second.dezo"), kTraces - 7)));
    TView2DFormProbe::CountChannalView(*source) = 2;
    const QString frn = data + QStringLiteral("pair.frn");
    EXPECT_TRUE(source->WriteToFileToFRNChannals(frn));
    MainWindow->CloseAllChilds();
    MainWindow->OpenFiles({frn});
    return MainWindow->ActiveRadargramWindow();
  }

  // File > Save As with `typed` in the dialog.
  static bool SaveAs(const QString& typed) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{typed}});
    return MainWindow->SaveAsActionExecute();
  }

  // The file opened again through File > Open, in a window of its own.
  static std::vector<std::vector<int32_t>> Reopened(const QString& path) {
    MainWindow->CloseAllChilds();
    MainWindow->OpenFiles({path});
    const TView2DForm* window = MainWindow->ActiveRadargramWindow();
    return window ? Channels(*window) : std::vector<std::vector<int32_t>>();
  }
};

struct TCase {
  const char* what;
  QString typed;    // in the save dialog, without the folder
  QString written;  // the file written, without the folder
};

TEST_F(SaveAsKinds, AOneChannelRecordingIsAContainerUnderAFrnNameAndARecordUnderAnother) {
  const TCase cases[] = {
      {"a .frn name", QStringLiteral("rec_a.frn"), QStringLiteral("rec_a.frn")},
      {"a .FRN name", QStringLiteral("rec_b.FRN"), QStringLiteral("rec_b.FRN")},
      {"no extension typed", QStringLiteral("rec_c"), QStringLiteral("rec_c.frn")},
      {"a .dezo name", QStringLiteral("rec_d.dezo"), QStringLiteral("rec_d.dezo")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow->CloseAllChilds();
    TDialogScript::Reset();
    TView2DForm* window = Recorded();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(MainWindow->isActiveMDIChild_OneChannal());
    const std::vector<std::vector<int32_t>> recorded = Channels(*window);
    ASSERT_EQ(recorded.size(), 1u);

    ASSERT_TRUE(SaveAs(data + c.typed));
    const QString written = data + c.written;
    const bool container = SameFileExt(written, QStringLiteral(".frn"));
    EXPECT_EQ(Head(written) == QByteArray("FRN05"), container) << "the container's header";
    EXPECT_EQ(QFileInfo::exists(ChangeFileExt(written, QStringLiteral(".btls"))), container);
    EXPECT_EQ(QFileInfo::exists(ChangeFileExt(written, QStringLiteral(".tls"))), !container);
    if (c.typed != c.written) {
      EXPECT_FALSE(QFileInfo::exists(data + c.typed)) << "nothing under the name typed";
    }
    // The one profile file under that name: none beside it in another letter case.
    const QString base = ChangeFileExt(c.written, QString());
    EXPECT_EQ(QDir(data).entryList({base + QStringLiteral(".frn"), base + QStringLiteral(".dezo")}, QDir::Files),
              QStringList{c.written});
    EXPECT_EQ(window->Caption(), written);
    EXPECT_EQ(MainWindow->Settings.LastFile, c.written);
    for (const TShownDialog& d : TDialogScript::Shown()) EXPECT_EQ(d.Kind, dkSaveFile) << d.Text.toStdString();

    EXPECT_EQ(Reopened(written), recorded) << "File > Open reads every trace";
  }
}

TEST_F(SaveAsKinds, AnOpenedFileIsWrittenByTheNameChosen) {
  struct TOpenedCase {
    const char* what;
    bool fromContainer;
    QString typed;
    QStringList written;  // each file written, without the folder
  };
  const TOpenedCase cases[] = {
      {"a single file as .FRN", false, QStringLiteral("one.FRN"), {QStringLiteral("one.FRN")}},
      {"a single file as .dezo", false, QStringLiteral("one_again.dezo"), {QStringLiteral("one_again.dezo")}},
      {"a container as .frn", true, QStringLiteral("both.frn"), {QStringLiteral("both.frn")}},
      {"a container as .dezo", true, QStringLiteral("both.dezo"),
       {QStringLiteral("both_0.dezo"), QStringLiteral("both_1.dezo")}},
  };
  for (const TOpenedCase& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow->CloseAllChilds();
    TDialogScript::Reset();
    TView2DForm* window = c.fromContainer ? OpenedContainer() : OpenedSingle(QStringLiteral("opened.dezo"), kTraces);
    ASSERT_NE(window, nullptr);
    const std::vector<std::vector<int32_t>> held = Channels(*window);
    ASSERT_EQ(held.size(), c.fromContainer ? 2u : 1u);

    ASSERT_TRUE(SaveAs(data + c.typed));
    std::vector<std::vector<int32_t>> reopened;
    for (const QString& name : c.written) {
      const QString written = data + name;
      const bool container = SameFileExt(name, QStringLiteral(".frn"));
      EXPECT_EQ(Head(written) == QByteArray("FRN05"), container) << name.toStdString();
      EXPECT_EQ(QFileInfo::exists(ChangeFileExt(written, QStringLiteral(".btls"))), container) << name.toStdString();
      EXPECT_EQ(QFileInfo::exists(ChangeFileExt(written, QStringLiteral(".tls"))), !container) << name.toStdString();
      if (c.written.size() == 1) {
        EXPECT_EQ(window->Caption(), written);
      }
      for (const std::vector<int32_t>& channel : Reopened(written)) reopened.push_back(channel);
    }
    if (c.typed != c.written[0]) {
      EXPECT_FALSE(QFileInfo::exists(data + c.typed)) << "nothing under the name typed";
    }
    EXPECT_EQ(reopened, held) << "File > Open reads every trace of every channel";
  }
}

}  // namespace save_as_kinds_test
