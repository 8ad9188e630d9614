// Settings files of a channel: the default settings the window saves while its
// flag is set, "stt" and ".stt" presets read back, containers handed to the
// window, the full header written by WriteToFile, and writes that fail.

#include "platform/ui/dialog_script.h"
#include "profiledata/markers_data.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/record_test_env.h"
#include "tests/profiledata/settings_files_env.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cstring>

namespace {

using namespace record_fixtures;

// Settings that differ from new ones in what a settings file carries.
void MakeDistinct(TSettingData& s) {
  // The tests below compare these numbers literally: 123, 3 and 7 must come back from a file, and
  // the X shift of 500 tells the channel's own offset from the window's 4000.
  s.SetSpeedLight(123);
  s.SetOverStep(3);
  s.SetStacking(7);
  s.SetComments(QStringLiteral("Bridge"));
  s.SetStartXShift(500);
  s.NMEIStrings = {QStringLiteral("1=$GPGGA,a")};
}

// ---- SaveDefault ----------------------------------------------------------------------

TEST(SettingDataFiles, SaveDefaultWritesNothingWhileTheFlagIsClear) {
  TFilesEnv env;
  // Both ways in are tried, the channel's own call and the one through its store, and neither may
  // leave a file or reach the window.
  env.Settings().SaveDefault();
  env.store->SaveDefaultSettings();
  EXPECT_FALSE(QFile::exists(env.Path("stt")));
  EXPECT_TRUE(env.window->containersSaved.empty());
}

TEST(SettingDataFiles, SaveDefaultWritesSttAndTheWindowsContainer) {
  struct TCase {
    bool simpleMode;
    bool newFile;
    const char* container;
  };
  // Simple mode alone picks the container: "dstt" when it is on, "bstt" when it is off. The first
  // and third cases differ only in NewFile and expect the same name, so being a new file has no
  // say in it.
  for (const TCase& c : {TCase{false, true, "bstt"}, TCase{true, true, "dstt"}, TCase{false, false, "bstt"}}) {
    SCOPED_TRACE(c.container + std::string(c.newFile ? " new" : " not new"));
    TFilesEnv env;
    env.shell.simpleMode = c.simpleMode;
    env.window->saveDefault = true;
    env.window->deviceX = 4000;
    TSettingData& s = env.Settings();
    MakeDistinct(s);
    s.NewFile = c.newFile;
    // The mark has to be set beforehand, or finding it still set after the save would prove
    // nothing.
    ASSERT_TRUE(s.GetNeedForSave());

    s.SaveDefault();

    EXPECT_EQ(env.window->containersSaved, std::vector<QString>{env.Path(c.container)});
    EXPECT_EQ(s.NewFile, c.newFile);
    EXPECT_TRUE(s.GetNeedForSave()) << "a defaults file is no save of the channel";
    EXPECT_TRUE(env.window->IsSaveDefault());

    const TParsedHeader h = ParseWgpr42(ReadFileBytes(env.Path("stt")));
    EXPECT_EQ(h.fields.speedLight, 123);
    EXPECT_EQ(h.fields.overStep, 3);
    EXPECT_EQ(h.fields.stacking, 7);
    // MakeDistinct gave the channel "Bridge" and an NMEA line, yet the defaults carry a single
    // space for each, so texts of one survey do not spread to new channels.
    EXPECT_EQ(h.fields.comments, " ") << "default mode";
    EXPECT_EQ(h.fields.nmea, " ");
    // The channel's own shift is 500 at this point; the 4000 can only have come from deviceX of
    // the window.
    EXPECT_EQ(h.fields.x, 4000) << "a single settings record holds the window's device offsets";
    // The record ends where its header ends: no trace data follows in a defaults file.
    EXPECT_EQ(h.recordEnd, h.headerEnd);
  }
}

// The flag is set in all three blocks, so what stops the save is something else each time: a
// channel that was opened from a file, a channel whose own name is the settings file, and a store
// whose window is a plain TWindowOwner or absent.
TEST(SettingDataFiles, SaveDefaultSkipsOpenedFilesAndTheSettingsFileItself) {
  {
    TFilesEnv env;
    env.window->saveDefault = true;
    env.Settings().SetWasOpen(true);
    env.Settings().SaveDefault();
    EXPECT_FALSE(QFile::exists(env.Path("stt")));
    EXPECT_TRUE(env.window->containersSaved.empty());
    EXPECT_TRUE(env.window->IsSaveDefault());
  }
  {
    TFilesEnv env;
    env.window->saveDefault = true;
    env.Settings().SetFileName(env.Path("stt"));
    env.Settings().SaveDefault();
    EXPECT_FALSE(QFile::exists(env.Path("stt")));
    EXPECT_TRUE(env.window->containersSaved.empty());
  }
  {
    // A window that keeps no settings files, and a channel without a window.
    TStoreEnv env;
    // The program folder is set by hand here and is shared by the whole program, so the block
    // empties it again at its end; otherwise later tests would start with a folder that belonged
    // to this one.
    SetProgramFolder(env.dir.path() + u'/');
    auto* window = new TWindowOwner();
    window->saveDefault = true;
    auto* store = new T2Dview(window);
    store->SaveDefaultSettings();
    T2Dview alone(nullptr);
    alone.SaveDefaultSettings();
    EXPECT_FALSE(QFile::exists(env.Path("stt")));
    window->Free();
    SetProgramFolder(QString());
  }
}

// SaveDefault is not called here: setting the default marker colour is enough to write "stt" and
// hand one container to the window.
TEST(SettingDataFiles, MarkerColourBecomesADefaultThroughTheStore) {
  TFilesEnv env;
  env.window->saveDefault = true;
  env.Settings().ObjectMarkersArray->SetDefaultColor(0x123456);
  EXPECT_TRUE(QFile::exists(env.Path("stt")));
  EXPECT_EQ(env.window->containersSaved.size(), 1u);
}

// The flag is set as in the saving tests; only the acquisition argument of the environment
// differs.
TEST(SettingDataFiles, PlanningProgramSavesNoDefaults) {
  TFilesEnv env(/*acquisition=*/false);
  env.window->saveDefault = true;
  env.Settings().SaveDefault();
  EXPECT_FALSE(QFile::exists(env.Path("stt")));
  EXPECT_TRUE(env.window->containersSaved.empty());
}

TEST(SettingDataFiles, FailedDefaultsAreReportedAndTheContainerIsNotTried) {
  TFilesEnv env;
  env.window->saveDefault = true;
  // A folder that cannot be: its parent is a file.
  WriteFileBytes(env.Path("plain"), "x");
  // "plain" is a regular file, so a path below it fails with ENOTDIR whatever rights the user
  // running the tests has.
  SetProgramFolder(env.Path("plain") + QStringLiteral("/sub/"));
  TDialogScript::QueueAnswer(IDOK);
  env.Settings().SaveDefault();
  const QString target = env.Path("plain") + QStringLiteral("/sub/stt");
  // Comparing the whole list also proves that exactly one message was shown; a second one for the
  // container would break the equality.
  EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Cannot write file \"") + target + QStringLiteral("\". ") +
                                               QString::fromLocal8Bit(std::strerror(ENOTDIR)) +
                                               QStringLiteral("\r\nNothing was saved: the data stays in the open window.")});
  EXPECT_TRUE(env.window->containersSaved.empty());
}

// ---- Reading ------------------------------------------------------------------------------

TEST(SettingDataFiles, SavedSettingsReadBackAsSettingsFileOrPreset) {
  TFilesEnv env;
  env.radar.type = Unit07;
  TSettingData& s = env.Settings();
  MakeDistinct(s);
  ASSERT_TRUE(s.SaveSTT(env.Path("stt")));
  // The preset is a plain copy of "stt", so every difference between the two loads below comes
  // from the file name and not from the content.
  QFile::copy(env.Path("stt"), env.Path("mine.stt"));

  struct TCase {
    const char* name;
    const char* fileNameAfter;  // nullptr: the path read
    bool newFile;
    bool wasOpen;
  };
  // Read as "stt", the settings start a new channel, which gets the default name and does not
  // count as opened. Read as "mine.stt", the channel keeps the path it was read from, counts as
  // opened and is no longer new.
  for (const TCase& c : {TCase{"stt", "DodavARA.dezo", true, false}, TCase{"mine.stt", nullptr, false, true}}) {
    SCOPED_TRACE(c.name);
    T2Dview other(nullptr);
    TSettingData& o = *other.Settings();
    ASSERT_TRUE(o.LoadFromFile(env.Path(c.name)));
    EXPECT_EQ(o.GetSpeedLight(), 123);
    EXPECT_EQ(o.GetOverStep(), 3);
    EXPECT_EQ(o.GetStacking(), 7);
    EXPECT_EQ(o.GetFileName(), c.fileNameAfter ? QString::fromLatin1(c.fileNameAfter) : env.Path(c.name));
    EXPECT_EQ(o.NewFile, c.newFile);
    EXPECT_EQ(o.GetWasOpen(), c.wasOpen);
  }
}

TEST(SettingDataFiles, ContainersGoToTheWindowsReader) {
  {
    TFilesEnv env;
    // This test writes neither container to disk, so the true result comes from the window taking
    // the path, not from a file being parsed.
    for (const char* name : {"bstt", "dstt"}) {
      EXPECT_TRUE(env.Settings().LoadFromFile(env.Path(name))) << name;
    }
    EXPECT_EQ(env.window->containersRead, (std::vector<QString>{env.Path("bstt"), env.Path("dstt")}));

    // Without a window nothing reads them, and no file is opened.
    T2Dview alone(nullptr);
    EXPECT_FALSE(alone.Settings()->LoadFromFile(env.Path("bstt")));
  }
  TFilesEnv planning(/*acquisition=*/false);
  // The window exists here, but without the acquisition program it is not asked, as the empty list
  // below shows.
  EXPECT_FALSE(planning.Settings().LoadFromFile(planning.Path("dstt")));
  EXPECT_TRUE(planning.window->containersRead.empty());
}

TEST(SettingDataFiles, MissingOrForeignFileIsReported) {
  TFilesEnv env;
  TDialogScript::QueueAnswer(IDOK);
  EXPECT_FALSE(env.Settings().LoadFromFile(env.Path("absent.stt")));
  EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Cannot open file \"") + env.Path("absent.stt") +
                                          QStringLiteral("\". ") + QString::fromLocal8Bit(std::strerror(ENOENT))});

  // Clears the first message, so that the comparison below sees only the one about the foreign
  // file.
  TDialogScript::Reset();
  WriteFileBytes(env.Path("text.stt"), "not settings");
  TDialogScript::QueueAnswer(IDCANCEL);
  EXPECT_FALSE(env.Settings().LoadFromFile(env.Path("text.stt")));
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"Format is not correct: the record of file \"" + env.Path("text.stt") +
                                               "\" does not start with a profile header."});
}

// ---- WriteToFile ---------------------------------------------------------------------------

TEST(SettingDataFiles, WriteToFileWritesTheFullHeader) {
  struct TCase {
    const char* previous;
    int32_t x;  // the window's offset, or the channel's own within a container
  };
  // The name the channel had before the write decides which offset is stored: "old.dezo" gives the
  // window's 4000, "old.FRN" the channel's own 500. The new name "full.hdr" is the same in both
  // cases and has no influence.
  for (const TCase& c : {TCase{"old.dezo", 4000}, TCase{"old.FRN", 500}}) {
    SCOPED_TRACE(c.previous);
    TFilesEnv env;
    env.window->deviceX = 4000;
    TSettingData& s = env.Settings();
    MakeDistinct(s);
    s.SetFileName(env.Path(c.previous));
    const QString file = env.Path("full.hdr");
    ASSERT_TRUE(s.WriteToFile(file));
    // Unlike the saving of defaults, this write counts as a save of the channel: it takes over the
    // file's name and clears the unsaved mark.
    EXPECT_EQ(s.GetFileName(), file);
    EXPECT_FALSE(s.GetNeedForSave());
    const TParsedHeader h = ParseWgpr42(ReadFileBytes(file));
    EXPECT_EQ(h.fields.comments, "Bridge");
    EXPECT_EQ(h.fields.nmea, "1=$GPGGA,a");
    EXPECT_EQ(h.fields.x, c.x);
  }
}

TEST(SettingDataFiles, FailedWriteKeepsNameAndUnsavedChanges) {
  TFilesEnv env;
  TSettingData& s = env.Settings();
  MakeDistinct(s);
  // Taken before the attempt, because a successful WriteToFile would replace the name.
  const QString before = s.GetFileName();
  WriteFileBytes(env.Path("plain"), "x");
  const QString file = env.Path("plain") + QStringLiteral("/a.hdr");
  TDialogScript::QueueAnswer(IDOK);
  EXPECT_FALSE(s.WriteToFile(file));
  EXPECT_EQ(s.GetFileName(), before);
  EXPECT_TRUE(s.GetNeedForSave());
  EXPECT_TRUE(s.NewFile);
  EXPECT_EQ(ShownTexts().size(), 1u);

  // SaveSTT fails on the same path, so it gets an answer of its own; the first was used up by
  // WriteToFile.
  TDialogScript::QueueAnswer(IDOK);
  EXPECT_FALSE(s.SaveSTT(file));
  EXPECT_TRUE(s.NewFile);
  // The file that stands in the way of the folder must keep its one byte through both failed
  // writes.
  EXPECT_EQ(ReadFileBytes(env.Path("plain")), "x");
}

}  // namespace
