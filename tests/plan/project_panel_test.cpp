// The project panel on a real project window: its summary, reference point,
// the 3D-view and report trees with their commands, the background picture
// and the "Coordinates" dialog.

#include "plan/background_properties.h"
#include "plan/gps_coordinates_dialogs.h"
#include "plan/project_form.h"
#include "plan/project_panel.h"
#include "plan/property_export_dxf_form.h"
#include "platform/rtl/paths.h"
#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "profiledata/gauss_kruger.h"
#include "project/main_form.h"
#include "project/new_project_form.h"
#include "project/program_startup.h"
#include "project/project_file.h"
#include "report/measure_back_bmp_form.h"
#include "report/shape_property_form.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/property_panels_env.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/context_forms.h"
#include "tests/project/main_window_fixture.h"
#include "tests/report/measure_back_bmp_form_view.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/sparse_file.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace project_panel_test {
namespace {

using property_panels_env::PropertyPanelsTest;

// The fixture adds file and picture helpers to the shared panel environment. Tests work in one
// order: prepare files and project fields, show the panel, queue dialog answers, then click a
// button or execute an action. The panel takes its texts, trees and edits from the project when it
// is shown, so project fields changed later need another ShowProjectPanel.
class ProjectPanel : public PropertyPanelsTest {
protected:
  // The default single byte is enough where a test only needs the file to exist. The ASSERT ends
  // just this helper, so a caller that must not go on after a failure has to wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  void WriteFile(const QString& path, const QByteArray& bytes = QByteArray("x")) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The lines of the saved project file.
  // The project saved as survey.mpsgpr.
  void GiveTheProjectAFile() {
    // The caption doubles as the path of the project file: the check below looks for a file of
    // that name, and SavedLines opens the same name again.
    form->SetCaption(Path("survey.mpsgpr"));
    form->SetNewPrj(false);
    ASSERT_TRUE(form->ProjectSave(false, false));
    ASSERT_TRUE(FileExists(form->Caption()));
  }
  // Reads from disk on each call, so a list taken before an action and one taken after it show
  // whether the action itself saved. A file that does not open is reported as a failure, but the
  // helper still returns, with the lines of no bytes.
  QStringList SavedLines() {
    QFile f(form->Caption());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << form->Caption().toStdString();
    return ProjectFileLines(f.readAll());
  }
  // Gives the texts directly under the first root node, in tree order, so the result can be
  // compared with the project's own list, order included. An empty tree gives an empty list.
  static QStringList Children(TTreeView& tree) {
    QStringList out;
    TTreeNode* root = tree.Items()->GetFirstNode();
    for (int i = 0; root && i < root->Count(); ++i) out << root->Item(i)->Text();
    return out;
  }
  // There is no null check: the tree must have its root and i must lie below the root's count. A
  // node belongs to the tree of one panel, so it has to be fetched again once the panel has been
  // shown anew.
  static TTreeNode* Entry(TTreeView& tree, int i) { return tree.Items()->GetFirstNode()->Item(i); }
  QStringList MenuCaptions(TMenuItem* menu) {
    QStringList out;
    for (int i = 0; i < menu->Count(); ++i) out << menu->Items(i)->Caption();
    return out;
  }
  // A picture file of w x h written in format.
  QString PictureFile(const QString& name, int w, int h, const char* format) {
    // A single colour keeps the picture predictable even after lossy JPEG coding, so a test can
    // compare one pixel within a small tolerance. For 40 x 30 this makes 1200 equal pixels; w * h
    // is multiplied as int before the cast, which suits small test pictures.
    const QByteArray bytes = EncodedPicture(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), 0xFF3080C0u), format);
    EXPECT_FALSE(bytes.isEmpty());
    WriteFile(Path(name), bytes);
    return Path(name);
  }
  void OpenPicture(TProjectPropertyFrame& panel, const QString& file) {
    // The file answer has to be queued before the click, because the open dialog runs inside Click
    // and takes its answer there.
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{file}});
    panel.sbOpenBMP->Click();
  }
};

// The fixture starts with one site, so a single AddSite gives two; 2 files in the first and 1 in
// the second make the 3 profiles of the expected text.
TEST_F(ProjectPanel, SummaryCountsSitesProfilesAndTheirTotalLength) {
  form->AddSite();
  AddFiles(Site(0), 2, QStringLiteral("a"));
  AddFiles(Site(1), 1, QStringLiteral("b"));
  long double total = 0;
  for (int s = 0; s < 2; ++s)
    for (TProfile* p : Site(s)->Profiles()) total += p->GetLengthProfile();
  // Without this guard, profiles of no length would make the expected text end in "0.0 m", and a
  // panel that never added up the lengths would pass.
  ASSERT_GT(total, 0.5L);

  TProjectPropertyFrame* panel = ShowProjectPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->PropertyLabel->Caption(),
            QStringLiteral("Number of sites: 2\n\rNumber of profiles: 3\n\rTotal length of profiles: %1 m")
                .arg(QString::number(static_cast<double>(total), 'f', 1)));
}

// The degrees shown depend on two stored pairs, the Gauss-Kruger metres and the degrees. The
// metres decide whether there is a reference at all; the stored degrees are preferred if present,
// and are otherwise computed from the metres and written back to the project.
TEST_F(ProjectPanel, ReferencePointShowsStoredDegreesOrThoseOfTheMetres) {
  long double northing = 0, easting = 0;
  GaussKrugerFromGeo(55.75L, 37.62L, northing, easting);
  struct Case {
    const char* what;
    // Mind the axes: xgr is the longitude and ygr the latitude, whereas x00 is the northing and
    // y00 the easting. In the second case xgr 10.5 and ygr 20.25 are therefore shown as latitude
    // 20.25 and longitude 10.5.
    double x00, y00, xgr, ygr;
    double shownLat, shownLon;
    double storedLat, storedLon;
  };
  // The project keeps these values as double, so the long double results are narrowed here. The
  // way back through the metres is then compared within 1e-5 degrees, roughly a metre of latitude.
  const auto n = static_cast<double>(northing), e = static_cast<double>(easting);
  const Case cases[] = {
      {"degrees from the metres", n, e, 0, 0, 55.75, 37.62, 55.75, 37.62},
      {"stored degrees win", n, e, 10.5, 20.25, 20.25, 10.5, 20.25, 10.5},
      {"no reference", 0, 0, 10.5, 20.25, 0, 0, 20.25, 10.5},
  };
  for (const Case& c : cases) {
    Project().X00GPS = c.x00;
    Project().Y00GPS = c.y00;
    Project().Xgr00GPS = c.xgr;
    Project().Ygr00GPS = c.ygr;
    TProjectPropertyFrame* panel = ShowProjectPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(static_cast<double>(panel->YGPSDigitEdit->ValueReal()), c.shownLat, 1e-5) << c.what;
    EXPECT_NEAR(static_cast<double>(panel->XGPSDigitEdit->ValueReal()), c.shownLon, 1e-5) << c.what;
    // Showing the panel can change the project. In the first case both stored degrees begin at 0
    // and must read 55.75 and 37.62 afterwards. In the last the metres are 0, so the edits show 0
    // while the stored 20.25 and 10.5 stay untouched.
    EXPECT_NEAR(Project().Ygr00GPS, c.storedLat, 1e-5) << c.what;
    EXPECT_NEAR(Project().Xgr00GPS, c.storedLon, 1e-5) << c.what;
    EXPECT_FALSE(panel->YGPSDigitEdit->Enabled());
  }
}

TEST_F(ProjectPanel, TreesListTheFilesWithTheirIconsAndEnableTheirCommands) {
  const QString model = Path("hall.mp3dmodel");
  WriteFile(model);
  const QString reportFile = Path("survey.mpreport");
  WriteFile(reportFile);
  // The second model is never written to disk. It must still be listed, with another icon and
  // without the Open command.
  Project().Save3dModel = {model, Path("gone.mp3dmodel")};
  // The blanks around the path are deliberate: the node's text must be the bare path, although the
  // project's entry stays padded.
  Project().SaveReports = {QStringLiteral("  ") + reportFile + QStringLiteral(" ")};
  TProjectPropertyFrame* panel = ShowProjectPanel();
  ASSERT_NE(panel, nullptr);

  TTreeNode* root3d = panel->TreeView3d->Items()->GetFirstNode();
  ASSERT_NE(root3d, nullptr);
  EXPECT_EQ(root3d->Text(), QStringLiteral("3dViews"));
  EXPECT_EQ(panel->TreeViewReport->Items()->GetFirstNode()->Text(), QStringLiteral("Reports"));
  EXPECT_EQ(Children(*panel->TreeView3d), (QStringList{model, Path("gone.mp3dmodel")}));
  EXPECT_EQ(Children(*panel->TreeViewReport), QStringList{reportFile});
  // The icon tells whether the file is there: 34 for the model on disk, 33 for the missing one.
  // SelectedIndex has to match too, or a node would change its picture when selected.
  const struct {
    TTreeNode* node;
    int icon;
  } icons[] = {{root3d, 1}, {Entry(*panel->TreeView3d, 0), 34}, {Entry(*panel->TreeView3d, 1), 33},
               {Entry(*panel->TreeViewReport, 0), 35}};
  for (const auto& i : icons) {
    EXPECT_EQ(i.node->ImageIndex(), i.icon) << i.node->Text().toStdString();
    EXPECT_EQ(i.node->SelectedIndex(), i.icon);
  }
  EXPECT_TRUE(panel->sbNew3d->Caption().isEmpty());
  EXPECT_TRUE(panel->sbNewReport->Caption().isEmpty());

  struct Case {
    TTreeNode* node;
    bool open, reloadAndDelete;
  };
  // With no node or the root selected there is nothing to act on, so all three commands are off. A
  // missing file turns off Open alone: reload and delete stay available, since they are how the
  // user mends or removes such an entry.
  const Case cases[] = {{nullptr, false, false}, {root3d, false, false},
                        {Entry(*panel->TreeView3d, 0), true, true}, {Entry(*panel->TreeView3d, 1), false, true}};
  for (const Case& c : cases) {
    panel->TreeView3d->SetSelected(c.node);
    // The action states are worked out from the current selection, so they are refreshed by hand
    // after each SetSelected before being read.
    panel->UpdateTreeActions();
    EXPECT_EQ(panel->TreeOpen3dAction->Enabled(), c.open) << (c.node ? c.node->Text().toStdString() : "none");
    EXPECT_EQ(panel->TreeChangePath3dAction->Enabled(), c.reloadAndDelete);
    EXPECT_EQ(panel->TreeDel3dAction->Enabled(), c.reloadAndDelete);
  }
  // The report tree keeps its own state.
  EXPECT_FALSE(panel->TreeDelReportAction->Enabled());
}

// Here view and report record what the window asks of them, so the test checks the path from the
// tree node to the loader without opening a real model or report.
TEST_F(ProjectPanel, OpenRunsTheWindowsLoaders) {
  const QString model = Path("hall.mp3dmodel");
  const QString reportFile = Path("survey.mpreport");
  WriteFile(model);
  WriteFile(reportFile);
  Project().Save3dModel = {model};
  Project().SaveReports = {reportFile};
  TProjectPropertyFrame* panel = ShowProjectPanel();
  panel->TreeView3d->SetSelected(Entry(*panel->TreeView3d, 0));
  panel->TreeViewReport->SetSelected(Entry(*panel->TreeViewReport, 0));
  // Both trees are selected first and then one update covers both; the Execute calls below are
  // asserted to return true, which shows that the actions really ran.
  panel->UpdateTreeActions();
  ASSERT_TRUE(panel->TreeOpen3dAction->Execute());
  ASSERT_TRUE(panel->TreeOpenReportAction->Execute());
  EXPECT_EQ(view.startModel, model);
  EXPECT_EQ(view.owner, form);
  EXPECT_EQ(report.loaded, std::vector<QString>{reportFile});
  // Opening must leave the selection usable, so that the same model can be opened a second time.
  EXPECT_TRUE(panel->TreeOpen3dAction->Enabled());
}

TEST_F(ProjectPanel, DeleteAsksRemovesEntryAndFileAndSavesTheProject) {
  // A project with its file: a delete or a reload takes the entry out of it at once.
  ASSERT_NO_FATAL_FAILURE(GiveTheProjectAFile());
  const QString kept = Path("kept.mp3dmodel"), gone = Path("gone.mp3dmodel");
  WriteFile(kept);
  WriteFile(gone);
  const QString reportFile = Path("R&D.mpreport");
  WriteFile(reportFile);
  // Entry 1 is the one deleted, so taking away simply the first entry would be noticed through the
  // kept one.
  Project().Save3dModel = {kept, gone};
  // A padded entry, and one with an accelerator: each names the node's file.
  Project().SaveReports = {QStringLiteral(" ") + reportFile.toUpper() + QStringLiteral(" "), reportFile};
  TProjectPropertyFrame* panel = ShowProjectPanel();

  // No: nothing changes.
  const QStringList linesBefore = SavedLines();
  panel->TreeView3d->SetSelected(Entry(*panel->TreeView3d, 1));
  // The answer is queued before Execute because the question is asked inside it. After No, the
  // list, the file on disk and the saved project are each checked for being unchanged.
  TDialogScript::QueueAnswer(mrNo);
  panel->TreeDel3dAction->Execute();
  EXPECT_EQ(Project().Save3dModel, (QStringList{kept, gone}));
  EXPECT_TRUE(FileExists(gone));
  EXPECT_EQ(SavedLines(), linesBefore);

  TDialogScript::QueueAnswer(mrYes);
  panel->TreeDel3dAction->Execute();
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  // The shown dialogs pile up over the test: index 0 is the question answered No, index 1 the one
  // answered Yes.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Text, QStringLiteral("Delete 3D View ") + gone);
  EXPECT_TRUE(shown[1].Buttons.Contains(mbYes) && shown[1].Buttons.Contains(mbNo));
  EXPECT_FALSE(FileExists(gone));
  EXPECT_TRUE(FileExists(kept));
  EXPECT_EQ(Project().Save3dModel, QStringList{kept});
  // A delete saves at once. If the flag stayed set, closing the project would ask about a change
  // that is already on disk.
  EXPECT_FALSE(Project().isChange) << "saved";
  // The file is read again to prove the save: the kept model has its 3DMODEL line, and the deleted
  // name must not turn up anywhere in the text, not just be absent from those lines.
  const QStringList lines = SavedLines();
  EXPECT_TRUE(lines.contains(QStringLiteral("3DMODEL=") + kept)) << lines.join('|').toStdString();
  EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("gone.mp3dmodel")));
  // The window's 3D-view menu lists the models as well, so it has to follow the project's list
  // along with the tree.
  EXPECT_FALSE(MenuCaptions(FormProbe(*form).D3ViewMenu).contains(gone));
  EXPECT_TRUE(MenuCaptions(FormProbe(*form).D3ViewMenu).contains(kept));
  // The panel shown now lists what is left.
  auto* now = dynamic_cast<TProjectPropertyFrame*>(FormProbe(*form).curFrame);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(Children(*now->TreeView3d), QStringList{kept});

  now->TreeViewReport->SetSelected(Entry(*now->TreeViewReport, 0));
  TDialogScript::QueueAnswer(mrYes);
  now->TreeDelReportAction->Execute();
  shown = TDialogScript::Shown();
  // The question shows the node's text, the trimmed upper-case path. Unlike the question for a 3D
  // view, this one ends in a question mark.
  EXPECT_EQ(shown.back().Text, QStringLiteral("Delete Report ") + reportFile.toUpper() + QStringLiteral("?"));
  EXPECT_EQ(Project().SaveReports, QStringList{reportFile}) << "the first entry that names it";
}

// Two models named apart only by letter case are two files: each entry
// deletes its own file and leaves the other's entry.
TEST_F(ProjectPanel, TwoModelsNamedApartOnlyByCaseAreEachDeletedByTheirOwnEntry) {
  // A project with its file: a delete or a reload takes the entry out of it at once.
  ASSERT_NO_FATAL_FAILURE(GiveTheProjectAFile());
  // This needs a file system that tells letter case apart; elsewhere the two names would be one
  // file and the check that the other file remains would fail.
  const QString upper = Path("Hall.mp3dmodel"), lower = Path("hall.mp3dmodel");
  WriteFile(upper);
  WriteFile(lower);
  Project().Save3dModel = {upper, lower};
  TProjectPropertyFrame* panel = ShowProjectPanel();
  // The second entry goes first on purpose. A search that ignored case would stop at
  // Hall.mp3dmodel, index 0, and remove the wrong entry, while the opposite order would hide that.
  panel->TreeView3d->SetSelected(Entry(*panel->TreeView3d, 1));
  TDialogScript::QueueAnswer(mrYes);
  panel->TreeDel3dAction->Execute();
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("Delete 3D View ") + lower);
  EXPECT_EQ(Project().Save3dModel, QStringList{upper});
  EXPECT_FALSE(FileExists(lower));
  EXPECT_TRUE(FileExists(upper));

  auto* now = dynamic_cast<TProjectPropertyFrame*>(FormProbe(*form).curFrame);
  ASSERT_NE(now, nullptr);
  // Only Hall.mp3dmodel is left, now as entry 0 of the newly shown tree. Deleting it must empty
  // the list and remove its file.
  now->TreeView3d->SetSelected(Entry(*now->TreeView3d, 0));
  TDialogScript::QueueAnswer(mrYes);
  now->TreeDel3dAction->Execute();
  EXPECT_TRUE(Project().Save3dModel.isEmpty());
  EXPECT_FALSE(FileExists(upper));
}

TEST_F(ProjectPanel, ReloadRenamesTheEntryAndItsModelRectangle) {
  // A project with its file: a delete or a reload takes the entry out of it at once.
  ASSERT_NO_FATAL_FAILURE(GiveTheProjectAFile());
  const QString oldModel = QStringLiteral("/old/place/hall.mp3dmodel");
  const QString newModel = Path("hall.mp3dmodel");
  Project().Save3dModel = {oldModel};
  // The rectangle on the plan is stored under the model's name. A reload that renamed just the
  // list entry would leave the rectangle under the old name, where the new entry could not find
  // it.
  Project().AddD3ModelRect(oldModel, 1, 2, 3, 4);
  host.modelFolder = QStringLiteral("/models/");
  TProjectPropertyFrame* panel = ShowProjectPanel();

  // Cancelled: the entry stays.
  panel->TreeView3d->SetSelected(Entry(*panel->TreeView3d, 0));
  // No open answer has been set yet, which stands for a cancelled dialog. The folder is still
  // recorded, so this also shows that the dialog starts in the host's model folder.
  panel->TreeChangePath3dAction->Execute();
  EXPECT_EQ(Project().Save3dModel, QStringList{oldModel});
  EXPECT_EQ(view.dialogFolder, QStringLiteral("/models/"));

  // The tree was shown again: the user selects the entry anew.
  panel = dynamic_cast<TProjectPropertyFrame*>(FormProbe(*form).curFrame);
  ASSERT_NE(panel, nullptr);
  panel->TreeView3d->SetSelected(Entry(*panel->TreeView3d, 0));
  // The new file is never created in this test: the reload takes over the name that the dialog
  // returns.
  view.openAnswer = newModel;
  ASSERT_TRUE(panel->TreeChangePath3dAction->Execute());
  EXPECT_EQ(Project().Save3dModel, QStringList{newModel});
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  EXPECT_TRUE(Project().GetD3ModelRect(newModel, x1, x2, y1, y2));
  // The four numbers were given in the order x1, x2, y1, y2, so an x2 of 2 shows that the same
  // rectangle was carried over rather than a new one made.
  EXPECT_EQ(x2, 2);
  EXPECT_FALSE(Project().GetD3ModelRect(oldModel, x1, x2, y1, y2));
  // The folder of the chosen file is remembered in the host, so the next open dialog starts there.
  EXPECT_EQ(host.modelFolder, ExtractFilePath(newModel));
  EXPECT_TRUE(MenuCaptions(FormProbe(*form).D3ViewMenu).contains(newModel));
  EXPECT_TRUE(SavedLines().contains(QStringLiteral("3DMODEL=") + newModel));

  // The report tree asks the report window, under its own title and folder.
  const QString newReport = Path("moved.mpreport");
  Project().SaveReports = {QStringLiteral("/old/a.mpreport")};
  host.reportFolder = QStringLiteral("/reports/");
  report.openAnswer = newReport;
  // The report list was changed directly in the project, so the panel has to be shown again before
  // the tree has a node to select.
  auto* now = ShowProjectPanel();
  now->TreeViewReport->SetSelected(Entry(*now->TreeViewReport, 0));
  now->TreeChangePathReportAction->Execute();
  EXPECT_EQ(report.dialogTitle, QStringLiteral("Open Vivira Report"));
  EXPECT_EQ(report.dialogFolder, QStringLiteral("/reports/"));
  EXPECT_EQ(Project().SaveReports, QStringList{newReport});
  EXPECT_EQ(host.reportFolder, ExtractFilePath(newReport));
}

// ---- background picture ----------------------------------------------------------------------------

TEST_F(ProjectPanel, CopyNameLiesBesideTheProjectOrInThePicturesFolder) {
  // A project path with a folder puts the copy in that folder; a bare name such as Project1.mpsgpr
  // has none, so the picture's folder is used. In both the project's base name gets the ending
  // _backplane.jpg.
  const struct {
    const char *project, *picture, *copy;
  } cases[] = {{"/p/survey.mpsgpr", "/pics/a.jpg", "/p/survey_backplane.jpg"},
               {"Project1.mpsgpr", "/pics/a.jpg", "/pics/Project1_backplane.jpg"}};
  for (const auto& c : cases)
    EXPECT_EQ(BackgroundCopyName(QString::fromLatin1(c.project), QString::fromLatin1(c.picture)),
              QString::fromLatin1(c.copy));
}

TEST_F(ProjectPanel, OpeningAPictureGivesThePictureItsHalfSizeCopyAndTheCopyName) {
  // The caption has a folder, so the copy name must come out as survey_backplane.jpg beside the
  // project whichever picture is opened, PNG and BMP included.
  form->SetCaption(Path("survey.mpsgpr"));
  const struct {
    const char* name;
    const char* format;
  } cases[] = {{"aerial.jpg", "JPG"}, {"photo.JPEG", "JPG"}, {"MAP.BMP", "BMP"}, {"orthophoto.png", "PNG"}};
  // The names mix upper and lower case endings to show that the reader is found whatever the case
  // of the extension.
  for (const auto& c : cases) {
    const QString file = PictureFile(QString::fromLatin1(c.name), 40, 30, c.format);
    TProjectPropertyFrame* panel = ShowProjectPanel();
    // Clears the record of the previous round, so that the count of one below means the open
    // dialog alone and no error message.
    TDialogScript::Reset();
    OpenPicture(*panel, file);
    ASSERT_TRUE(Project().BackBMPplane) << c.name;
    EXPECT_EQ(Project().BackBMPplane->Width(), 40);
    EXPECT_EQ(Project().BackBMPplane->Height(), 30);
    ASSERT_TRUE(Project().BackBMPplaneLow);
    // The low-resolution copy has half of each side: 40 x 30 gives 20 x 15.
    EXPECT_EQ(Project().BackBMPplaneLow->Width(), 20);
    EXPECT_EQ(Project().BackBMPplaneLow->Height(), 15);
    EXPECT_TRUE(Project().BackBMPplaneInChart);
    EXPECT_EQ(Project().BackBMPplaneFileName, Path("survey_backplane.jpg"));
    EXPECT_EQ(panel->FileNameLabel->Caption(), Path("survey_backplane.jpg"));
    // Two names are kept apart: the file that the user picked, and the copy that belongs to the
    // project and is shown on the panel. The copy is written when the project is saved.
    EXPECT_EQ(Project().sourceBackBMPplaneFileName, file);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Filter, QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.png)|*.jpg;*.jpeg;*.bmp;*.png|JPEG Image "
                                              "File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|"
                                              "*.bmp|PNG Image File (*.png)|*.png"));
    // The picture's own colour reaches the background.
    const TColor middle = Project().BackBMPplane->Canvas()->Pixels(20, 15);
    // The picture was filled with 0xFF3080C0, alpha first, so red is 0x30 and blue 0xC0. TColor
    // holds red in the low byte and blue in the third. Exchanged channels would be off by 144, far
    // beyond the 6 allowed for JPEG loss.
    EXPECT_NEAR(static_cast<int>(middle & 0xFF), 0x30, 6) << c.name;
    EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xFF), 0xC0, 6) << c.name;
  }
}

// A picture the readers refuse, junk, a gigabyte of zeros or 40 gigabytes
// behind a PNG signature (a hole in the file, read at once or never), is told
// with its file and the reason, and the background shown before stays.
TEST_F(ProjectPanel, AnUnreadablePictureIsToldWithItsReasonAndKeepsThePreviousBackground) {
  form->SetCaption(Path("survey.mpsgpr"));
  TProjectPropertyFrame* panel = ShowProjectPanel();
  OpenPicture(*panel, PictureFile(QStringLiteral("aerial.jpg"), 40, 30, "JPG"));
  // The bare pointer serves for an identity check: after a refused picture the project must hold
  // the very same bitmap object, not an equal one loaded again.
  const TBitmap* before = Project().BackBMPplane.get();
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(Project().BackBMPplaneInChart);
  const QImage shownBefore = Project().BackBMPplaneInChart->Image();

  // The cut case is made from this valid picture. Leaving off the last 20 bytes removes the end
  // marker while the header stays intact, so the refusal must come from the missing end and not
  // from the start.
  const QByteArray jpeg = EncodedPicture(40, 30, std::vector<uint32_t>(40 * 30, 0xFF3080C0u), "JPG");
  ASSERT_GT(jpeg.size(), 100);
  const qint64 gigabyte = qint64{1} << 30;
  struct TCase {
    const char* name;
    QByteArray bytes;
    // This is the size of the whole file, not a number of bytes added after the leading ones; 0
    // means an ordinary file holding just those bytes.
    qint64 zeros;  // then a hole of zeros up to this size
    const char* reason;
  };
  // The reason is traced for huge.png: its signature fills bytes 0 to 7, so the first chunk starts
  // at byte 8. The hole reads as zeros there, which gives length 0 and type 00 00 00 00, where a
  // PNG must begin with a 13-byte IHDR.
  const TCase cases[] = {
      {"broken.jpg", "not a picture at all", 0, "JPEG error: not a JPEG picture"},
      {"cut.jpg", jpeg.left(jpeg.size() - 20), 0, "JPEG error: the picture ends before its end marker"},
      {"zeros.jpg", {}, gigabyte, "JPEG error: not a JPEG picture"},
      {"zeros.png", {}, gigabyte, "PNG error: not a PNG picture"},
      // More than the machine's memory behind a PNG signature: refused by its
      // first chunk, never allocated.
      {"huge.png", QByteArray("\x89PNG\r\n\x1a\n", 8), 40 * gigabyte,
       "The PNG picture is damaged: its first chunk, at byte 8, is of type 00 00 00 00 and 0 bytes, not the "
       "picture's header (IHDR, 13 bytes)."},
      {"zeros.bmp", {}, gigabyte, "Bitmap image is not valid"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(QString::fromLatin1(c.name));
    if (c.zeros > 0) {
      // A sparse file takes its full size without filling the disk, which makes the 40-gigabyte
      // case possible.
      ASSERT_TRUE(sparse_file::WriteSparseFile(file, c.bytes, c.zeros));
    } else {
      WriteFile(file, c.bytes);
    }
    TDialogScript::Reset();
    // This answers the error message. The file name is queued separately by OpenPicture, so the
    // two kinds of answer do not get in each other's way.
    TDialogScript::QueueAnswer(mrOk);
    // The peak is measured over the whole click. A reader that loaded a gigabyte file before
    // checking its first bytes would go far past the 100 MB limit.
    const long grownMb = peak_memory::PeakGrowthMb([&] { OpenPicture(*panel, file); });
    EXPECT_LT(grownMb, 100) << "the file is looked at before it is read";
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u) << "the open dialog and the message";
    EXPECT_EQ(shown[1].Text, "Cannot read the picture " + file + ":\r\n" + QString::fromLatin1(c.reason));
    EXPECT_EQ(Project().BackBMPplane.get(), before);
    ASSERT_TRUE(Project().BackBMPplaneLow && Project().BackBMPplaneInChart);
    // The bitmap shown on the plan is compared by its pixels too, because it could be redrawn
    // empty while the full picture stayed in place.
    EXPECT_EQ(Project().BackBMPplaneInChart->Image(), shownBefore);
    EXPECT_EQ(Project().BackBMPplaneFileName, Path("survey_backplane.jpg"));
    EXPECT_EQ(panel->FileNameLabel->Caption(), Path("survey_backplane.jpg"));
    EXPECT_EQ(Project().sourceBackBMPplaneFileName, Path("aerial.jpg"));
    // The larger of the two numbers is the expected size: 20 bytes for broken.jpg, where zeros is
    // 0, and 40 gigabytes for huge.png, whose 8 leading bytes lie inside that size.
    EXPECT_EQ(QFileInfo(file).size(), std::max<qint64>(c.bytes.size(), c.zeros)) << "the file is left as it was";
  }
}

TEST_F(ProjectPanel, ClearDropsTheBackgroundAndMarksTheProjectChanged) {
  TProjectPropertyFrame* panel = ShowProjectPanel();
  OpenPicture(*panel, PictureFile(QStringLiteral("aerial.jpg"), 40, 30, "JPG"));
  ASSERT_TRUE(Project().BackBMPplane);
  // Opening a picture marks the project as changed. The flag is lowered first so that the last
  // check can only be met by the Clear button itself.
  Project().isChange = false;
  panel->sbClear->Click();
  EXPECT_FALSE(Project().BackBMPplane);
  EXPECT_FALSE(Project().BackBMPplaneLow);
  EXPECT_FALSE(Project().BackBMPplaneInChart);
  EXPECT_TRUE(Project().BackBMPplaneFileName.isEmpty());
  EXPECT_TRUE(panel->FileNameLabel->Caption().isEmpty());
  EXPECT_TRUE(Project().isChange);
}

TEST_F(ProjectPanel, AnOpenedPictureIsAskedAboutAtCloseAndSavedWithTheProject) {
  const QString file = Path("survey.mpsgpr");
  form->SetCaption(file);
  // Saving first gives a project without changes, so the question at the close can come only from
  // the opened picture.
  ASSERT_TRUE(form->ProjectSave(false, false));
  ASSERT_FALSE(Project().isChange);
  TProjectPropertyFrame* panel = ShowProjectPanel();
  OpenPicture(*panel, PictureFile(QStringLiteral("aerial.jpg"), 80, 50, "JPG"));
  ASSERT_TRUE(Project().BackBMPplane);

  // Closing asks to save the project, and Yes writes the picture beside it.
  TDialogScript::QueueAnswer(mrYes);
  // The watch must be placed before Close, since the form may not be touched once it is freed. The
  // wait below runs the message loop until that has happened, because the freeing need not be
  // finished when Close returns.
  const std::shared_ptr<bool> freed = TFreedWatch::On(form);
  form->Close();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  // The first dialog is the one that picked the picture, the second the question. Exactly two
  // means that the save needed no file name, as the project already had one.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, QStringLiteral("Save changed files?\n\r") + file);
  EXPECT_EQ(shown[1].Buttons, mbYesNoCancel);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return *freed; }));
  const QString picture = Path("survey_backplane.jpg");
  EXPECT_TRUE(FileExists(picture));

  // The project opened again shows the picture.
  form = TComponent::Create<TProjectForm>(PlanTestFrame(), context);
  form->AddSite();
  ASSERT_TRUE(form->ProjectOpen(file));
  EXPECT_EQ(Project().BackBMPplaneFileName, picture);
  ASSERT_TRUE(Project().BackBMPplane);
  EXPECT_EQ(Project().BackBMPplane->Width(), 80);
  EXPECT_EQ(Project().BackBMPplane->Height(), 50);
  // Loading the background while a project is opened must not count as a change, or a project just
  // opened would ask to be saved.
  EXPECT_FALSE(Project().isChange);
}

// The dialog as a test drives it: what it was given, and the answer it returns.
class TFakeBackgroundDialog : public IBackgroundPropertiesDialog {
public:
  // Notes the request, then answers in one of two ways: without a change function it returns null,
  // which the panel takes as a cancel; otherwise it returns the values it was given with that one
  // change applied.
  std::unique_ptr<TBackgroundAnswer> Execute(const TBackgroundRequest& request) override {
    given = request;
    ++runs;
    if (!change) return nullptr;
    auto answer = std::make_unique<TBackgroundAnswer>();
    answer->Values = request.Values;
    change(answer->Values);
    return answer;
  }
  // Left empty, it makes Execute act as a cancelled dialog.
  std::function<void(TBackgroundValues&)> change;
  TBackgroundRequest given;
  int runs = 0;
};

TEST_F(ProjectPanel, BackgroundDialogResultIsStoredAndEveryStoredChangeMarksTheProject) {
  TFakeBackgroundDialog dialog;
  // From here the measuring button reaches this object through the context, so no real window is
  // opened and the request can be examined.
  context.SetBackgroundDialog(&dialog);
  TProjectPropertyFrame* panel = ShowProjectPanel();
  // Without a picture the dialog is not shown.
  panel->sbBMPmeasur->Click();
  // Counting the runs shows that the button stops before the dialog if the project has no picture.
  EXPECT_EQ(dialog.runs, 0);
  OpenPicture(*panel, PictureFile(QStringLiteral("aerial.jpg"), 40, 30, "JPG"));

  struct Case {
    const char* what;
    std::function<void(TBackgroundValues&)> change;
    bool changed;
  };
  // Each case alters a single value, so a comparison that leaves out one of these fields fails
  // under its own name. The last has no function and must leave both the values and the changed
  // flag alone.
  const Case cases[] = {
      {"new scale", [](TBackgroundValues& v) { v.MashtabBMPplane = 0.05L; }, true},
      {"new reference point", [](TBackgroundValues& v) { v.YReper = 7; }, true},
      {"new angle", [](TBackgroundValues& v) { v.AngleBackBMP = 12.5L; }, true},
      {"moved measuring point", [](TBackgroundValues& v) { v.MeasurePoint2_X = 33; }, true},
      {"cancelled", nullptr, false},
  };
  for (const Case& c : cases) {
    Project().isChange = false;
    // The values are read anew in each round because the rounds build on one another: the scale
    // 0.05 stored by the first case is what the second must pass to the dialog. The order in the
    // braces has to follow the fields of TBackgroundValues.
    const TBackgroundValues before{Project().XReper, Project().YReper, Project().MashtabBMPplane,
                                   Project().MeasurePoint1_X, Project().MeasurePoint1_Y, Project().MeasurePoint2_X,
                                   Project().MeasurePoint2_Y, Project().AngleBackBMP};
    dialog.change = c.change;
    panel->sbBMPmeasur->Click();
    EXPECT_EQ(dialog.given.Picture, Project().BackBMPplane.get()) << c.what;
    EXPECT_EQ(dialog.given.SourceFileName, Path("aerial.jpg")) << c.what;
    EXPECT_EQ(dialog.given.Values.MashtabBMPplane, before.MashtabBMPplane) << c.what;
    EXPECT_EQ(Project().isChange, c.changed) << c.what;
    // The expected values come from running the same change on a copy of the old ones, so the
    // fields a case does not touch are checked for staying the same as well.
    TBackgroundValues expected = before;
    if (c.change) c.change(expected);
    EXPECT_EQ(Project().MashtabBMPplane, expected.MashtabBMPplane) << c.what;
    EXPECT_EQ(Project().YReper, expected.YReper) << c.what;
    EXPECT_EQ(Project().AngleBackBMP, expected.AngleBackBMP) << c.what;
    EXPECT_EQ(Project().MeasurePoint2_X, expected.MeasurePoint2_X) << c.what;
    ASSERT_TRUE(Project().BackBMPplaneLow);
    // The fake supplies changed values and no turned picture, so the half-size copy stays 20 wide
    // even after the angle case.
    EXPECT_EQ(Project().BackBMPplaneLow->Width(), 20) << c.what;
  }
}

// The real "Background Properties" dialog, once it is registered, is what the
// measuring button shows.
TEST_F(ProjectPanel, MeasuringButtonShowsTheBackgroundPropertiesDialog) {
  // Made without an owner, so the test has to free it. Creating it puts it into the context as the
  // background dialog, and freeing it takes it out again, as the last check shows.
  TMeasureBackBMPForm* measure = TComponent::Create<TMeasureBackBMPForm>(nullptr, context);
  TProjectPropertyFrame* panel = ShowProjectPanel();
  OpenPicture(*panel, PictureFile(QStringLiteral("aerial.jpg"), 40, 30, "JPG"));
  ASSERT_NE(context.BackgroundDialog(), nullptr) << "the dialog registers itself";
  // The function runs once the dialog is shown modally during the click, so it has to be queued
  // first. Setting the modal result is what lets the click return.
  TDialogScript::QueueModal([](TForm& dialog) { dialog.SetModalResult(mrOk); });
  panel->sbBMPmeasur->Click();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().Kind, dkModal);
  EXPECT_EQ(shown.back().Caption, QStringLiteral("Background Properties"));
  measure->Free();
  EXPECT_EQ(context.BackgroundDialog(), nullptr);
}

// Worked by the user: the reference marker dragged, a distance typed, the
// picture turned a quarter; OK stores it all in the project and redraws the plan.
TEST_F(ProjectPanel, BackgroundPropertiesWorkedByTheUserCalibrateTheProjectPicture) {
  TMeasureBackBMPForm* measure = TComponent::Create<TMeasureBackBMPForm>(nullptr, context);
  TProjectPropertyFrame* panel = ShowProjectPanel();
  OpenPicture(*panel, PictureFile(QStringLiteral("aerial.jpg"), 60, 40, "JPG"));
  // The two measuring points start 10 pixels apart on one row. Dragging the second from x = 20 to
  // x = 30 makes that 20 pixels, and a typed distance of 10 gives the expected scale 10 / 20 =
  // 0.5.
  Project().MeasurePoint1_X = 10;
  Project().MeasurePoint1_Y = 10;
  Project().MeasurePoint2_X = 20;
  Project().MeasurePoint2_Y = 10;
  Project().MashtabBMPplane = 1;
  Project().XReper = Project().YReper = 0;
  ASSERT_TRUE(Project().BackBMPplaneInChart);
  // A copy of the plan's picture from before the calibration. Comparing pixels later shows that
  // the plan was redrawn, which the stored numbers alone would not prove.
  const QImage planBefore = Project().BackBMPplaneInChart->Image();
  Project().isChange = false;
  TDialogScript::QueueModal([](TForm& f) {
    auto& d = dynamic_cast<TMeasureBackBMPForm&>(f);
    const TMeasureBackBMPFormView v(d);
    // Reference marker from (0, 0) to (8, 6), the second measuring marker
    // from (20, 10) to (30, 10).
    SendMouse(*v.ReperShape(), maPress, mbLeft, true, false, 25, 25);
    SendMouse(*v.ReperShape(), maMove, mbLeft, true, false, 33, 31);
    SendMouse(*v.ReperShape(), maRelease, mbLeft, false, false, 25, 25);
    SendMouse(*v.StopShape(), maPress, mbLeft, true, false, 5, 5);
    SendMouse(*v.StopShape(), maMove, mbLeft, true, false, 15, 5);
    SendMouse(*v.StopShape(), maRelease, mbLeft, false, false, 5, 5);
    v.DistanceDigitEdit()->SetValueReal(10);
    v.AngleDigitEdit()->SetValueReal(90);
    // The value is set by code, so the handler that ends an edit is called by hand before OK is
    // clicked.
    v.AngleDigitEdit()->OnChangeFinish(v.AngleDigitEdit());
    v.OkButton()->Click();
  });
  panel->sbBMPmeasur->Click();
  EXPECT_EQ(Project().XReper, 8);
  EXPECT_EQ(Project().YReper, 6);
  EXPECT_NEAR(static_cast<double>(Project().MashtabBMPplane), 0.5, 1e-12);
  EXPECT_EQ(Project().AngleBackBMP, 90);
  // A reference point away from the origin takes the measuring points along.
  EXPECT_EQ(Project().MeasurePoint1_X, 10);
  EXPECT_EQ(Project().MeasurePoint2_X, 30);
  EXPECT_TRUE(Project().isChange);
  ASSERT_TRUE(Project().BackBMPplane);
  // A quarter turn swaps the sides: 60 x 40 becomes 40 x 60. The project's full picture itself is
  // replaced, not just the one drawn on the plan.
  EXPECT_EQ(Project().BackBMPplane->Width(), 40);
  EXPECT_EQ(Project().BackBMPplane->Height(), 60);
  ASSERT_TRUE(Project().BackBMPplaneInChart);
  EXPECT_NE(Project().BackBMPplaneInChart->Image(), planBefore) << "the plan shows the calibrated picture";
  measure->Free();
}

// ---- reference point ----------------------------------------------------------------------------------

TEST_F(ProjectPanel, CoordinatesDialogStoresTheReferenceOnlyForTwoNonZeroDegrees) {
  struct Case {
    const char* what;
    double lat, lon;
    bool stored;
  };
  // Zero counts as not set. With latitude 0 and longitude 37.62 the panel's edits show what was
  // typed, but neither the metres nor the degrees of the reference are stored, so all four stay 0.
  const Case cases[] = {{"both set", 55.75, 37.62, true},
                        {"zero latitude", 0, 37.62, false},
                        {"zero longitude", 55.75, 0, false}};
  for (const Case& c : cases) {
    // Everything the dialog may write is put back to zero in each round; otherwise the values
    // stored by the first case would still be there when the next two expect 0.
    Project().X00GPS = Project().Y00GPS = Project().Xgr00GPS = Project().Ygr00GPS = 0;
    Project().Xgr00GPS_GoogleEarth = Project().Ygr00GPS_GoogleEarth = 0;
    Project().MetrToGps_GoogleEarth = false;
    TProjectPropertyFrame* panel = ShowProjectPanel();
    // An ASSERT inside the queued function leaves only that function. This flag, set at its end,
    // tells the test that the dialog was shown and worked through to the last step.
    bool worked = false;
    TDialogScript::QueueModal([&](TForm& f) {
      auto* dialog = dynamic_cast<TPropertyGPSForm*>(&f);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->Caption(), QStringLiteral("Coordinates"));
      // The choice is hidden here but still carries a value: item 0 stands for a cleared
      // MetrToGps_GoogleEarth, and item 1, set below, must come back as true.
      EXPECT_FALSE(dialog->GpsOrMetr->Visible());
      EXPECT_EQ(dialog->GpsOrMetr->ItemIndex(), 0);
      dialog->YGPSDigitEdit->SetValueReal(c.lat);
      dialog->XGPSDigitEdit->SetValueReal(c.lon);
      dialog->YGPS_GoogleEarthDigitEdit->SetValueReal(50.5);
      dialog->XGPS_GoogleEarthDigitEdit->SetValueReal(30.25);
      dialog->GpsOrMetr->SetItemIndex(1);
      dialog->SetModalResult(mrOk);
      worked = true;
    });
    panel->sbGPS->Click();
    ASSERT_TRUE(worked) << c.what;
    EXPECT_NEAR(static_cast<double>(panel->YGPSDigitEdit->ValueReal()), c.lat, 1e-9) << c.what;
    EXPECT_NEAR(static_cast<double>(panel->XGPSDigitEdit->ValueReal()), c.lon, 1e-9) << c.what;
    long double northing = 0, easting = 0;
    GaussKrugerFromGeo(c.lat, c.lon, northing, easting);
    // Exact equality is intended: the expected metres come from the same conversion with the same
    // degrees, narrowed to double as the project stores them.
    EXPECT_EQ(Project().X00GPS, c.stored ? static_cast<double>(northing) : 0.0) << c.what;
    EXPECT_EQ(Project().Y00GPS, c.stored ? static_cast<double>(easting) : 0.0) << c.what;
    EXPECT_EQ(Project().Ygr00GPS, c.stored ? c.lat : 0.0) << c.what;
    EXPECT_EQ(Project().Xgr00GPS, c.stored ? c.lon : 0.0) << c.what;
    // The Google Earth pair is stored in every case.
    GaussKrugerFromGeo(50.5L, 30.25L, northing, easting);
    EXPECT_EQ(Project().X00GPS_GoogleEarth, static_cast<double>(northing)) << c.what;
    EXPECT_EQ(Project().Y00GPS_GoogleEarth, static_cast<double>(easting)) << c.what;
    EXPECT_EQ(Project().Ygr00GPS_GoogleEarth, 50.5) << c.what;
    EXPECT_EQ(Project().Xgr00GPS_GoogleEarth, 30.25) << c.what;
    EXPECT_TRUE(Project().MetrToGps_GoogleEarth) << c.what;
  }
}

TEST_F(ProjectPanel, CoordinatesDialogStartsFromTheReferenceAndItsGoogleEarthPair) {
  // The metres must not be 0, because the panel treats zero metres as no reference and would then
  // show 0 instead of the stored degrees.
  Project().X00GPS = 6000000;
  Project().Y00GPS = 7400000;
  Project().Xgr00GPS = 37.5;
  Project().Ygr00GPS = 55.5;
  Project().MetrToGps_GoogleEarth = true;
  TProjectPropertyFrame* panel = ShowProjectPanel();
  TDialogScript::QueueModal([](TForm& f) {
    auto& dialog = dynamic_cast<TPropertyGPSForm&>(f);
    EXPECT_EQ(dialog.YGPSDigitEdit->ValueReal(), 55.5L);
    EXPECT_EQ(dialog.XGPSDigitEdit->ValueReal(), 37.5L);
    // No Google Earth pair yet: it starts as the reference.
    EXPECT_EQ(dialog.YGPS_GoogleEarthDigitEdit->ValueReal(), 55.5L);
    EXPECT_EQ(dialog.XGPS_GoogleEarthDigitEdit->ValueReal(), 37.5L);
    EXPECT_EQ(dialog.GpsOrMetr->ItemIndex(), 1);
    // Cancelling shows that the Google Earth pair filled in for the user is just a proposal: its
    // stored metres are still 0 afterwards.
    dialog.SetModalResult(mrCancel);
  });
  panel->sbGPS->Click();
  EXPECT_EQ(Project().X00GPS, 6000000);
  EXPECT_EQ(Project().X00GPS_GoogleEarth, 0);
}

TEST_F(ProjectPanel, CoordinatesBeyondThePoleChangeNothing) {
  Project().X00GPS = 6000000;
  Project().Y00GPS = 7400000;
  Project().Xgr00GPS = 37.5;
  Project().Ygr00GPS = 55.5;
  TProjectPropertyFrame* panel = ShowProjectPanel();
  // One bad latitude in each round: first the reference at 95, then the Google Earth one at -91.
  // In the second round the reference itself is valid and must still not be stored, so both pairs
  // have to be checked before either is written.
  for (const auto& [lat, geLat] : {std::pair{95.0, 50.0}, std::pair{55.0, -91.0}}) {
    TDialogScript::Reset();
    // The init captures copy the two names because before C++20 a lambda could not capture
    // structured bindings directly.
    TDialogScript::QueueModal([lat = lat, geLat = geLat](TForm& f) {
      auto& dialog = dynamic_cast<TPropertyGPSForm&>(f);
      dialog.YGPSDigitEdit->SetValueReal(lat);
      dialog.XGPSDigitEdit->SetValueReal(37);
      dialog.YGPS_GoogleEarthDigitEdit->SetValueReal(geLat);
      dialog.SetModalResult(mrOk);
    });
    // Answers the message that follows the OK. The coordinate dialog and that message are the two
    // entries counted below.
    TDialogScript::QueueAnswer(mrOk);
    panel->sbGPS->Click();
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u) << lat;
    EXPECT_TRUE(shown[1].Text.startsWith(QStringLiteral("The coordinates cannot be used"))) << shown[1].Text.toStdString();
    EXPECT_EQ(Project().X00GPS, 6000000);
    EXPECT_EQ(Project().Y00GPS, 7400000);
    EXPECT_EQ(Project().Ygr00GPS, 55.5);
    EXPECT_EQ(Project().X00GPS_GoogleEarth, 0);
    // The panel's edit must show the old reference as well, or it would differ from what the
    // project holds.
    EXPECT_EQ(panel->YGPSDigitEdit->ValueReal(), 55.5L);
  }
}

// Every caption, edit and group of the panels and dialogs can be read: no text
// needs more room than its control gives, nothing reaches out of its parent.
TEST_F(ProjectPanel, PanelsAndDialogsShowEveryTextWhole) {
  TProjectPropertyFrame* project = ShowProjectPanel();
  ASSERT_NE(project, nullptr);
  form->Show();
  // Joins the faults into one text, one per line, so that a failed comparison with the empty
  // string prints them all at once.
  const auto faultsOf = [](TControl& root) {
    std::string out;
    for (const std::string& f : LayoutFaults(root)) out += f + "\n";
    return out;
  };
  EXPECT_EQ(faultsOf(*project), "");
  // The site panel differs between the two ways of giving a line, so each is set and the panel
  // shown again before its layout is measured.
  Site()->SetTypeSiteCoordinates(tscLengthAzimuth);
  TPropertyBaseLineFrame* site = ShowSitePanel();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(faultsOf(*site), "") << "length and azimuth";
  Site()->SetTypeSiteCoordinates(tscDecart);
  site = ShowSitePanel();
  EXPECT_EQ(faultsOf(*site), "") << "end point";
  // These are the same makers that the program's start-up uses. Each dialog is shown without being
  // modal, so the test can measure it and hide it again.
  TForm* dialogs[] = {FormOf(CreatePropertyGPSForm(Application, context)),
                      FormOf(CreateGPS2CoordForm(Application, context))};
  for (TForm* dialog : dialogs) {
    dialog->Show();
    EXPECT_EQ(faultsOf(*dialog), "") << dialog->Caption().toStdString();
    dialog->Hide();
  }
}

// The program's start-up, as main registers the plan's forms, in a program
// folder of its own: both coordinate dialogs are made once, hidden, owned by
// the application, and the panels of the project and site nodes are the real ones.
class PanelsStartUp : public TMainWindowTest {
protected:
  // The registered makers and the dialogs owned by Application outlive a single test, so they are
  // undone here. Otherwise the next start-up would find old dialogs and forms. The base fixture is
  // torn down last.
  void TearDown() override {
    // The loop relies on NewProjectDialog being the last start-up form; one added after it would
    // keep its maker into the next test.
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    RegisterPanelMaker(TPanelKind::Project, nullptr);
    RegisterPanelMaker(TPanelKind::BaseLine, nullptr);
    for (TForm* f : {FormOf(context.GpsDialog()), FormOf(context.BaseLineCoordDialog()),
                     FormOf(context.ExportDxfDialog())})
      if (f) f->Free();
    TMainWindowTest::TearDown();
  }
};

TEST_F(PanelsStartUp, CoordinateDialogsAreMadeOnceAtStartUp) {
  // The context must be empty at the start, or the check that the start-up made the dialogs would
  // prove nothing.
  ASSERT_EQ(context.GpsDialog(), nullptr);
  ASSERT_EQ(context.BaseLineCoordDialog(), nullptr);
  // Registration has to come first, since the start-up makes its forms from the makers registered
  // by then.
  RegisterProjectForms(context);
  StartPlanningProgram({}, context, 0);
  TPropertyGPSForm* gps = FormOf<TPropertyGPSForm>(context.GpsDialog());
  TGPS2CoordForm* baseLine = FormOf<TGPS2CoordForm>(context.BaseLineCoordDialog());
  ASSERT_NE(gps, nullptr);
  ASSERT_NE(baseLine, nullptr);
  EXPECT_EQ(gps->Owner(), Application);
  EXPECT_EQ(baseLine->Owner(), Application);
  EXPECT_FALSE(gps->Visible());
  EXPECT_EQ(gps->Caption(), QStringLiteral("Coordinates"));
  EXPECT_EQ(baseLine->Caption(), QStringLiteral("Absolute Coordinates of Base Line"));
  // Asking again gives the same dialogs.
  EXPECT_EQ(FormOf(CreatePropertyGPSForm(Application, context)), gps);
  EXPECT_EQ(FormOf(CreateGPS2CoordForm(Application, context)), baseLine);

  // The panel is made without an owner, so the unique_ptr frees it.
  std::unique_ptr<TPropertyPanel> project(MakePropertyPanel(TPanelKind::Project, nullptr));
  EXPECT_NE(dynamic_cast<TProjectPropertyFrame*>(project.get()), nullptr);
}

// The program as main starts it, with its real project windows: the start-up
// makes the report's two long-lived dialogs, and the project panel's
// measuring button calibrates the project's picture in the one it made.
class BackgroundInTheProgram : public TRealProjectWindowsTest {
protected:
  void TearDown() override {
    ForgetProjectChanges();
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    for (TForm* f : {FormOf(context.GpsDialog()), FormOf(context.BaseLineCoordDialog()),
                     FormOf(context.ExportDxfDialog()), FormOf(context.MeasureBackBMPDialog()),
                     FormOf(context.ShapePropertyDialog())})
      if (f) f->Free();
    // This names TMainWindowTest and not the direct base TRealProjectWindowsTest, so a TearDown of
    // that direct base is not run from here. The panel makers are dropped only after it has
    // finished.
    TMainWindowTest::TearDown();
    RegisterPanelMaker(TPanelKind::Project, nullptr);
    RegisterPanelMaker(TPanelKind::BaseLine, nullptr);
    TDialogScript::Reset();
  }
};

// The whole path is run as in the program: forms registered, start-up, a new project window, a
// picture opened, then the measuring button. What counts is that the button works in the dialog
// made by the start-up and not in one made for the test.
TEST_F(BackgroundInTheProgram, MeasuringButtonCalibratesThePictureInTheStartUpsDialog) {
  RegisterProjectForms(context);
  RegisterMeasureBackBMPForm(context);
  RegisterShapePropertyForm(context);
  StartPlanningProgram({}, context, 0);
  TMeasureBackBMPForm* measure = FormOf<TMeasureBackBMPForm>(context.MeasureBackBMPDialog());
  TShapePropertyForm* shapeProperties = FormOf<TShapePropertyForm>(context.ShapePropertyDialog());
  ASSERT_NE(measure, nullptr);
  ASSERT_NE(shapeProperties, nullptr);
  for (TForm* dialog : {static_cast<TForm*>(measure), static_cast<TForm*>(shapeProperties)}) {
    EXPECT_EQ(dialog->Owner(), Application) << dialog->Caption().toStdString();
    EXPECT_FALSE(dialog->Visible()) << dialog->Caption().toStdString();
  }
  EXPECT_EQ(shapeProperties->Caption(), QStringLiteral("Property graphic objects"));
  // Both the long-lived form and the interface used by the panel must lead to one object; the cast
  // is needed to compare the addresses as the same type.
  EXPECT_EQ(context.BackgroundDialog(), static_cast<IBackgroundPropertiesDialog*>(measure));

  ProgramMainWindow()->Show();
  // Creates the new project whose window is fetched on the next line through the main window, as
  // the test holds no form of its own here.
  ProgramMainWindow()->CreateActionExecute(nullptr);
  auto* window = dynamic_cast<TProjectForm*>(ProgramMainWindow()->ActiveProjectWindow());
  ASSERT_NE(window, nullptr);
  window->ShowProjectFrame();
  auto* panel = dynamic_cast<TProjectPropertyFrame*>(FormProbe(*window).curFrame);
  ASSERT_NE(panel, nullptr);
  const QString file = root.filePath(QStringLiteral("aerial.jpg"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(EncodedPicture(80, 50, std::vector<uint32_t>(80 * 50, 0xFF3080C0u), "JPG"));
  }
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{file}});
  panel->sbOpenBMP->Click();
  TVandrelProject& project = *window->Project();
  ASSERT_TRUE(project.BackBMPplane);
  ASSERT_TRUE(project.BackBMPplaneInChart);
  const QImage planBefore = project.BackBMPplaneInChart->Image();
  // Set by hand so that the numbers can be followed: the points are 20 pixels apart, the drag of
  // 20 makes it 40, and 10 m over 40 pixels gives the scale 0.25.
  project.MeasurePoint1_X = 20;
  project.MeasurePoint1_Y = 20;
  project.MeasurePoint2_X = 40;
  project.MeasurePoint2_Y = 20;
  project.XReper = project.YReper = 0;
  project.isChange = false;

  TDialogScript::QueueModal([](TForm& f) {
    auto& d = dynamic_cast<TMeasureBackBMPForm&>(f);
    const TMeasureBackBMPFormView v(d);
    // The reference marker from (0, 0) to (10, 5), the second measuring
    // marker from (40, 20) to (60, 20): 40 pixels are 10 m.
    SendMouse(*v.ReperShape(), maPress, mbLeft, true, false, 25, 25);
    SendMouse(*v.ReperShape(), maMove, mbLeft, true, false, 35, 30);
    SendMouse(*v.ReperShape(), maRelease, mbLeft, false, false, 25, 25);
    SendMouse(*v.StopShape(), maPress, mbLeft, true, false, 5, 5);
    SendMouse(*v.StopShape(), maMove, mbLeft, true, false, 25, 5);
    SendMouse(*v.StopShape(), maRelease, mbLeft, false, false, 5, 5);
    v.DistanceDigitEdit()->SetValueReal(10);
    // A turn the other way also swaps the sides, 80 x 50 to 50 x 80, and the sign must survive in
    // the stored angle.
    v.AngleDigitEdit()->SetValueReal(-90);
    v.AngleDigitEdit()->OnChangeFinish(v.AngleDigitEdit());
    v.OkButton()->Click();
  });
  panel->sbBMPmeasur->Click();
  EXPECT_NEAR(static_cast<double>(project.MashtabBMPplane), 0.25, 1e-12);
  EXPECT_EQ(project.XReper, 10);
  EXPECT_EQ(project.YReper, 5);
  EXPECT_EQ(project.MeasurePoint2_X, 60);
  EXPECT_EQ(project.AngleBackBMP, -90);
  EXPECT_TRUE(project.isChange);
  ASSERT_TRUE(project.BackBMPplane);
  EXPECT_EQ(project.BackBMPplane->Width(), 50);
  EXPECT_EQ(project.BackBMPplane->Height(), 80);
  ASSERT_TRUE(project.BackBMPplaneInChart);
  EXPECT_NE(project.BackBMPplaneInChart->Image(), planBefore) << "the plan shows the calibrated picture";
  // The dialog is kept for the next use: it is hidden after OK, not freed, so the pointer is still
  // good here.
  EXPECT_FALSE(measure->Visible());
}

// A measuring point moved alone, the scale, the reference point and the angle
// as they were: the project file stores the measuring points, so the close
// asks about the project, Yes saves it, and the dialog opened on the project
// read again shows the markers where the user left them.
TEST_F(BackgroundInTheProgram, AMeasuringPointMovedAloneIsAskedAboutAtTheCloseAndReopens) {
  RegisterProjectForms(context);
  RegisterMeasureBackBMPForm(context);
  RegisterShapePropertyForm(context);
  StartPlanningProgram({}, context, 0);
  TViviraMainForm& main = *ProgramMainWindow();
  main.Show();
  main.CreateActionExecute(nullptr);
  // Looks up the active window and shows its project panel anew on each call, since the window is
  // closed and another opened during the test. Without a project window it gives null, which the
  // callers assert against.
  const auto panelOf = [&main]() -> TProjectPropertyFrame* {
    auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
    if (!window) return nullptr;
    window->ShowProjectFrame();
    return dynamic_cast<TProjectPropertyFrame*>(FormProbe(*window).curFrame);
  };
  TProjectPropertyFrame* panel = panelOf();
  ASSERT_NE(panel, nullptr);
  const QString file = root.filePath(QStringLiteral("aerial.jpg"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(EncodedPicture(80, 50, std::vector<uint32_t>(80 * 50, 0xFF3080C0u), "JPG"));
  }
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{file}});
  panel->sbOpenBMP->Click();
  // A drag of a marker of the dialog by (dx, dy) picture pixels, at the
  // dialog's zoom.
  const auto drag = [](const TMeasureBackBMPForm& d, TShapeMod& marker, int dx, int dy) {
    // The drag is given in picture pixels but the mouse moves in screen pixels, so it is scaled by
    // the dialog's zoom and rounded. At a zoom of 2, for instance, dx = 10 would move the pointer
    // from 5 to 25.
    const int x = 5 + static_cast<int>(std::lround(dx * d.KMashtab()));
    const int y = 5 + static_cast<int>(std::lround(dy * d.KMashtab()));
    SendMouse(marker, maPress, mbLeft, true, false, 5, 5);
    SendMouse(marker, maMove, mbLeft, true, false, x, y);
    // The marker followed the pointer: it is over the marker's own point.
    SendMouse(marker, maRelease, mbLeft, false, false, 5, 5);
  };
  // The calibration: the reference marker 10 pixels right and 5 down; the
  // measuring markers at (20, 20) and (60, 20) are 10 m apart.
  TDialogScript::QueueModal([&drag](TForm& f) {
    auto& d = dynamic_cast<TMeasureBackBMPForm&>(f);
    const TMeasureBackBMPFormView v(d);
    const TPoint reference = v.Coord00();
    drag(d, *v.ReperShape(), 10, 5);
    // A failed ASSERT leaves the function before OK is clicked. The reference is compared with its
    // own starting point, while the measuring markers are expected at the fixed places a newly
    // opened 80 x 50 picture gives them.
    ASSERT_EQ(v.Coord00(), (TPoint{reference.X + 10, reference.Y + 5}));
    ASSERT_EQ(v.newStartXY(), (TPoint{20, 20}));
    ASSERT_EQ(v.newStopXY(), (TPoint{60, 20}));
    v.DistanceDigitEdit()->SetValueReal(10);
    v.OkButton()->Click();
  });
  panel->sbBMPmeasur->Click();
  const QString path = root.filePath(QStringLiteral("aerial.mpsgpr"));
  // The project is new and has no path yet, so the save command asks for one.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
  main.ExecuteCommand(TMainCommand::SaveProject, &main);
  Application->ProcessMessages();
  // Reads the measuring points back from the saved file in file order. If the file cannot be
  // opened the list is empty, which fails the comparisons that follow.
  const auto storedPoints = [&path] {
    QStringList points;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return points;
    // The project file as the program writes it: UTF-16LE, CR LF.
    const QByteArray bytes = f.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    for (const QString& line : text.split(QStringLiteral("\r\n")))
      if (line.startsWith(QStringLiteral("MEASUREPOINT"))) points << line;
    return points;
  };
  ASSERT_EQ(storedPoints(), (QStringList{"MEASUREPOINT1_X=20", "MEASUREPOINT1_Y=20", "MEASUREPOINT2_X=60",
                                         "MEASUREPOINT2_Y=20"}));
  TDialogScript::Reset();

  // The second measuring marker turned about the first, 40 pixels from it as
  // before: the distance shown and the scale stay, the reference and the
  // angle too.
  panel = panelOf();
  ASSERT_NE(panel, nullptr);
  long double shownDistance = 0;
  TDialogScript::QueueModal([&](TForm& f) {
    auto& d = dynamic_cast<TMeasureBackBMPForm&>(f);
    const TMeasureBackBMPFormView v(d);
    shownDistance = v.DistanceDigitEdit()->ValueReal();
    // From (60, 20) the marker goes to (20, 60). The first marker is at (20, 20), so the distance
    // is 40 pixels as before, now downwards instead of to the right. The scale stays 10 / 40 =
    // 0.25, and the moved point is the single difference to be noticed.
    drag(d, *v.StopShape(), -40, 40);
    ASSERT_EQ(v.newStopXY(), (TPoint{20, 60}));
    v.OkButton()->Click();
  });
  panel->sbBMPmeasur->Click();
  EXPECT_EQ(shownDistance, 10);
  // The dialog's record was cleared before, so one entry that is no message box means that OK was
  // accepted without a question or an error.
  EXPECT_TRUE(TDialogScript::Shown().size() == 1 && TDialogScript::Shown()[0].Kind != dkMessageBox)
      << "the dialog alone was shown";

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  // Only message boxes are gathered, so the comparison shows that the close asked once, and about
  // the project file.
  std::vector<QString> asked;
  for (const TShownDialog& shown : TDialogScript::Shown())
    if (shown.Kind == dkMessageBox) asked.push_back(shown.Text);
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Save changed files?\n\r") + path});
  // An empty window list shows that the project was really closed, so the values read later come
  // from the file and not from a window still open.
  ASSERT_TRUE(main.ProjectWindows().empty());
  EXPECT_EQ(storedPoints(), (QStringList{"MEASUREPOINT1_X=20", "MEASUREPOINT1_Y=20", "MEASUREPOINT2_X=20",
                                         "MEASUREPOINT2_Y=60"}));

  // Read again, the dialog shows the markers where they were left.
  TDialogScript::Reset();
  main.OpenPoject(path);
  Application->ProcessMessages();
  panel = panelOf();
  ASSERT_NE(panel, nullptr);
  TPoint start, stop;
  TDialogScript::QueueModal([&](TForm& f) {
    const TMeasureBackBMPFormView v(dynamic_cast<TMeasureBackBMPForm&>(f));
    start = v.newStartXY();
    stop = v.newStopXY();
    // Cancelled, as the dialog is opened only to read where its markers stand. The positions are
    // copied out and compared after the click has returned.
    f.SetModalResult(mrCancel);
  });
  panel->sbBMPmeasur->Click();
  EXPECT_EQ(start, (TPoint{20, 20}));
  EXPECT_EQ(stop, (TPoint{20, 60}));
}

}  // namespace
}  // namespace project_panel_test
