// A recording the acquisition program reported saved, on which the user put
// markers in the planning program, reported saved again (its File > Save, or
// its save of a file Open In Talvorn sent it): the planning program's real
// main and project windows, the report sent by the peer program as the
// acquisition program sends it. The file read again would drop the markers:
// the user is asked, and the answer holds, on the strip, the plan, the tree
// and in the file Ctrl+S writes. Single files and containers of two channels.
// The markers are put with the mouse where the strip draws traces 10 and 15;
// the acquisition program's second save adds a surface marker "valve" of its
// own at trace 100, so that what was read can be told from what was kept.
// The markers kept, the file on disk is the acquisition program's since the
// planning program read it: a save asks before writing over it, saying that
// the traces written are that program's, and while nobody can be asked it
// writes them to a copy beside it. A save of the acquisition program's that
// holds other traces than the planning program read takes no Yes: nothing of
// the planning program's is written over it or beside it.

#include "plan/project_form.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/tree_view.h"
#include "profiledata/setting_data.h"
#include "project/main_form.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/acquisition_report.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/plan/strip_marker_support.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/support/fallback_folders_in.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cmath>
#include <csignal>
#include <optional>

namespace unsaved_profile_reread_test {

constexpr int kTraces = 150;
constexpr int kSamples = 200;
// The wheel's half a metre from trace to trace.
constexpr long double kSpacing = 0.5L;
constexpr int kSurfaceTrace = 10, kObjectTrace = 15, kValveTrace = 100;
// The first colour of the marker colour box, "$4040FF".
constexpr TColor kObjectColour = 0x4040FF;

// A wheel recording of 150 traces (or `traces`), as the acquisition program
// stores it; with its own "valve" when it was saved the second time.
record_fixtures::TRecordFields Recording(bool withValve, int traces = kTraces) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(kSamples);
  f.speedLight = 100;
  f.spanWidth = 100;
  f.overStep = 2;
  f.maxTrace = traces;
  f.incl.resize(static_cast<size_t>(traces));
  f.runMode = rmWheel;
  f.topoType = ttWheel;
  f.wheelStep = 100;
  f.wheelMult = 5;
  f.picture = strip_marker_support::RampPicture(traces, kSamples);
  if (withValve) f.surface = {{kValveTrace, QStringLiteral("valve"), 0}};
  f.FillRaw();
  return f;
}

enum TAnswer : uint8_t { kKeep, kTake, kNobodyThere };
// The answer to the save's question about a file changed on disk.
enum TWriteOver : uint8_t { kWriteOver, kLeaveIt };

// The save's question about the acquisition program's save, for file `name`,
// which holds as many traces as the planning program read: the planning
// program holds no samples, so what Yes writes is its header over the traces
// the file holds now.
QString ChangedOnDiskQuestion(const QString& name) {
  return name + QStringLiteral(" was changed on disk since this program read or saved it (another program saved "
                               "it). It holds as many traces as this program read, of as many samples.\r\n\r\n"
                               "Write this program's profile settings, markers and inclinometer readings over it? "
                               "The traces stay as the file holds them now, as the other program saved them; that "
                               "program's changes to the settings, markers and readings are lost.\r\n\r\n"
                               "No leaves the file as it is; the changes made here stay unsaved.");
}

// What the save says of a file the acquisition program saved with other
// traces than the planning program read: `holds`, as against the 150 traces
// read; nothing is written, and no Yes is offered.
QString OtherTracesTold(const QString& name, const QString& holds) {
  return name + QStringLiteral(" was changed on disk since this program read or saved it (another program saved "
                               "it) and now holds ") +
         holds + QStringLiteral(".\r\n\r\nThis program holds the profile's settings and markers, not its traces: "
                                "written over the file, they would make a record of two versions. Nothing is "
                                "written; the changes made here stay unsaved. To take what the file holds now, read "
                                "it into the project again (the changes made here are then lost).");
}

// The FILENAME lines of a project file (UTF-16 with its byte order mark).
QStringList ProfileFileEntries(const QString& projectFile) {
  const QByteArray raw = frn_fixture::ReadFile(projectFile);
  if (raw.size() < 2) return {};
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
  QStringList entries;
  for (const QString& line : text.split(QStringLiteral("\r\n")))
    if (line.startsWith(QStringLiteral("FILENAME="))) entries << line.mid(9);
  return entries;
}

class UnsavedProfileReread : public TRealProjectWindowsTest {
protected:
  void SetUp() override {
    TRealProjectWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("data"))));
    data = QDir(root.filePath(QStringLiteral("data")));
  }

  // The acquisition program's save of bytes, as it saves: a new file in the
  // old one's place.
  void SaveThere(const QByteArray& bytes) {
    WriteFileReplacing(file, [&](TStream& out) { out.WriteBuffer(bytes.constData(), bytes.size()); });
  }
  // Save Profile on the selected profile, as the main window's command.
  void SaveProfileCommand() {
    Main().ExecuteCommand(TMainCommand::SaveProfile,
                          MainProbe(Main()).Actions[static_cast<int>(TMainCommand::SaveProfile)]);
    Application->ProcessMessages();
  }

  // The acquisition program's report of a saved file, sent by the peer program.
  void Report(uint64_t code, const QString& file) { ReportFromAcquisition(runtime.path(), code, file); }

  // What the acquisition program writes at a save: the recording, a single
  // file or a container of two channels.
  void Write(bool container, bool withValve) {
    if (container) {
      frn_fixture::TContainerFields c;
      c.master = 0;
      c.records = {Recording(withValve), Recording(false)};
      ASSERT_TRUE(frn_fixture::WriteFile(file, c.Build()));
    } else {
      profile_fields::WriteProfileFile(data, ExtractFileName(file), Recording(withValve));
    }
  }

  // The main window and a new project window, sized as a user has them; the
  // recording's stop reported, which brings it into the project.
  void Bring(bool container) {
    TViviraMainForm& main = Start();
    ASSERT_TRUE(main.BindEndpoint());
    main.SetBounds(0, 0, 1280, 900);
    main.Show();
    window = NewWindow(main);
    ASSERT_NE(window, nullptr);
    window->SetBounds(0, 0, 1200, 800);
    window->Show();
    Application->ProcessMessages();
    file = data.filePath(container ? QStringLiteral("line_4.frn") : QStringLiteral("line_4.dezo"));
    ASSERT_NO_FATAL_FAILURE(Write(container, false));
    ASSERT_NO_FATAL_FAILURE(Report(cdFilesSaved, file));
    Application->ProcessMessages();
    ASSERT_EQ(Site()->ProfilesCount(), container ? 2 : 1);
  }

  TSite* Site() { return window->Project()->SelectedSite(); }
  TProfile* Channel(int channel) {
    TSite* site = Site();
    for (int i = 0; site && i < site->ProfilesCount(); ++i)
      if (site->Profile(i)->NumChannal == channel) return site->Profile(i);
    return nullptr;
  }
  TViviraMainForm& Main() { return *ProgramMainWindow(); }
  TProjectFormProbe Probe() { return TProjectFormProbe(*window); }

  void ChooseTool(TToolButton* button) {
    SendMouse(*button, maPress, mbLeft, true, false, 4, 4);
    SendMouse(*button, maRelease, mbLeft, false, false, 4, 4);
    ASSERT_TRUE(button->Down());
  }
  // Where the strip draws trace t, on a row of the data.
  static TPoint StripPoint(TProfile* p, int t) {
    int32_t x = 0, y = 0;
    p->GetXYscreenForTraceSample(t, kSamples / 3, x, y);
    return TPoint{x, y};
  }
  void ScrollToShow(int x) { strip_marker_support::ScrollToShow(*window, x); }
  void Click(TPoint at) { strip_marker_support::Click(*window, at); }


  // The two markers the user puts: the surface marker on channel 0's strip,
  // the object marker on the strip of `objectChannel`.
  void PutMarkers(int objectChannel) {
    ChooseTool(Probe().AddSurfaceMarkerToolButton);
    const TPoint surfaceAt = StripPoint(Channel(0), kSurfaceTrace);
    ScrollToShow(surfaceAt.X);
    Click(surfaceAt);
    ChooseTool(Probe().AddObjectMarkerToolButton);
    const TPoint objectAt = StripPoint(Channel(objectChannel), kObjectTrace);
    ScrollToShow(objectAt.X);
    Click(objectAt);
    Application->ProcessMessages();
  }

  // Whether the strip draws the user's markers: the surface marker's yellow
  // triangle at the strip's top over its trace, the object marker's cross.
  struct TDrawn {
    bool surface = false, object = false;
  };
  TDrawn OnTheStrip(int objectChannel) {
    TProfile* surfaceProfile = Channel(0);
    TProfile* objectProfile = Channel(objectChannel);
    if (!surfaceProfile || !objectProfile) return {};
    window->RepaintCurSite();
    Application->ProcessMessages();
    const TShownPixels strip = ShownPixels(*Probe().PB);
    const TPoint surfaceAt = StripPoint(surfaceProfile, kSurfaceTrace);
    const TPoint objectAt = StripPoint(objectProfile, kObjectTrace);
    return {strip_marker_support::CountNear(strip, clYellow, {surfaceAt.X, surfaceProfile->Strip().ProfileChart_StartY() + 4}, 3) > 4,
            strip_marker_support::CountNear(strip, kObjectColour, objectAt, 3) > 4};
  }
  // The same on the plan, shown around the profile's first metres.
  TDrawn OnThePlan(int objectChannel) {
    TProfile* p = Channel(0);
    if (!p || !Channel(objectChannel)) return {};
    const long double dx = p->XStop() - p->XStart(), dy = p->YStop() - p->YStart();
    const long double length = std::hypot(dx, dy);
    const auto at = [&](int t) {
      const long double f = t * kSpacing / length;
      return std::pair{p->XStart() + f * dx, p->YStart() + f * dy};
    };
    const auto [x0, y0] = at(0);
    const auto [x1, y1] = at(2 * kObjectTrace);
    window->SetViewRect(vrXY, std::min(x0, x1) - 10, std::max(x0, x1) + 10, std::min(y0, y1) - 10,
                        std::max(y0, y1) + 10);
    window->CalcPlanTransform();
    window->RepaintPlan();
    Application->ProcessMessages();
    const TPlanTransform& t = window->PlanTransform();
    const auto pixel = [&](int trace) {
      const auto [x, y] = at(trace);
      return TPoint{t.X0 + static_cast<int>(std::lround(x * t.kx)), t.Y0 - static_cast<int>(std::lround(y * t.ky))};
    };
    const TShownPixels plan = ShownPixels(*Probe().Chart);
    return {strip_marker_support::CountNear(plan, clYellow, pixel(kSurfaceTrace), 6) > 4,
            strip_marker_support::CountNear(plan, kObjectColour, pixel(kObjectTrace), 6) > 4};
  }
  // The captions of the marker nodes under each channel's profile node.
  std::vector<QStringList> MarkersInTheTree() {
    std::vector<QStringList> out;
    TTreeNodes& nodes = *Probe().PrjTreeView->Items();
    for (int channel = 0; channel < Site()->ProfilesCount(); ++channel) {
      QStringList markers;
      for (int i = 0; i < nodes.Count(); ++i) {
        const TPrjNodeData* d = window->NodeData(nodes.Item(i));
        if (!d || d->Kind != nkProfile || d->Object != Channel(channel)) continue;
        for (int k = 0; k < nodes.Item(i)->Count(); ++k) markers << nodes.Item(i)->Item(k)->Text();
      }
      out.push_back(markers);
    }
    return out;
  }
  std::vector<TShownDialog> Boxes() {
    std::vector<TShownDialog> out;
    for (const TShownDialog& d : TDialogScript::Shown())
      if (d.Kind == dkMessageBox) out.push_back(d);
    return out;
  }
  // Ctrl+S: the new project is saved where the user names it, and with it
  // every changed data file.
  void SaveProject() {
    // A new name for each project saved.
    const QString name = QStringLiteral("survey_%1.mpsgpr").arg(++projectsSaved);
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{root.filePath(name)}});
    Main().ExecuteCommand(TMainCommand::SaveProject, &Main());
    Application->ProcessMessages();
  }
  // The markers each channel's record of the file holds, as (surface traces,
  // object traces).
  struct TStored {
    std::vector<int32_t> surface, objects;
  };
  std::vector<TStored> Stored(bool container) { return Stored(container, file); }
  std::vector<TStored> Stored(bool container, const QString& path) {
    const QByteArray bytes = frn_fixture::ReadFile(path);
    std::vector<int64_t> records{0};
    if (container) {
      records.clear();
      for (const frn_fixture::TRecordSpan& span : frn_fixture::Records(bytes, 2)) records.push_back(span.begin);
    }
    std::vector<TStored> out;
    for (const int64_t begin : records) {
      const record_fixtures::TRecordFields f = record_fixtures::ParseWgpr42(bytes, begin).fields;
      TStored s;
      for (const auto& m : f.surface) s.surface.push_back(m.trace);
      for (const auto& m : f.objects) s.objects.push_back(m.trace);
      out.push_back(s);
    }
    return out;
  }

  // A recording brought in and the user's markers put on it; on a container
  // the object marker goes on the second channel, whose number is returned.
  int BringWithMarkers(bool container) {
    TDialogScript::Reset();
    Bring(container);
    const int objectChannel = container ? 1 : 0;
    if (!::testing::Test::HasFatalFailure()) PutMarkers(objectChannel);
    return objectChannel;
  }
  // The case's end: the windows close without a question.
  void CloseWithoutSaving() {
    ForgetProjectChanges();
    CloseMainWindow();
    window = nullptr;
  }
  // The user's changes left unsaved: the test's end closes without asking.
  void ForgetDataChanges() {
    for (int i = 0; Site() && i < Site()->ProfilesCount(); ++i) {
      Site()->Profile(i)->D2view->SetNeedForSave(false);
      Site()->Profile(i)->Settings()->SetNeedForSave(false);
    }
  }

  QDir data;
  QString file;
  TProjectForm* window = nullptr;
  int projectsSaved = 0;
};

// The second report of a recording on which the user put a surface and an
// object marker: the question names the file and its changes, keeping them
// is the default; kept, the markers stay on the strip, the plan and in the
// tree and Ctrl+S writes them into the file (read again from there at the
// next report); taken, the file is read as the acquisition program saved it.
// While nobody can answer (the program ending on a signal) nothing is asked
// and the markers are kept. The kept markers' Ctrl+S asks before it writes
// over the acquisition program's save: Yes writes them, No leaves the file
// byte for byte as that program saved it and the markers unsaved, with no
// error after the user's own choice, and is asked again at the next Ctrl+S.
TEST_F(UnsavedProfileReread, MarkersPutAfterTheStopSurviveTheAcquisitionProgramsSaveOrGoWhenTheUserSaysSo) {
  const struct {
    const char* what;
    bool container;
    uint64_t code;
    TAnswer answer;
    TWriteOver save;
  } cases[] = {
      {"a single file saved again, the changes kept and written over it", false, cdFilesSaved, kKeep, kWriteOver},
      {"a single file saved again, the changes kept, the file left", false, cdFilesSaved, kKeep, kLeaveIt},
      {"a single file saved again, the saved file taken", false, cdFilesSaved, kTake, kWriteOver},
      {"a single file saved from Open In Talvorn, the changes kept, the file left", false, cdReloadFile, kKeep,
       kLeaveIt},
      {"a single file saved from Open In Talvorn, the saved file taken", false, cdReloadFile, kTake, kWriteOver},
      {"a single file saved again while nobody can answer", false, cdFilesSaved, kNobodyThere, kWriteOver},
      {"a container saved again, the changes kept, the file left", true, cdFilesSaved, kKeep, kLeaveIt},
      {"a container saved again, the saved file taken", true, cdFilesSaved, kTake, kWriteOver},
      {"a container saved from Open In Talvorn, the changes kept and written over it", true, cdReloadFile, kKeep,
       kWriteOver},
      {"a container saved from Open In Talvorn, the saved file taken", true, cdReloadFile, kTake, kWriteOver},
      {"a container saved from Open In Talvorn while nobody can answer", true, cdReloadFile, kNobodyThere,
       kLeaveIt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    ASSERT_NO_FATAL_FAILURE(Bring(c.container));
    // On a container the object marker goes on the second channel.
    const int objectChannel = c.container ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(PutMarkers(objectChannel));
    const TDrawn put = OnTheStrip(objectChannel);
    ASSERT_TRUE(put.surface && put.object) << "the strip draws the markers put";
    ASSERT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();

    // The acquisition program saves the recording again, with a marker of its own.
    ASSERT_NO_FATAL_FAILURE(Write(c.container, true));
    const QByteArray savedThere = frn_fixture::ReadFile(file);
    if (c.answer == kKeep) TDialogScript::QueueAnswer(mrNo);
    if (c.answer == kTake) TDialogScript::QueueAnswer(mrYes);
    {
      std::optional<TUnattendedMessages> nobodyThere;
      if (c.answer == kNobodyThere) nobodyThere.emplace();
      ASSERT_NO_FATAL_FAILURE(Report(c.code, file));
    }
    EXPECT_EQ(TDialogScript::Pending(), 0) << "the question was asked";
    const std::vector<TShownDialog> asked = Boxes();
    if (c.answer == kNobodyThere) {
      EXPECT_TRUE(asked.empty()) << asked.front().Text.toStdString();
    } else {
      ASSERT_EQ(asked.size(), 1u);
      const QString changes = c.container ? QStringLiteral("channel 0: markers; channel 1: markers")
                                          : QStringLiteral("markers");
      const QString name = ExtractFileName(file);
      EXPECT_EQ(asked[0].Text, name + QStringLiteral(" holds changes that are not saved: ") + changes +
                                   QStringLiteral(".\r\n\r\nRead ") + name +
                                   QStringLiteral(" from disk and lose these changes?\r\n\r\n"
                                                  "No keeps the changes; they are written at the next save."));
      EXPECT_EQ(asked[0].Buttons, mbYesNo);
      EXPECT_EQ(asked[0].DefaultResult, mrNo) << "Enter keeps the work";
    }

    const bool kept = c.answer != kTake;
    const TDrawn strip = OnTheStrip(objectChannel);
    EXPECT_EQ(strip.surface, kept) << "the surface marker on the strip";
    EXPECT_EQ(strip.object, kept) << "the object marker on the strip";
    const TDrawn plan = OnThePlan(objectChannel);
    EXPECT_EQ(plan.surface, kept) << "the surface marker on the plan";
    EXPECT_EQ(plan.object, kept) << "the object marker on the plan";
    std::vector<QStringList> tree = MarkersInTheTree();
    ASSERT_EQ(tree.size(), c.container ? 2u : 1u);
    if (kept) {
      const qsizetype objects = c.container ? tree[1].size() : tree[0].size() - 1;
      EXPECT_EQ(tree[0].size(), c.container ? 1 : 2) << tree[0].join(u',').toStdString();
      EXPECT_EQ(objects, 1);
      EXPECT_FALSE(tree[0].contains(QStringLiteral("valve")));
    } else {
      EXPECT_EQ(tree[0], QStringList{QStringLiteral("valve")}) << "the markers the saved file holds";
      if (c.container) { EXPECT_TRUE(tree[1].isEmpty()); }
    }

    // Asked, and asked again while the file is left: the changes are unsaved.
    for (int save = 0; kept && c.save == kLeaveIt && save < 2; ++save) {
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrNo);
      SaveProject();
      // The project took its name at the first save: the second has no file dialog.
      EXPECT_EQ(TDialogScript::Pending(), save);
      const std::vector<TShownDialog> boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? std::string("nothing asked") : boxes.back().Text.toStdString());
      EXPECT_EQ(boxes[0].Text, ChangedOnDiskQuestion(ExtractFileName(file)));
      EXPECT_EQ(boxes[0].Buttons, mbYesNo);
      EXPECT_EQ(boxes[0].DefaultResult, mrNo) << "Enter keeps the other program's save";
      for (int ch = 0; ch < Site()->ProfilesCount(); ++ch)
        EXPECT_TRUE(Site()->Profile(ch)->D2view->GetNeedForSave()) << "channel " << ch << " stays unsaved";
      EXPECT_EQ(frn_fixture::ReadFile(file), savedThere) << "the acquisition program's save, byte for byte";
      const std::vector<TStored> there = Stored(c.container);
      ASSERT_FALSE(there.empty());
      EXPECT_EQ(there[0].surface, std::vector<int32_t>{kValveTrace}) << "its marker is in the file";
      const TDrawn still = OnTheStrip(objectChannel);
      EXPECT_TRUE(still.surface && still.object) << "the markers stay on the strip";
    }
    if (kept && c.save == kLeaveIt) {
      ForgetDataChanges();
      CloseWithoutSaving();
      continue;
    }

    TDialogScript::Reset();
    if (kept) TDialogScript::QueueAnswer(mrYes);
    SaveProject();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    if (kept) {
      ASSERT_EQ(Boxes().size(), 1u) << "the save did not ask before writing over the other program's save";
      EXPECT_EQ(Boxes()[0].Text, ChangedOnDiskQuestion(ExtractFileName(file)));
    } else {
      ASSERT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    }
    const std::vector<TStored> stored = Stored(c.container);
    ASSERT_EQ(stored.size(), c.container ? 2u : 1u);
    if (kept) {
      EXPECT_EQ(stored[0].surface, std::vector<int32_t>{kSurfaceTrace});
      EXPECT_EQ(stored[static_cast<size_t>(objectChannel)].objects, std::vector<int32_t>{kObjectTrace});
      // Reported once more, the file now holds every change: read again unasked.
      TDialogScript::Reset();
      ASSERT_NO_FATAL_FAILURE(Report(cdFilesSaved, file));
      EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
      tree = MarkersInTheTree();
      ASSERT_EQ(tree.size(), c.container ? 2u : 1u);
      EXPECT_EQ(tree[0].size(), c.container ? 1 : 2);
      if (c.container) { EXPECT_EQ(tree[1].size(), 1); }
      const TDrawn again = OnTheStrip(objectChannel);
      EXPECT_TRUE(again.surface && again.object) << "read from the file, the strip draws them";
    } else {
      EXPECT_EQ(frn_fixture::ReadFile(file), savedThere) << "nothing of the planning program's was left to write";
    }
    CloseWithoutSaving();
  }
}

// The markers kept at the acquisition program's save, then a termination
// signal (nobody to ask): the file keeps that program's save byte for byte,
// a copy beside it gets the planning program's markers over the same
// traces, named on the standard error; the profile holds the copy from then
// on, and the project the signal writes names it, not the file, as it does
// a copy a folder's lock made necessary.
TEST_F(UnsavedProfileReread, AtASignalTheMarkersGoBesideAFileTheOtherProgramSavedAndTheProjectNamesTheCopy) {
  const TFallbackFoldersIn fallback(root.filePath(QStringLiteral("fallback")));
  for (const bool container : {false, true}) {
    SCOPED_TRACE(container ? "a container" : "a single file");
    int objectChannel = 0;
    ASSERT_NO_FATAL_FAILURE(objectChannel = BringWithMarkers(container));
    ASSERT_NO_FATAL_FAILURE(Write(container, true));
    const QByteArray savedThere = frn_fixture::ReadFile(file);
    TDialogScript::QueueAnswer(mrNo);
    ASSERT_NO_FATAL_FAILURE(Report(cdFilesSaved, file));
    ASSERT_EQ(TDialogScript::Pending(), 0);
    // Only the data files are changed: the project is written at the signal
    // only when the copy makes it change.
    ForgetProjectChanges();
    TDialogScript::Reset();

    const QString beside = data.filePath(container ? QStringLiteral("line_4_2.frn") : QStringLiteral("line_4_2.dezo"));
    ASSERT_FALSE(QFileInfo::exists(beside));
    QStringList told, project;
    {
      TStderrCapture stderrCapture(root.filePath(QStringLiteral("stderr_%1").arg(container)));
      Application->Initialize();
      ASSERT_EQ(raise(SIGTERM), 0);
      ASSERT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
      told = stderrCapture.LinesWith(beside);
      project = stderrCapture.LinesWith(QStringLiteral(".mpsgpr."));
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    EXPECT_EQ(frn_fixture::ReadFile(file), savedThere) << "the acquisition program's save, byte for byte";
    ASSERT_TRUE(QFileInfo::exists(beside)) << "nothing beside the file";
    const std::vector<TStored> there = Stored(container);
    ASSERT_EQ(there.size(), container ? 2u : 1u);
    EXPECT_EQ(there[0].surface, std::vector<int32_t>{kValveTrace});
    const std::vector<TStored> kept = Stored(container, beside);
    ASSERT_EQ(kept.size(), container ? 2u : 1u);
    EXPECT_EQ(kept[0].surface, std::vector<int32_t>{kSurfaceTrace});
    EXPECT_EQ(kept[static_cast<size_t>(objectChannel)].objects, std::vector<int32_t>{kObjectTrace});
    EXPECT_FALSE(told.filter(QStringLiteral("The unsaved changes of ") + file + QStringLiteral(" were written to ") +
                             beside + u'.')
                     .isEmpty())
        << "the copy is not named on the standard error: " << told.join(u'\n').toStdString();
    // The project the signal wrote (a new one, never saved before) names the
    // copy, not the file.
    const QRegularExpressionMatch written =
        QRegularExpression(QStringLiteral("was (?:saved|written) to (.+\\.mpsgpr)\\.$")).match(project.value(0));
    ASSERT_TRUE(written.hasMatch()) << project.join(u'\n').toStdString();
    const QStringList names = ProfileFileEntries(written.captured(1));
    EXPECT_TRUE(names.contains(beside)) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.contains(file)) << names.join(u' ').toStdString();
    // The next case: the program's next start.
    window = nullptr;
    CloseMainWindow();
    RecreateApplication();
    QFile::remove(beside);
  }
}

// The planning program's own saves one after another, a marker put between
// them: nothing is asked, each writes.
TEST_F(UnsavedProfileReread, TheProgramsOwnSavesInARowAskNothing) {
  for (const bool container : {false, true}) {
    SCOPED_TRACE(container ? "a container" : "a single file");
    int objectChannel = 0;
    ASSERT_NO_FATAL_FAILURE(objectChannel = BringWithMarkers(container));
    SaveProject();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    // The object marker tool is still chosen: one more marker further on.
    const TPoint further = StripPoint(Channel(objectChannel), 2 * kObjectTrace);
    ScrollToShow(further.X);
    Click(further);
    Application->ProcessMessages();
    SaveProject();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    const std::vector<TStored> stored = Stored(container);
    ASSERT_EQ(stored.size(), container ? 2u : 1u);
    EXPECT_EQ(stored[0].surface, std::vector<int32_t>{kSurfaceTrace});
    EXPECT_EQ(stored[static_cast<size_t>(objectChannel)].objects, (std::vector<int32_t>{kObjectTrace, 2 * kObjectTrace}));
    CloseWithoutSaving();
  }
}

// The markers put, the acquisition program saves the recording with other
// traces than the planning program read (more of them, a record it reads
// only in part, a container of more traces in a channel or of more
// channels). The planning program holds the profile's header, not its
// traces: written over them it would make a record of two versions, so Save
// Profile offers no Yes. It says what the file holds against what it read,
// writes nothing and keeps the markers unsaved; Ctrl+S after it says the same
// and nothing more. Saved with the same traces, other samples, the question
// says the traces are the file's as they are now, and Yes writes one record:
// the planning program's header and markers over the acquisition program's
// samples.
TEST_F(UnsavedProfileReread, ASaveOverAnotherProgramsTracesWritesOneWholeRecordOrNothing) {
  record_fixtures::TRecordFields otherSamples = Recording(true);
  for (qsizetype i = 0; i < otherSamples.raw.size(); ++i)
    otherSamples.raw[i] = static_cast<char>(otherSamples.raw[i] ^ 0x5A);
  const auto container = [](std::vector<record_fixtures::TRecordFields> records) {
    frn_fixture::TContainerFields c;
    c.master = 0;
    c.records = std::move(records);
    return c.Build();
  };
  const struct {
    const char* what;
    bool container;
    QByteArray saved;
    QString holds;  // empty: the same traces, asked about and written with Yes
  } cases[] = {
      {"a single file of 200 traces", false, record_fixtures::BuildWgpr(Recording(true, 200), 42),
       QStringLiteral("200 traces of 200 samples, where this program read 150 traces of 200 samples")},
      {"a single file with bytes behind its record", false,
       record_fixtures::BuildWgpr(Recording(true), 42) + QByteArray("appended"),
       QStringLiteral("a record this program can read only in part, where this program read 150 traces of 200 "
                      "samples")},
      {"a container of 200 traces in channel 1", true, container({Recording(true), Recording(false, 200)}),
       QStringLiteral("200 traces of 200 samples in channel 1, where this program read 150 traces of 200 samples")},
      {"a container of three channels", true, container({Recording(true), Recording(false), Recording(false)}),
       QStringLiteral("3 channels, where this program read 2")},
      {"a single file of the same traces, other samples", false, record_fixtures::BuildWgpr(otherSamples, 42), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int objectChannel = 0;
    ASSERT_NO_FATAL_FAILURE(objectChannel = BringWithMarkers(c.container));
    ASSERT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    SaveThere(c.saved);
    const QString name = ExtractFileName(file);
    const bool asked = c.holds.isEmpty();

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(asked ? mrYes : mrOk);
    SaveProfileCommand();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? std::string("nothing shown") : boxes.back().Text.toStdString());
    EXPECT_EQ(boxes[0].Text, asked ? ChangedOnDiskQuestion(name) : OtherTracesTold(name, c.holds));
    EXPECT_EQ(boxes[0].Buttons, asked ? mbYesNo : TMsgDlgButtons{mbOK}) << "a Yes only where it writes one record";

    if (!asked) {
      EXPECT_EQ(frn_fixture::ReadFile(file), c.saved) << "the acquisition program's save, byte for byte";
      const TDrawn still = OnTheStrip(objectChannel);
      EXPECT_TRUE(still.surface && still.object) << "the markers stay on the strip";
      EXPECT_TRUE(Channel(objectChannel)->D2view->GetNeedForSave()) << "and unsaved";
      // The project's save says the same of the file, and no error follows.
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrOk);
      SaveProject();
      boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? std::string("nothing shown") : boxes.back().Text.toStdString());
      EXPECT_EQ(boxes[0].Text, OtherTracesTold(name, c.holds));
      EXPECT_EQ(frn_fixture::ReadFile(file), c.saved);
      ForgetDataChanges();
      CloseWithoutSaving();
      continue;
    }
    // One record: the planning program's header, counting the 150 traces
    // behind it, which are the acquisition program's.
    const QByteArray written = frn_fixture::ReadFile(file);
    const record_fixtures::TParsedHeader h = record_fixtures::ParseWgpr42(written);
    EXPECT_EQ(h.recordEnd, written.size());
    EXPECT_EQ(h.fields.minTrace, 0);
    EXPECT_EQ(h.fields.maxTrace, kTraces);
    EXPECT_EQ(h.fields.incl.size(), static_cast<size_t>(kTraces));
    EXPECT_EQ(written.mid(h.headerEnd), otherSamples.raw) << "the samples the acquisition program saved";
    std::vector<int32_t> surface, objects;
    for (const auto& m : h.fields.surface) surface.push_back(m.trace);
    for (const auto& m : h.fields.objects) objects.push_back(m.trace);
    EXPECT_EQ(surface, std::vector<int32_t>{kSurfaceTrace}) << "the planning program's markers, not the valve";
    EXPECT_EQ(objects, std::vector<int32_t>{kObjectTrace});
    EXPECT_FALSE(Channel(0)->D2view->GetNeedForSave());
    CloseWithoutSaving();
  }
}

// The same saves of other traces while nobody can be asked (the program
// ending on a signal): no copy goes beside the file either, the file keeps
// the acquisition program's save byte for byte, and the standard error says
// why.
TEST_F(UnsavedProfileReread, WhileNobodyCanBeAskedOtherTracesGetNoCopyOfTwoVersions) {
  const TFallbackFoldersIn fallback(root.filePath(QStringLiteral("fallback")));
  for (const bool container : {false, true}) {
    SCOPED_TRACE(container ? "a container" : "a single file");
    ASSERT_NO_FATAL_FAILURE(BringWithMarkers(container));
    frn_fixture::TContainerFields more;
    more.master = 0;
    more.records = {Recording(true), Recording(false, 200)};
    const QByteArray saved =
        container ? more.Build() : record_fixtures::BuildWgpr(Recording(true, 200), 42);
    SaveThere(saved);
    ForgetProjectChanges();
    TDialogScript::Reset();

    QStringList told;
    {
      TStderrCapture stderrCapture(root.filePath(QStringLiteral("stderr_other_%1").arg(container)));
      EXPECT_TRUE(window->SaveChangesUnattended());
      told = stderrCapture.LinesWith(QStringLiteral("were written to"));
      told += stderrCapture.LinesWith(QStringLiteral("now holds"));
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    EXPECT_EQ(frn_fixture::ReadFile(file), saved) << "the acquisition program's save, byte for byte";
    // No copy anywhere: beside the file (where the single file's case left
    // its own) or in a fallback folder.
    QStringList copies;
    for (const QString& folder : {data.path(), root.filePath(QStringLiteral("fallback"))})
      for (QDirIterator it(folder, {QStringLiteral("line_4*")}, QDir::Files, QDirIterator::Subdirectories);
           it.hasNext();)
        copies << it.next();
    copies.sort();
    const QStringList expected =
        container ? QStringList{data.filePath(QStringLiteral("line_4.dezo")), file} : QStringList{file};
    EXPECT_EQ(copies, expected);
    const QString holds = container ? QStringLiteral("200 traces of 200 samples in channel 1")
                                    : QStringLiteral("200 traces of 200 samples");
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0].section(QStringLiteral(": "), 1),
              ExtractFileName(file) + QStringLiteral(" was changed on disk since this program read or saved it "
                                                     "(another program saved it) and now holds ") +
                  holds +
                  QStringLiteral(", where this program read 150 traces of 200 samples: the changes made here are "
                                 "written neither over it nor beside it, where with its traces they would make a "
                                 "record of two versions."));
    CloseWithoutSaving();
  }
}

// The main window closed with a profile's markers unsaved: Cancel on the
// question about the changed data files ends the close there. Nothing more is
// asked (not the project's question), and the project stays open with its
// changes.
TEST_F(UnsavedProfileReread, CancelOnTheDataFilesQuestionEndsTheClose) {
  ASSERT_NO_FATAL_FAILURE(BringWithMarkers(false));
  ASSERT_TRUE(window->Project()->isChange);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  TDialogScript::QueueAnswer(mrNo);  // the project's question, were it asked
  Main().Close();
  Application->ProcessMessages();
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << boxes.back().Text.toStdString();
  EXPECT_EQ(boxes[0].Text, QStringLiteral("Save changed files?\r\nline_4.dezo"));
  EXPECT_EQ(TDialogScript::Pending(), 1) << "a further question was asked";
  TDialogScript::Reset();
  ASSERT_NE(ProgramMainWindow(), nullptr);
  EXPECT_TRUE(Main().Visible());
  ASSERT_EQ(Main().ProjectWindows().size(), 1u) << "the project is still open";
  EXPECT_EQ(Main().ProjectWindows()[0], static_cast<IProjectWindowCommands*>(window));
  EXPECT_TRUE(window->Project()->isChange);
  EXPECT_TRUE(Channel(0)->D2view->GetNeedForSave());
  const TDrawn still = OnTheStrip(0);
  EXPECT_TRUE(still.surface && still.object) << "the markers are still there";
  ForgetDataChanges();
  CloseWithoutSaving();
}

// Two projects: the first holds the recording (brought in by its first
// report), the second, made after it and in front, a recording of its own.
// The acquisition program saves the first's recording again, with a marker
// of its own, and reports it (its own save, or that of a file Open In
// Talvorn sent it): the project in front is left as it was (its profiles,
// its tree, nothing marked changed), and the first project reads the file
// again, asking first about the markers the user put on it where there are
// any (the answer holds: read, the saved file's marker; kept, the user's).
TEST_F(UnsavedProfileReread, ASaveReportGoesToTheProjectThatHoldsTheFileWhicheverWindowIsInFront) {
  const struct {
    const char* what;
    uint64_t code;
    bool markers;  // the user put markers on the first project's recording
    TAnswer answer;
  } cases[] = {
      {"the acquisition program's save", cdFilesSaved, false, kTake},
      {"a save of a file Open In Talvorn sent", cdReloadFile, false, kTake},
      {"the acquisition program's save over the user's markers, read", cdFilesSaved, true, kTake},
      {"a save of a file Open In Talvorn sent over the user's markers, kept", cdReloadFile, true, kKeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    ASSERT_NO_FATAL_FAILURE(Bring(false));
    if (c.markers) {
      ASSERT_NO_FATAL_FAILURE(PutMarkers(0));
    }
    TProjectForm* first = window;
    const auto profilesOf = [](TProjectForm* w) {
      QStringList files;
      for (int s = 0; s < w->Project()->SitesCount(); ++s)
        for (const TProfile* p : w->Project()->GetSite(s)->Profiles()) files << p->Settings()->GetFileName();
      return files;
    };
    const auto treeOf = [](TProjectForm* w) {
      QStringList shown;
      TTreeNodes& nodes = *TProjectFormProbe(*w).PrjTreeView->Items();
      for (int i = 0; i < nodes.Count(); ++i) shown << nodes.Item(i)->Text();
      return shown;
    };

    TProjectForm* front = NewWindow(Main());
    ASSERT_NE(front, nullptr);
    const QString own = profile_fields::WriteProfileFile(data, QStringLiteral("line_5.dezo"), Recording(false));
    ASSERT_NO_FATAL_FAILURE(Report(cdFilesSaved, own));
    Application->ProcessMessages();
    ASSERT_EQ(profilesOf(front), QStringList{own}) << "the window in front took its own recording";
    front->Project()->isChange = false;
    const QStringList frontTree = treeOf(front);
    ASSERT_EQ(Main().ActiveProjectWindow(), front);
    ASSERT_EQ(profilesOf(first), QStringList{file});
    TDialogScript::Reset();

    ASSERT_NO_FATAL_FAILURE(Write(false, true));
    if (c.markers) TDialogScript::QueueAnswer(c.answer == kTake ? mrYes : mrNo);
    ASSERT_NO_FATAL_FAILURE(Report(c.code, file));
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0) << "the question was asked";
    const std::vector<TShownDialog> asked = Boxes();
    if (c.markers) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_TRUE(asked[0].Text.startsWith(ExtractFileName(file) + QStringLiteral(" holds changes that are not saved")))
          << asked[0].Text.toStdString();
    } else {
      EXPECT_TRUE(asked.empty()) << asked.front().Text.toStdString();
    }

    EXPECT_EQ(profilesOf(front), QStringList{own}) << "the project in front is left as it was";
    EXPECT_EQ(treeOf(front), frontTree);
    EXPECT_FALSE(front->Project()->isChange);
    EXPECT_EQ(profilesOf(first), QStringList{file});
    const std::vector<QStringList> tree = MarkersInTheTree();
    ASSERT_EQ(tree.size(), 1u);
    if (c.answer == kTake) {
      EXPECT_EQ(tree[0], QStringList{QStringLiteral("valve")}) << "read again: the saved file's marker";
    } else {
      EXPECT_EQ(tree[0].size(), 2) << tree[0].join(u',').toStdString();
      EXPECT_FALSE(tree[0].contains(QStringLiteral("valve"))) << "kept: the user's markers";
      ForgetDataChanges();
    }
    CloseWithoutSaving();
  }
}

}  // namespace unsaved_profile_reread_test
