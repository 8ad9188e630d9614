// The depth-slice panels of a real project window: the slice's labels and
// picture, the image chosen from a ".spng" set on the panel and on the plan, the
// switch that shows or hides every slice, and loading chosen slice files.

#include "plan/scan_frames.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "plan/project_tree.h"
#include "profiledata/markers_data.h"
#include "project/scan.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"
#include "tests/platform/fifo_release.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/sparse_file.h"
#include "tests/project/slice_files_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace scan_frames_test {

using plan_env::B;
using plan_env::G;
using plan_env::R;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFFFF00u, kMagenta = 0xFFFF00FFu;

// Whether a shown colour is (nearly) the ARGB colour.
bool Near(TColor shown, uint32_t argb) {
  const int r = static_cast<int>((argb >> 16) & 0xFF), g = static_cast<int>((argb >> 8) & 0xFF),
            b = static_cast<int>(argb & 0xFF);
  return std::abs(R(shown) - r) <= 24 && std::abs(G(shown) - g) <= 24 && std::abs(B(shown) - b) <= 24;
}

// The user's click on a check box.
void Click(TControl& box) {
  SendMouse(box, maPress, mbLeft, true, false, 5, box.Height() / 2);
  SendMouse(box, maRelease, mbLeft, false, false, 5, box.Height() / 2);
}

QByteArray SolidPng(uint32_t argb) { return slice_files::Png(4, 4, std::vector<uint32_t>(16, argb)); }

class ScanPanels : public ::testing::Test {
protected:
  void SetUp() override {
    TDialogScript::Reset();
    RegisterScanPanels();
    // The panels must write nothing into the working folder: make it one we can watch.
    oldCurrent = QDir::currentPath();
    ASSERT_TRUE(work.isValid());
    QDir::setCurrent(work.path());
    env.SetView(-20, 30, -20, 30);
    env.Grids(false);
  }
  void TearDown() override {
    QDir::setCurrent(oldCurrent);
    TDialogScript::Reset();
    RegisterPanelMaker(TPanelKind::Scans, nullptr);
    RegisterPanelMaker(TPanelKind::Scan, nullptr);
  }
  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(env.dir.path()).filePath(name);
    EXPECT_TRUE(slice_files::WriteFile(path, bytes));
    return path;
  }
  TPropertyScanFrame* ShowScan(int i) {
    env.form->ShowScanPanel(i);
    return dynamic_cast<TPropertyScanFrame*>(env.form->CurPanel());
  }
  TPropertyScansFrame* ShowFolder() {
    env.form->ShowScansPanel();
    return dynamic_cast<TPropertyScansFrame*>(env.form->CurPanel());
  }
  // The colour the plan shows at plan point (x, y).
  TColor PlanAt(long double x, long double y) {
    TBitmap picture;
    env.Paint(picture);
    const TPoint p = env.Pixel(x, y);
    return picture.Canvas()->Pixels(p.X, p.Y);
  }
  // Load Depth Slices with the files chosen in its dialog, answering each of
  // `messages` messages OK; the texts of the messages shown.
  static QStringList LoadTelling(TPropertyScansFrame& panel, const std::vector<QString>& chosen, size_t messages) {
    TDialogScript::QueueFiles(TFileAnswer{{}, chosen});
    for (size_t i = 0; i < messages; ++i) TDialogScript::QueueAnswer(mrOk);
    panel.LoadBitBtn->Click();
    QStringList told;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) told << shown.Text;
    return told;
  }
  // The tree icons of the slices, in tree order.
  std::vector<int> SliceIcons() {
    std::vector<int> icons;
    TTreeNodes& nodes = *FormProbe(*env.form).PrjTreeView->Items();
    for (int i = 0; i < nodes.Count(); ++i)
      if (const TPrjNodeData* d = env.form->NodeData(nodes.Item(i)); d && d->Kind == nkScan)
        icons.push_back(nodes.Item(i)->ImageIndex());
    return icons;
  }
  static TColor PanelPicture(TPropertyScanFrame& panel) {
    return ShownColor(*panel.ScanImage, panel.ScanImage->Width() / 2, panel.ScanImage->Height() / 2);
  }

  plan_env::TProjectFormEnv env;
  QTemporaryDir work;
  QString oldCurrent;
};

// A set of 5 from 2.0 m down by 0.25 m: image 2 lies 2.50 m deep.
TEST_F(ScanPanels, ASetShowsTheDepthOfTheChosenImageAndItsPlace) {
  const QString name = Put("SLICE_X=0_Y=-200_Z=1000_W=1000_H=1000_S=25_C=5_.spng",
                           slice_files::Container({SolidPng(kRed), SolidPng(kGreen), SolidPng(kBlue),
                                                   SolidPng(kYellow), SolidPng(kMagenta)}));
  env.project->AddScan(name);
  TPropertyScanFrame* panel = ShowScan(0);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FileNameLabel->Text(), name);
  EXPECT_TRUE(panel->VisibleCheckBox->Checked());
  EXPECT_TRUE(panel->SPNGScrollBar->Visible());
  EXPECT_EQ(panel->SPNGScrollBar->Min(), 0);
  EXPECT_EQ(panel->SPNGScrollBar->Max(), 4);
  EXPECT_EQ(panel->DepthScanEdit->Caption(), "2.00");

  panel->SPNGScrollBar->SetPosition(2);
  EXPECT_EQ(env.project->GetScan(0)->PNGindex, 2);
  EXPECT_EQ(panel->DepthScanEdit->Caption(), "2.50");
  EXPECT_EQ(panel->XScanEdit->Caption(), "0.00");
  EXPECT_EQ(panel->YScanEdit->Caption(), "10.00");
  EXPECT_EQ(panel->X2ScanEdit->Caption(), "10.00");
  EXPECT_EQ(panel->Y2ScanEdit->Caption(), "0.00");
  EXPECT_TRUE(Near(PanelPicture(*panel), kBlue));
}

// Each image of a set of three, chosen with the scroll bar, on the panel and on
// the plan; nothing is written into the working folder, whose own "temp.png"
// stays as it was.
TEST_F(ScanPanels, TheScrollBarShowsEachImageOnThePanelAndThePlanWritingNothing) {
  const QByteArray users = "the user's own picture";
  ASSERT_TRUE(slice_files::WriteFile(QDir(work.path()).filePath("temp.png"), users));
  const QStringList before = QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
  const QString name = Put("SLICE_X=0_Y=-100_Z=1000_W=1000_H=1000_S=10_C=3_.spng",
                           slice_files::Container({SolidPng(kRed), SolidPng(kGreen), SolidPng(kBlue)}));
  env.project->AddScan(name);
  TPropertyScanFrame* panel = ShowScan(0);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(Near(PanelPicture(*panel), kRed));
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));

  const uint32_t expected[] = {kRed, kGreen, kBlue};
  for (int i : {1, 2, 0}) {
    panel->SPNGScrollBar->SetPosition(i);
    EXPECT_TRUE(Near(PanelPicture(*panel), expected[i])) << i;
    EXPECT_TRUE(FormProbe(*env.form).State.ChartBMPBackPlanePaint);
    EXPECT_TRUE(Near(PlanAt(5, 5), expected[i])) << i;
  }
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), before);
  EXPECT_EQ(slice_files::ReadFile(QDir(work.path()).filePath("temp.png")), users);
}

TEST_F(ScanPanels, ASinglePictureHidesTheScrollBar) {
  env.project->AddScan(Put("SLICE_X=150_Y=-35_Z=-20_W=400_H=300_.png", SolidPng(kGreen)));
  TPropertyScanFrame* panel = ShowScan(0);
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->SPNGScrollBar->Visible());
  EXPECT_EQ(panel->DepthScanEdit->Caption(), "0.35");
  EXPECT_EQ(panel->X2ScanEdit->Caption(), "5.50");
  EXPECT_EQ(panel->Y2ScanEdit->Caption(), "-3.20");
  EXPECT_TRUE(Near(PanelPicture(*panel), kGreen));
}

// A file that is gone, or an image the container does not hold: the picture
// stays, the labels follow.
TEST_F(ScanPanels, AMissingFileOrImageKeepsThePictureAndFillsTheLabels) {
  const QString set = Put("SLICE_X=0_Y=-300_Z=1000_W=1000_H=1000_S=50_C=4_.spng",
                          slice_files::Container({SolidPng(kRed), SolidPng(kGreen), QByteArray(), QByteArray()}));
  env.project->AddScan(set);
  TPropertyScanFrame* panel = ShowScan(0);
  ASSERT_NE(panel, nullptr);
  panel->SPNGScrollBar->SetPosition(1);
  ASSERT_TRUE(Near(PanelPicture(*panel), kGreen));
  panel->SPNGScrollBar->SetPosition(3);  // the set has 4 places, the file stores 2 images
  EXPECT_EQ(panel->DepthScanEdit->Caption(), "4.50");
  EXPECT_TRUE(Near(PanelPicture(*panel), kGreen));
  EXPECT_TRUE(Near(PlanAt(5, 5), kGreen));

  ASSERT_TRUE(QFile::remove(set));
  panel->SPNGScrollBar->SetPosition(0);
  EXPECT_EQ(panel->DepthScanEdit->Caption(), "3.00");
  EXPECT_TRUE(Near(PanelPicture(*panel), kGreen));
}

TEST_F(ScanPanels, AnIndexOutsideTheListLeavesThePanelUnfilled) {
  env.project->AddScan(Put("SLICE_X=100_.png", SolidPng(kRed)));
  TPropertyScanFrame panel(env.form);
  for (int index : {-1, 1, 1000}) {
    panel.init(index);
    EXPECT_EQ(panel.indxTekScan, 0) << index;
    EXPECT_TRUE(panel.FileNameLabel->Text().isEmpty()) << index;
    EXPECT_TRUE(panel.XScanEdit->Caption().isEmpty()) << index;
  }
}

// Unchecking "Depth Slices" hides every slice on the plan; checking it shows all
// of them again, also one that was hidden on its own.
TEST_F(ScanPanels, TheFolderSwitchHidesAndShowsEverySlice) {
  env.project->AddScan(Put("SLICE_X=0_Z=1000_W=1000_H=1000_.png", SolidPng(kRed)));
  env.project->AddScan(Put("SLICE_X=-1500_Z=2500_W=1000_H=1000_.png", SolidPng(kBlue)));
  env.form->CreatePrjTreeView(nullptr);
  env.project->GetScan(1)->Visible = false;
  TPropertyScansFrame* panel = ShowFolder();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->PropLabel->Caption(), "Depth Slices : 2");
  EXPECT_TRUE(panel->chShowScans->Checked());
  EXPECT_EQ(panel->LoadBitBtn->Caption(), "Load Depth Slices");
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));
  EXPECT_FALSE(Near(PlanAt(-10, 20), kBlue));

  Click(*panel->chShowScans);
  ASSERT_FALSE(panel->chShowScans->Checked());
  EXPECT_FALSE(env.project->ScansVisible);
  EXPECT_FALSE(Near(PlanAt(5, 5), kRed));
  EXPECT_FALSE(Near(PlanAt(-10, 20), kBlue));
  const int hidden = tree_images::kSliceShown + 1;
  EXPECT_EQ(SliceIcons(), (std::vector<int>{hidden, hidden}));

  Click(*panel->chShowScans);
  EXPECT_TRUE(env.project->ScansVisible);
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));
  EXPECT_TRUE(Near(PlanAt(-10, 20), kBlue));
  EXPECT_EQ(SliceIcons(), (std::vector<int>{tree_images::kSliceShown, tree_images::kSliceShown}));
}

TEST_F(ScanPanels, TheSliceSwitchShowsAndHidesItsSlice) {
  env.project->AddScan(Put("SLICE_X=0_Z=1000_W=1000_H=1000_.png", SolidPng(kRed)));
  TPropertyScanFrame* panel = ShowScan(0);
  ASSERT_NE(panel, nullptr);
  Click(*panel->VisibleCheckBox);
  EXPECT_FALSE(env.project->GetScan(0)->Visible);
  EXPECT_FALSE(Near(PlanAt(5, 5), kRed));
  Click(*panel->VisibleCheckBox);
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));
}

// Of three chosen files only the one whose name holds "SLICE" and is longer than
// 10 characters is added; one whose name holds a value that is no integer is
// refused with a message naming it.
TEST_F(ScanPanels, LoadingAddsOnlyValidSliceFiles) {
  const QString valid = Put("SLICE_X=0_Z=1000_W=1000_H=1000_.png", SolidPng(kRed));
  const QString noSlice = Put("picture_X=0_.png", SolidPng(kBlue));
  const QString badValue = Put("SLICE_X=1.5_.png", SolidPng(kBlue));
  const QString shortName = QStringLiteral("/SLICE.png");  // 10 characters
  TPropertyScansFrame* panel = ShowFolder();
  ASSERT_NE(panel, nullptr);
  // A profile with a marker, expanded in the tree: the rebuild collapses it.
  TProfile* profile = env.Add(profile_fields::PlacedProfileFields(64), QStringLiteral("a.dezo"));
  profile->Settings()->ObjectMarkersArray->Add(0, clRed, QStringLiteral("M1"), 5, 5);
  env.form->CreatePrjTreeView(profile);
  const auto profileNodes = [&] {
    std::vector<TTreeNode*> found;
    TTreeNodes& nodes = *FormProbe(*env.form).PrjTreeView->Items();
    for (int i = 0; i < nodes.Count(); ++i)
      if (const TPrjNodeData* d = env.form->NodeData(nodes.Item(i)); d && d->Kind == nkProfile)
        found.push_back(nodes.Item(i));
    return found;
  };
  ASSERT_EQ(profileNodes().size(), 1u);
  ASSERT_TRUE(profileNodes()[0]->Expanded());

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{noSlice, shortName, badValue, valid}});
  TDialogScript::QueueAnswer(mrOk);
  panel->LoadBitBtnClick(nullptr);
  ASSERT_EQ(env.project->GetScansCount(), 1);
  EXPECT_EQ(env.project->GetScan(0)->FilenameScan, valid);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(shown[0].Filter, "Bitmaps (*.png)|SLICE*.png|SetBitmaps (*.spng)|SLICE*.spng");
  EXPECT_EQ(shown[0].DefaultExt, "png");
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_TRUE(shown[1].Text.contains(badValue)) << shown[1].Text.toStdString();
  // The rebuilt tree shows the slice and keeps no profile expanded.
  TTreeNodes& nodes = *FormProbe(*env.form).PrjTreeView->Items();
  int sliceNodes = 0;
  for (int i = 0; i < nodes.Count(); ++i)
    if (const TPrjNodeData* d = env.form->NodeData(nodes.Item(i)); d && d->Kind == nkScan) ++sliceNodes;
  EXPECT_EQ(sliceNodes, 1);
  ASSERT_EQ(profileNodes().size(), 1u);
  EXPECT_FALSE(profileNodes()[0]->Expanded());
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));

  // A cancelled dialog adds nothing.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  panel->LoadBitBtnClick(nullptr);
  EXPECT_EQ(env.project->GetScansCount(), 1);
}

// A chosen slice file whose picture cannot be taken is told in a message
// naming the file and why, and is not added: no hidden slice stays in the
// project to be saved with it. A named pipe among them is refused at once, and
// a slice added before keeps its picture when its file, chosen again, no
// longer reads.
TEST_F(ScanPanels, ASliceWhosePictureIsRefusedIsToldAndNotAdded) {
  const QString valid = Put("SLICE_X=0_Z=1000_W=1000_H=1000_.png", SolidPng(kRed));
  const QByteArray onePixel = slice_files::Png(1, 1, {0xFF00FF00u});
  const QString pipe = QDir(env.dir.path()).filePath("SLICE_X=9_Y=0_Z=0_W=100_H=100_.png");
  ASSERT_TRUE(fifo_release::MakeFifo(pipe));
  const QString notRegular = "It is not a regular file (a pipe, a socket or a device).";
  // A slice set whose count says 1000 pictures, in a file of 20 bytes.
  QByteArray shortSet("SPNG", 4);
  shortSet += QByteArray("\xe8\x03\0\0\0\0\0\0", 8) + QByteArray(8, '\0');
  // A set of one picture whose table puts it at byte 0, inside the table.
  QByteArray misplacedSet("SPNG\x01\0\0\0\0\0\0\0", 12);
  misplacedSet += QByteArray(8 * 12, '\0') + onePixel;
  const struct {
    QString file;
    QString why;
  } refused[] = {
      {Put("SLICE_X=1_Y=0_Z=0_W=100_H=100_.png", slice_files::PngClaiming(png_claims::kClaimsTwoGigabytes)),
       QString::fromStdString(png_claims::Damaged(png_claims::kAfterHeader, png_claims::kClaimsTwoGigabytes,
                                                  onePixel.size() - png_claims::kAfterHeader))},
      {pipe, "Cannot open file \"" + pipe + "\". " + notRegular},
      {Put("SLICE_X=2_Y=0_Z=0_W=100_H=100_.png", "not a picture"), "It is no PNG picture."},
      {Put("SLICE_X=3_Y=0_Z=0_W=100_H=100_S=10_C=2_.spng", shortSet),
       "The slice set is damaged: its table of pictures does not fit in the file."},
      {Put("SLICE_X=5_Y=0_Z=0_W=100_H=100_S=10_C=1_.spng", "SPNX and more than twelve bytes"),
       "It is no slice set: it does not start with SPNG and its picture count."},
      {Put("SLICE_X=6_Y=0_Z=0_W=100_H=100_S=10_C=1_.spng", misplacedSet),
       "The slice set is damaged: picture 0 does not lie inside the file."},
      {Put("SLICE_X=4_Y=0_Z=0_W=100_H=100_.png", slice_files::Png(32001, 1, std::vector<uint32_t>(32001, kBlue))),
       "Its picture of 32001 x 1 pixels is larger than a slice may be."},
  };
  TPropertyScansFrame* panel = ShowFolder();
  ASSERT_NE(panel, nullptr);
  std::vector<QString> chosen{valid};
  for (const auto& r : refused) chosen.push_back(r.file);
  fifo_release::TFifoRelease guard(pipe, std::chrono::seconds(60));
  const QStringList told = LoadTelling(*panel, chosen, std::size(refused));
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "the load waited on the pipe";

  QStringList expected;
  for (const auto& r : refused)
    expected << "The depth slice " + r.file + " was not added: its picture cannot be read. " + r.why;
  EXPECT_EQ(told, expected);
  ASSERT_EQ(env.project->GetScansCount(), 1);
  EXPECT_EQ(env.project->GetScan(0)->FilenameScan, valid);
  EXPECT_EQ(env.project->SaveScan, QStringList{valid});
  EXPECT_EQ(SliceIcons(), std::vector<int>{tree_images::kSliceShown});
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));

  // The slice's file damaged and chosen again: told, and the slice stays shown.
  Put("SLICE_X=0_Z=1000_W=1000_H=1000_.png", slice_files::PngClaiming(png_claims::kClaimsTwoGigabytes));
  TDialogScript::Reset();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{valid}});
  TDialogScript::QueueAnswer(mrOk);
  panel->LoadBitBtn->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text,
            "The depth slice " + valid + " was not added: its picture cannot be read. " + refused[0].why);
  ASSERT_EQ(env.project->GetScansCount(), 1);
  EXPECT_TRUE(env.project->GetScan(0)->Visible);
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));
}

// Chosen files that give no slice are each told in a message naming the
// file and why, and none is added: a folder named as a slice, a link to a
// slice that is not there, and names whose counts, sizes or places are none the
// 3D view writes (a count beyond the set's pictures or below one, a width or
// length below 1 cm or beyond the plan's reach, a set's step below 1 cm, a
// place at the end of what a name holds).
TEST_F(ScanPanels, ChosenFilesThatGiveNoSliceAreToldAndNotAdded) {
  const QString valid = Put("SLICE_X=0_Z=1000_W=1000_H=1000_.png", SolidPng(kRed));
  const QDir folder(env.dir.path());
  const QString folderSlice = folder.filePath("SLICE_X=1_Y=0_Z=0_W=100_H=100_.png");
  ASSERT_TRUE(QDir().mkdir(folderSlice));
  const QString gone = folder.filePath("gone.png");
  const QString link = folder.filePath("SLICE_X=2_Y=0_Z=0_W=100_H=100_.png");
  ASSERT_TRUE(QFile::link(gone, link));
  const QByteArray twoPictures = slice_files::Container({SolidPng(kGreen), SolidPng(kBlue)});
  const struct {
    QString file;
    QString why;
  } refused[] = {
      {folderSlice, "its picture cannot be read. Cannot open file \"" + folderSlice + "\". " +
                        QString::fromLocal8Bit(std::strerror(EISDIR))},
      {link, "there is no file " + gone + "."},
      {Put("SLICE_X=3_Y=0_Z=0_W=100_H=100_S=10_C=2147483647_.spng", twoPictures),
       "the value C=2147483647 in its name is more than the 2 pictures its set holds."},
      {Put("SLICE_X=4_Y=0_Z=0_W=100_H=100_S=10_C=-2147483648_.spng", twoPictures),
       "the value C=-2147483648 in its name is no count of pictures."},
      {Put("SLICE_X=5_Y=0_Z=0_W=0_H=100_.png", SolidPng(kBlue)),
       "the value W=0 in its name is no size: a slice is at least 1 cm wide and long."},
      {Put("SLICE_X=6_Y=0_Z=0_W=100_H=-5_.png", SolidPng(kBlue)),
       "the value H=-5 in its name is no size: a slice is at least 1 cm wide and long."},
      {Put("SLICE_X=-2147483648_Y=0_Z=0_W=100_H=100_.png", SolidPng(kBlue)),
       "the value X=-2147483648 in its name is at the end of what a name holds: the place did not fit in it."},
      {Put("SLICE_X=8_Y=0_Z=0_W=2147483647_H=100_.png", SolidPng(kBlue)),
       "the value W=2147483647 in its name is no size: a slice is at most 2147483 cm wide and long, as far as the "
       "plan reaches."},
      {Put("SLICE_X=9_Y=0_Z=0_W=100_H=100_S=0_C=2_.spng", twoPictures),
       "the value S=0 in its name is no step: the slices of a set lie at least 1 cm apart, one below the other."},
      {Put("SLICE_X=10_Y=0_Z=0_W=100_H=100_S=-10_C=2_.spng", twoPictures),
       "the value S=-10 in its name is no step: the slices of a set lie at least 1 cm apart, one below the other."},
      {Put("SLICE_X=7_Y=0_Z=0_W=100_H=100_.png", "not a picture"), "its picture cannot be read. It is no PNG picture."},
  };
  TPropertyScansFrame* panel = ShowFolder();
  ASSERT_NE(panel, nullptr);
  std::vector<QString> chosen{valid};
  for (const auto& r : refused) chosen.push_back(r.file);
  const QStringList told = LoadTelling(*panel, chosen, std::size(refused));

  QStringList expected;
  for (const auto& r : refused) expected << "The depth slice " + r.file + " was not added: " + r.why;
  EXPECT_EQ(told, expected);
  EXPECT_EQ(TDialogScript::Pending(), 0);
  ASSERT_EQ(env.project->GetScansCount(), 1);
  EXPECT_EQ(env.project->SaveScan, QStringList{valid});
  EXPECT_EQ(SliceIcons(), std::vector<int>{tree_images::kSliceShown});
  EXPECT_TRUE(Near(PlanAt(5, 5), kRed));
}

// A gigabyte of zeros chosen as a slice, as a single picture or as a set, is
// refused from its first bytes, with a message naming it, without being read
// whole: the load takes less than 100 MB more memory on the way. So is a set
// whose header and table check out but whose one picture is that gigabyte.
TEST_F(ScanPanels, AGigabyteOfZerosIsRefusedWithoutBeingRead) {
  constexpr qint64 kGigabyte = qint64{1} << 30;
  const QDir folder(env.dir.path());
  const auto zeros = [&](const QString& name, const QByteArray& head) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(kGigabyte));
    return path;
  };
  // "SPNG", one picture, a table of 12 entries whose first points past it.
  QByteArray setHead("SPNG", 4);
  setHead += QByteArray(8 + 8 * 12, '\0');
  slice_files::PutInt64(setHead, 4, 1);
  slice_files::PutInt64(setHead, slice_files::EntryAt(0), setHead.size());
  const struct {
    QString file;
    QString why;
  } refused[] = {
      {zeros("SLICE_X=1_Y=0_Z=0_W=100_H=100_.png", QByteArray()), "It is no PNG picture."},
      {zeros("SLICE_X=2_Y=0_Z=0_W=100_H=100_S=10_C=1_.spng", QByteArray()),
       "It is no slice set: it does not start with SPNG and its picture count."},
      {zeros("SLICE_X=3_Y=0_Z=0_W=100_H=100_S=10_C=1_.spng", setHead), "It is no PNG picture."},
  };
  TPropertyScansFrame* panel = ShowFolder();
  ASSERT_NE(panel, nullptr);
  for (const auto& r : refused) {
    SCOPED_TRACE(r.file.toStdString());
    TDialogScript::Reset();
    QStringList told;
    const long growth = peak_memory::PeakGrowthMb([&] { told = LoadTelling(*panel, {r.file}, 1); });
    EXPECT_LT(growth, 100);
    EXPECT_EQ(told, QStringList{"The depth slice " + r.file + " was not added: its picture cannot be read. " + r.why});
    EXPECT_EQ(env.project->GetScansCount(), 0);
  }
}


// A file of 40 GB (more than the machine's memory) or of 1 GB that starts with
// the PNG signature and holds nothing behind it, chosen as a slice or as the
// one picture of a set, is refused by its first chunk, which is no picture
// header: the program goes on, nothing is added, the message naming the file
// and why comes within 2 seconds, and the load takes less than 100 MB more
// memory on the way.
TEST_F(ScanPanels, AHugeFileWithThePngSignatureIsRefusedAtOnce) {
  const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  const QDir folder(env.dir.path());
  const auto sparse = [&](const QString& name, const QByteArray& head, qint64 size) {
    const QString path = folder.filePath(name);
    EXPECT_TRUE(sparse_file::WriteSparseFile(path, head, size));
    return path;
  };
  // "SPNG", one picture, a table of 12 entries whose first points past it,
  // where the picture starts with the signature.
  QByteArray setHead("SPNG", 4);
  setHead += QByteArray(8 + 8 * 12, '\0');
  slice_files::PutInt64(setHead, 4, 1);
  slice_files::PutInt64(setHead, slice_files::EntryAt(0), setHead.size());
  const QString why = "its picture cannot be read. The PNG picture is damaged: its first chunk, at byte 8, is of "
                      "type 00 00 00 00 and 0 bytes, not the picture's header (IHDR, 13 bytes).";
  constexpr qint64 kGigabyte = qint64{1} << 30;
  const QString files[] = {
      sparse("SLICE_X=1_Y=0_Z=0_W=100_H=100_.png", signature, 40 * kGigabyte),
      sparse("SLICE_X=2_Y=0_Z=0_W=100_H=100_.png", signature, kGigabyte),
      sparse("SLICE_X=3_Y=0_Z=0_W=100_H=100_S=10_C=1_.spng", setHead + signature, 40 * kGigabyte),
  };
  TPropertyScansFrame* panel = ShowFolder();
  ASSERT_NE(panel, nullptr);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    TDialogScript::Reset();
    QStringList told;
    const auto start = std::chrono::steady_clock::now();
    const long growth = peak_memory::PeakGrowthMb([&] { told = LoadTelling(*panel, {file}, 1); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(growth, 100);
    EXPECT_EQ(told, QStringList{"The depth slice " + file + " was not added: " + why});
    EXPECT_EQ(env.project->GetScansCount(), 0);
  }
}

}  // namespace scan_frames_test
