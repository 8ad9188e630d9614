// Data files of a site: single files and the channels of a ".frn" container
// added as profiles (placement from the device offsets and the master's angle,
// the odometer rule, duplicates, the shared wave speed), the project reader's
// variant, damaged containers, re-reading a file, and writing a container back.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "profiledata/channel_store.h"
#include "profiledata/frn_header.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/project_window_fake.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>
#include <optional>

namespace site_data_files_test {

using frn_fixture::ChannelFields;
using frn_fixture::ReadFile;
using frn_fixture::TContainerFields;
using frn_fixture::WriteFile;
using record_fixtures::BuildWgpr;
using record_fixtures::TRecordFields;

// A project window with one site (two when asked) of a project.
struct Env {
  QTemporaryDir dir;
  TFakeProjectWindow window;
  TVandrelProject* project = new TVandrelProject(&window, window.Parts(), &window.context);
  TSite* site = project->GetSite(project->AddSite());

  Env() {
    SetAcquisitionShell(nullptr);
    TDialogScript::Reset();
    project->isChange = false;
  }
  ~Env() {
    delete project;
    TDialogScript::Reset();
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Container(const QString& name, const TContainerFields& c) const {
    const QString path = Path(name);
    EXPECT_TRUE(WriteFile(path, c.Build()));
    return path;
  }
  QString Single(const QString& name, const TRecordFields& f) const {
    const QString path = Path(name);
    EXPECT_TRUE(WriteFile(path, BuildWgpr(f, 42)));
    return path;
  }
  void Add(const QStringList& names, TSite* to = nullptr) { (to ? to : site)->AddProfiles(names, nullptr, false); }
  // The profile of channel ch of file; nullptr when none.
  TProfile* Channel(const QString& file, int32_t ch, TSite* in = nullptr) const {
    for (TProfile* p : (in ? in : site)->Profiles())
      if (p->Settings()->GetFileName() == file && p->NumChannal == ch) return p;
    return nullptr;
  }
};

std::vector<QString> ShownTexts() {
  std::vector<QString> texts;
  for (const TShownDialog& d : TDialogScript::Shown()) texts.push_back(d.Text);
  return texts;
}

// Answers for n boxes that only show a text.
void QueueOk(int n = 1) {
  for (int i = 0; i < n; ++i) TDialogScript::QueueAnswer(IDOK);
}

QString FormatNotCorrect(const QString& name) { return name + QStringLiteral("\r\nFormat is not correct"); }

// The other names a user may give file: a path through another folder, a
// symbolic link and a hard link beside it.
QStringList OtherNamesOf(const QString& file) {
  const QFileInfo info(file);
  const QString folder = info.absolutePath() + u'/';
  const QString base = folder + info.completeBaseName();
  const QString extension = u'.' + info.suffix();
  const QString link = base + QStringLiteral("_link") + extension;
  const QString hard = base + QStringLiteral("_hard") + extension;
  QFile::remove(link);
  QFile::remove(hard);
  EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
  EXPECT_TRUE(QFile::link(file, link));
  EXPECT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
  return {folder + QStringLiteral("sub/../") + info.fileName(), link, hard};
}

QString PartNotSaved(const QString& name) {
  return "The file " + name +
         " is not saved: the project holds only the part of it that could be read when it was opened, and writing "
         "that part back would lose the rest.";
}

// A profile that holds only part of its container, changed: neither its own
// save nor the site's writes the file back over itself, by any of its names;
// each is refused, naming the file as given, which keeps every byte, and the
// change stays unsaved.
void ExpectPartNotWrittenBack(TProfile& p, TSite& site, const QString& file, int32_t count) {
  const QByteArray bytes = frn_fixture::ReadFile(file);
  p.Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 42);
  p.D2view->SetNeedForSave(true);
  struct TSave {
    QString told;
    std::function<bool()> save;
  };
  std::vector<TSave> saves{{PartNotSaved(file), [&] { return p.SaveProfile(QString()); }},
                           {PartNotSaved(file), [&] { return site.SaveFRN(file, file, count); }}};
  for (const QString& other : OtherNamesOf(file)) {
    saves.push_back({PartNotSaved(other), [&p, other] { return p.SaveProfile(other); }});
    saves.push_back({PartNotSaved(file), [&site, &file, other, count] { return site.SaveFRN(file, other, count); }});
  }
  for (const TSave& save : saves) {
    TDialogScript::Reset();
    QueueOk();
    EXPECT_FALSE(save.save());
    // A refused save leaves the profile named for its caller to restore.
    p.Settings()->SetFileName(file);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{save.told});
    EXPECT_EQ(frn_fixture::ReadFile(file), bytes) << "the file keeps every byte";
  }
  EXPECT_TRUE(p.D2view->GetNeedForSave()) << "the change is still unsaved";
}

// Two channels recorded with an odometer, master 0, device at (10000, 40000),
// records at StartXShift 5000 and StartYShift 0 and 30000.
TContainerFields TwoChannels(int32_t angle, int32_t master = 0) {
  TContainerFields c;
  c.master = master;
  c.deviceX = 10000;
  c.deviceY = 40000;
  c.records = {ChannelFields(5000, 0, angle), ChannelFields(5000, 30000, angle)};
  return c;
}

// A single file recorded without odometer, with or without an NMEA track.
TRecordFields TimeModeFields(bool gps) {
  TRecordFields f = ChannelFields(0, 0, 9000000);
  f.runMode = rmCont;
  f.topoType = gps ? ttGPS : ttNil;
  if (gps)
    f.nmea = "1=$GPGGA,120000.00,5030.0000,N,03030.0000,E,1,08,0.9,100.0,M,0.0,M,,*47\r\n"
             "2=$GPGGA,120001.00,5030.0000,N,03030.0010,E,1,08,0.9,100.0,M,0.0,M,,*47";
  return f;
}

// A GGA sentence at 50 degrees + latMin minutes north, 30 degrees east.
QByteArray Gga(double latMin) {
  return QByteArray("$GPGGA,120000.00,50") + QByteArray::number(latMin, 'f', 4).rightJustified(7, '0') +
         ",N,03000.0000,E,1,08,0.9,100.0,M,0.0,M,,*47";
}

// A walk north with a fix every 0.001 minute of latitude (about 1.85 m) at
// every one of its 200 traces, recorded with a wheel step of 10 mm times 5.
constexpr double kWalkFixMinutes = 0.001;
TRecordFields GpsWalkChannel() {
  TRecordFields f = TimeModeFields(false);
  f.wheelStep = 10;
  f.wheelMult = 5;
  QList<QByteArray> lines;
  for (int t = 0; t < f.maxTrace; ++t) lines << QByteArray::number(t + 1) + "=" + Gga(t * kWalkFixMinutes);
  f.nmea = lines.join("\r\n");
  return f;
}

// ---- Containers ------------------------------------------------------------------------

TEST(SiteDataFiles, ContainerChannelsArePlacedFromTheDeviceAndTheMastersAngle) {
  struct TCase {
    int32_t angle;
    int32_t startY1, startX1;
    int32_t angleAfter, azimuth;
  };
  for (const TCase& c : {TCase{9000000, 70000, 15000, 9000000, 0}, TCase{4500000, 82426, -15000, 4500000, 4500000}}) {
    SCOPED_TRACE(c.angle);
    Env env;
    const QString file = env.Container(QStringLiteral("two.frn"), TwoChannels(c.angle));
    env.Add({file});
    ASSERT_EQ(env.site->ProfilesCount(), 2);
    TProfile* master = env.Channel(file, 0);
    TProfile* second = env.Channel(file, 1);
    ASSERT_TRUE(master && second);
    EXPECT_EQ(master->ModeRadar(), 1);
    EXPECT_EQ(second->ModeRadar(), 2);
    ASSERT_EQ(env.project->GroupFrn.size(), 1U) << "one group for the container";
    EXPECT_EQ(master->GroupRadar(), 1);
    EXPECT_EQ(second->GroupRadar(), 1);
    EXPECT_EQ(master->Settings()->GetStartYShift(), 40000);
    EXPECT_EQ(master->Settings()->GetStartXShift(), 15000);
    EXPECT_EQ(second->Settings()->GetStartYShift(), c.startY1);
    EXPECT_EQ(second->Settings()->GetStartXShift(), c.startX1);
    for (TProfile* p : {master, second}) {
      EXPECT_EQ(p->Settings()->GetAngle(), c.angleAfter);
      EXPECT_EQ(p->Settings()->GetAzimuth(), c.azimuth);
      EXPECT_FALSE(p->D2view->GetNeedForSave()) << "placing is no edit of the data";
    }
    EXPECT_EQ(second->DistanceToMaster(), 70000) << "its plan shift when it was placed";
    EXPECT_EQ(second->dDeviceY, 30000) << "the record's own shift relative to the device";
    // The window drew both, rebuilt its tree, selected this site, and the
    // master became the reference of the empty site.
    EXPECT_EQ(env.window.profileLines.size(), 2U);
    EXPECT_EQ(env.window.prjTreeViews, 1);
    ASSERT_EQ(env.window.selections.size(), 1U);
    EXPECT_EQ(env.window.selections[0].site, env.site->Index);
    EXPECT_EQ(env.site->EtalonFileName, file);
    EXPECT_EQ(env.site->SpeedLightForAll, 100);
    EXPECT_TRUE(env.project->isChange);
    EXPECT_TRUE(ShownTexts().empty());
  }
}

// Every channel of a GPS container takes a distance along its track to the
// trace recorded there, however the site reads the container; reading it is
// no change of the channel.
TEST(SiteDataFiles, EveryChannelOfAGpsContainerWorksAtItsTracksStep) {
  const struct {
    const char* what;
    bool projectReader;
    int32_t master;
  } cases[] = {{"added", false, 0},
               {"read with its project", true, 0},
               {"added, channels without a master", false, -1},
               {"read with its project, channels without a master", true, -1}};
  // Metres along the meridian per minute of latitude, on the sphere of the
  // fixes' datum radius: the projection the plan uses differs by far less
  // than a trace over this walk.
  const long double metresPerMinute = 6378137.0L * std::numbers::pi_v<long double> / 180 / 60;
  constexpr int kTrace = 150;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    TContainerFields container;
    container.master = c.master;
    container.records = {GpsWalkChannel(), GpsWalkChannel()};
    const QString file = env.Container(QStringLiteral("walk.frn"), container);
    if (c.projectReader)
      env.site->AddProfilesNoSort(QString(), {file}, nullptr);
    else
      env.Add({file});
    ASSERT_EQ(env.site->ProfilesCount(), 2);
    for (int32_t ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(ch);
      TProfile* p = env.Channel(file, ch);
      ASSERT_TRUE(p && p->isGPS());
      EXPECT_NEAR(p->Settings()->DistToTrace(kTrace * kWalkFixMinutes * metresPerMinute), kTrace, 1);
      EXPECT_FALSE(p->Settings()->GetNeedForSave());
      EXPECT_FALSE(p->D2view->GetNeedForSave());
    }
  }
}

TEST(SiteDataFiles, ANegativeMasterGivesSingleProfiles) {
  Env env;
  const QString file = env.Container(QStringLiteral("single.frn"), TwoChannels(9000000, -1));
  env.Add({file});
  ASSERT_EQ(env.site->ProfilesCount(), 2);
  for (int ch = 0; ch < 2; ++ch) {
    const TProfile* p = env.Channel(file, ch);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ModeRadar(), 0);
    EXPECT_EQ(p->GroupRadar(), 0);
    EXPECT_EQ(p->DistanceToMaster(), 0);
  }
  // Not placed by a master: the device offset plus the record's own.
  EXPECT_EQ(env.Channel(file, 1)->Settings()->GetStartYShift(), 70000);
  EXPECT_EQ(env.Channel(file, 1)->Settings()->GetStartXShift(), 15000);
}

TEST(SiteDataFiles, MoreChannelsThanAWindowHoldsAreRead) {
  Env env;
  TContainerFields c = TwoChannels(9000000, 6);
  while (c.records.size() < 7) c.records.push_back(ChannelFields(0, static_cast<int32_t>(c.records.size()) * 10000, 9000000));
  const QString file = env.Container(QStringLiteral("seven.frn"), c);
  env.Add({file});
  ASSERT_EQ(env.site->ProfilesCount(), 7);
  EXPECT_EQ(env.Channel(file, 6)->ModeRadar(), 1);
  EXPECT_EQ(env.Channel(file, 0)->ModeRadar(), 2);
  EXPECT_EQ(env.Channel(file, 6)->CountChannalFRN, 7);
}

// The channels it holds are added, told as only part of the file.
TEST(SiteDataFiles, AContainerEndingEarlyGivesTheChannelsItHolds) {
  Env env;
  TContainerFields c = TwoChannels(9000000);
  c.count = 3;
  const QString file = env.Container(QStringLiteral("short.frn"), c);
  TDialogScript::QueueAnswer(IDCANCEL);
  env.Add({file});
  EXPECT_EQ(env.site->ProfilesCount(), 2);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"File is destroyed or format is not correct: the record of channel 2 "
                                               "of file \"" +
                                               file + "\" is missing: the file ends at byte " +
                                               QString::number(ReadFile(file).size()) + ", before it starts."});
  for (const TProfile* p : env.site->Profiles()) EXPECT_TRUE(p->PartOfFile);
}

TEST(SiteDataFiles, DamagedContainersAddNothingAndAreNamed) {
  const QString destroyed = QStringLiteral("File is destroyed or format is not correct: ");
  struct TCase {
    const char* what;
    void (*damage)(QByteArray&);
    // Why, told behind the file's name and "Format is not correct: ".
    std::function<QString(const QString& file, const QByteArray& bytes)> why;
  };
  const std::vector<TCase> cases = {
      {"magic", [](QByteArray& b) { b[3] = '4'; },
       [&](const QString& f, const QByteArray&) {
         return destroyed + "the file \"" + f + "\" does not start with the container header FRN05.";
       }},
      {"count 300", [](QByteArray& b) { b[14] = static_cast<char>(300 & 0xFF), b[15] = static_cast<char>(300 >> 8); },
       [](const QString&, const QByteArray&) { return QStringLiteral("it holds 300 channels; a container holds 1 to 100."); }},
      {"count 0", [](QByteArray& b) { b[14] = 0; },
       [](const QString&, const QByteArray&) { return QStringLiteral("it holds 0 channels; a container holds 1 to 100."); }},
      {"negative count", [](QByteArray& b) { b[14] = b[15] = b[16] = b[17] = static_cast<char>(0xFF); },
       [](const QString&, const QByteArray&) {
         return QStringLiteral("its header is damaged: its channel count is below zero; a container holds 1 to 100.");
       }},
      {"record end beyond the file",
       [](QByteArray& b) {
         // The second record's end field: past the first record.
         const auto spans = frn_fixture::Records(b, 2);
         const int64_t at = spans.at(1).begin + 4;
         b.data()[at + 3] = 0x40;
       },
       [&](const QString& f, const QByteArray& b) {
         uint32_t end = 0;
         std::memcpy(&end, b.constData() + frn_fixture::Records(b, 1).at(0).header.recordEnd + 4, 4);
         return destroyed + "the record of channel 1 of file \"" + f + "\" claims to end at byte " +
                QString::number(end) + ", and the file ends at byte " + QString::number(b.size()) + ".";
       }},
      {"header cut short", [](QByteArray& b) { b.truncate(20); },
       [&](const QString& f, const QByteArray&) {
         return destroyed + "the container header of file \"" + f + "\" ends before its fields do.";
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    QByteArray bytes = TwoChannels(9000000).Build();
    c.damage(bytes);
    const QString file = env.Path(QStringLiteral("bad.frn"));
    ASSERT_TRUE(WriteFile(file, bytes));
    QueueOk();
    env.Add({file});
    EXPECT_EQ(env.site->ProfilesCount(), 0);
    EXPECT_TRUE(env.project->GroupFrn.empty()) << "a file that is no container is no group";
    EXPECT_EQ(ShownTexts(), std::vector<QString>{FormatNotCorrect(file) + ": " + c.why(file, bytes)});
  }
}

// A container whose channel 1 is damaged in a field the reader checks (here a
// version no record has, as a failing sector's zeros leave it) is told naming
// the file and the channel. Added by the user, none of its channels is
// added; read with a project, channel 0 stays, marked as only part of its
// file: neither its save nor the site's writes the file back over itself.
TEST(SiteDataFiles, AContainerWithADamagedChannelIsToldAndNeverWrittenBack) {
  Env env;
  QByteArray bytes = TwoChannels(9000000).Build();
  const auto spans = frn_fixture::Records(bytes, 2);
  ASSERT_EQ(spans.size(), 2u);
  bytes[static_cast<qsizetype>(spans[1].begin + 12)] = '\0';
  const QString file = env.Path(QStringLiteral("damaged.frn"));
  ASSERT_TRUE(WriteFile(file, bytes));
  const QString told = "File is destroyed or format is not correct: the record of channel 1 of file \"" + file +
                       "\" has header version 0; this program reads versions 32 to 42.";

  TDialogScript::QueueAnswer(IDCANCEL);
  env.Add({file});
  EXPECT_EQ(env.site->ProfilesCount(), 0);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{told});

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDCANCEL);
  env.site->AddProfilesNoSort(QString(), {file}, nullptr);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{told});
  ASSERT_EQ(env.site->ProfilesCount(), 1);
  TProfile* kept = env.site->Profile(0);
  EXPECT_EQ(kept->NumChannal, 0);
  EXPECT_TRUE(kept->PartOfFile);

  ExpectPartNotWrittenBack(*kept, *env.site, file, 1);
}

// A single profile file with bytes behind its record is told when it is
// added, and its save does not write it over.
TEST(SiteDataFiles, AProfileWithBytesBehindItsRecordIsToldAndNotWrittenOver) {
  Env env;
  const QByteArray record = BuildWgpr(ChannelFields(5000, 0, 9000000), 42);
  const QByteArray bytes = record + record;
  const QString file = env.Path(QStringLiteral("two.dezo"));
  ASSERT_TRUE(WriteFile(file, bytes));
  QueueOk();
  env.Add({file});
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"File \"" + file + "\" holds " + QString::number(record.size()) +
                                               " more bytes behind the end of its profile record (byte " +
                                               QString::number(record.size()) +
                                               "). Only the record is read; the file is not saved over, so that "
                                               "the bytes behind it are kept."});
  ASSERT_EQ(env.site->ProfilesCount(), 1);
  TProfile* p = env.site->Profile(0);
  EXPECT_TRUE(p->PartOfFile);
  p->D2view->SetNeedForSave(true);
  TDialogScript::Reset();
  QueueOk();
  EXPECT_FALSE(p->SaveProfile(QString()));
  EXPECT_EQ(ReadFile(file), bytes);
  // Saved under another name, the record alone is the whole of its new file.
  const QString copy = env.Path(QStringLiteral("copy.dezo"));
  ASSERT_TRUE(QFile::copy(file, copy));
  NoteReplaceConfirmed(copy);  // chosen in the save dialog, which asked
  TDialogScript::Reset();
  EXPECT_TRUE(p->SaveProfile(copy));
  EXPECT_TRUE(ShownTexts().empty());
  const QByteArray written = ReadFile(copy);
  uint32_t recordEnd = 0;
  ASSERT_GE(written.size(), 8);
  std::memcpy(&recordEnd, written.constData() + 4, 4);
  EXPECT_EQ(recordEnd, written.size()) << "one record, nothing behind it";
  EXPECT_EQ(written.mid(record_fixtures::ParseWgpr42(written, 0).headerEnd),
            record.mid(record_fixtures::ParseWgpr42(record, 0).headerEnd))
      << "its traces";
  EXPECT_FALSE(p->PartOfFile);
  EXPECT_EQ(ReadFile(file), bytes);
}

// The file a profile holds part of is renamed away and another file put under
// its name: a save under that name is not refused as the file held (that one
// is not it); it is told as a file changed since the read, which keeps its
// bytes. Under the held file's new name the save is still refused.
TEST(SiteDataFiles, AnotherFilePutWhereTheHeldFileWasIsNotRefusedAsTheFileHeld) {
  Env env;
  const QByteArray record = BuildWgpr(ChannelFields(5000, 0, 9000000), 42);
  const QByteArray bytes = record + record;
  const QString file = env.Path(QStringLiteral("two.dezo"));
  ASSERT_TRUE(WriteFile(file, bytes));
  QueueOk();
  env.Add({file});
  ASSERT_EQ(env.site->ProfilesCount(), 1);
  TProfile* p = env.site->Profile(0);
  ASSERT_TRUE(p->PartOfFile);
  p->D2view->SetNeedForSave(true);
  const QString moved = env.Path(QStringLiteral("moved.dezo"));
  ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(moved).constData()), 0);
  ASSERT_TRUE(WriteFile(file, "another program's file"));

  TDialogScript::Reset();
  QueueOk();
  EXPECT_FALSE(p->SaveProfile(file));
  p->Settings()->SetFileName(file);
  const std::vector<QString> told = ShownTexts();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith(QStringLiteral("two.dezo was changed on disk since this program read or saved it")))
      << told[0].toStdString();
  EXPECT_EQ(ReadFile(file), QByteArray("another program's file"));

  TDialogScript::Reset();
  QueueOk();
  EXPECT_FALSE(p->SaveProfile(moved));
  p->Settings()->SetFileName(file);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{PartNotSaved(moved)});
  EXPECT_EQ(ReadFile(moved), bytes);
  EXPECT_TRUE(p->D2view->GetNeedForSave()) << "the change is still unsaved";
}

// A container holding more than its header counts: the count lowered (byte
// 14) from 3 to 2, a fourth record behind the third with the count still 3,
// or bytes appended. Added by the user or read with a project, it is told,
// naming the file and what lies behind the counted records; the counted
// channels are added as part of their file, and neither a profile's save (the
// one Save Project runs) nor the site's writes the file over.
TEST(SiteDataFiles, AContainerHoldingMoreThanItsHeaderCountsIsToldAndNotWrittenOver) {
  TContainerFields three = TwoChannels(9000000);
  three.records.push_back(ChannelFields(5000, 60000, 9000000));
  TContainerFields four = three;
  four.records.push_back(ChannelFields(5000, 90000, 9000000));
  four.count = 3;
  QByteArray lowered = three.Build();
  lowered[14] = 2;
  const QByteArray junk("appended by a copy");
  const auto countedEnd = [](const QByteArray& bytes, int counted) {
    return frn_fixture::Records(bytes, counted).at(static_cast<size_t>(counted - 1)).header.recordEnd;
  };
  const auto records = [&](const QString& file, const QByteArray& bytes, int counted) {
    const int64_t end = countedEnd(bytes, counted);
    return "File \"" + file + "\" holds more channel records than the " + QString::number(counted) +
           " its header counts: 1 more, of " + QString::number(bytes.size() - end) + " bytes, behind byte " +
           QString::number(end) +
           ", where the counted ones end. Only the counted channels are read; the file is not saved over, so that "
           "the others are kept.";
  };
  const struct {
    const char* what;
    QByteArray bytes;
    int counted;
    bool onlyRecords;
  } cases[] = {
      {"the count lowered from 3 to 2", lowered, 2, true},
      {"a fourth record behind the third", four.Build(), 3, true},
      {"bytes appended", three.Build() + junk, 3, false},
  };
  for (const auto& c : cases) {
    for (const bool projectReader : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (projectReader ? ", read with a project" : ", added"));
      Env env;
      const QString file = env.Path(QStringLiteral("more.frn"));
      ASSERT_TRUE(WriteFile(file, c.bytes));
      ASSERT_EQ(GetCountChannalInReadFileFRN(file), c.counted) << "the count the header holds";
      const QString told =
          c.onlyRecords ? records(file, c.bytes, c.counted)
                        : "File \"" + file + "\" holds " + QString::number(junk.size()) + " more bytes behind byte " +
                              QString::number(c.bytes.size() - junk.size()) +
                              ", where the 3 channel records its header counts end. Only those channels are read; "
                              "the file is not saved over, so that the bytes behind them are kept.";
      QueueOk();
      if (projectReader)
        env.site->AddProfilesNoSort(QString(), {file}, nullptr);
      else
        env.Add({file});
      EXPECT_EQ(ShownTexts(), std::vector<QString>{told});
      ASSERT_EQ(env.site->ProfilesCount(), c.counted);
      for (const TProfile* p : env.site->Profiles()) EXPECT_TRUE(p->PartOfFile);

      TProfile* first = env.Channel(file, 0);
      ASSERT_NE(first, nullptr);
      ExpectPartNotWrittenBack(*first, *env.site, file, c.counted);
    }
  }
}

// A container read in part by what its header or a channel holds: its second
// channel a record of a newer header version than this program knows, or
// holding 300 traces and readings where its header counts 200, or the
// container header of a newer version than this program writes. Added by the
// user or read with a project, it is told once, naming the file (and the
// channel); every channel is added as part of its file, and neither a
// profile's save (the one Save Project runs) nor the site's writes it over.
TEST(SiteDataFiles, AContainerReadInPartByItsHeaderOrAChannelIsToldOnceAndNotWrittenOver) {
  QByteArray newerChannel = TwoChannels(9000000).Build();
  const std::vector<frn_fixture::TRecordSpan> spans = frn_fixture::Records(newerChannel, 2);
  ASSERT_EQ(spans.size(), 2u);
  const qsizetype version = static_cast<qsizetype>(spans[1].begin + 12);
  ASSERT_EQ(static_cast<uint8_t>(newerChannel[version]), 42);
  newerChannel[version] = static_cast<char>(43);
  TContainerFields beyond = TwoChannels(9000000);
  TRecordFields& second = beyond.records[1];
  second.maxTrace = 300;
  second.FillRaw();
  second.incl.resize(300);
  second.maxTrace = 200;
  TContainerFields newerHeader = TwoChannels(9000000);
  newerHeader.version = 5;
  const struct {
    const char* what;
    QByteArray bytes;
    std::function<QString(const QString& file)> told;
  } cases[] = {
      {"channel 1 of a newer version", newerChannel,
       [](const QString& file) {
         return "Newer format: the record of channel 1 of file \"" + file +
                "\" has header version 43, and this program knows versions up to 42. It is read as version 42, "
                "without what the newer version adds; the file is not saved over, so that this is kept.";
       }},
      {"channel 1 holding 300 traces where its header counts 200", beyond.Build(),
       [](const QString& file) {
         return "More than counted: the record of channel 1 of file \"" + file +
                "\" holds 300 traces in its raw block where its header counts 200: traces 200 to 299 are not read; "
                "and 300 inclinometer readings where its header counts 200 traces: the readings of traces 200 to 299 "
                "are not read. Only the counted traces are read; the file is not saved over, so that the rest is "
                "kept.";
       }},
      {"a header of version 5", newerHeader.Build(),
       [](const QString& file) {
         return "Newer format: the container header of file \"" + file +
                "\" has version 5, and this program knows versions up to 4. It is read as version 4, without what "
                "the newer version adds; the file is not saved over, so that this is kept.";
       }},
  };
  for (const auto& c : cases) {
    for (const bool projectReader : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (projectReader ? ", read with a project" : ", added"));
      Env env;
      const QString file = env.Path(QStringLiteral("part.frn"));
      ASSERT_TRUE(WriteFile(file, c.bytes));
      QueueOk();
      if (projectReader)
        env.site->AddProfilesNoSort(QString(), {file}, nullptr);
      else
        env.Add({file});
      EXPECT_EQ(ShownTexts(), std::vector<QString>{c.told(file)});
      ASSERT_EQ(env.site->ProfilesCount(), 2);
      for (const TProfile* p : env.site->Profiles()) {
        EXPECT_TRUE(p->PartOfFile);
        EXPECT_EQ(p->D2view->NumTraces(), 200);
      }
      TProfile* first = env.Channel(file, 0);
      ASSERT_NE(first, nullptr);
      ExpectPartNotWrittenBack(*first, *env.site, file, 2);
    }
  }
}

// A single profile file read in part, told when it is added, naming the file
// and what is not read: a record of a newer header version than this program
// knows, or one holding more than its header counts (300 traces and readings
// where it counts 200, bytes behind its last whole trace). A changed profile
// of it is not saved over it (which would drop what is not read), and saved
// under another name it is a version 42 record of the counted traces and
// their readings alone.
TEST(SiteDataFiles, AProfileOfANewerRecordVersionIsToldAndNotWrittenOver) {
  Env env;
  const QByteArray plain = BuildWgpr(ChannelFields(5000, 0, 9000000), 42);
  // 300 traces and readings (and `part` bytes more) where the header counts `counted`.
  const auto beyond = [](int counted, int part) {
    TRecordFields f = ChannelFields(5000, 0, 9000000, 300);
    f.raw += QByteArray(part, '\x33');
    f.maxTrace = counted;
    return BuildWgpr(f, 42);
  };
  const auto newer = [](int version) {
    return [version](const QString& file) {
      return "Newer format: the record of file \"" + file + "\" has header version " + QString::number(version) +
             ", and this program knows versions up to 42. It is read as version 42, without what the newer version "
             "adds; the file is not saved over, so that this is kept.";
    };
  };
  const auto more = [](const QString& what) {
    return [what](const QString& file) {
      return "More than counted: the record of file \"" + file + "\" holds " + what +
             ". Only the counted traces are read; the file is not saved over, so that the rest is kept.";
    };
  };
  const struct {
    const char* what;
    QByteArray bytes;
    std::function<QString(const QString& file)> told;
    int counted;
  } cases[] = {
      {"version 43 with fields behind the known ones",
       record_fixtures::NewerRecord(plain, 43, "fields of version 43"), newer(43), 200},
      {"version 99", record_fixtures::NewerRecord(plain, 99), newer(99), 200},
      {"300 traces and readings where the header counts 200", beyond(200, 0),
       more("300 traces in its raw block where its header counts 200: traces 200 to 299 are not read; and 300 "
            "inclinometer readings where its header counts 200 traces: the readings of traces 200 to 299 are not "
            "read"),
       200},
      {"bytes behind the last whole trace", beyond(300, 20),
       more("20 bytes behind its last whole trace that make no trace of 16 samples"), 300},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const QString file = env.Path(QStringLiteral("part_%1.dezo").arg(n));
    const QByteArray& bytes = c.bytes;
    ASSERT_TRUE(WriteFile(file, bytes));
    // Made before the read: a new link changes the file's status time, which
    // is a change on disk since the read.
    const QStringList others = OtherNamesOf(file);
    TDialogScript::Reset();
    QueueOk();
    env.Add({file});
    EXPECT_EQ(ShownTexts(), std::vector<QString>{c.told(file)});
    TProfile* p = env.Channel(file, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->PartOfFile);
    EXPECT_EQ(p->D2view->NumTraces(), c.counted);
    p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 42);
    p->D2view->SetNeedForSave(true);
    for (const QString& name : QStringList{QString()} + others) {
      SCOPED_TRACE(name.toStdString());
      TDialogScript::Reset();
      QueueOk();
      EXPECT_FALSE(p->SaveProfile(name));
      p->Settings()->SetFileName(file);
      EXPECT_EQ(ShownTexts(), std::vector<QString>{PartNotSaved(name.isEmpty() ? file : name)});
      EXPECT_EQ(ReadFile(file), bytes);
    }

    // The planning program takes the traces from the file it writes over: a
    // copy of the one read in part.
    const QString copy = env.Path(QStringLiteral("copy_%1.dezo").arg(n));
    ASSERT_TRUE(QFile::copy(file, copy));
    // Chosen in the save dialog, which asked: reading the copy's traces reads
    // not every byte of it (a newer version's fields are stepped over), which
    // makes it no file of the program's own.
    NoteReplaceConfirmed(copy);
    TDialogScript::Reset();
    EXPECT_TRUE(p->SaveProfile(copy));
    EXPECT_TRUE(ShownTexts().empty());
    const QByteArray written = ReadFile(copy);
    ASSERT_GT(written.size(), 12);
    EXPECT_EQ(static_cast<uint8_t>(written[12]), 42);
    const record_fixtures::TParsedHeader h = record_fixtures::ParseWgpr42(written);
    EXPECT_EQ(h.recordEnd, written.size());
    EXPECT_EQ((std::pair{h.fields.minTrace, h.fields.maxTrace}), (std::pair{0, c.counted}));
    EXPECT_EQ(h.fields.raw, ChannelFields(5000, 0, 9000000, c.counted).raw) << "the counted traces alone";
    EXPECT_EQ(h.fields.incl.size(), static_cast<size_t>(c.counted)) << "a reading for each counted trace";
    EXPECT_FALSE(p->PartOfFile) << "the copy holds all the profile holds";
    EXPECT_EQ(ReadFile(file), bytes);
  }
}

// ---- The odometer rule, duplicates and the wave speed ---------------------------------------

TEST(SiteDataFiles, FilesWithoutOdometerOrTrackAreRefusedAndListedOnce) {
  Env env;
  const QString time = env.Single(QStringLiteral("time.dezo"), TimeModeFields(false));
  const QString gps = env.Single(QStringLiteral("gps.dezo"), TimeModeFields(true));
  TContainerFields c = TwoChannels(9000000);
  c.records[0].runMode = rmCont;  // the master has neither odometer nor track
  const QString container = env.Container(QStringLiteral("nowheel.frn"), c);

  QueueOk();
  env.Add({time, time, gps, container});
  ASSERT_EQ(env.site->ProfilesCount(), 1) << "only the GPS file";
  EXPECT_EQ(env.site->Profile(0)->Settings()->GetFileName(), gps);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Files: \r\ntime.dezo\r\nnowheel.frn\r\n"
                                                              "were obtained without odometer and will not be "
                                                              "added in project")});
}

TEST(SiteDataFiles, AFileAlreadyInTheSiteAddsNothing) {
  Env env;
  const QString file = env.Single(QStringLiteral("a.dezo"), ChannelFields(0, 0, 9000000));
  const QString other = env.Single(QStringLiteral("b.dezo"), ChannelFields(0, 100000, 9000000));
  env.Add({file});
  TDialogScript::Reset();
  QueueOk();
  env.Add({other, file});
  EXPECT_EQ(env.site->ProfilesCount(), 1);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Double Destination File present.\r\n") + file});
  // Another letter case is another file on this system.
  const QString upper = env.Single(QStringLiteral("A.dezo"), ChannelFields(0, 200000, 9000000));
  TDialogScript::Reset();
  env.Add({upper});
  EXPECT_EQ(env.site->ProfilesCount(), 2);
}

TEST(SiteDataFiles, ADifferingWaveSpeedIsAskedAbout) {
  struct TCase {
    int answer;
    int count;
  };
  for (const TCase& c : {TCase{mrYes, 2}, TCase{mrNo, 1}}) {
    SCOPED_TRACE(c.answer);
    Env env;
    const QString first = env.Single(QStringLiteral("first.dezo"), ChannelFields(0, 0, 9000000));
    env.Add({first});
    TRecordFields fast = ChannelFields(0, 100000, 9000000);
    fast.speedLight = 120;
    const QString second = env.Single(QStringLiteral("second.dezo"), fast);
    TDialogScript::QueueAnswer(c.answer);
    if (c.answer == mrNo) TDialogScript::QueueAnswer(mrOk);
    env.Add({second});
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), c.answer == mrNo ? 2U : 1U);
    EXPECT_EQ(shown[0].Text, QStringLiteral("\"Speed Wave\" differs.\n\rChange \"Speed wave\" 120 to 100 ?"));
    EXPECT_EQ(shown[0].Buttons, mbYesNo);
    // No leaves the file out of the site, and says so, naming it.
    if (c.answer == mrNo) {
      EXPECT_EQ(shown[1].Text, QStringLiteral("Not added to Site \"%1\", whose \"Speed wave\" is 100:\r\n%2\r\n"
                                              "The files keep their own \"Speed wave\" and stay on disk as they are; "
                                              "to work with them, add a Site and open them there.")
                                   .arg(env.site->Title(), second));
    }
    ASSERT_EQ(env.site->ProfilesCount(), c.count);
    for (const TProfile* p : env.site->Profiles()) EXPECT_EQ(p->Settings()->GetSpeedLight(), 100);
    EXPECT_EQ(env.site->SpeedLightForAll, 100);
  }
}

// ---- The project reader's variant --------------------------------------------------------------

TEST(SiteDataFiles, ProjectReaderMovesMissingFilesAside) {
  Env env;
  env.site->AddProfilesNoSort(QString(), {env.Path("m1.dezo"), env.Path("m2.dezo"), env.Path("m3.dezo")}, nullptr);
  ASSERT_EQ(env.site->ProfilesCount(), 3);
  // One below the other in the order read, so that the site sorts them so.
  const int32_t expected[] = {0, -100000, -200000};
  for (int i = 0; i < 3; ++i) {
    const TProfile* p = env.site->Profile(i);
    EXPECT_EQ(p->Settings()->GetFileName(), QStringLiteral("_") + env.Path(QStringLiteral("m%1.dezo").arg(i + 1)));
    EXPECT_EQ(p->Settings()->GetStartYShift(), expected[i]);
  }
  EXPECT_EQ(env.site->Aside_forGreyProf, -300000);
  EXPECT_FALSE(env.project->isChange);
  EXPECT_EQ(env.window.prjTreeViews, 0);

  env.site->AddProfilesNoSort(QString(), {env.Path("gone.frn")}, nullptr);
  ASSERT_EQ(env.site->ProfilesCount(), 4);
  EXPECT_EQ(env.site->Profile(3)->Settings()->GetRunMode(), rmWheel);
  EXPECT_EQ(env.site->Profile(3)->Settings()->GetStartYShift(), -300000);
}

// The project reader takes a container's channels with the version it was
// read as; a container whose master has neither odometer nor track is
// refused whole, the channels that follow it too (the master first or not),
// and told once, as adding it to a site does.
TEST(SiteDataFiles, ProjectReaderRefusesEveryChannelOfARefusedContainerAndNotesTheVersion) {
  const struct {
    int32_t master;
    bool refused;
  } cases[] = {{0, false}, {0, true}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "master " << c.master << (c.refused ? ", refused" : ""));
    Env env;
    TContainerFields fields = TwoChannels(9000000, c.master);
    if (c.refused) fields.records[static_cast<size_t>(c.master)].runMode = rmCont;
    const QString file = env.Container(QStringLiteral("reader.frn"), fields);
    if (c.refused) QueueOk();
    env.site->AddProfilesNoSort(QString(), {file}, nullptr);
    if (c.refused) {
      EXPECT_EQ(env.site->ProfilesCount(), 0);
      EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Files: \r\nreader.frn\r\nwere obtained without "
                                                                  "odometer and will not be added in project")});
      continue;
    }
    ASSERT_EQ(env.site->ProfilesCount(), 2);
    for (const TProfile* p : env.site->Profiles()) {
      EXPECT_EQ(p->VersionFRNLoad, 4);
      EXPECT_EQ(p->GroupRadar(), 1);
    }
    EXPECT_TRUE(ShownTexts().empty());
  }
}

// ---- Re-reading ------------------------------------------------------------------------------

TEST(SiteDataFiles, ReopeningPutsTheProfileBackInTheSiteThatHoldsIt) {
  Env env;
  TSite* first = env.site;
  TSite* second = env.project->GetSite(env.project->AddSite());
  const QString kept = env.Single(QStringLiteral("kept.dezo"), ChannelFields(0, 0, 9000000));
  env.Add({kept}, first);
  QStringList names;
  for (int i = 0; i < 3; ++i)
    names << env.Single(QStringLiteral("s%1.dezo").arg(i), ChannelFields(0, i * 100000, 9000000));
  env.Add(names, second);
  ASSERT_EQ(second->ProfilesCount(), 3);
  const int j = 1;
  const QString file = second->Profile(j)->Settings()->GetFileName();
  TProfile* before = second->Profile(j);
  before->SetModeRadar(0);
  before->SetGroupRadar(0);

  // The file changed on disk: 20 traces more.
  ASSERT_TRUE(WriteFile(file, BuildWgpr(ChannelFields(0, 100000, 9000000, 220), 42)));
  const std::vector<TProfile*> firstBefore = first->Profiles();
  first->ReopenProfiles({file}, nullptr);

  EXPECT_EQ(first->Profiles(), firstBefore) << "the site it was called on holds no such file";
  ASSERT_EQ(second->ProfilesCount(), 3);
  TProfile* after = second->Profile(j);
  EXPECT_EQ(after->Settings()->GetFileName(), file);
  EXPECT_EQ(after->D2view->NumTraces(), 220);
  EXPECT_EQ(after->Site(), second);
  EXPECT_EQ(env.window.gpsArrowSizings, 1);
}

// ---- Writing a container back ----------------------------------------------------------------

struct SavedContainer {
  Env env;
  QString file;
  QByteArray original;
  SavedContainer() {
    file = env.Container(QStringLiteral("save.frn"), TwoChannels(9000000));
    original = ReadFile(file);
    env.Add({file});
    TDialogScript::Reset();
  }
  TProfile* Channel(int ch) const { return env.Channel(file, ch); }
};

TEST(SiteDataFiles, SavedContainerKeepsItsHeaderAndRawBlocksWithTheEditedMarker) {
  SavedContainer s;
  TProfile* ch1 = s.Channel(1);
  ASSERT_TRUE(ch1);
  ch1->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 42);
  ch1->D2view->SetNeedForSave(true);
  ASSERT_TRUE(s.env.site->SaveFRN(s.file, s.file, 2));
  EXPECT_TRUE(ShownTexts().empty());

  const QByteArray saved = ReadFile(s.file);
  TMemoryStream stream(saved);
  TFrnWindowFields fields;
  const TFrnHeaderRead header = ReadFrnHeader(stream, fkData, fields);
  ASSERT_TRUE(header.Ok());
  EXPECT_EQ(header.StoredCount, 2);
  EXPECT_EQ(header.StoredMaster, 0);
  EXPECT_EQ((std::vector<int32_t>{fields.DeviceX, fields.DeviceY, fields.DeviceZ}),
            (std::vector<int32_t>{10000, 40000, 0}));
  EXPECT_EQ(header.StoredTypeGPRDevice, 3);
  EXPECT_EQ(header.StoredSerNumDevice, 4711);
  uint32_t endOfFile = 0;
  std::memcpy(&endOfFile, saved.constData() + 5, 4);
  EXPECT_EQ(endOfFile, static_cast<uint32_t>(saved.size()));

  const auto before = frn_fixture::Records(s.original, 2);
  const auto after = frn_fixture::Records(saved, 2);
  ASSERT_EQ(after.size(), 2U);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].raw, before[i].raw) << "the traces are written back as they were";
    // Shifts relative to the device again.
    EXPECT_EQ(after[i].header.fields.x, 5000);
    EXPECT_EQ(after[i].header.fields.y, i == 0 ? 0 : 30000);
  }
  ASSERT_EQ(after[1].header.fields.objects.size(), 1U);
  EXPECT_EQ(after[1].header.fields.objects[0].comment, QStringLiteral("pipe"));
  EXPECT_EQ(after[1].header.fields.objects[0].trace, 42);
  EXPECT_EQ(after[1].header.fields.objects[0].sample, 7);
  EXPECT_TRUE(after[0].header.fields.objects.empty());
  EXPECT_FALSE(ch1->D2view->GetNeedForSave());
  EXPECT_EQ(ch1->Settings()->GetStartYShift(), 70000) << "the plan shifts are back";
}

// A container written back places each channel, once it is read again,
// where it lay when it was written, whatever moved it. Its header takes the
// device's offsets; each record keeps its own shifts where they still give
// the channel its place, and else takes the shift counted from the device
// and, where the master places the channels, from the point the master's
// angle puts the channel at (what it stands across the device it keeps).
// The containers of TwoChannels: device (0.1, 0.4) m, records 0.05 m along
// and 0 and 0.3 m across it.
TEST(SiteDataFiles, AWrittenContainerPlacesEachChannelWhereItLayWhenReadAgain) {
  using TShifts = std::array<int32_t, 3>;
  const auto moveAlong = [](TProfile& p, int32_t x, int32_t y, int32_t z) {
    TSettingData& st = *p.Settings();
    st.SetStartXShift(st.GetStartXShift() + x);
    st.SetStartYShift(st.GetStartYShift() + y);
    st.SetStartZShift(st.GetStartZShift() + z);
    st.SetNeedForSave(true);
  };
  const struct {
    const char* what;
    int32_t master;
    bool projectReader;
    std::function<void(Env&, const QString&)> move;
    TShifts device;       // in the header written
    TShifts records[2];   // each record's own shifts written
    int32_t angle;        // each record's angle written
  } cases[] = {
      {"nothing, the project reader's channels without a master", -1, true, [](Env&, const QString&) {},
       {10000, 40000, 0}, {{5000, 0, 0}, {5000, 30000, 0}}, 9000000},
      {"the device, 2 m along and 0.1 m up, with its channels", 0, true,
       [&moveAlong](Env& env, const QString& file) {
         int32_t group = 0;
         env.project->SetFrnDeviceXYZ(210000, 40000, 10000, file, group);
         for (TProfile* p : env.site->Profiles()) moveAlong(*p, 200000, 0, 10000);
       },
       {210000, 40000, 10000}, {{5000, 0, 0}, {5000, 30000, 0}}, 9000000},
      {"channel 1, 0.12345 m along and 0.00777 m up", 0, true,
       [&moveAlong](Env& env, const QString& file) { moveAlong(*env.Channel(file, 1), 12345, 0, 777); },
       {10000, 40000, 0}, {{5000, 0, 0}, {17345, 30000, 777}}, 9000000},
      {"channel 1 along and aside, no master", -1, false,
       [&moveAlong](Env& env, const QString& file) { moveAlong(*env.Channel(file, 1), 85000, 160000, 0); },
       {10000, 40000, 0}, {{5000, 0, 0}, {90000, 190000, 0}}, 9000000},
      // The master's Device angle: each channel stands at the device moved
      // back along the profile by d cot 30 degrees and aside by d / sin 30
      // degrees, d its place across the device; its own shift along is gone.
      // The master's panel says by which angle it placed them.
      {"the master's angle, 30 degrees", 0, false,
       [](Env& env, const QString& file) {
         for (TProfile* p : env.site->Profiles()) {
           TSettingData& st = *p->Settings();
           const bool across = p->NumChannal == 1;
           st.SetStartXShift(across ? 10000 - 51962 : 10000);
           st.SetStartYShift(across ? 40000 + 60000 : 40000);
           st.SetAngle(3000000);
           st.SetNeedForSave(true);
           if (p->ModeRadar() == 1) p->ChannelsPlacedAtAngle = 3000000;
         }
         (void)file;
       },
       {10000, 40000, 0}, {{0, 0, 0}, {0, 30000, 0}}, 3000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    const QString file = env.Container(QStringLiteral("moved.frn"), TwoChannels(9000000, c.master));
    const auto read = [&c](Env& into, const QString& name) {
      if (c.projectReader)
        into.site->AddProfilesNoSort(QString(), {name}, nullptr);
      else
        into.Add({name});
    };
    read(env, file);
    ASSERT_EQ(env.site->ProfilesCount(), 2);
    c.move(env, file);
    std::vector<TShifts> placed;
    for (int32_t ch = 0; ch < 2; ++ch) {
      const TSettingData& st = *env.Channel(file, ch)->Settings();
      placed.push_back({st.GetStartXShift(), st.GetStartYShift(), st.GetStartZShift()});
    }
    TDialogScript::Reset();
    ASSERT_TRUE(env.site->SaveFRN(file, file, 2));
    EXPECT_TRUE(ShownTexts().empty());

    const QByteArray saved = ReadFile(file);
    TMemoryStream stream(saved);
    TFrnWindowFields fields;
    ASSERT_TRUE(ReadFrnHeader(stream, fkData, fields).Ok());
    EXPECT_EQ((TShifts{fields.DeviceX, fields.DeviceY, fields.DeviceZ}), c.device);
    const auto records = frn_fixture::Records(saved, 2);
    ASSERT_EQ(records.size(), 2U);
    for (size_t ch = 0; ch < 2; ++ch) {
      const record_fixtures::TRecordFields& f = records[ch].header.fields;
      EXPECT_EQ((TShifts{f.x, f.y, f.z}), c.records[ch]) << "record " << ch;
      EXPECT_EQ(f.angle, c.angle) << "record " << ch;
    }

    // Read again, as the container was read first.
    Env again;
    const QString copy = again.Container(QStringLiteral("moved.frn"), TContainerFields{});
    ASSERT_TRUE(WriteFile(copy, saved));
    read(again, copy);
    ASSERT_EQ(again.site->ProfilesCount(), 2);
    for (int32_t ch = 0; ch < 2; ++ch) {
      const TSettingData& st = *again.Channel(copy, ch)->Settings();
      EXPECT_EQ((TShifts{st.GetStartXShift(), st.GetStartYShift(), st.GetStartZShift()}),
                placed[static_cast<size_t>(ch)])
          << "channel " << ch;
    }
  }
}

TEST(SiteDataFiles, AFailedSaveKeepsTheOldFileAndTheFlags) {
  SavedContainer s;
  TProfile* ch1 = s.Channel(1);
  ch1->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 42);
  ch1->D2view->SetNeedForSave(true);
  ch1->Settings()->SetNeedForSave(true);

  std::optional<TFileSizeLimit> sizeLimit(std::in_place, static_cast<rlim_t>(s.original.size() / 2));
  QueueOk();
  const bool written = s.env.site->SaveFRN(s.file, s.file, 2);
  sizeLimit.reset();

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(s.file), s.original) << "the old file byte for byte";
  // Why, and that the file there is kept.
  EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Cannot write file \"") + s.file +
                                               QStringLiteral("\". ") + QString::fromLocal8Bit(std::strerror(EFBIG)) +
                                               QStringLiteral("\r\nThe previous file is kept.")});
  EXPECT_TRUE(ch1->D2view->GetNeedForSave());
  EXPECT_TRUE(ch1->Settings()->GetNeedForSave());
  EXPECT_EQ(ch1->Settings()->GetStartYShift(), 70000);
  EXPECT_EQ(QDir(s.env.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("save.frn")})
      << "no temporary file is left";
}

// The container another program saved since it was read here, channel 1
// given a marker here. Written in place, this program's headers go only over
// the channels and traces they describe, in a container read whole: then the
// user is asked, told that the traces are the file's as they are now, and Yes
// writes one container of this program's headers over them; No leaves it,
// with no error after the user's own choice. Anything else is told, naming
// what the file holds against what was read, with no Yes, and left.
TEST(SiteDataFiles, AContainerAnotherProgramSavedTakesTheHeadersOnlyOverTheTracesTheyDescribe) {
  const QString question = QStringLiteral(
      "save.frn was changed on disk since this program read or saved it (another program saved it). It holds as "
      "many traces as this program read, of as many samples.\r\n\r\nWrite this program's profile settings, "
      "markers and inclinometer readings over it? The traces stay as the file holds them now, as the other program "
      "saved them; that program's changes to the settings, markers and readings are lost.\r\n\r\nNo leaves the "
      "file as it is; the changes made here stay unsaved.");
  const auto told = [](const QString& holds) {
    return QStringLiteral("save.frn was changed on disk since this program read or saved it (another program saved "
                          "it) and now holds ") +
           holds +
           QStringLiteral(".\r\n\r\nThis program holds the profile's settings and markers, not its traces: "
                          "written over the file, they would make a record of two versions. Nothing is written; the "
                          "changes made here stay unsaved. To take what the file holds now, read it into the project "
                          "again (the changes made here are then lost).");
  };
  // The other program's save: the same channels, their samples changed and
  // a marker of its own on channel 0.
  TContainerFields otherSamples = TwoChannels(9000000);
  for (TRecordFields& f : otherSamples.records)
    for (qsizetype i = 0; i < f.raw.size(); ++i) f.raw[i] = static_cast<char>(f.raw[i] ^ 0x3C);
  otherSamples.records[0].surface = {{5, QStringLiteral("valve"), 0}};
  TContainerFields longer = TwoChannels(9000000);
  longer.records[1] = ChannelFields(5000, 30000, 9000000, 300);
  TContainerFields three = TwoChannels(9000000);
  three.records.push_back(ChannelFields(5000, 60000, 9000000));
  const struct {
    const char* what;
    QByteArray saved;
    std::optional<int> answer;  // the question's, when asked
    QString shown;
    bool written;
  } cases[] = {
      {"other samples, Yes", otherSamples.Build(), mrYes, question, true},
      {"other samples, No", otherSamples.Build(), mrNo, question, false},
      {"more traces in channel 1", longer.Build(), std::nullopt,
       told(QStringLiteral("300 traces of 16 samples in channel 1, where this program read 200 traces of 16 "
                           "samples")),
       false},
      {"three channels", three.Build(), std::nullopt,
       told(QStringLiteral("3 channels, where this program read 2")), false},
      {"bytes behind its channels", otherSamples.Build() + QByteArray(10, '\0'), std::nullopt,
       told(QStringLiteral("10 bytes behind its channels")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SavedContainer s;
    TProfile* ch1 = s.Channel(1);
    ASSERT_TRUE(ch1);
    ch1->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 42);
    ch1->D2view->SetNeedForSave(true);
    WriteFileReplacing(s.file, [&](TStream& out) { out.WriteBuffer(c.saved.constData(), c.saved.size()); });
    TDialogScript::QueueAnswer(c.answer.value_or(IDOK));

    EXPECT_EQ(s.env.site->SaveFRN(s.file, s.file, GetCountChannalFile(s.file)), c.written);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, c.shown);
    EXPECT_EQ(shown[0].Buttons, c.answer ? mbYesNo : TMsgDlgButtons{mbOK}) << "a Yes only where it writes";
    EXPECT_EQ(ch1->D2view->GetNeedForSave(), !c.written);
    const QByteArray after = ReadFile(s.file);
    if (!c.written) {
      EXPECT_EQ(after, c.saved) << "the other program's save, byte for byte";
      continue;
    }
    const auto records = frn_fixture::Records(after, 2);
    ASSERT_EQ(records.size(), 2U);
    uint32_t endOfFile = 0;
    std::memcpy(&endOfFile, after.constData() + 5, 4);
    EXPECT_EQ(endOfFile, static_cast<uint32_t>(after.size()));
    EXPECT_EQ(records[1].header.recordEnd, after.size());
    for (size_t ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(ch);
      const TRecordFields& stored = records[ch].header.fields;
      EXPECT_EQ(records[ch].raw, otherSamples.records[ch].raw) << "the traces as the other program saved them";
      EXPECT_EQ(stored.maxTrace - stored.minTrace, 200);
      EXPECT_EQ(stored.incl.size(), 200U);
      EXPECT_TRUE(stored.surface.empty()) << "the other program's marker";
    }
    ASSERT_EQ(records[1].header.fields.objects.size(), 1U);
    EXPECT_EQ(records[1].header.fields.objects[0].comment, QStringLiteral("pipe"));
  }
}

TEST(SiteDataFiles, SaveRefusalsWriteNothing) {
  struct TCase {
    const char* what;
    int32_t count;
    bool damageTarget;
  };
  for (const TCase& c : {TCase{"no channel", 0, false}, TCase{"101 channels", 101, false},
                         TCase{"a channel without profile", 3, false}, TCase{"no container", 2, true}}) {
    SCOPED_TRACE(c.what);
    SavedContainer s;
    QByteArray target = s.original;
    if (c.damageTarget) {
      target.replace(0, 5, "WGPR!");
      ASSERT_TRUE(WriteFile(s.file, target));
    }
    QueueOk();
    EXPECT_FALSE(s.env.site->SaveFRN(s.file, s.file, c.count));
    EXPECT_EQ(ReadFile(s.file), target);
    // A container damaged after it was read is one changed on disk: that it
    // holds no container now is said first.
    const QString expected =
        c.damageTarget ? QStringLiteral("save.frn was changed on disk since this program read or saved it (another "
                                        "program saved it) and now holds no container this program can read.\r\n\r\n"
                                        "This program holds the profile's settings and markers, not its traces: "
                                        "written over the file, they would make a record of two versions. Nothing is "
                                        "written; the changes made here stay unsaved. To take what the file holds "
                                        "now, read it into the project again (the changes made here are then lost).")
                       : FormatNotCorrect(s.file);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{expected});
  }
}

// The chain beside the container goes with it, named in any letter case
// ("A.BTLS" as a FAT stick lists it).
TEST(SiteDataFiles, SavingToANewNameTakesTheToolChainAlong) {
  for (const char* extension : {".btls", ".BTLS"}) {
    SCOPED_TRACE(extension);
    SavedContainer s;
    const QString copy = s.env.Path(QStringLiteral("copy.frn"));
    ASSERT_TRUE(QFile::copy(s.file, copy));
    NoteReplaceConfirmed(copy);  // chosen in the save dialog, which asked
    const QByteArray chain("BTLS5U\x05" "chain", 12);
    ASSERT_TRUE(WriteFile(ChangeFileExt(s.file, QString::fromLatin1(extension)), chain));
    ASSERT_TRUE(s.env.site->SaveFRN(s.file, copy, 2));
    EXPECT_EQ(ReadFile(ChangeFileExt(copy, QStringLiteral(".btls"))), chain);
    EXPECT_EQ(frn_fixture::Records(ReadFile(copy), 2).size(), 2U);
    EXPECT_EQ(ReadFile(s.file), s.original) << "the old container is left alone";
  }
}

TEST(SiteDataFiles, SavingToANewNameFailsWhenTheToolChainCannotFollow) {
  SavedContainer s;
  TProfile* ch1 = s.Channel(1);
  ch1->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 42);
  ch1->Settings()->SetNeedForSave(true);
  const QString copy = s.env.Path(QStringLiteral("copy.frn"));
  ASSERT_TRUE(QFile::copy(s.file, copy));
  NoteReplaceConfirmed(copy);  // chosen in the save dialog, which asked
  ASSERT_TRUE(WriteFile(GetMultiToolsFileName(s.file), QByteArray("BTLS5U\x05" "chain", 12)));
  // Where the chain would go stands a folder: the copy cannot be made.
  ASSERT_TRUE(QDir().mkpath(GetMultiToolsFileName(copy)));
  QueueOk();
  EXPECT_FALSE(s.env.site->SaveFRN(s.file, copy, 2));
  EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Error file ") + GetMultiToolsFileName(copy) +
                                               QStringLiteral("\n\rFile not saved.")});
  EXPECT_TRUE(ch1->D2view->GetNeedForSave()) << "the edits are still unsaved";
  EXPECT_TRUE(ch1->Settings()->GetNeedForSave());
  EXPECT_EQ(ReadFile(s.file), s.original);
}

TEST(SiteDataFiles, NamesThatDifferOnlyInCaseAreTwoContainersWithTheirOwnGroups) {
  Env env;
  TContainerFields upperFields = TwoChannels(9000000);
  TContainerFields lowerFields = TwoChannels(9000000);
  lowerFields.deviceX = 70000;
  lowerFields.deviceY = 90000;
  lowerFields.serial = 815;
  const QString upper = env.Container(QStringLiteral("B.frn"), upperFields);
  const QString lower = env.Container(QStringLiteral("b.frn"), lowerFields);
  const QByteArray upperBefore = ReadFile(upper);
  const QByteArray lowerBefore = ReadFile(lower);
  env.Add({upper, lower});
  ASSERT_EQ(env.site->ProfilesCount(), 4);
  ASSERT_EQ(env.project->GroupFrn.size(), 2U) << "one channel group per container";
  for (int ch = 0; ch < 2; ++ch) {
    ASSERT_TRUE(env.Channel(upper, ch) && env.Channel(lower, ch));
    EXPECT_EQ(env.Channel(upper, ch)->GroupRadar(), 1);
    EXPECT_EQ(env.Channel(lower, ch)->GroupRadar(), 2);
  }
  // Each container is placed from its own device.
  EXPECT_EQ(env.Channel(upper, 0)->Settings()->GetStartYShift(), 40000);
  EXPECT_EQ(env.Channel(lower, 0)->Settings()->GetStartYShift(), 90000);

  TDialogScript::Reset();
  TProfile* edited = env.Channel(upper, 1);
  edited->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 42);
  ASSERT_TRUE(env.site->SaveFRN(upper, upper, 2));
  EXPECT_TRUE(ShownTexts().empty());
  EXPECT_EQ(ReadFile(lower), lowerBefore) << "the other container is left alone";
  const QByteArray saved = ReadFile(upper);
  EXPECT_NE(saved, upperBefore);
  TMemoryStream stream(saved);
  TFrnWindowFields fields;
  const TFrnHeaderRead header = ReadFrnHeader(stream, fkData, fields);
  ASSERT_TRUE(header.Ok());
  EXPECT_EQ((std::vector<int32_t>{fields.DeviceX, fields.DeviceY, fields.DeviceZ}),
            (std::vector<int32_t>{10000, 40000, 0}))
      << "the header keeps its own device";
  EXPECT_EQ(header.StoredSerNumDevice, 4711);
  EXPECT_FALSE(edited->D2view->GetNeedForSave());
}

TEST(SiteDataFiles, ChannelCountOfAFile) {
  Env env;
  const QString two = env.Container(QStringLiteral("two.frn"), TwoChannels(9000000));
  const QString cut = env.Path(QStringLiteral("cut.frn"));
  ASSERT_TRUE(WriteFile(cut, QByteArray("FRN05")));
  EXPECT_EQ(GetCountChannalFile(two), 2);
  EXPECT_EQ(GetCountChannalFile(env.Path(QStringLiteral("missing.frn"))), 1);
  EXPECT_EQ(GetCountChannalFile(env.Path(QStringLiteral("a.dezo"))), 1);
  EXPECT_EQ(GetCountChannalFile(cut), 0);
}

}  // namespace site_data_files_test
