// The radargram window's Objects page: the trees with their generated icons and
// the one-entry icon cache, root titles, the Delete key, the default marker
// colour and the marker tool bar.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "radargram/marker_frames.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/page_control.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/marker_colours.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "radargram/marker_texts.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

namespace view2d_markers_test {

// Builds real radargram windows through the test environment and checks what the Objects page
// makes of the markers behind it. Markers go straight into a channel's settings,
// PrepareObjectsTreeAll turns them into tree nodes with icons, and selecting a node brings up the
// frame that edits it. The outcome is read from the settings, the tree or, through
// TView2DFormProbe, the window's own controls and state. Markers have to be added before the tree
// is prepared, or there are no nodes to look up, and a test frees the window it created.
constexpr int kFixedImages = 7;

// A user's click in the middle of the button.
void UserClick(TControl& button) {
  SendMouse(button, maPress, mbLeft, true, false, button.Width() / 2, button.Height() / 2);
  SendMouse(button, maRelease, mbLeft, false, false, button.Width() / 2, button.Height() / 2);
}

class View2DMarkers : public ::testing::Test {
protected:
  TSettingData& Settings(TView2DForm& w, int channel) { return *w.GetView2DByIndx(channel)->Settings(); }
  // The top nodes have a fixed order in a channel's tree: 0 is the surface markers, 1 the object
  // markers and 2 the polylines.
  TTreeNode* Root(TView2DForm& w, int channel, int root) {
    return w.GetObjectsTreeViewByIndx(channel)->Items()->Top(root);
  }
  TRadargramEnv env;
};

// The cache remembers just the last icon made, so what counts is the run of equal colours. Red,
// blue, red, red gives three icons after the seven fixed ones: the second red follows blue and
// needs a new one, and the third red reuses it.
TEST_F(View2DMarkers, ObjectMarkersOfOneColourInARowShareAnIcon) {
  TView2DForm* w = env.Create(1);
  TObjectMarkersData& marks = *Settings(*w, 0).ObjectMarkersArray;
  // The last two arguments are the sample and the trace, so the four markers sit at sample 10 on
  // traces 1 to 4.
  marks.Add(0, clRed, QStringLiteral("a"), 10, 1);
  marks.Add(0, clBlue, QStringLiteral("b"), 10, 2);
  marks.Add(0, clRed, QStringLiteral("c"), 10, 3);
  marks.Add(0, clRed, QStringLiteral("d"), 10, 4);
  w->PrepareObjectsTreeAll();
  EXPECT_EQ(TView2DFormProbe::ObjectsImageList(*w)->Count(), kFixedImages + 3);
  TTreeNode* objects = Root(*w, 0, 1);
  ASSERT_EQ(objects->Count(), 4);
  EXPECT_EQ(objects->Item(0)->Text(), "a");
  EXPECT_EQ(objects->Item(0)->Data(), marks.GetObjectMarker(0));
  EXPECT_NE(objects->Item(0)->ImageIndex(), objects->Item(2)->ImageIndex());
  EXPECT_EQ(objects->Item(2)->ImageIndex(), objects->Item(3)->ImageIndex());
  EXPECT_EQ(objects->Item(3)->SelectedIndex(), objects->Item(3)->ImageIndex());
  // Rebuilding starts the generated icons afresh.
  w->PrepareObjectsTreeAll();
  EXPECT_EQ(TView2DFormProbe::ObjectsImageList(*w)->Count(), kFixedImages + 3);
  w->Free();
}

// One red is used for all four coloured markers, so the kind has to tell the icons apart. The
// comparisons follow the order of the roots, channel by channel, because a one-entry cache can mix
// up neighbours only.
TEST_F(View2DMarkers, AnObjectMarkerAndAPolylineNeverShareAnIconAlsoAcrossChannels) {
  TView2DForm* w = env.Create(2);
  Settings(*w, 0).ObjectMarkersArray->Add(0, clRed, QStringLiteral("m"), 10, 1);
  Settings(*w, 0).PolyLineMarkersArray->AddPolyLine(clRed, QStringLiteral("1"));
  Settings(*w, 1).PolyLineMarkersArray->AddPolyLine(clRed, QStringLiteral("1"));
  Settings(*w, 1).ObjectMarkersArray->Add(0, clRed, QStringLiteral("m"), 10, 1);
  Settings(*w, 0).SurfaceMarkersArray->Add(0, 5, QStringLiteral("S0"));
  w->PrepareObjectsTreeAll();
  const int object0 = Root(*w, 0, 1)->Item(0)->ImageIndex();
  const int poly0 = Root(*w, 0, 2)->Item(0)->ImageIndex();
  const int poly1 = Root(*w, 1, 2)->Item(0)->ImageIndex();
  const int object1 = Root(*w, 1, 1)->Item(0)->ImageIndex();
  EXPECT_NE(object0, poly0);
  EXPECT_NE(poly0, object1);
  EXPECT_NE(object1, poly1);
  EXPECT_GE(std::min({object0, poly0, poly1, object1}), kFixedImages);
  EXPECT_EQ(Root(*w, 0, 0)->Item(0)->ImageIndex(), 2);
  EXPECT_EQ(Root(*w, 0, 2)->ImageIndex(), 6);
  // Several channels: the roots carry the channel.
  EXPECT_EQ(Root(*w, 1, 0)->Text(), "Surface Markers #1");
  EXPECT_EQ(Root(*w, 0, 2)->Text(), "PolyLines #0");
  // Channel 1's own tree edits channel 1.
  w->GetObjectsTreeViewByIndx(1)->SetSelected(Root(*w, 1, 1)->Item(0));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).LastNumTreeView, 1);
  auto* frame = w->ShownFrame<TObjectMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->curMarker, Settings(*w, 1).ObjectMarkersArray->GetObjectMarker(0));
  w->Free();
}

TEST_F(View2DMarkers, OneChannelsRootsHaveTheirPlainTitles) {
  TView2DForm* w = env.Create(1);
  w->PrepareObjectsTreeAll();
  EXPECT_EQ(Root(*w, 0, 0)->Text(), "Surface Markers");
  EXPECT_EQ(Root(*w, 0, 1)->Text(), "Object Markers");
  EXPECT_EQ(Root(*w, 0, 2)->Text(), "PolyLines");
  w->Free();
}

// Three conditions are tried in turn: a root selected, a child selected, and a child selected
// while another page is open. The key removes a marker in the second case alone, and the tree then
// follows the array without being prepared again by the test.
TEST_F(View2DMarkers, DeleteOnTheObjectsPageDeletesASelectedChildOnly) {
  TView2DForm* w = env.Create(1);
  TSurfeMarkersData& marks = *Settings(*w, 0).SurfaceMarkersArray;
  marks.Add(0, 5, QStringLiteral("S0"));
  marks.Add(0, 9, QStringLiteral("S1"));
  w->PrepareObjectsTreeAll();
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::MarkersTabSheet(*w));
  TTreeView& tree = *w->GetObjectsTreeViewByIndx(0);
  WORD key = VK_DELETE;
  tree.SetSelected(Root(*w, 0, 0));
  w->FormKeyDown(w, key, {});
  EXPECT_EQ(marks.Count(), 2);
  tree.SetSelected(Root(*w, 0, 0)->Item(1));
  w->FormKeyDown(w, key, {});
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetSurfaceMarker(0)->GetComment(), "S0");
  ASSERT_EQ(Root(*w, 0, 0)->Count(), 1);
  EXPECT_EQ(Root(*w, 0, 0)->Item(0)->Text(), "S0");
  // On another page the key leaves the markers alone.
  tree.SetSelected(Root(*w, 0, 0)->Item(0));
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::OperationsTabSheet(*w));
  w->FormKeyDown(w, key, {});
  EXPECT_EQ(marks.Count(), 1);
  w->Free();
}

// A stored default that is an item of the box is shown as it is: 0x00FF00 gives $00FF00. 0x123456
// is no item, so the box falls back to $FF0000 and writes that into channel 0, which keeps the box
// and the colour of new markers in step.
TEST_F(View2DMarkers, TheColourBoxStartsAtChannelZerosDefaultOrGivesItItsOwn) {
  struct TCase {
    TColor stored;  // channel 0's default as the last window left it
    const char* shown;
    TColor taken;
  };
  const TCase cases[] = {{0x00FF00, "$00FF00", 0x00FF00}, {0x123456, "$FF0000", 0xFF0000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.shown);
    // The first window exists just to leave a default behind; the value outlives that window, and
    // the second one finds it when it is created.
    TView2DForm* before = env.Create(1);
    Settings(*before, 0).ObjectMarkersArray->SetDefaultColor(c.stored);
    before->Free();
    TView2DForm* w = env.Create(1);
    EXPECT_EQ(TView2DFormProbe::cbMarkColor(*w)->Text(), c.shown);
    EXPECT_EQ(Settings(*w, 0).ObjectMarkersArray->GetDefaultColor(), c.taken);
    w->Free();
  }
}

TEST_F(View2DMarkers, ANewDefaultColourReachesNewObjectMarkersOfAllChannelsOnly) {
  TView2DForm* w = env.Create(5);
  EXPECT_EQ(TView2DFormProbe::cbMarkColor(*w)->Count(), marker_texts::kMarkColorCount);
  EXPECT_EQ(TView2DFormProbe::cbMarkColor(*w)->Text(), "$0000FF") << "channel 0's default colour, red";
  TObjectMarkersData& first = *Settings(*w, 0).ObjectMarkersArray;
  first.Add(0, first.GetDefaultColor(), QStringLiteral("old"), 1, 1);
  const TColor old = first.GetObjectMarker(0)->GetColor();
  TView2DFormProbe::cbMarkColor(*w)->SetItemIndex(2);  // "$00FF00"
  // The handler is called by the test with the box as sender, after the new item is in place.
  w->cbMarkColorChange(TView2DFormProbe::cbMarkColor(*w));
  for (int i = 0; i < kChannelSlots; ++i) EXPECT_EQ(Settings(*w, i).ObjectMarkersArray->GetDefaultColor(), 0x00FF00);
  EXPECT_EQ(first.GetObjectMarker(0)->GetColor(), old);
  w->Free();
}

// The action follows the button that is down: 0 none, 1 add object, 2 delete, 3 add surface and 4
// add polyline. Button and action have to change together, so both are checked where a tool is
// released.
TEST_F(View2DMarkers, ToolButtonsChooseTheActionAndTheOtherToolsReleaseThem) {
  TView2DForm* w = env.Create(1);
  UserClick(*TView2DFormProbe::AddsurfaceMarkerToolButton(*w));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 3);
  UserClick(*TView2DFormProbe::AddObjectMarkerToolButton(*w));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 1);
  EXPECT_FALSE(TView2DFormProbe::AddsurfaceMarkerToolButton(*w)->Down());
  // A second click on a button that is down lets it up and returns to no action, so the group may
  // have no button down.
  UserClick(*TView2DFormProbe::AddObjectMarkerToolButton(*w));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 0);
  UserClick(*TView2DFormProbe::DelMarkerToolButton(*w));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 2);
  // The hand tool releases the add and delete buttons.
  UserClick(*TView2DFormProbe::HandSpeedButton(*w));
  EXPECT_FALSE(TView2DFormProbe::DelMarkerToolButton(*w)->Down());
  EXPECT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 0);
  // Leaving the Objects page releases every marker button.
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::MarkersTabSheet(*w));
  UserClick(*TView2DFormProbe::AddPoliLineToolButton(*w));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 4);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::OperationsTabSheet(*w));
  EXPECT_FALSE(TView2DFormProbe::AddPoliLineToolButton(*w)->Down());
  EXPECT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 0);
  w->Free();
}

// The panel starts collapsed with width 0, and a page change does not open it. Once
// ButtonPanelClick has opened it, the width belongs to the page: 463 for GPS and 270 for the
// markers.
TEST_F(View2DMarkers, AnOpenPageControlTakesThePagesWidth) {
  TView2DForm* w = env.Create(1);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::GPSTabSheet(*w));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*w)->Width(), 0);  // collapsed stays collapsed
  w->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*w));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*w)->Width(), 463);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::MarkersTabSheet(*w));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*w)->Width(), 270);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::GPSTabSheet(*w));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*w)->Width(), 463);
  // In simple mode only the simple page shows.
  env.shell.simpleMode = true;
  // The flag was set after the window was made, so it takes effect at the page change: asking for
  // PalTabSheet ends on SimpleTabSheet.
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::PalTabSheet(*w));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*w)->ActivePage(), TView2DFormProbe::SimpleTabSheet(*w));
  w->Free();
}

// Item 0 is drawn into a 40 by 20 rectangle whose middle is (20, 10). The probes at x = 3 and at y
// = 7 lie on the bars, while y = 3 lies above the vertical one.
TEST_F(View2DMarkers, TheDefaultColourBoxDrawsAPlusSignInTheItemsColour) {
  TView2DForm* w = env.Create(1);
  TComboBox& box = *TView2DFormProbe::cbMarkColor(*w);
  box.DrawItem(0, Rect(0, 0, 40, 20), {});
  TCanvas& canvas = *box.Canvas();
  EXPECT_EQ(canvas.Pixels(20, 10), clRed);  // the middle: both bars
  EXPECT_EQ(canvas.Pixels(3, 10), clRed);   // the horizontal bar
  EXPECT_EQ(canvas.Pixels(20, 7), clRed);   // the vertical bar
  EXPECT_NE(canvas.Pixels(3, 3), clRed);    // no outline
  EXPECT_NE(canvas.Pixels(20, 3), clRed);   // the vertical bar ends 6 pixels in
  w->Free();
}

// Adds a window whose traces do not start at 0, so a mix-up between a trace number and an index
// into the traces shows in the expected values.
class View2DFrames : public View2DMarkers {
protected:
  // One channel of traces 10 .. 210 placed by a 50 mm step with a start offset of 0.25 m.
  TView2DForm* Window() {
    TView2DForm* w = env.Create(1);
    T2Dview& store = *w->GetView2DByIndx(0);
    store.SetMinNumTraces(10);
    store.SetMaxNumTraces(210);
    TSettingData& s = *store.Settings();
    // With these values trace t lies (t - 10) * 0.05 m + 0.25 m along the profile, so trace 30 is
    // at 1.00 + 0.25 = 1.25 m.
    s.SetTopoType(ttWheel);
    s.SetWheelMult(1);
    s.SetWheelStep(50);
    s.SetStartXShift(25000);
    return w;
  }
  // A child below 0 selects the root itself, which shows the frame of the whole group; otherwise
  // the marker's own frame appears.
  void Select(TView2DForm& w, int root, int child) {
    TTreeView& tree = *w.GetObjectsTreeViewByIndx(0);
    TTreeNode* node = tree.Items()->Top(root);
    if (child >= 0) node = node->Item(child);
    tree.SetSelected(node);
  }
};

// A surface marker may stand on trace 210, an object marker at most on 209. One frame is shown at
// a time, so the surface frame is gone once the object marker is selected.
TEST_F(View2DFrames, TraceLimitsOfTheSurfaceAndTheObjectFrame) {
  TView2DForm* w = Window();
  Settings(*w, 0).SurfaceMarkersArray->Add(0, 30, QStringLiteral("S0"));
  Settings(*w, 0).ObjectMarkersArray->Add(0, clRed, QStringLiteral("M0"), 5, 30);
  w->PrepareObjectsTreeAll();
  Select(*w, 0, 0);
  auto* surface = w->ShownFrame<TSurfaceMarkerPropertyFrame>();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->TraceNumberDigitEdit->MinVal(), 10);
  EXPECT_EQ(surface->TraceNumberDigitEdit->MaxVal(), 210);
  EXPECT_EQ(surface->DistanceLabel->Caption(), "Distance on profile 1.25 m");
  Select(*w, 1, 0);
  EXPECT_EQ(w->ShownFrame<TSurfaceMarkerPropertyFrame>(), nullptr);
  auto* object = w->ShownFrame<TObjectMarkerPropertyFrame>();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->TraceNumberDigitEdit->MaxVal(), 209);
  EXPECT_EQ(object->NumSampleMarkDigitEdit->ValueInt(), 5);
  EXPECT_EQ(object->ColorPanel->Color(), clRed);
  // A drag beyond the range is held at the edit's limit.
  object->MoveNode(400, 7);
  // Trace 400 is cut to 209, and the cut value reaches the marker; sample 7 goes through
  // unchanged.
  EXPECT_EQ(Settings(*w, 0).ObjectMarkersArray->GetObjectMarker(0)->GetNumTrace(), 209);
  EXPECT_EQ(Settings(*w, 0).ObjectMarkersArray->GetObjectMarker(0)->GetNumSample(), 7);
  w->Free();
}

// The caption's extension decides: with .frn the 0.25 m offset is left out and 1.00 m remains.
// With .dezo it counts again, and the flip negates the whole sum, -(1.00 + 0.25) = -1.25 m.
TEST_F(View2DFrames, DistanceLeavesTheOffsetOutInAContainerAndIsNegativeWhenFlipped) {
  TView2DForm* w = Window();
  Settings(*w, 0).SurfaceMarkersArray->Add(0, 30, QStringLiteral("S0"));
  w->PrepareObjectsTreeAll();
  w->SetCaption(QStringLiteral("profile.frn"));
  Select(*w, 0, 0);
  EXPECT_EQ(w->ShownFrame<TSurfaceMarkerPropertyFrame>()->DistanceLabel->Caption(), "Distance on profile 1.00 m");
  w->SetCaption(QStringLiteral("profile.dezo"));
  Settings(*w, 0).SetWasFlip(true);
  // Leaving for the root and coming back makes it a new selection, so the frame is filled again
  // with the changed caption and flip.
  Select(*w, 0, -1);
  Select(*w, 0, 0);
  EXPECT_EQ(w->ShownFrame<TSurfaceMarkerPropertyFrame>()->DistanceLabel->Caption(), "Distance on profile -1.25 m");
  w->Free();
}

// The marker lies on trace 500, beyond the edit's limit of 209. The edit shows 209, but a change
// made while the frame is being filled must not count as the user's, or just looking at a marker
// would move it.
TEST_F(View2DFrames, FillingAFrameNeverWritesBackAlsoWhenAnEditClamps) {
  TView2DForm* w = Window();
  TObjectMarkersData& marks = *Settings(*w, 0).ObjectMarkersArray;
  marks.Add(0, clRed, QStringLiteral("far"), 9000, 500);
  w->PrepareObjectsTreeAll();
  w->GetView2DByIndx(0)->SetNeedForSave(false);
  Settings(*w, 0).SetNeedForSave(false);
  Select(*w, 1, 0);
  auto* frame = w->ShownFrame<TObjectMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->TraceNumberDigitEdit->ValueInt(), 209);
  EXPECT_EQ(marks.GetObjectMarker(0)->GetNumTrace(), 500);
  EXPECT_EQ(marks.GetObjectMarker(0)->GetNumSample(), 9000);
  EXPECT_FALSE(w->GetView2DByIndx(0)->GetNeedForSave());
  // A typed comment goes into the marker and its node.
  frame->CommentEdit->SetText(QStringLiteral("pipe"));
  EXPECT_EQ(marks.GetObjectMarker(0)->GetComment(), "pipe");
  EXPECT_EQ(w->GetObjectsTreeViewByIndx(0)->Selected()->Text(), "pipe");
  w->Free();
}

// SelectDownNode is -1 until a node is chosen, and without one there is no position to edit. After
// SetSelectDownNode has taken over the node in SelectNode, UpdateParameters shows the group with
// that node's trace, 20.
TEST_F(View2DFrames, APolylineWithoutAShownNodeHidesItsPosition) {
  TView2DForm* w = Window();
  TPolyLineMarkersData& line = *Settings(*w, 0).PolyLineMarkersArray->AddPolyLine(0x00FF00, QStringLiteral("1"));
  // The first argument is the index after which the node goes, so -1 puts it at the front; trace
  // and sample follow.
  line.AddMark(-1, 20, 4);
  line.SetWeight(3);
  w->PrepareObjectsTreeAll();
  Select(*w, 2, 0);
  auto* frame = w->ShownFrame<TPolyLineMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->SelectDownNode, -1);
  EXPECT_FALSE(frame->PositionGroup->Visible());
  EXPECT_EQ(frame->SizePenComboBox->ItemIndex(), 3);
  EXPECT_EQ(frame->PenComboBox->ItemIndex(), 2);
  EXPECT_EQ(frame->PenComboBox->Count(), marker_texts::kMarkColorCount);
  frame->SelectNode = 0;
  frame->SetSelectDownNode();
  frame->UpdateParameters(&line);
  EXPECT_TRUE(frame->PositionGroup->Visible());
  EXPECT_EQ(frame->TraceNumberDigitEdit->ValueInt(), 20);
  // A nil polyline hides it and leaves the frame without repainting.
  frame->UpdateParameters(nullptr);
  EXPECT_FALSE(frame->PositionGroup->Visible());
  EXPECT_FALSE(frame->NeedRepaint);
  w->Free();
}

// A polyline or a default colour chosen in the planning program keeps its colour
// in the boxes here: every colour that program offers is an item of both.
TEST_F(View2DFrames, EveryColourOfThePlanningProgramIsInBothColourBoxes) {
  TView2DForm* w = Window();
  TPolyLineMarkersData& line = *Settings(*w, 0).PolyLineMarkersArray->AddPolyLine(0x00FF00, QStringLiteral("1"));
  line.AddMark(-1, 20, 4);
  w->PrepareObjectsTreeAll();
  Select(*w, 2, 0);
  auto* frame = w->ShownFrame<TPolyLineMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  for (const QString& item : marker_colours::PlanMarkColorItems()) {
    // An item is a dollar sign and hexadecimal digits: mid(1) drops the sign and base 16 reads the
    // rest.
    const TColor colour = static_cast<TColor>(item.mid(1).toUInt(nullptr, 16));
    line.SetMarkColor(colour);
    frame->UpdateParameters(&line);
    EXPECT_EQ(frame->PenComboBox->Text(), item);
    EXPECT_TRUE(w->SelectMarkColor(colour)) << item.toStdString();
    EXPECT_EQ(TView2DFormProbe::cbMarkColor(*w)->Text(), item);
  }
  w->Free();
}

// The two groups differ: hiding surface markers also hides the box for their comments, but the
// polyline frame keeps that box visible even when polylines are off.
TEST_F(View2DFrames, GroupFramesSwitchVisibilityAndHideTheCommentsBox) {
  TView2DForm* w = Window();
  w->PrepareObjectsTreeAll();
  Select(*w, 0, -1);
  auto* frame = w->ShownFrame<TSurfaceMarkersFrame>();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->VisibleCheckBox->Checked());
  EXPECT_TRUE(frame->ShowCommentsCheckBox->Visible());
  frame->VisibleCheckBox->SetChecked(false);
  frame->VisibleCheckBox->OnClick(frame->VisibleCheckBox);
  EXPECT_FALSE(TView2DFormProbe::Markers(*w).ShowSurfaceMarkers);
  EXPECT_FALSE(frame->ShowCommentsCheckBox->Visible());
  Select(*w, 2, -1);
  auto* poly = w->ShownFrame<TPolyLineMarkersFrame>();
  ASSERT_NE(poly, nullptr);
  TView2DFormProbe::Markers(*w).ShowPolyLineMarkers = false;
  poly->UpdateParameters();
  EXPECT_TRUE(poly->ShowCommentsCheckBox->Visible());
  w->Free();
}

}  // namespace view2d_markers_test
