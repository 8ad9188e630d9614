// The project window on the offscreen platform, with fakes of the main window,
// the report window and the 3D window: its creation, the plan's transform,
// view rectangles and zoom, the GPS arrows, the report and 3D hand-over, the
// closing questions and the "Move to" menu.

#include "plan/base_line_panel.h"
#include "plan/plan_resources.h"
#include "plan/project_panel.h"
#include "plan/project_form.h"
#include "platform/rtl/paths.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/splitter.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/progress_panel.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_file_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace project_form_test {
namespace {

// Counts the container reads of a save: once per container written.
class TCountingProjectForm : public TProjectForm {
public:
  using TProjectForm::TProjectForm;
  // The count goes up before the base method runs and its result is passed on unchanged, so a save
  // behaves as in the plain window while the test can see how often it opened a container.
  int32_t GetCountChannalFile(const QString& fileName) override {
    ++containerCounts;
    return TProjectForm::GetCountChannalFile(fileName);
  }
  // Nothing resets this count, so a test reads the total since the window was made.
  // TwoChannelsOfOneContainerAreListedAndSavedOnce expects 1 after both loading and saving.
  int containerCounts = 0;
};

// Fixture whose window is a TCountingProjectForm. AddSite alone marks the project as changed, and
// a changed project brings up a question when its window closes, so the tests that change one
// clear Project().isChange before they end.
class PlanWindow : public TProjectWindowTest {
protected:
  void SetUp() override {
    SetAcquisitionShell(nullptr);
    frame = PlanTestFrame();
    TProjectWindowTest::SetUp();
  }
  // Must hand out the counting type: Counting() downcasts the fixture's form without a check.
  TProjectForm* MakeWindow() override { return NewWindow(); }
  // Each call uses up the next project number of the run, so a second window is captioned
  // "project2.mpsgpr". The caller either puts the result into form or calls Free() on it before
  // the test ends.
  TCountingProjectForm* NewWindow() { return TComponent::Create<TCountingProjectForm>(PlanTestFrame(), context); }
  // The static_cast holds because form is filled from MakeWindow or NewWindow, and both create a
  // TCountingProjectForm. A test that stores another kind of window in form must not call this.
  TCountingProjectForm& Counting() { return static_cast<TCountingProjectForm&>(*form); }

  // The plan's X values are read on the top axis, not the bottom one. The axis is looked up at
  // each call, so the helper still works after a test has replaced form.
  TChartAxis& XAxis() { return *FormProbe(*form).Chart->TopAxis(); }
  TChartAxis& YAxis() { return *FormProbe(*form).Chart->LeftAxis(); }

  // The stored transform puts plan points where the chart's axes put them.
  void ExpectTransformMatchesAxes(const char* when) {
    SCOPED_TRACE(when);
    const TPlanTransform& t = form->PlanTransform();
    const TPlanRange v = form->PlanView();
    // The fractions cover both edges of the view and two points inside it, so a wrong offset and a
    // wrong scale both show up. With a view of 0 to 100 the points tested are 0, 30, 50 and 100.
    for (long double f : {0.0L, 0.3L, 0.5L, 1.0L}) {
      const long double x = v.Xmin + f * (v.Xmax - v.Xmin);
      const long double y = v.Ymin + f * (v.Ymax - v.Ymin);
      // Plan X grows to the right as pixels do, so it is added to X0; plan Y grows upwards while
      // pixel rows grow downwards, so it is subtracted from Y0 in the next check. A difference of
      // up to one pixel is accepted.
      EXPECT_LE(std::fabs(t.X0 + x * t.kx - XAxis().CalcPosValue(static_cast<double>(x))), 1.0L) << f;
      EXPECT_LE(std::fabs(t.Y0 - y * t.ky - YAxis().CalcPosValue(static_cast<double>(y))), 1.0L) << f;
    }
    // The sites and the project hold their own copies of the transform. They are compared exactly,
    // without a tolerance, because they have to be the same numbers and not ones worked out a
    // second time.
    for (int s = 0; s < Project().SitesCount(); ++s) {
      const TSite* site = Project().GetSite(s);
      EXPECT_EQ(site->XSeries0, t.X0);
      EXPECT_EQ(site->YSeries0, t.Y0);
      EXPECT_EQ(site->XSeriesKoefPxTo1M, t.kx);
    }
    EXPECT_EQ(Project().X00, t.X0);
    EXPECT_EQ(Project().Y00, t.Y0);
  }

  // A profile without a data file, kept by the site.
  TProfile* AddMissingProfile(TSite* site, const QString& name) {
    auto* p = new TProfile(name, site);
    site->AddProfile(p);
    return p;
  }

  // Returns a copy of the dialogs recorded so far, in the order they appeared. The list keeps
  // growing until TDialogScript::Reset(), so a test that counts the dialogs of one step resets
  // first.
  std::vector<TShownDialog> Shown() const { return TDialogScript::Shown(); }

  TForm* frame = nullptr;
};

// ---- creation ----------------------------------------------------------------------------------

TEST_F(PlanWindow, WindowsAreNumberedThroughTheRunAlsoAfterOneClosed) {
  EXPECT_EQ(form->Caption(), QStringLiteral("project1.mpsgpr"));
  EXPECT_TRUE(form->isNewPrj());
  EXPECT_FALSE(form->isPrjOpen());
  EXPECT_EQ(form->FormStyle(), fsMDIChild);
  // The flag is taken before Close() because it has to be read after the window is gone, when form
  // itself can no longer be used.
  const auto freed = TFreedWatch::On(form);
  form->Close();  // nothing changed: no question
  // The closed window is freed later, from the message loop, so the pointer is dropped before
  // messages are processed and nothing can reach the dead window through it.
  form = nullptr;
  ASSERT_TRUE(ProcessMessagesUntil([&] { return *freed; }));
  form = NewWindow();
  // The number goes on from 1 to 2 although the first window no longer exists: closing a window
  // does not give its number back.
  EXPECT_EQ(form->Caption(), QStringLiteral("project2.mpsgpr"));
  EXPECT_EQ(host.reopened, (std::vector<QString>{QStringLiteral("project1.mpsgpr")}));
}

TEST_F(PlanWindow, CreationFillsTheCursorSlotsTheBoxesAndTheChoices) {
  // The name and the loaded cursor are asserted first. Otherwise a missing cursor would compare
  // equal to an empty screen slot and the check would pass with both null.
  for (int slot = kFirstPlanCursor; slot < kFirstPlanCursor + kPlanCursorCount; ++slot) {
    ASSERT_FALSE(PlanCursorName(slot).isEmpty()) << slot;
    ASSERT_NE(LoadCursor(PlanCursorName(slot)), nullptr) << slot;
    EXPECT_EQ(Screen->Cursors(slot), LoadCursor(PlanCursorName(slot))) << slot;
  }
  EXPECT_EQ(PlanCursorName(101), QStringLiteral("PLUSCURSOR"));
  EXPECT_EQ(PlanCursorName(121), QStringLiteral("AddPolyIntDot"));

  // 31 entries stand for the groups 0 to 30, so an item's index is also the group's number: the
  // last one, index 30, reads "Grp: 30".
  EXPECT_EQ(FormProbe(*form).cbGRP->Count(), 31);
  EXPECT_EQ(FormProbe(*form).cbGRP->Items().back(), QStringLiteral("Grp: 30"));
  EXPECT_EQ(FormProbe(*form).cbGRP->ItemIndex(), 0);
  EXPECT_EQ(form->MarkGroup(), 0);
  const QStringList colours = FormProbe(*form).cbMarkColor->Items();
  ASSERT_EQ(colours.size(), 191);
  EXPECT_EQ(colours.mid(0, 16), (QStringList{"$4040FF", "$0000FF", "$FF0000", "$00FF00", "$00FFFF", "$FF00FF",
                                             "$FFFF00", "$00008F", "$8F0000", "$008F00", "$008F8F", "$8F008F",
                                             "$8F8F00", "$E0E0E0", "$C0C0C0", "$404040"}));
  EXPECT_EQ(colours.mid(16, 3), (QStringList{"$C0C0FF", "$0000FF", "$000080"}));  // light, full, dark red
  EXPECT_EQ(form->MarkColor(), 0x4040FF);
  // The item texts are hexadecimal with blue in the high byte and red in the low one. Item 2 reads
  // "$FF0000", which gives 0xFF0000 and means blue, while item 0, "$4040FF", is a light red.
  FormProbe(*form).cbMarkColor->SetItemIndex(2);
  EXPECT_EQ(form->MarkColor(), 0xFF0000);  // blue, as the system stores colours

  EXPECT_EQ(form->TopChartTraces()->TopAxis()->Title(), QStringLiteral("Traces"));
  EXPECT_EQ(context.SizeArrowGPS(), 2.0L);
  // A new window starts with one of two scales: PropInM12 if that is what the host's choice means,
  // and PropInM11 for any other choice.
  EXPECT_EQ(form->Proportional(), PropInM12 == ProportionalOfChoice(host.proportional) ? PropInM12 : PropInM11);
  EXPECT_EQ(FormProbe(*form).State.cNumProfilesOnVivira, 1);
  EXPECT_EQ(FormProbe(*form).LeftPanel->Width(), 322);
  EXPECT_EQ(FormProbe(*form).TreePanel->Width(), 300);
  EXPECT_EQ(FormProbe(*form).OpenInTalvornToolButton->LinkedAction(), FormProbe(*form).OpenInTalvornAction);
  EXPECT_EQ(FormProbe(*form).OpenInTalvornAction->Caption(), QStringLiteral("Open In Talvorn"));
  EXPECT_EQ(FormProbe(*form).OpenInTalvornToolButton->Hint(), QStringLiteral("Open In Talvorn"));
  // The Sites menu carries the main window's actions.
  EXPECT_EQ(FormProbe(*form).SitesMenu->Caption(), QStringLiteral("Sites && profiles"));
  EXPECT_EQ(FormProbe(*form).SitesMenu->GroupIndex(), 150);
  EXPECT_EQ(FormProbe(*form).AddSiteItem->LinkedAction(), host.ShellAction(TShellAction::AddSite));
  EXPECT_FALSE(FormProbe(*form).SaveProfileAsItem->Visible());
  EXPECT_EQ(FormProbe(*form).ReportsMenu->Items(0)->Hint(), QStringLiteral("New report"));
  EXPECT_EQ(FormProbe(*form).D3ViewMenu->Items(0)->Hint(), QStringLiteral("New 3D View"));
  // The captions are gathered into one list, so that the check covers the order and the number of
  // the items as well as their texts. The "-" is the separator line.
  QStringList popup;
  for (int i = 0; i < FormProbe(*form).PopupMenu1->Items()->Count(); ++i) popup << FormProbe(*form).PopupMenu1->Items()->Items(i)->Caption();
  EXPECT_EQ(popup, (QStringList{"Show/Hide", "Show all", "Hide all", "Visible Channal 0", "Visible Channal 1", "-",
                                "Delete", "Set as Etalon", "Move to", "Reload", "Open in Explorer", "Open In Talvorn",
                                "Batch processing, all as selected"}));
  EXPECT_EQ(FormProbe(*form).ZoomPlus->Hint(), QStringLiteral("Zoom In"));
  EXPECT_EQ(FormProbe(*form).ZoomPlus->Caption(), QStringLiteral("ZoomPlus"));
}

// The marker colour box shows the chosen colour as a marker cross, closed and
// open, never the colour's code.
TEST_F(PlanWindow, TheMarkerColourBoxShowsTheColourItGives) {
  // Both the frame and the child window are shown, because the test reads pixels and the box has
  // to be really painted.
  frame->Show();
  form->Show();
  // Item 0 is a light red and item 2 a pure blue, so a painter that swapped the red and blue bytes
  // would fail for both.
  for (const int index : {0, 2}) {
    FormProbe(*form).cbMarkColor->SetItemIndex(index);
    FormProbe(*form).cbMarkColor->Show();
    Application->ProcessMessages();
    const TShownPixels shown = ShownPixels(*FormProbe(*form).cbMarkColor);
    ASSERT_GT(shown.Width, 0);
    const TColor colour = form->MarkColor();
    // Turns the blue-green-red order of TColor into the alpha-red-green-blue order of the pixels.
    // 0x4040FF becomes 0xFFFF4040: the low byte FF moves up to red, 40 stays as green, and the
    // high 40 comes down to blue. 0xFF0000 becomes 0xFF0000FF.
    const uint32_t argb = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    int marked = 0;
    // The buffer holds four bytes per pixel. The bound i + 4 keeps the last copy inside it, and
    // memcpy reads the value without needing the byte buffer to be aligned for uint32_t.
    for (qsizetype i = 0; i + 4 <= shown.Pixels.size(); i += 4) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, shown.Pixels.constData() + i, 4);
      // The alpha byte is forced to opaque on both sides, so only the three colour bytes decide a
      // match.
      if ((pixel | 0xFF000000u) == argb) ++marked;
    }
    // Asking for more than 20 exact matches rules out a few chance pixels from the frame or from
    // smoothed edges.
    EXPECT_GT(marked, 20) << "the cross of item " << index;
  }
}

TEST_F(PlanWindow, TheMakerMakesWindowsAndTheDisplayChoicesReachThem) {
  // Puts the real window factory into the context. It is taken out again at the end of the test
  // with SetProjectWindowFactory(nullptr).
  RegisterProjectForms(context);
  IProjectWindowCommands* made = context.ProjectWindowFactory().CreateProjectWindow(frame, context);
  ASSERT_NE(made, nullptr);
  auto* window = dynamic_cast<TProjectForm*>(made->Form());
  ASSERT_NE(window, nullptr);
  // The fixture's own window already took "project1", so the one made by the factory is the second
  // of the run.
  EXPECT_EQ(window->Caption(), QStringLiteral("project2.mpsgpr"));
  made->FileCommands().AddSite();
  ASSERT_EQ(made->Project()->SitesCount(), 1);
  EXPECT_EQ(made->Project()->SelectedSiteIndex(), 0);
  // The argument is the position in the list of zoom choices, not a zoom value: position 0 gives
  // 10000 and position 9 gives 1000. The zoom is kept by the site, which is why a site is added
  // first.
  made->Display().AfterChangeZoom(0);
  EXPECT_EQ(made->Project()->GetSite(0)->ZoomFactor, 10000);
  made->Display().AfterChangeZoom(9);
  EXPECT_EQ(made->Project()->GetSite(0)->ZoomFactor, 1000);
  made->Display().AfterChangeProportional(0);
  EXPECT_EQ(window->Proportional(), PropInM41);
  made->Display().AfterChangeProportional(4);
  EXPECT_EQ(window->Proportional(), PropInM12);
  made->Display().AfterChangeNumberProfiles(3);
  EXPECT_EQ(FormProbe(*window).State.cNumProfilesOnVivira, 3);
  // The window hands its project its interfaces and the program's context.
  EXPECT_EQ(made->Project()->Window().PlanChart, static_cast<IPlanChartHost*>(window));
  // Both sides are compared as interface pointers. In a class with several bases an interface part
  // can lie at another address than the window itself, and the cast makes that adjustment.
  EXPECT_EQ(&made->Project()->Window().StripPanelHost(), static_cast<IStripPanelHost*>(window));
  EXPECT_EQ(&made->Project()->Context(), &context);
  made->Project()->isChange = false;
  window->Free();
  context.SetProjectWindowFactory(nullptr);
}

TEST_F(PlanWindow, ANewSiteIsDrawnAndFittedAndTheActionsFollowTheSelection) {
  // The zoom commands need a site to act on, so the action and its button are both disabled in an
  // empty project and both enabled once AddSite has run.
  EXPECT_FALSE(FormProbe(*form).ZoomPlus->Enabled());  // no site yet
  EXPECT_FALSE(FormProbe(*form).ZoomPlusButton->Enabled());
  form->AddSite();
  ASSERT_EQ(Project().SitesCount(), 1);
  TSite* site = Project().GetSite(0);
  ASSERT_EQ(site->BaseLineSeries->Count(), 2);
  EXPECT_EQ(site->BaseLineSeries->ParentChart(), FormProbe(*form).Chart);
  EXPECT_EQ(site->ArrowSeries->ParentChart(), FormProbe(*form).Chart);
  EXPECT_DOUBLE_EQ(site->BaseLineSeries->XValue(1), 10.0);
  // The whole base line is in view.
  const TPlanRange v = form->PlanView();
  // The new base line runs from 0 to 10 m along X at Y 0. The fitted view leaves at least a metre
  // around it, hence -1 to 11 across and -1 to 1 upwards.
  EXPECT_LE(v.Xmin, -1);
  EXPECT_GE(v.Xmax, 11);
  EXPECT_LE(v.Ymin, -1);
  EXPECT_GE(v.Ymax, 1);
  EXPECT_TRUE(FormProbe(*form).ZoomPlus->Enabled());
  EXPECT_TRUE(FormProbe(*form).ZoomPlusButton->Enabled());
  EXPECT_TRUE(FormProbe(*form).ExportToDXFAction->Enabled());
  // A site alone is not enough for the commands that work on a profile. They stay disabled here
  // and become enabled below, after ChangeSelected(0, 0) picks the site's first profile.
  EXPECT_FALSE(FormProbe(*form).ZoomCenter->Enabled());
  EXPECT_FALSE(FormProbe(*form).AddObjectMarkerToolButton->Enabled());
  EXPECT_FALSE(host.ShellAction(TShellAction::SaveProfile)->Enabled());

  // The profile's data file does not exist, which is enough here: the actions follow the
  // selection, not the data.
  AddMissingProfile(site, QStringLiteral("/nowhere/p.dezo"));
  form->ChangeSelected(0, 0);
  EXPECT_TRUE(FormProbe(*form).ZoomCenter->Enabled());
  EXPECT_TRUE(FormProbe(*form).ZoomCenterButton->Enabled());
  EXPECT_TRUE(FormProbe(*form).AddObjectMarkerToolButton->Enabled());
  EXPECT_TRUE(FormProbe(*form).DelMarkerToolButton->Enabled());
  EXPECT_TRUE(host.ShellAction(TShellAction::SaveProfile)->Enabled());
  EXPECT_TRUE(host.ShellAction(TShellAction::New3dModel)->Enabled());
  // The colour box shows with the add-object-marker tool.
  EXPECT_FALSE(FormProbe(*form).cbMarkColor->Visible());
  // The tool is chosen by setting the state directly, so UpdateAction() is called by hand to carry
  // the change over to the colour box.
  FormProbe(*form).State.TpCursorAction = 1;
  form->UpdateAction();
  EXPECT_TRUE(FormProbe(*form).cbMarkColor->Visible());
  Project().isChange = false;
}

// ---- the plan's transform and view ----------------------------------------------------------------

TEST_F(PlanWindow, TheTransformMatchesTheAxesAfterZoomsResizesAndSplitterMoves) {
  form->AddSite();
  ExpectTransformMatchesAxes("fitted");
  FormProbe(*form).ZoomPlusButton->Click();
  ExpectTransformMatchesAxes("zoomed in");
  // Called with no sender, as the wheel does, so the step is the small one and not the button's.
  // The view therefore does not return to the fitted one, and the transform is checked at a third
  // scale.
  form->ZoomMinusExecute(nullptr);
  ExpectTransformMatchesAxes("zoomed out by the wheel");
  // A negative distance moves the splitter to the left. This one lies between the plan and the
  // strips, so the chart gets narrower and the transform has to follow a resize that involves no
  // zoom.
  FormProbe(*form).Splitter2->MoveBy(-120);
  ExpectTransformMatchesAxes("second splitter");
  FormProbe(*form).Splitter1->MoveBy(-150);
  ExpectTransformMatchesAxes("first splitter");
  // A taller tool panel takes its height from the chart, so this is the case of a plot whose
  // height changes and not its width.
  FormProbe(*form).ToolPanel->SetHeight(200);
  ExpectTransformMatchesAxes("chart lower");
  Project().isChange = false;
}

// The plan takes the room a larger or maximised window gives: the tree with
// its panel and the strips keep their widths, which only the splitters
// change; a window too narrow for both lets the strips give way to a plan of
// its least width, and they take their width back when it grows again.
TEST_F(PlanWindow, ThePlanGrowsWithTheWindowWhileTheTreeAndTheStripsKeepTheirWidths) {
  form->AddSite();
  form->Show();
  form->SetBounds(0, 0, 1000, 680);
  // The messages are processed before the widths are read, so that the layout has settled and the
  // later comparisons start from final sizes.
  Application->ProcessMessages();
  const int tree = FormProbe(*form).LeftPanel->Width(), strips = FormProbe(*form).StripPanel->Width(), chart = FormProbe(*form).Chart->Width();
  // Metres shown per pixel of the plot. It must stay the same while the window grows: the plan
  // then shows a larger area, not a magnified one.
  const double perPixel = (XAxis().Maximum() - XAxis().Minimum()) / form->PlotRect().Width();
  ASSERT_GT(chart, 200);

  form->SetBounds(0, 0, 1150, 680);
  Application->ProcessMessages();
  // All of the 150 added pixels go to the chart; the next two checks make sure that neither the
  // tree nor the strips took a share.
  EXPECT_EQ(FormProbe(*form).Chart->Width(), chart + 150);
  EXPECT_EQ(FormProbe(*form).LeftPanel->Width(), tree);
  EXPECT_EQ(FormProbe(*form).StripPanel->Width(), strips);
  EXPECT_NEAR((XAxis().Maximum() - XAxis().Minimum()) / form->PlotRect().Width(), perPixel, perPixel * 1e-9)
      << "the plan shows more at the same scale";

  form->SetWindowState(wsMaximized);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return form->Width() > 1150; }));
  // The window's borders cancel out and the sum comes to Width() - 1000: what the maximised window
  // gained over the 1000 pixels it had before goes to the chart. A window of 1600 pixels gives the
  // chart 600 more.
  EXPECT_EQ(FormProbe(*form).Chart->Width() - chart, form->ClientWidth() - 1000 + (form->Width() - form->ClientWidth()));
  EXPECT_EQ(FormProbe(*form).StripPanel->Width(), strips);
  form->SetWindowState(wsNormal);
  Application->ProcessMessages();

  // The splitter beside the strips moves their edge, and the plan gives the room.
  form->SetBounds(0, 0, 1000, 680);
  Application->ProcessMessages();
  // Moving the splitter 100 pixels to the left gives the strips 100 and takes the same 100 from
  // the plan. From here on, strips + 100 is the width the window has to remember.
  FormProbe(*form).Splitter2->MoveBy(-100);
  EXPECT_EQ(FormProbe(*form).StripPanel->Width(), strips + 100);
  EXPECT_EQ(FormProbe(*form).Chart->Width(), chart - 100);
  form->SetBounds(0, 0, 1100, 680);
  Application->ProcessMessages();
  EXPECT_EQ(FormProbe(*form).StripPanel->Width(), strips + 100) << "the width the user gave them";

  // Too narrow for both: the plan keeps its least width.
  form->SetBounds(0, 0, TProjectForm::kLeastWindowWidth, 680);
  Application->ProcessMessages();
  // At the least window width the plan stands at its lower limit and the strips are squeezed. The
  // width the user set must be kept apart from the squeezed one, since strips + 100 has to come
  // back when the window is 1100 wide again.
  EXPECT_EQ(FormProbe(*form).ChartPanel->Width(), TProjectForm::kLeastPlanWidth);
  EXPECT_LT(FormProbe(*form).StripPanel->Width(), strips + 100);
  form->SetBounds(0, 0, 1100, 680);
  Application->ProcessMessages();
  EXPECT_EQ(FormProbe(*form).StripPanel->Width(), strips + 100);
  EXPECT_EQ(FormProbe(*form).LeftPanel->Width(), tree);
  Project().isChange = false;
}

TEST_F(PlanWindow, ViewRectanglesKeepTheChosenRangeOrRefuseAScaleBeyondTheLimits) {
  form->AddSite();
  const TRect plot = form->PlotRect();
  // Width over height of the plot, worked out in floating point because both sizes are integers.
  // The plan has one scale for both directions, so this ratio gives the second range from the
  // first.
  const long double a = static_cast<long double>(plot.Width()) / plot.Height();
  // With vrX the X range is taken exactly and the Y range given only sets the centre. On a plot of
  // 800 by 400 pixels the ratio is 2, so Y spans 50 m about the centre 5, from -20 to 30.
  form->SetViewRect(vrX, 0, 100, 0, 10);
  TPlanRange v = form->PlanView();
  EXPECT_NEAR(static_cast<double>(v.Xmin), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(v.Xmax), 100, 1e-9);
  EXPECT_NEAR(static_cast<double>((v.Ymin + v.Ymax) / 2), 5, 1e-9);
  EXPECT_NEAR(static_cast<double>(v.Ymax - v.Ymin), static_cast<double>(100 / a), 1e-9);
  // The reverse of the case before: Y is kept at 0 to 10 and X spans ten times the ratio, which is
  // 20 m on a plot of 800 by 400 pixels.
  form->SetViewRect(vrY, 0, 100, 0, 10);
  v = form->PlanView();
  EXPECT_NEAR(static_cast<double>(v.Ymin), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(v.Ymax), 10, 1e-9);
  EXPECT_NEAR(static_cast<double>(v.Xmax - v.Xmin), static_cast<double>(10 * a), 1e-9);
  // With vrXY both ranges have to fit. A box 10 m wide and 80 m high is limited by its height, so
  // Y is kept exactly and X is widened; on any plot wider than an eighth of its height 20 to 30
  // stays in view.
  form->SetViewRect(vrXY, 20, 30, -40, 40);
  v = form->PlanView();
  EXPECT_LE(v.Xmin, 20);
  EXPECT_GE(v.Xmax, 30);
  EXPECT_NEAR(static_cast<double>(v.Ymin), -40, 1e-9);
  EXPECT_NEAR(static_cast<double>(v.Ymax), 40, 1e-9);

  // Below 1 m or above 40000 m: the message, and the axes stay.
  const TPlanRange kept = form->PlanView();
  for (long double span : {0.5L, 50000.0L}) {
    // Reset on each pass, so that the count of one dialog below means this refusal and not the one
    // from the pass before.
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDOK);
    form->SetViewRect(vrXY, 0, span, 0, span);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Scale is to big"));
    EXPECT_EQ(form->PlanView(), kept);
  }
  Project().isChange = false;
}

TEST_F(PlanWindow, AViewWhoseBackgroundCannotBePreparedIsNotTaken) {
  form->AddSite();
  form->SetViewRect(vrX, 0, 1000, 0, 10);
  // A picture of 10 cm: less than a pixel at this scale.
  Project().BackBMPplane = std::make_unique<TBitmap>();
  Project().BackBMPplane->SetSize(10, 10);
  Project().BackBMPplaneLow = std::make_unique<TBitmap>();
  Project().BackBMPplaneLow->SetSize(5, 5);
  const TPlanRange kept = form->PlanView();
  // The refusal differs from the one for the scale limits: the view stays as it was, but no
  // message is shown.
  form->SetViewRect(vrX, 0, 2000, 0, 10);  // zooming out: the picture stays too small
  EXPECT_EQ(form->PlanView(), kept);
  EXPECT_TRUE(Shown().empty());
  form->SetViewRect(vrX, 0, 500, 0, 10);  // zooming in is always prepared
  EXPECT_NEAR(static_cast<double>(form->PlanView().Xmax), 500, 1e-9);
  // Taking the new view also prepares the piece of the background that lies behind the plot, cut
  // to the plot's width.
  ASSERT_NE(Project().BackBMPplaneInChart, nullptr);
  EXPECT_EQ(Project().BackBMPplaneInChart->Width(), form->PlotRect().Width());
  Project().isChange = false;
}

TEST_F(PlanWindow, ZoomInByAButtonIsAQuarterByTheWheelATwentieth) {
  form->AddSite();
  form->SetViewRect(vrX, 0, 100, 0, 10);
  // The helpers read the view anew at each call, so they can be used after each zoom step.
  const auto span = [&] { return static_cast<double>(form->PlanView().Xmax - form->PlanView().Xmin); };
  const auto centre = [&] { return static_cast<double>(form->PlanView().Xmax + form->PlanView().Xmin) / 2; };
  FormProbe(*form).ZoomPlusButton->Click();
  // The button divides the span by 1.25, which takes 100 m to 80 m about the same centre. The call
  // with no sender then divides by 1.05, to about 76.19 m, and the minus button multiplies by 1.25
  // again, to about 95.24 m.
  EXPECT_NEAR(span(), 100 / 1.25, 1e-9);
  EXPECT_NEAR(centre(), 50, 1e-9);
  form->ZoomPlusExecute(nullptr);
  EXPECT_NEAR(span(), 100 / 1.25 / 1.05, 1e-9);
  FormProbe(*form).ZoomMinusButton->Click();
  EXPECT_NEAR(span(), 100 / 1.05, 1e-9);
  // Zooming in stops before the view spans less than a metre, silently.
  for (int i = 0; i < 40; ++i) FormProbe(*form).ZoomPlusButton->Click();
  // Going by the X span alone, twenty clicks bring 95.24 m down to about 1.10 m, and one more
  // would give 0.88 m, so the remaining clicks change nothing. The upper bound of 1.5625 m leaves
  // one step of slack.
  EXPECT_GE(span(), 1.0);
  EXPECT_LT(span(), 1.25 * 1.25);
  EXPECT_TRUE(Shown().empty());
  Project().isChange = false;
}

TEST_F(PlanWindow, ZoomAtWidthKeepsALongNarrowProjectsLengthAndCentresIt) {
  QTemporaryDir dir;
  form->AddSite();
  TSite* site = Project().GetSite(0);
  // Both files share all fields except their position along the base line, so the distance between
  // the two profiles alone makes the project long.
  record_fixtures::TRecordFields near = profile_fields::PlacedProfileFields(16);
  record_fixtures::TRecordFields far = near;
  near.y = 0;
  // Positions in the file count 100000 to the metre, so 15000000 is 150 m.
  far.y = 15000000;  // 150 m along the base line
  const QString a = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("a.dezo"), near);
  const QString b = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("b.dezo"), far);
  site->AddProfilesNoSort(QString(), {a, b}, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 2);
  long double l = 0, r = 0, bottom = 0, top = 0;
  form->GetRectSeries(l, r, bottom, top);
  // A precondition of the test: only in a project much longer than it is high does fitting the
  // width leave spare height, which the check on the Y span below relies on.
  ASSERT_GT(r - l, 5 * (top - bottom));  // long and narrow

  FormProbe(*form).ZoomX->Execute();
  TPlanRange v = form->PlanView();
  EXPECT_NEAR(static_cast<double>(v.Xmin), static_cast<double>(l), 1e-6);
  EXPECT_NEAR(static_cast<double>(v.Xmax), static_cast<double>(r), 1e-6);
  EXPECT_NEAR(static_cast<double>((v.Ymin + v.Ymax) / 2), static_cast<double>((bottom + top) / 2), 1e-6);
  EXPECT_GT(v.Ymax - v.Ymin, top - bottom);

  // Fitting the height keeps the Y range exactly. The view is then too short to hold the whole
  // length, so the X range is left unchecked.
  FormProbe(*form).ZoomY->Execute();
  v = form->PlanView();
  EXPECT_NEAR(static_cast<double>(v.Ymin), static_cast<double>(bottom), 1e-6);
  EXPECT_NEAR(static_cast<double>(v.Ymax), static_cast<double>(top), 1e-6);

  // Zoom at Selected: the profile's own rectangle with a metre to spare.
  form->ChangeSelected(0, 1);
  const TProfile* p = site->Profile(1);
  FormProbe(*form).ZoomCenter->Execute();
  v = form->PlanView();
  // The profile may run in either direction, so the smaller and the larger end are picked before
  // the metre is added. The 1e-9 allows for rounding in the view's limits.
  EXPECT_LE(v.Xmin, std::min(p->XaStart(), p->XaStop()) - 1 + 1e-9L);
  EXPECT_GE(v.Xmax, std::max(p->XaStart(), p->XaStop()) + 1 - 1e-9L);
  EXPECT_LE(v.Ymin, std::min(p->YaStart(), p->YaStop()) - 1 + 1e-9L);
  EXPECT_GE(v.Ymax, std::max(p->YaStart(), p->YaStop()) + 1 - 1e-9L);
  // A view under 20 m shows that the zoom went to the one profile and not to the project, which is
  // 150 m long.
  EXPECT_LT(v.Xmax - v.Xmin, 20);
  Project().isChange = false;
}

TEST_F(PlanWindow, HalvingTheChartHeightKeepsTheTopValueAndTheMetresPerPixel) {
  form->AddSite();
  form->SetViewRect(vrX, 0, 100, 0, 10);
  const double top = YAxis().Maximum();
  const double perPixel = (YAxis().Maximum() - YAxis().Minimum()) / form->PlotRect().Height();
  const double perPixelX = (XAxis().Maximum() - XAxis().Minimum()) / form->PlotRect().Width();
  const int chartHeight = FormProbe(*form).Chart->Height();
  // The chart has no height setter in use here: raising the tool panel by half of the chart's
  // height takes that half away from the chart. For an odd height the result may be one pixel off.
  FormProbe(*form).ToolPanel->SetHeight(FormProbe(*form).ToolPanel->Height() + chartHeight / 2);
  ASSERT_NEAR(FormProbe(*form).Chart->Height(), chartHeight - chartHeight / 2, 1);
  // When the plot gets lower, the top of the view stays and the bottom moves up. Keeping both ends
  // would squeeze the same metres into fewer pixels and break the common scale of the two axes.
  EXPECT_NEAR(YAxis().Maximum(), top, 1e-9);
  EXPECT_NEAR((YAxis().Maximum() - YAxis().Minimum()) / form->PlotRect().Height(), perPixel, perPixel * 1e-9);
  EXPECT_NEAR((XAxis().Maximum() - XAxis().Minimum()) / form->PlotRect().Width(), perPixelX, perPixelX * 1e-9);
  ExpectTransformMatchesAxes("after the resize");

  // A plot never measured (no transform of the axes yet) keeps the ranges as
  // they are.
  const TPlanRange kept = form->PlanView();
  // Clearing both flags puts the window into the state before its first measurement. A resize must
  // then leave the ranges alone, as there is no earlier size to scale them from.
  FormProbe(*form).State.transformValid_ = false;
  FormProbe(*form).State.keptArea_ = false;
  FormProbe(*form).ToolPanel->SetHeight(30);
  EXPECT_EQ(form->PlanView(), kept);
  Project().isChange = false;
}

TEST_F(PlanWindow, AfterTheScrollHookTheStripAxisFollowsTheHorizontalScroll) {
  QTemporaryDir dir;
  form->AddSite();
  TSite* site = Project().GetSite(0);
  const QString a = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("a.dezo"),
                                                     profile_fields::PlacedProfileFields(16));
  site->AddProfilesNoSort(QString(), {a}, nullptr);
  // The strips' scale comes from the site's reference profile.
  site->SetEtalonParamProfile(0);
  form->ChangeSelected(0, 0);
  // The scroll range has to reach beyond the positions 300 and 400 used below.
  form->SetProfileScrollRange(20000);
  TChartAxis& metres = *form->TopChart()->TopAxis();
  const double before = metres.Minimum();
  FormProbe(*form).ProfileScrollBox->SetHorzScrollPosition(300);
  EXPECT_EQ(metres.Minimum(), before);  // not hooked yet
  form->ChangeSrollProc();
  // The position differs from the 300 set before the hook, so there is a real scroll for the hook
  // to follow.
  FormProbe(*form).ProfileScrollBox->SetHorzScrollPosition(400);
  ASSERT_EQ(form->ProfileScrollPosition(), 400);
  const TProfile* p = site->Profile(0);
  // The left end of the strip axis is the site's own start plus the length that 400 pixels stand
  // for at the current proportion and the site's zoom.
  EXPECT_NEAR(metres.Minimum(),
              static_cast<double>(site->minTopAxis + p->PxToLength(400, form->Proportional(), site->ZoomFactor)), 1e-9);
  EXPECT_NE(metres.Minimum(), before);
  Project().isChange = false;
}

// ---- GPS arrows -------------------------------------------------------------------------------------

TEST_F(PlanWindow, GpsArrowsAimAlongTheirTracksAndASlaveTakesItsMastersArrow) {
  form->AddSite();
  form->SetViewRect(vrX, 0, 100, 0, 10);
  TSite* site = Project().GetSite(0);
  struct Track {
    std::vector<double> xs, ys;
  };
  // The tracks are the four cases of aiming: no point, one point, two points, and three points
  // with a bend. Each is judged by its own entry in the expectations below.
  const Track tracks[] = {{{}, {}}, {{5}, {5}}, {{10, 14}, {10, 12}}, {{0, 10, 10}, {0, 0, 4}}};
  for (int i = 0; i < 4; ++i) {
    TProfile* p = AddMissingProfile(site, QStringLiteral("/nowhere/gps%1.dezo").arg(i));
    p->Gps().SetGPS(true);
    p->Gps().SetTrack(tracks[i].xs, tracks[i].ys);
    // One arrow is added per profile, so an arrow's index equals its profile's index. The place at
    // -50 is far from all expected ones, so an arrow that was never moved fails the test.
    site->ArrowSeries->AddArrow(-50, -50, -50, -50);
  }
  // A dual-frequency pair: the master (track along +x) and its slave after it.
  TProfile* master = AddMissingProfile(site, QStringLiteral("/nowhere/dual.frn"));
  TProfile* slave = AddMissingProfile(site, QStringLiteral("/nowhere/dual.frn"));
  for (TProfile* p : {master, slave}) {
    p->Gps().SetGPS(true);
    // The two profiles form a pair by sharing the file name and group 1; the modes set below, 1
    // for the master and 2 for the slave, tell them apart.
    p->DualFrequenceGPRDevice = true;
    p->SetGroupRadar(1);
    site->ArrowSeries->AddArrow(-50, -50, -50, -50);
  }
  master->SetModeRadar(1);
  slave->SetModeRadar(2);
  master->Gps().SetTrack({0, 20}, {3, 3});
  // The slave's own track runs straight down, at a right angle to the master's, so using it by
  // mistake could not go unnoticed.
  slave->Gps().SetTrack({0, 0}, {0, -9});

  form->Set_ciSizeArrowGPS();
  const double size = static_cast<double>(context.SizeArrowGPS());
  // An arrow is 8 chart pixels long, expressed in metres: the view spans 100 m, so a chart 400
  // pixels wide gives 2 m. The measure is the whole chart's width, not the plot's.
  EXPECT_NEAR(size, 100.0 * 8 / FormProbe(*form).Chart->Width(), 1e-9);
  TArrowSeries& arrows = *site->ArrowSeries;
  const auto expect = [&](int i, double x0, double y0, double x1, double y1) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(arrows.XValue(i), x0, 1e-9);
    EXPECT_NEAR(arrows.YValue(i), y0, 1e-9);
    EXPECT_NEAR(arrows.EndXValue(i), x1, 1e-9);
    EXPECT_NEAR(arrows.EndYValue(i), y1, 1e-9);
  };
  // Fewer than two points give no direction, so the arrow takes a fixed place: it starts at (0, 1)
  // and points up.
  expect(0, 0, 1, 0, 1 + size);
  expect(1, 0, 1, 0, 1 + size);
  // The arrow starts at the last point, and the longer component gets the full size. The step is
  // (4, 2), so X moves by size and Y by half of it.
  expect(2, 14, 12, 14 + size, 12 + size / 2);  // two points: from the first to the last
  // The arrow follows the last leg, from (10, 0) to (10, 4), so it points straight up. Aiming from
  // the first point, (0, 0), would have tilted it.
  expect(3, 10, 4, 10, 4 + size);
  expect(4, 20, 3, 20 + size, 3);
  expect(5, 20, 3, 20 + size, 3);  // the slave's own track is not used
  Project().isChange = false;
}

// ---- reports and 3D views ---------------------------------------------------------------------------

TEST_F(PlanWindow, ANewReportGetsAWhitePlanPictureAndTheNextNumber) {
  QTemporaryDir reports;
  // Two of the three files are reports, the extension counting in either case, and the text file
  // is skipped. The next report is therefore number 3.
  for (const char* name : {"a.mpreport", "b.MPREPORT", "notes.txt"}) {
    QFile file(QDir(reports.path()).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  host.reportFolder = reports.path() + QStringLiteral("/");
  form->AddSite();
  // Kept to check that drawing the plan into the picture leaves the user's selection as it was.
  const int selected = Project().SelectedSiteIndex();
  FormProbe(*form).ReportsMenu->Items(0)->Click();
  ASSERT_NE(report.plan, nullptr);
  EXPECT_EQ(report.plan->Width(), FormProbe(*form).Chart->Width());
  EXPECT_EQ(report.plan->Height(), FormProbe(*form).Chart->Height() - FormProbe(*form).ToolPanel->Height());
  // Two opposite corners, each a pixel inside, are tested for a white background.
  EXPECT_EQ(report.plan->Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(report.plan->Canvas()->Pixels(report.plan->Width() - 2, report.plan->Height() - 2), clWhite);
  EXPECT_EQ(report.caption, QStringLiteral("Report3"));
  EXPECT_EQ(report.owner, form);
  EXPECT_EQ(report.shapeClears, 1);
  EXPECT_EQ(report.shows, 1);
  EXPECT_EQ(Project().SelectedSiteIndex(), selected);

  // While the first item reads "&Restore" the report is only shown again.
  FormProbe(*form).ReportsMenu->Items(0)->SetAction(nullptr);
  FormProbe(*form).ReportsMenu->Items(0)->SetCaption(QStringLiteral("&Restore"));
  form->NewReportActionExecute(nullptr);
  EXPECT_EQ(report.shapeClears, 1);
  EXPECT_EQ(report.shows, 2);
  Project().isChange = false;
}

// What the report editor and the 3D window do to the window they serve,
// through its owner interface: the first items of its two menus tell whether
// they serve it, and a saved or deleted report enters or leaves its project's
// list, entries compared without their accelerators.
TEST_F(PlanWindow, TheReportAnd3DWindowsSetItsMenusAndItsReportList) {
  IChildWindowOwner& owner = *form;
  owner.SetReportsMenuEntry(QStringLiteral("&Restore"), QStringLiteral("Restore report"));
  // The new text has to arrive both in the menu item and in the action behind it, which carries
  // the hint as well.
  EXPECT_EQ(FormProbe(*form).ReportsMenu->Items(0)->Caption(), QStringLiteral("&Restore"));
  EXPECT_EQ(FormProbe(*form).NewReportAction->Caption(), QStringLiteral("&Restore"));
  EXPECT_EQ(FormProbe(*form).NewReportAction->Hint(), QStringLiteral("Restore report"));
  owner.Set3DViewMenuEntry(QStringLiteral("&Restore"), QStringLiteral("Restore 3D model"));
  EXPECT_EQ(FormProbe(*form).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&Restore"));
  EXPECT_EQ(FormProbe(*form).D3ViewMenu->Items(0)->Hint(), QStringLiteral("Restore 3D model"));
  // "&Restore" shows the 3D window again rather than making a new view.
  view.owner = form;
  const int shows = view.shows;
  form->New3dModelActionExecute(nullptr);
  EXPECT_EQ(view.shows, shows + 1);
  // An empty caption shows that no new view was started: a new one would have been given a name
  // such as "3DPlane1".
  EXPECT_TRUE(view.caption.isEmpty());
  view.owner = nullptr;

  Project().SaveReports = {QStringLiteral("/r/&North.mpreport")};
  Project().isChange = false;
  // Without its ampersand the stored entry is the same path, so nothing is added, the stored
  // spelling stays, and the project does not count as changed.
  owner.AddProjectReport(QStringLiteral("/r/North.mpreport"));
  EXPECT_EQ(Project().SaveReports, QStringList{QStringLiteral("/r/&North.mpreport")});
  EXPECT_FALSE(Project().isChange);
  owner.AddProjectReport(QStringLiteral("/r/South.mpreport"));
  EXPECT_EQ(Project().SaveReports,
            (QStringList{QStringLiteral("/r/&North.mpreport"), QStringLiteral("/r/South.mpreport")}));
  EXPECT_TRUE(Project().isChange);

  Project().isChange = false;
  // The accelerator stands at another place than in the stored "&North". The entry is still found,
  // because both sides are compared without ampersands.
  owner.RemoveProjectReport(QStringLiteral("/r/No&rth.mpreport"));
  EXPECT_EQ(Project().SaveReports, QStringList{QStringLiteral("/r/South.mpreport")});
  EXPECT_TRUE(Project().isChange);
  // A report the list does not hold changes the project all the same.
  Project().isChange = false;
  owner.RemoveProjectReport(QStringLiteral("/r/gone.mpreport"));
  EXPECT_EQ(Project().SaveReports, QStringList{QStringLiteral("/r/South.mpreport")});
  EXPECT_TRUE(Project().isChange);
  Project().isChange = false;
}

TEST_F(PlanWindow, TheReportsMenuListsTheProjectsReportsAndOpensThem) {
  Project().SaveReports = {QStringLiteral("/r/first.mpreport"), QStringLiteral("/r/second.mpreport")};
  form->InsertSaveReportsSubMenu();
  form->InsertSaveReportsSubMenu();  // rebuilt, not doubled
  // The menu has two fixed items, and the two reports follow them at positions 2 and 3. Doubling
  // on the second call would give 6.
  ASSERT_EQ(FormProbe(*form).ReportsMenu->Count(), 4);
  EXPECT_EQ(FormProbe(*form).ReportsMenu->Items(3)->Caption(), QStringLiteral("/r/second.mpreport"));
  // Group 11 marks the report entries; the entries of the 3D menu carry group 12.
  EXPECT_EQ(FormProbe(*form).ReportsMenu->Items(3)->GroupIndex(), 11);
  FormProbe(*form).ReportsMenu->Items(2)->Click();
  EXPECT_EQ(report.loaded, (std::vector<QString>{QStringLiteral("/r/first.mpreport")}));
  EXPECT_EQ(report.closes, 1);  // its close's question comes first
  // Stands for a caption into which accelerators were inserted. The path to load is read from the
  // caption, so they have to be stripped before the file can be found.
  FormProbe(*form).ReportsMenu->Items(3)->SetCaption(QStringLiteral("/r/&sec&ond.mpreport"));
  FormProbe(*form).ReportsMenu->Items(3)->Click();
  EXPECT_EQ(report.loaded.back(), QStringLiteral("/r/second.mpreport"));
  EXPECT_EQ(report.closes, 2);
  EXPECT_EQ(report.shows, 2);
  // A report kept open at its question keeps its place.
  report.closeAnswer = false;
  FormProbe(*form).ReportsMenu->Items(2)->Click();
  EXPECT_EQ(report.loaded.size(), 2u);
  EXPECT_EQ(report.shows, 2);
  report.closeAnswer = true;

  TCloseAction action = caNone;
  // The handler is called directly, so it only reports caFree and empties the list. The window
  // itself lives on, and its menu, back to the two fixed items, can still be read.
  form->FormClose(form, action);
  EXPECT_EQ(action, caFree);
  EXPECT_EQ(FormProbe(*form).ReportsMenu->Count(), 2);
}

TEST(PlanStripAmpersands, AtMostTwoAcceleratorsGo) {
  // Two ampersands are removed from the front and the third one stays, so "&a&b&c" becomes "ab&c"
  // and "&&" becomes an empty text.
  EXPECT_EQ(StripAmpersands(QStringLiteral("&a&b&c")), QStringLiteral("ab&c"));
  EXPECT_EQ(StripAmpersands(QStringLiteral("plain")), QStringLiteral("plain"));
  EXPECT_EQ(StripAmpersands(QStringLiteral("&&")), QString());
}

TEST_F(PlanWindow, TheThreeDViewGetsThePlanPictureAndItsFrame) {
  form->AddSite();
  form->SetViewRect(vrX, 0, 100, 0, 10);
  form->HandPlanTo3DView();
  ASSERT_NE(view.plan, nullptr);
  EXPECT_EQ(view.plan->Height(), FormProbe(*form).Chart->Height() - FormProbe(*form).ToolPanel->Height());
  EXPECT_EQ(view.owner, form);
  EXPECT_EQ(view.project, &Project());
  const T3DFrame& f = view.frame;
  // The frame is measured at the edges of the whole chart and not at the plot's, by turning pixel
  // 0 and the last pixel back into metres. That is why Xmin falls below 0 and Xmax above 100,
  // while XminAxis and XmaxAxis are exactly 0 and 100.
  EXPECT_FLOAT_EQ(f.Xmin, static_cast<float>(XAxis().CalcPosPoint(0)));
  EXPECT_FLOAT_EQ(f.Xmax, static_cast<float>(XAxis().CalcPosPoint(FormProbe(*form).Chart->Width())));
  EXPECT_FLOAT_EQ(f.Xstep, std::fabs(f.Xmax - f.Xmin) / 10);
  // The plan's Y becomes the Z of the 3D frame. Pixel rows count downwards, so row 0 gives the
  // largest Z and the chart's height the smallest.
  EXPECT_FLOAT_EQ(f.Zmax, static_cast<float>(YAxis().CalcPosPoint(0)));
  EXPECT_FLOAT_EQ(f.Zmin, static_cast<float>(YAxis().CalcPosPoint(FormProbe(*form).Chart->Height())));
  EXPECT_FLOAT_EQ(f.Zstep, std::fabs(f.Zmax - f.Zmin) / 10);
  EXPECT_LT(f.Xmin, 0);  // the chart's edge lies outside the plot
  EXPECT_GT(f.Xmax, 100);
  EXPECT_EQ(f.Ymin, -10);
  EXPECT_EQ(f.Ymax, 0);
  EXPECT_EQ(f.Ystep, 1);
  EXPECT_FLOAT_EQ(f.XminAxis, 0);
  EXPECT_FLOAT_EQ(f.XmaxAxis, 100);
  EXPECT_FLOAT_EQ(f.ZminAxis, static_cast<float>(YAxis().Minimum()));
  // X0 and Z0 are the middles of their ranges, and the points after them are set off from these.
  // With X from -10 to 110, X0 is 50, dXeye 51 and centerx 49.
  EXPECT_FLOAT_EQ(f.X0, (f.Xmin + f.Xmax) / 2);
  EXPECT_EQ(f.Y0, -5);
  EXPECT_FLOAT_EQ(f.Z0, (f.Zmin + f.Zmax) / 2);
  EXPECT_FLOAT_EQ(f.dXeye, f.X0 + 1);
  EXPECT_EQ(f.dYeye, -5);
  EXPECT_FLOAT_EQ(f.dZeye, f.Z0 + 1);
  EXPECT_FLOAT_EQ(f.centerx, f.dXeye - 2);
  EXPECT_EQ(f.centery, 0);
  EXPECT_FLOAT_EQ(f.centerz, f.dZeye - 1);
  Project().isChange = false;
}

// A saved project's models go to the "3DMODELS" folder beside its file: a new
// view is numbered after the models there, never after another folder's, and
// never with a name a model there has.
TEST_F(PlanWindow, ASavedProjectsNewViewIsNumberedAfterItsOwnModels) {
  QTemporaryDir dir;
  const QDir root(dir.path());
  // This folder gets three models and is set as the host's folder, so a count taken there would
  // propose "3DPlane4" at once.
  ASSERT_TRUE(root.mkpath(QStringLiteral("elsewhere")));
  ASSERT_TRUE(root.mkpath(QStringLiteral("north/3DMODELS")));
  const auto touch = [&](const QString& name) {
    QFile file(root.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  for (const char* name : {"m1.mp3dmodel", "m2.mp3dmodel", "m3.mp3dmodel"})
    touch(QStringLiteral("elsewhere/") + QString::fromLatin1(name));
  host.modelFolder = root.filePath(QStringLiteral("elsewhere/"));
  // The caption holds the project's path, and SetNewPrj(false) marks it as a saved one. Together
  // they make the window look into "north/3DMODELS".
  form->SetCaption(root.filePath(QStringLiteral("north.mpsgpr")));
  form->SetNewPrj(false);
  form->AddSite();

  struct TCase {
    const char* model;  // added to the project's folder before
    const char* proposed;
  };
  // The models add up from case to case. An empty folder gives number 1 and one model gives 2.
  // With "3DPlane1" and "3DPlane3" there, counting alone would give 3, which is taken, so 4 is
  // proposed.
  const TCase cases[] = {{nullptr, "3DPlane1"}, {"3DPlane1.mp3dmodel", "3DPlane2"}, {"3DPlane3.mp3dmodel", "3DPlane4"}};
  for (const TCase& c : cases) {
    if (c.model) touch(QStringLiteral("north/3DMODELS/") + QString::fromLatin1(c.model));
    // The caption decides between a new view and showing the old one, so it is put back to "&New"
    // before each call.
    FormProbe(*form).D3ViewMenu->Items(0)->SetCaption(QStringLiteral("&New"));
    form->New3dModelActionExecute(nullptr);
    EXPECT_EQ(view.caption, QString::fromLatin1(c.proposed));
  }
  Project().isChange = false;
}

TEST_F(PlanWindow, AStoredModelIsZoomedToAndANewViewIsNumbered) {
  QTemporaryDir models;
  for (const char* name : {"m1.mp3dmodel", "m2.mp3dmodel", "m3.mp3dmodel", "x.png"}) {
    QFile file(QDir(models.path()).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // This project was never saved, so its views are numbered after the host's folder: three models,
  // with the picture file not counted, lead to "3DPlane4" further down.
  host.modelFolder = models.path() + QStringLiteral("/");
  form->AddSite();
  // The rectangle is given as X from 200 to 300 and Y from -10 to 40, so its centre lies at Y 15.
  Project().AddD3ModelRect(QStringLiteral("/m/one.mp3dmodel"), 200, 300, -10, 40);
  Project().Save3dModel = {QStringLiteral("/m/one.mp3dmodel")};
  form->InsertSave3DModelsSubMenu();
  ASSERT_EQ(FormProbe(*form).D3ViewMenu->Count(), 3);
  EXPECT_EQ(FormProbe(*form).D3ViewMenu->Items(2)->GroupIndex(), 12);
  TCountingProjectForm* other = NewWindow();
  // The 3D window shows another window's view: it closes when bound.
  view.owner = other;
  view.showing = true;
  FormProbe(*form).D3ViewMenu->Items(2)->Click();
  // The 3D window still belonged to the other form, so it is closed once before it is bound to
  // this one and given the model.
  EXPECT_EQ(view.closes, 1);
  EXPECT_EQ(view.startModel, QStringLiteral("/m/one.mp3dmodel"));
  EXPECT_EQ(view.owner, form);
  EXPECT_GE(view.maximizes, 1);
  TPlanRange v = form->PlanView();
  // The rectangle is wide for this plot: its X range is kept, Y widens about its centre.
  EXPECT_NEAR(static_cast<double>(v.Xmin), 200, 1e-9);
  EXPECT_NEAR(static_cast<double>(v.Xmax), 300, 1e-9);
  EXPECT_LT(v.Ymin, -10);
  EXPECT_GT(v.Ymax, 40);
  EXPECT_NEAR(static_cast<double>((v.Ymin + v.Ymax) / 2), 15, 1e-9);
  // The frame handed to the 3D window has to come from the view after the zoom, so the zoom must
  // happen before the plan is handed over.
  EXPECT_FLOAT_EQ(view.frame.XminAxis, static_cast<float>(v.Xmin));

  // A model without a stored rectangle leaves the view.
  form->D3ModelLoadName(QStringLiteral("/m/other.mp3dmodel"));
  EXPECT_EQ(form->PlanView(), v);

  form->New3dModelActionExecute(nullptr);
  EXPECT_EQ(view.caption, QStringLiteral("3DPlane4"));
  // "&Restore" shows the window when it has an owner, else renames the item.
  FormProbe(*form).D3ViewMenu->Items(0)->SetCaption(QStringLiteral("&Restore"));
  const int shows = view.shows;
  form->New3dModelActionExecute(nullptr);
  EXPECT_EQ(view.shows, shows + 1);
  view.owner = nullptr;
  // With no owner there is nothing to restore, so the call turns the item back to "&New" and a
  // later click can start a new view.
  form->New3dModelActionExecute(nullptr);
  EXPECT_EQ(FormProbe(*form).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&New"));
  Project().isChange = false;
  other->Free();
}

TEST_F(PlanWindow, AFreedWindowIsDroppedByTheReportAndThreeDWindows) {
  form->AddSite();
  form->NewReportActionExecute(nullptr);
  form->HandPlanTo3DView();
  ASSERT_EQ(report.owner, form);
  ASSERT_EQ(view.owner, form);
  Project().isChange = false;
  // Free() destroys the window at once and without questions. The report and 3D windows outlive
  // it, so they must have let go of their owner, and the 3D window of the project as well, before
  // they are used again.
  form->Free();
  form = nullptr;
  EXPECT_EQ(report.owner, nullptr);
  EXPECT_EQ(view.owner, nullptr);
  EXPECT_EQ(view.project, nullptr);
}

// ---- the "Move to" menu -----------------------------------------------------------------------------

TEST_F(PlanWindow, MoveToListsTheOtherSites) {
  for (int i = 0; i < 3; ++i) form->AddSite();
  // The second argument is the profile's index, and -1 selects the site alone. The selected site
  // is left out of the menu, while the others keep their own numbers: 1 and 3 here, with 2
  // missing.
  form->ChangeSelected(1, -1);
  TMenuItem* moveTo = FormProbe(*form).MoveToItem;
  ASSERT_EQ(moveTo->Count(), 2);
  EXPECT_EQ(moveTo->Items(0)->Caption(), QStringLiteral("1 Site1"));
  EXPECT_EQ(moveTo->Items(1)->Caption(), QStringLiteral("3 Site3"));
  EXPECT_EQ(moveTo->Items(1)->ImageIndex(), 53);
  EXPECT_TRUE(FormProbe(*form).PrjTreeView->Visible());

  // The lambda keeps the pointer to the parent item, which stays the same while its entries are
  // rebuilt, and reads the entries anew at each call.
  const auto captions = [moveTo] {
    QStringList shown;
    for (int i = 0; i < moveTo->Count(); ++i) shown << moveTo->Items(i)->Caption();
    return shown;
  };
  // A site renamed (as its panel does it), another selected, one more added.
  Project().GetSite(2)->SetTitle(QStringLiteral("East"));
  // Setting a title on the site does not touch the menu, so the rebuild is called explicitly.
  form->CreateSubMenuMoveTo();
  EXPECT_EQ(captions(), (QStringList{"1 Site1", "3 East"}));
  form->ChangeSelected(0, -1);
  EXPECT_EQ(captions(), (QStringList{"2 Site2", "3 East"}));
  form->AddSite();
  // The added fourth site becomes the selected one, so the three older sites are all listed.
  EXPECT_EQ(captions(), (QStringList{"1 Site1", "2 Site2", "3 East"}));
  // A site deleted: the sites after it take new numbers.
  Project().DelSite(0);
  form->ChangeSelected(2, -1);
  // The sites left are Site2, East and Site4, now numbered 1 to 3. The last one is selected, so
  // the other two appear under their new numbers with their titles unchanged.
  EXPECT_EQ(captions(), (QStringList{"1 Site2", "2 East"}));
  for (int i = 0; i < moveTo->Count(); ++i) EXPECT_EQ(moveTo->Items(i)->ImageIndex(), 53);
  // Every site deleted, then new ones added.
  while (Project().SitesCount() > 0) Project().DelSite(0);
  form->AddSite();
  // The only site is also the selected one, which leaves nothing to move to.
  EXPECT_EQ(captions(), QStringList{});
  form->AddSite();
  EXPECT_EQ(captions(), QStringList{"1 Site1"});
  // The selected site deleted and another added in its place.
  Project().DelSite(1);
  form->AddSite();
  // Deleting and adding leaves the same number of sites as before, so a menu refreshed only on a
  // change of the count would miss it. Selecting site 0 then proves that the new site is listed.
  EXPECT_EQ(captions(), QStringList{"1 Site1"});
  form->ChangeSelected(0, -1);
  EXPECT_EQ(captions(), QStringList{"2 Site2"});
  Project().isChange = false;
}

// ---- closing ----------------------------------------------------------------------------------------

TEST_F(PlanWindow, TwoChannelsOfOneContainerAreListedAndSavedOnce) {
  QTemporaryDir dir;
  frn_fixture::TContainerFields c;
  c.records = {frn_fixture::ChannelFields(0, 0, 0), frn_fixture::ChannelFields(0, 50000, 0)};
  const QString path = QDir(dir.path()).filePath(QStringLiteral("pair.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(path, c.Build()));
  form->AddSite();
  TSite* site = Project().GetSite(0);
  site->AddProfilesNoSort(QString(), {path}, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 2);
  // Both channels need saving, so a save that went through the profiles one by one would write the
  // container twice and name it twice in the question.
  for (TProfile* p : site->Profiles()) p->D2view->SetNeedForSave(true);
  // Clears the change made by AddSite, so that the data files' question is the only one due and a
  // single answer is enough.
  Project().isChange = false;

  TDialogScript::QueueAnswer(mrYes);
  EXPECT_TRUE(form->isSavedChangeFiles());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].Text, QStringLiteral("Save changed files?\r\npair.frn"));
  EXPECT_EQ(Counting().containerCounts, 1);
  // One write covers both channels, so the flag has to be cleared for the second profile too,
  // although it had no write of its own.
  for (TProfile* p : site->Profiles()) EXPECT_FALSE(p->D2view->GetNeedForSave());
  // The progress bar counts the site's profiles, its last step left to the end.
  EXPECT_EQ(form->ProgressPanel()->ProgressMax(), 2);
  EXPECT_EQ(form->ProgressPanel()->ProgressPosition(), 1);
  EXPECT_EQ(form->ProgressPanel()->ProgressText(), path);
}

TEST_F(PlanWindow, TheProgressPanelFollowsTheWindowsWidth) {
  form->SetWidth(900);
  EXPECT_EQ(form->ProgressPanel()->Left(), 42);
  // The panel is 100 pixels narrower than the window: 900 gives 800, and 760 gives 660.
  EXPECT_EQ(form->ProgressPanel()->Width(), 800);
  form->SetWidth(760);
  EXPECT_EQ(form->ProgressPanel()->Width(), 660);
}

// The 3D window serving the window is asked before the window's own
// question: kept open (its question cancelled), it keeps the window open,
// and the window asks nothing.
TEST_F(PlanWindow, AKept3DViewKeepsTheWindowOpenBeforeItsOwnQuestion) {
  form->AddSite();
  // Makes sure that the window has a question of its own to ask; otherwise the check for no
  // dialogs would prove nothing.
  ASSERT_TRUE(Project().isChange);
  TDialogScript::Reset();
  const auto freed = TFreedWatch::On(form);
  view.owner = form;
  view.showing = true;
  view.closeAnswer = false;
  const int closes = view.closes;
  form->Close();
  Application->ProcessMessages();
  EXPECT_EQ(view.closes, closes + 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(*freed);
  EXPECT_TRUE(form->Visible());
  // The fake is released and made willing to close again, or it would also hold back the window's
  // later close.
  view.owner = nullptr;
  view.closeAnswer = true;
  Project().isChange = false;
}

// Cancel on the data files' question ends the close there: the project's
// question, about a close that does not happen, is not asked.
TEST_F(PlanWindow, CancelInEitherQuestionKeepsTheWindow) {
  struct Case {
    int filesAnswer, projectAnswer;
    bool closes;
  };
  // The first case cancels the data files' question, the second the project's, and the third
  // answers No to both. The closing case comes last, since the window lives on after the first two
  // and is used again.
  const Case cases[] = {{mrCancel, mrNo, false}, {mrNo, mrCancel, false}, {mrNo, mrNo, true}};
  QTemporaryDir dir;
  const QString changed = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("changed.dezo"),
                                                           profile_fields::PlacedProfileFields(16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filesAnswer * 10 + c.projectAnswer);
    form->AddSite();
    TSite* site = Project().GetSite(0);
    site->AddProfilesNoSort(QString(), {changed}, nullptr);
    site->Profiles().back()->D2view->SetNeedForSave(true);
    ASSERT_TRUE(Project().isChange);
    TDialogScript::Reset();
    // Answers are used up in the order they are queued: first the one for the data files, then the
    // one for the project.
    TDialogScript::QueueAnswer(c.filesAnswer);
    TDialogScript::QueueAnswer(c.projectAnswer);
    const auto freed = TFreedWatch::On(form);
    const size_t reopened = host.reopened.size();
    view.owner = form;  // the 3D window serving this window is closed, whatever the answers
    const int closes = view.closes;
    form->Close();
    EXPECT_EQ(view.closes, closes + 1);
    view.owner = nullptr;
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Save changed files?\r\nchanged.dezo"));
    if (c.filesAnswer == mrCancel) {
      EXPECT_EQ(Shown().size(), 1u) << Shown().back().Text.toStdString();
      // The second answer must still be waiting, which proves that the project's question never
      // came up. Reset() then drops it, so it cannot answer a dialog of the next case.
      EXPECT_EQ(TDialogScript::Pending(), 1) << "the project's question was asked";
      TDialogScript::Reset();
    } else {
      ASSERT_EQ(Shown().size(), 2u);
      EXPECT_EQ(Shown()[1].Text, QStringLiteral("Save changed files?\n\r") + form->Caption());
      EXPECT_EQ(Shown()[1].Buttons, mbYesNoCancel);
    }
    EXPECT_EQ(host.reopened.size(), reopened + 1);  // also when closing is refused
    if (c.closes) {
      form = nullptr;
      EXPECT_TRUE(ProcessMessagesUntil([&] { return *freed; }));
      // The closed window has freed itself, so a new one takes its place for the lines after the
      // loop, which use Project() again.
      form = NewWindow();
    } else {
      Application->ProcessMessages();
      EXPECT_FALSE(*freed);
    }
  }
  Project().isChange = false;
  // The windows that refused to close left their profiles flagged. Clearing the flags keeps the
  // data files' question from coming up again when the window goes.
  for (int s = 0; s < Project().SitesCount(); ++s)
    for (TProfile* p : Project().GetSite(s)->Profiles()) p->D2view->SetNeedForSave(false);
}

TEST_F(PlanWindow, AFailedSaveKeepsTheWindowOpenAndNamesTheFile) {
  QTemporaryDir dir;
  const QString path =
      profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("gone.dezo"), profile_fields::PlacedProfileFields(16));
  form->AddSite();
  TSite* site = Project().GetSite(0);
  site->AddProfilesNoSort(QString(), {path}, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  TProfile* p = site->Profile(0);
  p->D2view->SetNeedForSave(true);
  Project().isChange = false;
  // The file is removed only after it was loaded, so the profile is complete in memory and it is
  // the save that fails.
  ASSERT_TRUE(QFile::remove(path));

  TDialogScript::QueueAnswer(mrYes);
  // The second answer belongs to the message naming the files that failed, which comes after the
  // Yes.
  TDialogScript::QueueAnswer(mrOk);
  const auto freed = TFreedWatch::On(form);
  form->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(*freed);
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1].Text, QStringLiteral("These data files could not be saved:\r\ngone.dezo"));
  // A failed save must not clear the flag, or the change would no longer be asked about at the
  // next close.
  EXPECT_TRUE(p->D2view->GetNeedForSave());
  p->D2view->SetNeedForSave(false);
  p->Settings()->SetNeedForSave(false);
}

TEST_F(PlanWindow, AFailedProjectSaveKeepsTheWindowOpen) {
  QTemporaryDir dir;
  form->AddSite();
  // The folder in this path does not exist, so the project file cannot be created.
  form->SetCaption(QDir(dir.path()).filePath(QStringLiteral("missing/folder/p.mpsgpr")));
  // As a project that already has a name it is saved to its caption's path, without a dialog to
  // choose a file.
  form->SetNewPrj(false);
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(form->isSavedChangeFiles());
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_TRUE(Shown()[1].Text.contains(QStringLiteral("is not saved"))) << qPrintable(Shown()[1].Text);
  EXPECT_TRUE(Project().isChange);
  Project().isChange = false;
}

// A project never named (new, or read from a damaged file) is saved at close
// where the user chooses: cancelling the save dialog keeps the window and
// writes nothing into the working folder.
TEST_F(PlanWindow, AProjectNeverNamedIsSavedAtCloseWhereTheUserChooses) {
  QTemporaryDir dir;
  form->AddSite();
  ASSERT_TRUE(form->isNewPrj());
  ASSERT_TRUE(Project().isChange);
  // Where the file would land if the window saved under its own name without asking. Whether it
  // exists is noted beforehand, so a file already in the working folder does not upset the
  // comparison.
  const QString unasked = QDir::current().filePath(ExtractFileName(form->Text()));
  const bool unaskedBefore = QFileInfo::exists(unasked);

  // With no name set, the fake shell's save dialog ends as if cancelled, so the Yes below leads to
  // no save and the project stays changed.
  host.shell.saveName.clear();
  TDialogScript::QueueAnswer(mrYes);
  EXPECT_FALSE(form->isSavedChangeFiles());
  EXPECT_TRUE(Project().isChange);
  EXPECT_EQ(QFileInfo::exists(unasked), unaskedBefore) << "nothing written where the user was not asked";

  const QString chosen = QDir(dir.path()).filePath(QStringLiteral("chosen.mpsgpr"));
  host.shell.saveName = chosen;
  TDialogScript::QueueAnswer(mrYes);
  EXPECT_TRUE(form->isSavedChangeFiles());
  QFile saved(chosen);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  // The length is given because the bytes contain zeros, at which a plain string would end.
  // "[PROJECT]" has 9 characters of two bytes each, hence 18.
  EXPECT_TRUE(bytes.contains(QByteArray("[\0P\0R\0O\0J\0E\0C\0T\0]\0", 18))) << "a UTF-16 project file";
  EXPECT_EQ(form->Text(), chosen);
  EXPECT_FALSE(Project().isChange);
  host.shell.saveName.clear();
}

TEST_F(PlanWindow, AfterAWaveSpeedForAllWithAFileMissingYesClosesTheWindow) {
  QTemporaryDir dir;
  const QString kept = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("kept.dezo"),
                                                        profile_fields::PlacedProfileFields(16));
  form->AddSite();
  TSite* site = Project().GetSite(0);
  // The second file was never written. Its profile is still added, so the site holds one profile
  // that can be saved and one that cannot.
  site->AddProfilesNoSort(QString(), {kept, QDir(dir.path()).filePath(QStringLiteral("lost.dezo"))}, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 2);
  Project().isChange = false;

  // The user types a new wave speed for the site into its panel.
  RegisterProjectAndBaseLinePanels();
  form->ShowBaseLineFrame(0, nullptr);
  auto* panel = dynamic_cast<TPropertyBaseLineFrame*>(FormProbe(*form).curFrame);
  ASSERT_NE(panel, nullptr);
  // Picks a speed that differs from the current one, so that typing it is a real change.
  const int32_t speed = site->SpeedLightForAll == 150 ? 140 : 150;
  panel->SpeedLightDigitEdit->SetFocus();
  panel->SpeedLightDigitEdit->SetText(QString());
  // The carriage return at the end stands for the Enter key, with which the typed number takes
  // effect.
  SendText(*panel->SpeedLightDigitEdit, QString::number(speed) + QStringLiteral("\r"));
  ASSERT_EQ(site->SpeedLightForAll, speed);

  // Yes to the data files; the project, which stores the site's speed, is
  // asked about next, and No to it closes the window.
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrNo);
  const QString projectName = form->Text();
  const auto freed = TFreedWatch::On(form);
  form->Close();
  // The result is stored and not asserted at once: a failed ASSERT leaves the test, and the two
  // panel makers registered above would then stay in place. They are removed first.
  const bool closed = ProcessMessagesUntil([&] { return *freed; });
  if (!closed) Project().isChange = false;
  RegisterPanelMaker(TPanelKind::Project, nullptr);
  RegisterPanelMaker(TPanelKind::BaseLine, nullptr);
  ASSERT_TRUE(closed) << "the window stays open";
  form = NewWindow();
  std::vector<QString> texts;
  for (const TShownDialog& d : Shown()) texts.push_back(d.Text);
  // The missing file is neither offered for saving nor reported as failed: the two questions are
  // all that was shown.
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Save changed files?\r\nkept.dezo"),
                                         QStringLiteral("Save changed files?\n\r") + projectName}));
  EXPECT_EQ(record_fixtures::ParseWgpr42(frn_fixture::ReadFile(kept), 0).fields.speedLight, speed)
      << "the file that can be saved holds the new speed";
}

TEST_F(PlanWindow, CopyProjectRightAfterAMarkerWasAddedCopiesTheMarker) {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QString line = profile_fields::WriteProfileFile(folder, QStringLiteral("Line.dezo"),
                                                        profile_fields::PlacedProfileFields(16));
  form->AddSite();
  TSite* site = Project().GetSite(0);
  site->AddProfilesNoSort(QString(), {line}, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  ASSERT_TRUE(record_fixtures::ParseWgpr42(frn_fixture::ReadFile(line), 0).fields.objects.empty());
  // 7 is the sample and 3 the trace, as the checks on the saved files show. Adding the marker
  // flags the profile for saving, but the file on disk does not have it yet.
  site->Profile(0)->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 7, 3);
  ASSERT_TRUE(site->Profile(0)->D2view->GetNeedForSave());

  host.shell.saveName = folder.filePath(QStringLiteral("Out/Copy.mpsgpr"));
  ASSERT_TRUE(form->ProjectSave(true, true));
  EXPECT_TRUE(Shown().empty());
  // The marker has to be in the source file and in the copy, so the data is saved before it is
  // copied. The copy lies in a folder named after the project, then one for the site's number,
  // with its file name in lower case.
  for (const QString& file : {line, folder.filePath(QStringLiteral("Out/Copy/1/line.dezo"))}) {
    SCOPED_TRACE(file.toStdString());
    const auto objects = record_fixtures::ParseWgpr42(frn_fixture::ReadFile(file), 0).fields.objects;
    ASSERT_EQ(objects.size(), 1U);
    EXPECT_EQ(objects[0].comment, QStringLiteral("pipe"));
    EXPECT_EQ(objects[0].trace, 3);
    EXPECT_EQ(objects[0].sample, 7);
  }
  EXPECT_FALSE(site->Profile(0)->D2view->GetNeedForSave());
  Project().isChange = false;
}

// ---- the project file -------------------------------------------------------------------------------

TEST_F(PlanWindow, TheWindowSavesAndReadsItsProjectThroughTheProjectFile) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("survey.mpsgpr"));
  form->AddSite();
  form->AddSite();
  Project().GetSite(1)->SetTitle(QStringLiteral("North"));
  Project().SaveReports = {QDir(dir.path()).filePath(QStringLiteral("r.mpreport"))};
  host.shell.saveName = file;
  ASSERT_TRUE(form->ProjectSave(true, false));
  EXPECT_EQ(form->Caption(), file);
  EXPECT_FALSE(form->isNewPrj());
  EXPECT_FALSE(Project().isChange);
  EXPECT_TRUE(QFile::exists(file));

  TCountingProjectForm* second = NewWindow();
  // The second window gets a site of its own first, so that the count of two sites below shows
  // that opening replaces the content and does not add to it.
  second->AddSite();
  ASSERT_TRUE(second->ProjectOpen(file));
  EXPECT_EQ(second->Caption(), file);
  EXPECT_TRUE(second->isPrjOpen());
  ASSERT_EQ(second->Project()->SitesCount(), 2);
  EXPECT_EQ(second->Project()->GetSite(1)->Title(), QStringLiteral("North"));
  ASSERT_EQ(FormProbe(*second).ReportsMenu->Count(), 3);
  // The menu may hold the path with an accelerator in it, so the caption is compared after the
  // ampersands are removed.
  EXPECT_EQ(StripAmpersands(FormProbe(*second).ReportsMenu->Items(2)->Caption()), Project().SaveReports[0]);
  EXPECT_TRUE(FormProbe(*second).LeftPanel->Visible());
  EXPECT_TRUE(FormProbe(*second).MainPanel->Visible());
  EXPECT_FALSE(second->ProgressPanel()->Visible());
  // Reading a project in the second window must leave the transform of the first one alone.
  ExpectTransformMatchesAxes("first window");
  second->Project()->isChange = false;
  second->Free();
}

// A project of many sites, each site's base line on a grid 20 m apart and the
// first ten sites without profiles, as the window shows it once read.
TEST_F(PlanWindow, AProjectOfManySitesIsShownWholeOnceRead) {
  constexpr int kSites = 40;
  constexpr int kEmpty = 10;
  QTemporaryDir dir;
  const QDir folder(dir.path());
  QString text = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=p\r\nSELECTEDSITEINDEX=3\r\n");
  // Eight sites to a row, and the integer division in baseY gives the row. Site index 10 stands at
  // X 40 and Y 20, in the second row.
  const auto baseX = [](int i) { return (i % 8) * 20.0; };
  const auto baseY = [](int i) { return (i / 8) * 20.0; };
  for (int i = 0; i < kSites; ++i) {
    const int64_t x = static_cast<int64_t>(baseX(i) * 100000), y = static_cast<int64_t>(baseY(i) * 100000);
    text += QStringLiteral("[SITE]\r\nINDX=%1\r\nTITLE=Site%2\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=0\r\n"
                           "SPEEDLIGHTFORALL=0\r\nETALONFILENAME=\r\nCOLOR=255\r\n[BASELINE]\r\nLENGTH=1000000\r\n"
                           "XBASEPOINT=%3\r\nYBASEPOINT=%4\r\nXENDPOINT=%5\r\nYENDPOINT=%4\r\nAZIMUTHBASELINE=9000000\r\n")
                .arg(i)
                .arg(i + 1)
                .arg(x)
                .arg(y)
                .arg(x + 1000000);
    if (i < kEmpty) continue;
    const QString data = profile_fields::WriteProfileFile(folder, QStringLiteral("s%1.dezo").arg(i + 1),
                                                          profile_fields::PlacedProfileFields(16));
    // The profile's section directly follows that of its site, since the file ties the two
    // together only by their order.
    text += QStringLiteral("[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=%1\r\nNUMINPB=-1\r\nVISIBLE=1\r\n").arg(data);
  }
  text += QStringLiteral("[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
  const QString file = folder.filePath(QStringLiteral("grid.mpsgpr"));
  {
    // The inner block closes the file, so its content is fully written before the window reads it.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(project_file_fixtures::Utf16LeBytes(text));
  }

  // On the screen, where the plan keeps the size it is fitted at.
  frame->Show();
  form->Show();
  Application->ProcessMessages();
  form->AddSite();
  ASSERT_TRUE(form->ProjectOpen(file));
  Application->ProcessMessages();
  ASSERT_EQ(Project().SitesCount(), kSites);
  EXPECT_TRUE(Shown().empty());

  // The tree: every site in file order with its profile, and the node of the
  // selection the file stored: site 4, with no profile selected.
  TTreeNode* root = FormProbe(*form).PrjTreeView->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  // The "Depth Slices" node comes first under the root, so site i is found at position i + 1 and
  // there is one child more than there are sites.
  ASSERT_EQ(root->Count(), kSites + 1);
  EXPECT_EQ(root->Item(0)->Text(), QStringLiteral("Depth Slices"));
  for (int i = 0; i < kSites; ++i) {
    SCOPED_TRACE(i);
    TTreeNode* site = root->Item(i + 1);
    EXPECT_EQ(site->Text(), QStringLiteral("Site%1").arg(i + 1));
    ASSERT_EQ(site->Count(), i < kEmpty ? 0 : 1);
    if (i >= kEmpty) {
      EXPECT_EQ(site->Item(0)->Text(), QStringLiteral("s%1.dezo").arg(i + 1));
    }
  }
  constexpr int kStored = 3;
  ASSERT_NE(FormProbe(*form).PrjTreeView->Selected(), nullptr);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), root->Item(kStored + 1));
  EXPECT_EQ(Project().SelectedSiteIndex(), kStored);
  EXPECT_EQ(Project().GetSite(kStored)->SelectedProfileIndex, -1);
  // The site at index 10 is the first one with a profile. Reading must not select that profile on
  // its own: the file stores -1.
  EXPECT_EQ(Project().GetSite(kEmpty)->SelectedProfileIndex, -1);

  // "Move to": every other site, numbered from 1, in file order.
  QStringList moveTo;
  for (int i = 0; i < FormProbe(*form).MoveToItem->Count(); ++i) {
    moveTo << FormProbe(*form).MoveToItem->Items(i)->Caption();
    EXPECT_EQ(FormProbe(*form).MoveToItem->Items(i)->ImageIndex(), 53);
  }
  QStringList expected;
  for (int i = 0; i < kSites; ++i)
    if (i != kStored) expected << QStringLiteral("%1 Site%1").arg(i + 1);
  EXPECT_EQ(moveTo, expected);

  // The plan: every site's base line where the file puts it, the selected
  // site's drawn bold, and a view that holds them all.
  const TPlanRange view = form->PlanView();
  for (int i = 0; i < kSites; ++i) {
    SCOPED_TRACE(i);
    TLineSeries* line = Project().GetSite(i)->BaseLineSeries;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ParentChart(), FormProbe(*form).Chart);
    ASSERT_EQ(line->Count(), 2);
    EXPECT_DOUBLE_EQ(line->XValue(0), baseX(i));
    EXPECT_DOUBLE_EQ(line->YValue(0), baseY(i));
    EXPECT_DOUBLE_EQ(line->XValue(1), baseX(i) + 10);
    // Pen width 3 marks the selected site and the others have 1, so the check also catches a
    // second line left bold.
    EXPECT_EQ(line->LinePen()->Width(), i == kStored ? 3 : 1);
    EXPECT_LE(view.Xmin, baseX(i));
    EXPECT_GE(view.Xmax, baseX(i) + 10);
    EXPECT_LE(view.Ymin, baseY(i));
    EXPECT_GE(view.Ymax, baseY(i));
  }
  // Fitted to the grid (140 m x 100 m with its profiles), not to the view of a new window.
  EXPECT_LT(view.Xmax - view.Xmin, 400);
  // The last column starts at 7 times 20 m and its base line is 10 m long, so the grid alone takes
  // 150 m and the fitted view has to be wider than that.
  EXPECT_GT(view.Xmax - view.Xmin, 150);
  ExpectTransformMatchesAxes("read");
  // The AddSite before the opening had marked the project as changed. Reading the file clears that
  // and must not set it again while the sites are built.
  EXPECT_FALSE(Project().isChange);
  Project().isChange = false;
}

// A file that cannot be read leaves the window as it was: its panels shown and
// no progress.
TEST_F(PlanWindow, AFileThatIsRefusedLeavesThePanelsShown) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("other.mpsgpr"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Eleven characters of two bytes each, the line "[PROJECT]" with its line end, make 22 bytes.
    // The encoding is right but the version line is missing, so the refusal comes from the
    // content.
    out.write(QByteArray("[\0P\0R\0O\0J\0E\0C\0T\0]\0\r\0\n\0", 22));
  }
  form->AddSite();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(form->ProjectOpen(file));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].Text,
            file + QStringLiteral("\r\nWrong file format: a project file starts with the line [MSGPRVERSION]."));
  EXPECT_TRUE(FormProbe(*form).LeftPanel->Visible());
  EXPECT_TRUE(FormProbe(*form).MainPanel->Visible());
  EXPECT_FALSE(form->ProgressPanel()->Visible());
  // The site added before the attempt is still there, so the file is checked before the old
  // content is thrown away.
  EXPECT_EQ(Project().SitesCount(), 1);
  Project().isChange = false;
}
}  // namespace
}  // namespace project_form_test
