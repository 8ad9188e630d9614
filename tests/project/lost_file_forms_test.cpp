// The lost-file dialogs as a project file is read: the moved folder found
// before the user answers, folders re-pointed row by row, the reference
// profile asked for again, and a cancelled site.

#include "project/lost_file_forms.h"

#include "platform/rtl/paths.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/scroll_box.h"
#include "project/project_file.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "profiledata/setting_data.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/project/project_file_window_fake.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace lost_file_forms_test {
namespace {

class LostEnv {
public:
  LostEnv() {
    TDialogScript::Reset();
  }
  ~LostEnv() { TDialogScript::Reset(); }
  QString Path(const QString& relative) const { return dir.filePath(relative); }
  // A data file (of 10 traces) unless other bytes are given.
  QString Put(const QString& relative, const QByteArray& bytes = project_file_fixtures::OdometerDataFile()) const {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile file(Path(relative));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return Path(relative);
  }
  // A project file of sites, each (title, reference, data files).
  struct TSiteText {
    QString title, reference;
    QStringList files;
  };
  QString Project(const std::vector<TSiteText>& sites) const {
    QString text = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n");
    for (size_t i = 0; i < sites.size(); ++i) {
      text += QStringLiteral("[SITE]\r\nINDX=%1\r\nTITLE=%2\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=0\r\n"
                             "SPEEDLIGHTFORALL=0\r\nETALONFILENAME=%3\r\nCOLOR=255\r\n[BASELINE]\r\nLENGTH=500000\r\n")
                  .arg(i)
                  .arg(sites[i].title, sites[i].reference);
      for (int j = 0; j < sites[i].files.size(); ++j)
        text += QStringLiteral("[PROFILE]\r\nINDXPROFILE=%1\r\nFILENAME=%2\r\nNUMINPB=-1\r\nVISIBLE=1\r\n")
                    .arg(j)
                    .arg(sites[i].files[j]);
    }
    text += QStringLiteral("[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
    const QByteArray bytes = project_file_fixtures::Utf16LeBytes(text);
    const QString name = Path(QStringLiteral("proj/p.mpsgpr"));
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return name;
  }
  QTemporaryDir dir;
};

// What each row of a list shows, read from the widget that shows it once the
// row is scrolled into view.
QStringList Texts(TLostNameRows& rows, TEdit* (TLostNameRows::*edit)(int)) {
  QStringList texts;
  for (int row = 0; row < rows.Count(); ++row) {
    TEdit* shown = (rows.*edit)(row);
    texts << (shown ? shown->Text() : QStringLiteral("<row %1 not shown>").arg(row));
  }
  return texts;
}
QStringList LostTexts(TLostNameRows& rows) { return Texts(rows, &TLostNameRows::LostEditOfRow); }
QStringList NewTexts(TLostNameRows& rows) { return Texts(rows, &TLostNameRows::NewEditOfRow); }

TRect BoundsOf(const TControl& c) { return Rect(c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()); }

std::vector<TShownDialog> ShownOf(TDialogKind kind) {
  std::vector<TShownDialog> shown;
  for (const TShownDialog& d : TDialogScript::Shown())
    if (d.Kind == kind) shown.push_back(d);
  return shown;
}

TEST(LostFileForms, FolderMovedBesideTheProjectIsFoundBeforeAnyAnswer) {
  LostEnv env;
  // The files went from /old/place/MOVED into the project's folder as "Moved".
  env.Put("proj/Moved/a.dezo");
  env.Put("proj/Moved/b.dezo");
  const QString found = env.Put("data/c.dezo");
  const QString project =
      env.Project({{"North", "/old/place/MOVED/a.dezo", {"/old/place/MOVED/a.dezo", "/old/place/MOVED/b.dezo", found}}});
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  QStringList shownNew, shownLost, shownDirs;
  TColor referenceColour = 0, otherColour = 0;
  std::vector<TRect> rows;
  std::vector<std::string> layoutFaults;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& names = dynamic_cast<TProjectFileNameForm&>(form);
    TLostNameRows& files = names.FileRows();
    for (TControl* row : {static_cast<TControl*>(files.LostEditOfRow(1)), static_cast<TControl*>(files.NewEditOfRow(1)),
                          static_cast<TControl*>(files.ButtonOfRow(1))})
      rows.push_back(BoundsOf(*row));
    // Labels and buttons must show whole; the file names in the boxes are the
    // user's and scroll.
    for (const std::string& fault : LayoutFaults(names))
      if (fault.find(".TEdit\"") == std::string::npos) layoutFaults.push_back(fault);
    shownLost = LostTexts(files);
    shownNew = NewTexts(files);
    shownDirs = NewTexts(names.DirRows());
    referenceColour = ShownColor(*files.LostEditOfRow(0), 3, 3);
    otherColour = ShownColor(*files.LostEditOfRow(1), 3, 3);
    names.OkButton->Click();
  });
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(window.Open(shell, project).Ok);
  EXPECT_EQ(QDir::currentPath(), cwd);
  const std::vector<TShownDialog> modal = ShownOf(dkModal);
  ASSERT_EQ(modal.size(), 1U);
  EXPECT_EQ(modal[0].Caption, QStringLiteral("Some Profiles in North were lost"));
  EXPECT_EQ(shownLost, (QStringList{"/old/place/MOVED/a.dezo", "/old/place/MOVED/b.dezo"}));
  EXPECT_EQ(shownNew, (QStringList{env.Path("proj/Moved/a.dezo"), env.Path("proj/Moved/b.dezo")}));
  EXPECT_EQ(shownDirs, QStringList{env.Path("proj/Moved")});
  EXPECT_EQ(referenceColour, LostReferenceColor);
  // Row 1: 24 + 25 pixels down, the lost name at 10, the new one at 300, the button beside it.
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0], Rect(10, 49, 290, 74));
  EXPECT_EQ(rows[1], Rect(300, 49, 580, 74));
  EXPECT_EQ(rows[2].Left, 580);
  EXPECT_TRUE(layoutFaults.empty()) << layoutFaults.front();
  EXPECT_NE(otherColour, LostReferenceColor);
  EXPECT_EQ(window.prj->GetSite(0)->Title(), QStringLiteral("North"));
  EXPECT_EQ(window.prj->GetSite(0)->EtalonFileName, env.Path("proj/Moved/a.dezo")) << "the re-pointed reference";
}

TEST(LostFileForms, TwoLostFoldersAreNotGuessedAndEachRowMovesItsOwnFiles) {
  LostEnv env;
  env.Put("proj/x/a.dezo");  // a same-named folder that must not be guessed with two lost folders
  const QString project = env.Project(
      {{"Site1", "/old/y/b.dezo", {"/old/x/a.dezo", "/old/y/b.dezo", "/old/x/c.dezo"}}});
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  QStringList before, lostDirs, after;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& names = dynamic_cast<TProjectFileNameForm&>(form);
    before = NewTexts(names.FileRows()) + NewTexts(names.DirRows());
    lostDirs = LostTexts(names.DirRows());
    TDialogScript::QueueFolder(env.Path("newy"));
    names.DirRows().ButtonOfRow(1)->Click();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("picked/c.dezo")}});
    names.FileRows().ButtonOfRow(2)->Click();
    after = NewTexts(names.FileRows());
    names.OkButton->Click();
  });
  ASSERT_TRUE(window.Open(shell, project).Ok);
  EXPECT_EQ(before, (QStringList{"", "", "", "", ""}));
  EXPECT_EQ(lostDirs, (QStringList{"/old/x/", "/old/y/"}));
  EXPECT_EQ(after, (QStringList{"", env.Path("newy/b.dezo"), env.Path("picked/c.dezo")}));
  const std::vector<TShownDialog> folders = ShownOf(dkFolder);
  ASSERT_EQ(folders.size(), 1U);
  EXPECT_EQ(folders[0].Title, QStringLiteral("Select Directory"));
  EXPECT_EQ(folders[0].InitialFolder, env.Path("proj/"));
  const std::vector<TShownDialog> files = ShownOf(dkOpenFile);
  ASSERT_EQ(files.size(), 1U);
  EXPECT_EQ(files[0].Title, QStringLiteral("Open GPR Files"));
  EXPECT_EQ(files[0].Filter, QStringLiteral("DEZO data|*.dezo|All|*.*"));
  EXPECT_EQ(files[0].InitialFolder, env.Path("newy")) << "the folder chosen last";
  EXPECT_EQ(window.prj->GetSite(0)->EtalonFileName, env.Path("newy/b.dezo"));
}

TEST(LostFileForms, ReferenceLeftEmptyIsAskedForUntilOneIsChosen) {
  LostEnv env;
  const QString found = env.Put("data/c.dezo");
  const QString project = env.Project({{"Site1", "/old/a.dezo", {"/old/a.dezo", "/old/b.dezo", found}}});
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  QStringList offered;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& names = dynamic_cast<TProjectFileNameForm&>(form);
    names.FileRows().NewEditOfRow(1)->SetText(env.Path("new/b.dezo"));
    names.OkButton->Click();
  });
  TDialogScript::QueueModal([&](TForm& form) {
    auto& etalon = dynamic_cast<TProjectFileEtalonForm&>(form);
    offered = etalon.cbEtalon->Items();
    etalon.cbEtalon->SetText(QString());
    etalon.OkButton->Click();
  });
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueModal([&](TForm& form) {
    auto& etalon = dynamic_cast<TProjectFileEtalonForm&>(form);
    etalon.cbEtalon->SetItemIndex(1);
    etalon.OkButton->Click();
  });
  ASSERT_TRUE(window.Open(shell, project).Ok);
  EXPECT_EQ(offered, (QStringList{found, env.Path("new/b.dezo")}));
  const std::vector<TShownDialog> modal = ShownOf(dkModal);
  ASSERT_EQ(modal.size(), 3U);
  EXPECT_EQ(modal[1].Caption, QStringLiteral("Set the Reference profile"));
  const std::vector<TShownDialog> boxes = ShownOf(dkMessageBox);
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("Set up Reference profile!"));
  EXPECT_EQ(window.prj->GetSite(0)->EtalonFileName, env.Path("new/b.dezo"));
  EXPECT_EQ(TDialogScript::Pending(), 0);
}

// The site's data files as read, sorted; a file marked missing shows "?".
QStringList FilesOf(const TSite& site) {
  QStringList files;
  for (int i = 0; i < site.ProfilesCount(); ++i) {
    const QString name = site.Profile(i)->Settings()->GetFileName();
    files << ExtractFileName(name) + (name.startsWith(QLatin1Char('_')) ? "?" : "");
  }
  files.sort();
  return files;
}

// The close box (or the reference dialog's Cancel) keeps the files found:
// the lost ones are taken as "Continue" takes them when no new name is given.
TEST(LostFileForms, CancelKeepsTheFilesFoundAndTakesTheLostOnesAsContinueDoes) {
  LostEnv env;
  const QString found = env.Put("data/c.dezo");
  const QString south = env.Put("data/s.dezo");
  const QString project =
      env.Project({{"North", found, {"/old/a.dezo", found, "/old/b.dezo"}}, {"South", south, {south}}});
  const std::function<void(TForm&)> answers[] = {
      [](TForm& form) { form.SetModalResult(mrCancel); },
      [](TForm& form) { form.Close(); },
      [](TForm& form) { dynamic_cast<TProjectFileNameForm&>(form).OkButton->Click(); },
  };
  std::vector<QStringList> north;
  for (const auto& answer : answers) {
    TDialogScript::Reset();
    TFakeProjectFileWindow window;
    TProjectFileDialogs shell;
    TDialogScript::QueueModal(answer);
    ASSERT_TRUE(window.Open(shell, project).Ok);
    EXPECT_EQ(ShownOf(dkModal).size(), 1U);
    ASSERT_EQ(window.prj->SitesCount(), 2);
    EXPECT_EQ(window.prj->GetSite(0)->Title(), QStringLiteral("North"));
    EXPECT_EQ(window.prj->GetSite(0)->EtalonFileName, found);
    north.push_back(FilesOf(*window.prj->GetSite(0)));
    EXPECT_EQ(FilesOf(*window.prj->GetSite(1)), QStringList{"s.dezo"});
  }
  EXPECT_TRUE(north[0].contains("c.dezo")) << north[0].join(' ').toStdString();
  EXPECT_EQ(north[0].size(), 3);
  EXPECT_EQ(north[0], north[2]) << "cancelled as continued without new names";
  EXPECT_EQ(north[1], north[2]) << "closed as continued without new names";
}

// The lost files of a site without a reference file are asked about too,
// and a new name given is read.
TEST(LostFileForms, ASiteWithoutAReferenceIsAskedAboutItsLostFiles) {
  LostEnv env;
  const QString found = env.Put("data/c.dezo");
  const QString moved = env.Put("new/a.dezo");
  const QString project = env.Project({{"Plain", "", {"/old/a.dezo", found}}});
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  QStringList lost;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& names = dynamic_cast<TProjectFileNameForm&>(form);
    lost = LostTexts(names.FileRows());
    names.FileRows().NewEditOfRow(0)->SetText(moved);
    names.OkButton->Click();
  });
  ASSERT_TRUE(window.Open(shell, project).Ok);
  const std::vector<TShownDialog> modal = ShownOf(dkModal);
  ASSERT_EQ(modal.size(), 1U);
  EXPECT_EQ(modal[0].Caption, QStringLiteral("Some Profiles in Plain were lost"));
  EXPECT_EQ(lost, QStringList{"/old/a.dezo"});
  QStringList files;
  for (int i = 0; i < window.prj->GetSite(0)->ProfilesCount(); ++i)
    files << window.prj->GetSite(0)->Profile(i)->Settings()->GetFileName();
  files.sort();
  EXPECT_EQ(files, (QStringList{found, moved}));
}

TEST(LostFileForms, ContinueBuildsTheSiteWithTheFilesFound) {
  LostEnv env;
  env.Put("proj/Moved/a.dezo", project_file_fixtures::OdometerDataFile());
  env.Put("proj/Moved/b.dezo", project_file_fixtures::OdometerDataFile());
  const QString found = env.Put("data/c.dezo", project_file_fixtures::OdometerDataFile());
  const QString project =
      env.Project({{"North", "/old/MOVED/a.dezo", {"/old/MOVED/a.dezo", "/old/MOVED/b.dezo", found}}});
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  TDialogScript::QueueModal([](TForm& form) { dynamic_cast<TProjectFileNameForm&>(form).OkButton->Click(); });
  ASSERT_TRUE(window.Open(shell, project).Ok);
  const TSite& site = *window.prj->GetSite(0);
  QStringList files;
  for (int i = 0; i < site.ProfilesCount(); ++i) files << site.Profile(i)->Settings()->GetFileName();
  files.sort();
  EXPECT_EQ(files, (QStringList{found, env.Path("proj/Moved/a.dezo"), env.Path("proj/Moved/b.dezo")}));
  ASSERT_GE(site.GetindxEtalonProfile(), 0);
  EXPECT_EQ(site.Profile(site.GetindxEtalonProfile())->Settings()->GetFileName(), env.Path("proj/Moved/a.dezo"));
}

// A survey disk that is not plugged in: every profile of a long project is
// lost. The form lists them all (its one lost folder found beside the project
// and filled in for each), the last row is where the scroll range ends, and
// "Continue" opens the project. The same form then lists a short project's
// two files with no trace of the long list.
TEST(LostFileForms, ThousandsOfLostProfilesAreListedAndTheProjectOpens) {
  LostEnv env;
  QDir().mkpath(env.Path("proj/Moved"));
  constexpr int kLost = 3000;
  QStringList files;
  for (int i = 0; i < kLost; ++i) files << QStringLiteral("/old/MOVED/f%1.dezo").arg(i, 4, 10, QLatin1Char('0'));
  const QString project = env.Project({{"Unplugged", files[0], files}});
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  size_t lostRows = 0;
  QStringList shownNew;
  QString firstLost, lastLost, lastNew;
  TRect firstRow, lastRow;
  int surfaceHeight = 0, scrollMax = 0, viewportHeight = 0, scrolledTo = 0;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& names = dynamic_cast<TProjectFileNameForm&>(form);
    TLostNameRows& rows = names.FileRows();
    lostRows = static_cast<size_t>(rows.Count());
    shownNew = NewTexts(rows);
    if (lostRows == 0) return;
    firstLost = rows.LostEditOfRow(0)->Text();
    firstRow = BoundsOf(*rows.LostEditOfRow(0));
    lastLost = rows.LostEditOfRow(rows.Count() - 1)->Text();
    lastNew = rows.NewEditOfRow(rows.Count() - 1)->Text();
    lastRow = BoundsOf(*rows.NewEditOfRow(rows.Count() - 1));
    surfaceHeight = names.ScrollBox1->SurfaceHeight();
    scrollMax = names.ScrollBox1->VertScrollMax();
    viewportHeight = names.ScrollBox1->ViewportHeight();
    names.ScrollBox1->SetVertScrollPosition(scrollMax);
    scrolledTo = names.ScrollBox1->VertScrollPosition();
    names.OkButton->Click();
  });
  const TProjectRead read = window.Open(shell, project);
  ASSERT_TRUE(read.Ok);
  EXPECT_EQ(ShownOf(dkModal).size(), 1U);
  EXPECT_EQ(lostRows, size_t{kLost});
  QStringList expectedNew;
  for (int i = 0; i < kLost; ++i) expectedNew << env.Path(QStringLiteral("proj/Moved/f%1.dezo").arg(i, 4, 10, QLatin1Char('0')));
  EXPECT_EQ(shownNew, expectedNew);
  EXPECT_EQ(firstLost, "/old/MOVED/f0000.dezo");
  EXPECT_EQ(lastLost, "/old/MOVED/f2999.dezo");
  EXPECT_EQ(lastNew, env.Path("proj/Moved/f2999.dezo"));
  // Row r is 24 + 25 r pixels down; the surface ends with the last row.
  EXPECT_EQ(firstRow, Rect(10, 24, 290, 49));
  EXPECT_EQ(lastRow, Rect(300, 24 + 25 * (kLost - 1), 580, 24 + 25 * kLost));
  EXPECT_EQ(surfaceHeight, 24 + 25 * kLost);
  EXPECT_EQ(scrollMax, 24 + 25 * kLost - viewportHeight);
  EXPECT_EQ(scrolledTo, scrollMax);
  ASSERT_EQ(read.Sites.size(), 1U);
  ASSERT_EQ(read.Sites[0].ProfileFiles.size(), kLost);
  EXPECT_EQ(read.Sites[0].ProfileFiles.front(), env.Path("proj/Moved/f0000.dezo"));
  EXPECT_EQ(read.Sites[0].ProfileFiles.back(), env.Path("proj/Moved/f2999.dezo"));
  EXPECT_EQ(window.prj->GetSite(0)->ProfilesCount(), kLost);
  EXPECT_EQ(window.prj->GetSite(0)->EtalonFileName, env.Path("proj/Moved/f0000.dezo"));

  // A short list in the same form: two rows, and a surface that ends with them.
  LostEnv shortEnv;
  const QString shortProject = shortEnv.Project({{"Short", "/b/y.dezo", {"/a/x.dezo", "/b/y.dezo"}}});
  QStringList shortLost, shortNew;
  int shortHeight = 0, shortMax = -1;
  TColor firstColour = 0, referenceColour = 0;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& names = dynamic_cast<TProjectFileNameForm&>(form);
    shortLost = LostTexts(names.FileRows());
    shortNew = NewTexts(names.FileRows());
    if (shortLost.size() == 2) {
      firstColour = ShownColor(*names.FileRows().LostEditOfRow(0), 3, 3);
      referenceColour = ShownColor(*names.FileRows().NewEditOfRow(1), 3, 3);
    }
    shortHeight = names.ScrollBox1->SurfaceHeight();
    shortMax = names.ScrollBox1->VertScrollMax();
    names.OkButton->Click();
  });
  TFakeProjectFileWindow shortWindow;
  ASSERT_TRUE(shortWindow.Open(shell, shortProject).Ok);
  EXPECT_EQ(shortLost, (QStringList{"/a/x.dezo", "/b/y.dezo"}));
  EXPECT_EQ(shortNew, (QStringList{"", ""}));
  EXPECT_NE(firstColour, LostReferenceColor) << "the long list's reference row is an ordinary one now";
  EXPECT_EQ(referenceColour, LostReferenceColor);
  EXPECT_EQ(shortHeight, 24 + 25 * 2);
  EXPECT_EQ(shortMax, 0);
  EXPECT_EQ(shortWindow.prj->GetSite(0)->ProfilesCount(), 2);
}

// The rows a scroll box shows in its visible part, read from its widgets: the
// text of each edit box in the column at `left`, by the row its top is at.
std::map<int, QString> RowsInView(TScrollBox& box, int left) {
  std::map<int, QString> rows;
  const int top = box.VertScrollPosition();
  const int bottom = top + box.ViewportHeight();
  for (int i = 0; i < box.ControlCount(); ++i) {
    auto* edit = dynamic_cast<TEdit*>(box.Controls(i));
    if (!edit || !edit->Visible() || edit->Left() != left) continue;
    if (edit->Top() + edit->Height() <= top || edit->Top() >= bottom) continue;
    EXPECT_EQ((edit->Top() - 24) % 25, 0) << "a row box off the rows' grid at " << edit->Top();
    EXPECT_EQ(edit->Height(), 25);
    rows[(edit->Top() - 24) / 25] = edit->Text();
  }
  return rows;
}

// A long list scrolled by the user: the boxes in view show the rows that
// stand there (names, the reference's colour), a new name typed into a row
// stays with that row while it scrolls out of view and back, and "Continue"
// takes it. Only the rows in view have boxes.
TEST(LostFileForms, ALongListShowsTheRowsInViewAndKeepsWhatWasTypedWhileScrolling) {
  LostEnv env;
  constexpr int kLost = 5000;
  constexpr int kReference = 2500;
  constexpr int kTyped = kReference + 1;
  QStringList files;
  for (int i = 0; i < kLost; ++i) files << QStringLiteral("/old/disk/f%1.dezo").arg(i, 4, 10, QLatin1Char('0'));
  const QString project = env.Project({{"Long", files[kReference], files}});
  const QString typed = env.Path("picked/typed.dezo");
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  // What each scroll position showed against what stands there, as failures.
  std::vector<std::string> wrong;
  TColor referenceColour = 0, nextColour = 0;
  QString typedBack, typedWhileAway;
  int boxes = 0, viewportHeight = 0;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& names = dynamic_cast<TProjectFileNameForm&>(form);
    TScrollBox& box = *names.ScrollBox1;
    viewportHeight = box.ViewportHeight();
    // Row r stands from 24 + 25 r to 24 + 25 (r + 1) on the surface: the
    // rows meeting the visible part must each show, lost name and new one.
    const auto check = [&](const char* where, int typedRow) {
      const int top = box.VertScrollPosition();
      const int first = std::max(0, (top - 24) / 25);
      const int last = std::min(kLost - 1, (top + box.ViewportHeight() - 1 - 24) / 25);
      std::map<int, QString> lost, now;
      for (int row = first; row <= last; ++row) {
        lost[row] = files[row];
        now[row] = row == typedRow ? typed : QString();
      }
      if (RowsInView(box, 10) != lost) wrong.push_back(std::string(where) + ": lost names");
      if (RowsInView(box, 300) != now) wrong.push_back(std::string(where) + ": new names");
    };
    box.SetVertScrollPosition(box.VertScrollMax());
    check("end", -1);
    if (!RowsInView(box, 10).contains(kLost - 1)) wrong.push_back("end: the last row is not in view");
    box.SetVertScrollPosition(24 + 25 * kReference - 30);
    check("middle", -1);
    // The user types into the box that shows row kTyped.
    for (int i = 0; i < box.ControlCount(); ++i) {
      auto* edit = dynamic_cast<TEdit*>(box.Controls(i));
      if (!edit || !edit->Visible() || edit->Left() != 300) continue;
      if (edit->Top() == 24 + 25 * kTyped) edit->SetText(typed);
      if (edit->Top() == 24 + 25 * kReference) referenceColour = ShownColor(*edit, 3, 3);
      if (edit->Top() == 24 + 25 * kTyped) nextColour = ShownColor(*edit, 3, 3);
    }
    check("middle, typed", kTyped);
    box.SetVertScrollPosition(0);
    check("start", kTyped);
    for (const auto& [row, text] : RowsInView(box, 300))
      if (text == typed) typedWhileAway = QStringLiteral("row %1").arg(row);
    box.SetVertScrollPosition(24 + 25 * kTyped - 100);
    check("back", kTyped);
    typedBack = RowsInView(box, 300)[kTyped];
    boxes = box.ControlCount();
    names.OkButton->Click();
  });
  // The reference stays lost: it is asked for among the files named, the
  // typed one alone.
  QStringList offered;
  TDialogScript::QueueModal([&](TForm& form) {
    auto& etalon = dynamic_cast<TProjectFileEtalonForm&>(form);
    offered = etalon.cbEtalon->Items();
    etalon.cbEtalon->SetItemIndex(0);
    etalon.OkButton->Click();
  });
  const TProjectRead read = window.Open(shell, project);
  ASSERT_TRUE(read.Ok);
  EXPECT_TRUE(wrong.empty()) << wrong.front();
  EXPECT_EQ(referenceColour, LostReferenceColor);
  EXPECT_NE(nextColour, LostReferenceColor);
  EXPECT_EQ(typedWhileAway, QString()) << "the typed name shown on another row";
  EXPECT_EQ(typedBack, typed);
  EXPECT_EQ(offered, QStringList{typed});
  // Two labels and three boxes a row for the rows a visible part meets
  // (its height / 25 + 2) and a row to spare.
  EXPECT_LE(boxes, 2 + 3 * (viewportHeight / 25 + 3)) << "boxes for rows out of view";
  ASSERT_EQ(read.Sites.size(), 1U);
  ASSERT_EQ(read.Sites[0].ProfileFiles.size(), kLost);
  EXPECT_EQ(read.Sites[0].ProfileFiles[kTyped], typed);
  EXPECT_EQ(read.Sites[0].ProfileFiles[kTyped + 1], files[kTyped + 1]);
  EXPECT_EQ(window.prj->GetSite(0)->ProfilesCount(), kLost);
}

TEST(LostFileForms, SameNamedFolderIgnoresLetterCaseAndLeavesTheCurrentFolder) {
  LostEnv env;
  QDir().mkpath(env.Path("last/Data"));
  QDir().mkpath(env.Path("last/other"));
  TProjectFileNameForm form(nullptr, nullptr);
  form.LastDirOpenDialog = env.Path("last");
  const QString cwd = QDir::currentPath();
  const struct {
    const char* dir;
    QString found;
  } cases[] = {
      {"/x/DATA/", env.Path("last/Data")},
      {"/x/data", env.Path("last/Data")},
      {"/x/Other/", env.Path("last/other")},
      {"/x/none/", QString()},
      {"", QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(form.FindSameNamedFolder(c.dir), c.found) << c.dir;
  EXPECT_EQ(QDir::currentPath(), cwd);
}

}  // namespace
}  // namespace lost_file_forms_test
