// The marker panels of a real project window: what an object, surface or
// polyline panel shows of its marker, and what the user's edits, the colour
// dialog and the strip tools' calls do to the marker, the tree and the lines.

#include "plan/marker_frames.h"

#include "plan/plan_resources.h"
#include "plan/project_tree.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "profiledata/marker_colours.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/nmea.h"
#include "profiledata/polyline_markers.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"

#include <gtest/gtest.h>

#include <memory>


namespace marker_frames_test {

const QString kFix1 = QStringLiteral("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
const QString kFix2 = QStringLiteral("$GPGGA,123520,4907.500,N,01231.500,E,1,08,0.9,545.4,M,46.9,M,,*47");

// A profile of 1000 traces of 10 mm, 64 samples of 77.5 / 64 ns, time zero at
// sample 14, 0.12 m/ns; one object marker at trace 300, sample 20, one surface
// marker at trace 200 and one polyline of two nodes. With NMEA lines for traces
// 10 and 50 it is a GPS profile.
record_fixtures::TRecordFields MarkedFields(uint8_t topoType, bool nmea) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(64);
  f.topoType = topoType;
  f.objects = {{300, 20, QStringLiteral("void"), 0x0000FF, 0, 0}};
  f.surface = {{200, QStringLiteral("kerb"), 0}};
  f.polylines = {{0x123456, 3, QStringLiteral("layer"), {{10, 5}, {20, 9}}}};
  f.nmea = nmea ? (QStringLiteral("10=") + kFix1 + QStringLiteral("\r\n50=") + kFix2).toLatin1() : QByteArray();
  return f;
}

// A new value typed over the whole text of a numeric edit, confirmed with Enter.
void TypeValue(TDigitEdit& edit, int value) {
  edit.SelectAll();
  SendText(edit, QString::number(value) + u'\r');
}

class MarkerPanels : public ::testing::Test {
protected:
  void SetUp() override {
    TDialogScript::Reset();
    RegisterMarkerPanels();
  }
  void TearDown() override {
    TDialogScript::Reset();
    for (TPanelKind kind : {TPanelKind::ObjMarker, TPanelKind::SurfMarker, TPanelKind::PolyLineMarker})
      RegisterPanelMaker(kind, nullptr);
  }

  // deviceX: the device's offset along the profile (1e-5 m).
  TProfile* AddProfile(uint8_t topoType, int32_t deviceX = 0, bool nmea = false) {
    record_fixtures::TRecordFields f = MarkedFields(topoType, nmea);
    f.x = deviceX;
    TProfile* p = env.Add(f, QStringLiteral("p%1.dezo").arg(env.site->ProfilesCount()));
    env.project->SetSelectedSiteIndex(0);
    env.site->SelectedProfileIndex = env.site->ProfilesCount() - 1;
    env.form->CreatePrjTreeView(nullptr);
    return p;
  }
  // The tree node of marker `index` of `kind` of profile `profile`.
  TTreeNode* MarkerNode(int32_t kind, int32_t profile, int32_t index) {
    TTreeNodes& nodes = *FormProbe(*env.form).PrjTreeView->Items();
    for (int i = 0; i < nodes.Count(); ++i) {
      TTreeNode* node = nodes.Item(i);
      const TPrjNodeData* d = env.form->NodeData(node);
      if (d && d->Kind == kind && d->Index == index && node->Parent() && node->Parent()->Index() == profile)
        return node;
    }
    return nullptr;
  }
  // The window shown at a size that lays the selected profile's strip out at
  // full zoom, so that the mouse reaches its traces and samples.
  void ShowStrips() {
    env.frame->SetBounds(0, 0, 1200, 800);
    env.frame->Show();
    env.form->SetBounds(0, 0, 1150, 720);
    FormProbe(*env.form).LeftPanel->SetWidth(240);
    FormProbe(*env.form).ChartPanel->SetWidth(330);
    env.form->Show();
    for (TProfile* p : env.site->Profiles()) {
      p->ComputeScaleFactors();
      // A mid-grey radargram of a pixel per trace and sample.
      auto picture = std::make_unique<TBitmap>();
      picture->SetPixelFormat(pf24bit);
      picture->SetSize(1000, 64);
      picture->Canvas()->Brush()->SetColor(0x909090);
      picture->Canvas()->FillRect(Rect(0, 0, 1000, 64));
      p->Settings()->Bmp = std::move(picture);
      p->Strip().SetRealResizeBMP(true);
    }
    env.site->SetEtalonParamProfile(0);
    env.form->AfterChangeZoom(9);
    env.form->ChangeSelected(0, env.site->SelectedProfileIndex);
    env.form->ResizeAllAxis();
    Application->ProcessMessages();
  }
  template <class Panel>
  Panel* Shown() {
    return dynamic_cast<Panel*>(env.form->CurPanel());
  }
  TPropertyMarkerFrame* ShowObject(int32_t profile = 0, int32_t marker = 0) {
    env.form->ShowObjMarkerPanel(0, profile, MarkerNode(nkObjMarker, profile, marker), marker);
    return Shown<TPropertyMarkerFrame>();
  }
  TPropertySurfMarkerFrame* ShowSurface(int32_t profile = 0, int32_t marker = 0) {
    env.form->ShowSurfMarkerPanel(0, profile, MarkerNode(nkSurfMarker, profile, marker), marker);
    return Shown<TPropertySurfMarkerFrame>();
  }
  TPropertyPolyLineMarkerFrame* ShowPolyLine(int32_t profile = 0, int32_t polyline = 0) {
    env.form->ShowPolyLinePanel(0, profile, MarkerNode(nkPolyLine, profile, polyline), polyline);
    return Shown<TPropertyPolyLineMarkerFrame>();
  }
  static std::vector<TPoint> Nodes(const TProfile& p, int polyline = 0) {
    return p.Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(polyline)->Nodes();
  }

  plan_env::TProjectFormEnv env;
};

// An object marker on a wheel profile: its distance with the device offset, its
// depth and time; a trace or sample typed moves it and refills the lines; the
// colour dialog recolours it and its tree icon.
TEST_F(MarkerPanels, ObjectMarkerOnAWheelProfile) {
  TProfile* p = AddProfile(ttWheel, 50000);  // the device 0.5 m along the profile
  TPropertyMarkerFrame* panel = ShowObject();
  ASSERT_NE(panel, nullptr);
  TObjectMarker* marker = p->Settings()->ObjectMarkersArray->GetObjectMarker(0);
  EXPECT_EQ(panel->curMarker, marker);
  EXPECT_EQ(panel->DistanceLabel->Caption(), "Distance on profile 3.50 m");
  EXPECT_EQ(panel->DepthLabel->Caption(), "Depth 0.44 m");
  EXPECT_EQ(panel->TimeWindowLabel->Caption(), "Time 24.22 ns");
  EXPECT_EQ(panel->TraceNumberDigitEdit->ValueInt(), 300);
  EXPECT_EQ(panel->NumSampleMarkDigitEdit->ValueInt(), 20);
  EXPECT_EQ(panel->NumSampleMarkDigitEdit->MaxVal(), 64);
  EXPECT_EQ(panel->CommentEdit->Text(), "void");
  EXPECT_EQ(panel->ColorPanel->Color(), TColor{0x0000FF});
  EXPECT_EQ(panel->ColorLabel->Caption(), "Color:");

  TypeValue(*panel->TraceNumberDigitEdit, 450);
  EXPECT_EQ(marker->GetNumTrace(), 450);
  EXPECT_EQ(panel->DistanceLabel->Caption(), "Distance on profile 5.00 m");
  TypeValue(*panel->NumSampleMarkDigitEdit, 30);
  EXPECT_EQ(marker->GetNumSample(), 30);
  EXPECT_EQ(panel->DepthLabel->Caption(), "Depth 1.16 m");
  EXPECT_EQ(panel->TimeWindowLabel->Caption(), "Time 36.33 ns");

  TDialogScript::QueueColor(TColor{0x00FF00});
  panel->ColorPanel->Click();
  EXPECT_EQ(marker->GetColor(), TColor{0x00FF00});
  EXPECT_EQ(panel->ColorPanel->Color(), TColor{0x00FF00});
  TTreeNode* node = MarkerNode(nkObjMarker, 0, 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->ImageIndex(), env.form->GetIconsTree(0x00FF00, 3, 1));
  EXPECT_NE(node->ImageIndex(), env.form->GetIconsTree(0x0000FF, 3, 1));

  // A cancelled dialog changes nothing.
  TDialogScript::QueueColor(std::nullopt);
  panel->ColorPanel->Click();
  EXPECT_EQ(marker->GetColor(), TColor{0x00FF00});

  // On a GPS profile the distance at opening leaves the device offset to the track.
  TProfile* gps = AddProfile(ttWheel, 50000, true);
  ASSERT_TRUE(gps->isGPS());
  TPropertyMarkerFrame* gpsPanel = ShowObject(1);
  ASSERT_NE(gpsPanel, nullptr);
  EXPECT_EQ(gpsPanel->DistanceLabel->Caption(), "Distance on profile 3.00 m");

  // The window finds the panel's marker for the strip tools.
  TMarkerPanelSelection shown;
  ASSERT_TRUE(env.form->ShownMarkerPanel(shown));
  EXPECT_EQ(shown.Kind, tmObject);
  EXPECT_EQ(shown.indxProfile, 1);
  EXPECT_EQ(shown.NumMarker, 0);
}

// A comment typed letter by letter renames the tree node after every letter; the
// marker keeps at most 255 characters.
TEST_F(MarkerPanels, ACommentTypedLetterByLetterRenamesTheNode) {
  AddProfile(ttWheel);
  for (int kind : {nkObjMarker, nkSurfMarker, nkPolyLine}) {
    TMarkerPanelBase* panel = kind == nkObjMarker    ? static_cast<TMarkerPanelBase*>(ShowObject())
                              : kind == nkSurfMarker ? static_cast<TMarkerPanelBase*>(ShowSurface())
                                                     : static_cast<TMarkerPanelBase*>(ShowPolyLine());
    ASSERT_NE(panel, nullptr) << kind;
    TTreeNode* node = MarkerNode(kind, 0, 0);
    ASSERT_NE(node, nullptr) << kind;
    panel->CommentEdit->SelectAll();
    QString typed;
    for (QChar c : QStringLiteral("pipe")) {
      SendText(*panel->CommentEdit, QString(c));
      typed += c;
      EXPECT_EQ(node->Text(), typed) << kind;
    }
    const QString tooLong(300, u'x');
    panel->CommentEdit->SetText(tooLong);
    EXPECT_EQ(node->Text(), tooLong.left(255)) << kind;
  }
  const TSettingData& s = *env.site->Profile(0)->Settings();
  EXPECT_EQ(s.ObjectMarkersArray->GetObjectMarker(0)->GetComment(), QString(255, u'x'));
  EXPECT_EQ(s.SurfaceMarkersArray->GetSurfaceMarker(0)->GetComment(), QString(255, u'x'));
  EXPECT_EQ(s.PolyLineMarkersArray->GetPolyLineMarkersArray(0)->GetComment(), QString(255, u'x'));
}

// The distance line of a surface marker by the channel's topo device: at init
// (blank for none and GPS), after a typed trace (wheel and 3) and after a drag
// (wheel, 3 and 11). An object marker shows it after either for wheel, 3 and 11.
TEST_F(MarkerPanels, DistanceLinesFollowTheTopoDevice) {
  struct Case {
    uint8_t topo;
    bool atInit, surfaceEdit, surfaceDrag, objectMove;
  };
  const Case cases[] = {
      {ttNil, false, false, false, false}, {ttWheel, true, true, true, true}, {ttGPS, false, false, false, false},
      {3, true, true, true, true},         {4, true, false, false, false},    {11, true, false, true, true},
  };
  for (const Case& c : cases) {
    TProfile* p = AddProfile(c.topo);
    const int32_t index = env.site->ProfilesCount() - 1;
    TPropertySurfMarkerFrame* surface = ShowSurface(index);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->MarkerNameLabel->Caption(), "Surface Marker 1");
    EXPECT_FALSE(surface->MarkerNameLabel->Visible());
    EXPECT_EQ(surface->DistanceLabel->Caption(), c.atInit ? "Distance on profile 2.00 m" : "") << int{c.topo};
    TypeValue(*surface->TraceNumberDigitEdit, 250);
    EXPECT_EQ(p->Settings()->SurfaceMarkersArray->GetSurfaceMarker(0)->GetNumTrace(), 250);
    EXPECT_EQ(surface->DistanceLabel->Caption(), c.surfaceEdit ? "Distance on profile 2.50 m" : "") << int{c.topo};
    surface->MoveNode(260, 7);
    EXPECT_EQ(surface->TraceNumberDigitEdit->ValueInt(), 260);
    EXPECT_EQ(surface->DistanceLabel->Caption(), c.surfaceDrag ? "Distance on profile 2.60 m" : "") << int{c.topo};

    TPropertyMarkerFrame* object = ShowObject(index);
    ASSERT_NE(object, nullptr);
    object->MoveNode(310, 25);
    EXPECT_EQ(p->Settings()->ObjectMarkersArray->GetObjectMarker(0)->GetNumTrace(), 310);
    EXPECT_EQ(p->Settings()->ObjectMarkersArray->GetObjectMarker(0)->GetNumSample(), 25);
    EXPECT_EQ(object->NumSampleMarkDigitEdit->ValueInt(), 25);
    EXPECT_EQ(object->DistanceLabel->Caption(), c.objectMove ? "Distance on profile 3.10 m" : "") << int{c.topo};
  }
}

// A marker index outside the list, a site or profile that is not there, or a
// profile deleted while its panel is shown: nothing is filled and edits change
// nothing.
TEST_F(MarkerPanels, AMarkerThatIsNotThereLeavesThePanelUnfilled) {
  AddProfile(ttWheel);
  struct Target {
    int32_t site, profile, marker;
  };
  for (const Target t : {Target{0, 0, 1}, Target{0, 0, -1}, Target{0, 5, 0}, Target{3, 0, 0}, Target{-1, -1, 0}}) {
    auto* object = new TPropertyMarkerFrame(env.form);
    object->init(t.site, t.profile, nullptr, t.marker);
    EXPECT_EQ(object->curMarker, nullptr);
    EXPECT_TRUE(object->CommentEdit->Text().isEmpty());
    EXPECT_TRUE(object->DistanceLabel->Caption().isEmpty());
    object->CommentEdit->SetText(QStringLiteral("edited"));
    auto* surface = new TPropertySurfMarkerFrame(env.form);
    surface->init(t.site, t.profile, nullptr, t.marker);
    EXPECT_EQ(surface->curMarker, nullptr);
    EXPECT_TRUE(surface->CommentEdit->Text().isEmpty());
    auto* polyline = new TPropertyPolyLineMarkerFrame(env.form);
    polyline->init(t.site, t.profile, nullptr, t.marker);
    EXPECT_EQ(polyline->SelectPolyLineMarkersData(), nullptr);
    polyline->AddNode(1, 1);
    object->Free();
    surface->Free();
    polyline->Free();
  }
  EXPECT_EQ(env.site->Profile(0)->Settings()->ObjectMarkersArray->GetObjectMarker(0)->GetComment(), "void");
  EXPECT_EQ(Nodes(*env.site->Profile(0)).size(), 2u);

  // The profile goes while its panels are shown.
  auto* object = new TPropertyMarkerFrame(env.form);
  object->init(0, 0, nullptr, 0);
  auto* polyline = new TPropertyPolyLineMarkerFrame(env.form);
  polyline->init(0, 0, nullptr, 0);
  ASSERT_NE(object->curMarker, nullptr);
  ASSERT_NE(polyline->SelectPolyLineMarkersData(), nullptr);
  env.site->DelProfiles(0);
  ASSERT_EQ(env.site->ProfilesCount(), 0);
  object->CommentEdit->SetText(QStringLiteral("after"));
  TypeValue(*object->TraceNumberDigitEdit, 5);
  object->MoveNode(7, 7);
  TDialogScript::QueueColor(TColor{0x00FF00});
  object->ColorPanelClick(nullptr);
  EXPECT_EQ(TDialogScript::Pending(), 1) << "no colour dialog for a marker that is gone";
  TDialogScript::Reset();
  EXPECT_EQ(polyline->SelectPolyLineMarkersData(), nullptr);
  polyline->AddNode(1, 1);
  polyline->MovePolyLine(1, 1);
  polyline->CommentEdit->SetText(QStringLiteral("after"));
  object->Free();
  polyline->Free();
}

TEST_F(MarkerPanels, PolyLineColourItemsAndWidth) {
  TProfile* p = AddProfile(ttWheel);
  TPropertyPolyLineMarkerFrame* panel = ShowPolyLine();
  ASSERT_NE(panel, nullptr);
  TPolyLineMarkersData* data = p->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(0);
  EXPECT_EQ(panel->SelectPolyLineMarkersData(), data);
  EXPECT_EQ(env.form->PolyLinePanel(), panel);
  // The window's marker colours, one table.
  EXPECT_EQ(panel->PenComboBox->Items(), FormProbe(*env.form).cbMarkColor->Items());
  // 0x123456 is not in the list: the first entry.
  EXPECT_EQ(panel->PenComboBox->ItemIndex(), 0);
  EXPECT_EQ(panel->SizePenComboBox->ItemIndex(), 3);
  EXPECT_EQ(panel->SizePenComboBox->Count(), 12);
  EXPECT_FALSE(panel->StartMarkerGroupBox->Visible()) << "no node selected";

  data->SetMarkColor(0xFF0000);
  panel->UpdateParameters(data);
  EXPECT_EQ(panel->PenComboBox->ItemIndex(), 2);  // "$FF0000"
  EXPECT_EQ(TPropertyPolyLineMarkerFrame::GetIndxCombo({"$000001", "$0000FF", "$0000FF"}, 0xFF), 1);
  EXPECT_EQ(TPropertyPolyLineMarkerFrame::GetIndxCombo({"$000001", "none"}, 0x123), 0);

  panel->PenComboBox->SetItemIndex(3);  // "$00FF00"
  panel->PenComboBox->OnChange(panel->PenComboBox);
  EXPECT_EQ(data->GetMarkColor(), TColor{0x00FF00});
  panel->SizePenComboBox->SetItemIndex(7);
  panel->SizePenComboBox->OnChange(panel->SizePenComboBox);
  EXPECT_EQ(data->GetWeight(), 7);

  // Each item is its colour's line across the row.
  const TRect row = Rect(0, 0, 80, 16);
  panel->PenComboBox->DrawItem(1, row, TOwnerDrawState{});
  TBitmap surface;
  surface.Assign(panel->PenComboBox->Surface());
  EXPECT_EQ(surface.Canvas()->Pixels(40, 8), TColor{0x0000FF});
  EXPECT_EQ(surface.Canvas()->Pixels(40, 4), surface.Canvas()->Pixels(1, 8));
}

// A polyline coloured in the acquisition program keeps its colour in the pen box:
// every colour that program offers is an item here.
TEST_F(MarkerPanels, EveryColourOfTheAcquisitionProgramIsInThePenBox) {
  TProfile* p = AddProfile(ttWheel);
  TPropertyPolyLineMarkerFrame* panel = ShowPolyLine();
  ASSERT_NE(panel, nullptr);
  TPolyLineMarkersData* data = p->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(0);
  for (const QString& item : marker_colours::MarkColorItems()) {
    data->SetMarkColor(static_cast<TColor>(item.mid(1).toUInt(nullptr, 16)));
    panel->UpdateParameters(data);
    EXPECT_EQ(panel->PenComboBox->Text(), item);
  }
}

// Nodes added, deleted, dragged and moved through the panel, as the strip tools
// call it.
TEST_F(MarkerPanels, PolyLineNodeOperations) {
  TProfile* p = AddProfile(ttWheel);
  TPropertyPolyLineMarkerFrame* panel = ShowPolyLine();
  ASSERT_NE(panel, nullptr);
  TSettingData& settings = *p->Settings();
  using Nodes_t = std::vector<TPoint>;

  // None selected: the node goes after the last one and is selected.
  ASSERT_EQ(panel->SelectNode(), -1);
  panel->AddNode(30, 12);
  EXPECT_EQ(Nodes(*p), (Nodes_t{{10, 5}, {20, 9}, {30, 12}}));
  EXPECT_EQ(panel->SelectNode(), 2);
  EXPECT_EQ(panel->SelectDownNode(), 2);
  // After a selected node.
  panel->SetSelectNode(0);
  panel->AddNode(15, 7);
  EXPECT_EQ(Nodes(*p), (Nodes_t{{10, 5}, {15, 7}, {20, 9}, {30, 12}}));
  EXPECT_EQ(panel->SelectNode(), 1);

  // Near means closer than 10 in traces and samples from the node taken on the button press.
  panel->SetSelectNode(0);
  panel->SetSelectDownNode();
  EXPECT_FALSE(panel->isSelectNodeNearAtCursor(16, 13));  // (6, 8): exactly 10
  EXPECT_TRUE(panel->isSelectNodeNearAtCursor(16, 12));   // (6, 7)
  EXPECT_TRUE(panel->isSelectNodeNearAtCursor(4, -2));
  panel->SetSelectNode(-1);
  panel->SetSelectDownNode();
  EXPECT_FALSE(panel->isSelectNodeNearAtCursor(10, 5));

  // The hit test selects what is under the cursor.
  panel->GetRegimeCursor(20, 9);
  EXPECT_EQ(panel->PolyLineButtonIndex(), 1);
  EXPECT_EQ(panel->SelectNode(), 2);
  panel->MoveNode(22, 10);
  EXPECT_EQ(Nodes(*p)[2], (TPoint{22, 10}));
  panel->SetSelectNode(-1);
  panel->MoveNode(40, 1);  // none selected: the last node
  EXPECT_EQ(Nodes(*p)[3], (TPoint{40, 1}));

  settings.SetNeedForSave(false);
  p->D2view->SetNeedForSave(false);
  const Nodes_t before = Nodes(*p);
  panel->MovePolyLine(0, 0);
  EXPECT_EQ(Nodes(*p), before);
  EXPECT_FALSE(p->D2view->GetNeedForSave());
  panel->MovePolyLine(3, -2);
  Nodes_t moved = before;
  for (TPoint& n : moved) n = TPoint{n.X + 3, n.Y - 2};
  EXPECT_EQ(Nodes(*p), moved);
  EXPECT_TRUE(p->D2view->GetNeedForSave());

  // None selected: the last node goes; else the selected one.
  panel->DelNode(0, 0);
  EXPECT_EQ(Nodes(*p), (Nodes_t{moved[0], moved[1], moved[2]}));
  panel->SetSelectNode(0);
  panel->DelNode(999, 999);
  EXPECT_EQ(Nodes(*p), (Nodes_t{moved[1], moved[2]}));
}

// The selected node's lines: trace and sample, distance, depth, time and the
// NMEA line of its trace or of the nearest one; a trace typed moves the node.
TEST_F(MarkerPanels, PolyLineSelectedNodeShowsItsPosition) {
  TProfile* p = AddProfile(ttWheel, 0, true);
  TPropertyPolyLineMarkerFrame* panel = ShowPolyLine();
  ASSERT_NE(panel, nullptr);
  TPolyLineMarkersData* data = p->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(0);
  panel->SetSelectNode(0);
  panel->SetSelectDownNode();
  panel->UpdateParameters(data);
  EXPECT_TRUE(panel->StartMarkerGroupBox->Visible());
  EXPECT_EQ(panel->StartMarkerGroupBox->Caption(), "Position select node");
  EXPECT_EQ(panel->TraceNumberDigitEdit->ValueInt(), 10);
  EXPECT_EQ(panel->NumSampleMarkDigitEdit->ValueInt(), 5);
  EXPECT_EQ(panel->DistanceLabel->Caption(), "Distance on profile 0.10 m");
  EXPECT_EQ(panel->TimeWindowLabel->Caption(), "Time 6.05 ns");
  EXPECT_FALSE(panel->DepthLabel->Caption().isEmpty());
  EXPECT_EQ(panel->GPSLabel->Caption(), NmeaToLatLonText(kFix1));
  EXPECT_FALSE(panel->GPSLabel->Caption().isEmpty());

  TypeValue(*panel->TraceNumberDigitEdit, 45);
  EXPECT_EQ(Nodes(*p)[0], (TPoint{45, 5}));
  EXPECT_EQ(panel->DistanceLabel->Caption(), "Distance on profile 0.45 m");
  EXPECT_EQ(panel->GPSLabel->Caption(), NmeaToLatLonText(kFix2)) << "the nearest line's";
  TypeValue(*panel->NumSampleMarkDigitEdit, -3);
  EXPECT_EQ(Nodes(*p)[0], (TPoint{45, -3}));

  panel->UpdateParameters(nullptr);
  EXPECT_FALSE(panel->StartMarkerGroupBox->Visible());
}

// The strip mouse tools with the real panels: the select tool grabs an object
// marker on its strip, and the drag moves it while the panel's edits follow.
TEST_F(MarkerPanels, DraggingAnObjectMarkerOnTheStripMovesItAndThePanelFollows) {
  TProfile* p = AddProfile(ttWheel);
  ShowStrips();
  FormProbe(*env.form).SelectToolButton->Click();
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  p->GetXYscreenForTraceSample(300, 20, x0, y0);
  p->GetXYscreenForTraceSample(400, 30, x1, y1);
  SendMouse(*FormProbe(*env.form).PB, maPress, mbLeft, true, false, x0, y0);
  TPropertyMarkerFrame* panel = Shown<TPropertyMarkerFrame>();
  ASSERT_NE(panel, nullptr) << "the press picks the marker and shows its panel";
  SendMouse(*FormProbe(*env.form).PB, maMove, mbLeft, true, false, x1, y1);
  SendMouse(*FormProbe(*env.form).PB, maRelease, mbLeft, false, false, x1, y1);
  const TObjectMarker* marker = p->Settings()->ObjectMarkersArray->GetObjectMarker(0);
  EXPECT_NEAR(marker->GetNumTrace(), 400, 2);
  EXPECT_NEAR(marker->GetNumSample(), 30, 2);
  EXPECT_EQ(panel->TraceNumberDigitEdit->ValueInt(), marker->GetNumTrace());
  EXPECT_EQ(panel->NumSampleMarkDigitEdit->ValueInt(), marker->GetNumSample());
  TypeValue(*panel->TraceNumberDigitEdit, 500);
  EXPECT_EQ(marker->GetNumTrace(), 500);
}

// The add-polyline tool on a polyline segment inserts a node there, and the
// polyline panel shows that node selected.
TEST_F(MarkerPanels, ThePolyLineToolAddsANodeThePanelShowsSelected) {
  TProfile* p = AddProfile(ttWheel);
  ShowStrips();
  TPropertyPolyLineMarkerFrame* panel = ShowPolyLine();
  ASSERT_NE(panel, nullptr);
  SendMouse(*FormProbe(*env.form).AddPolyLineToolButton, maPress, mbLeft, true, false, 4, 4);
  SendMouse(*FormProbe(*env.form).AddPolyLineToolButton, maRelease, mbLeft, false, false, 4, 4);
  ASSERT_EQ(FormProbe(*env.form).State.TpCursorAction, 4) << "the add-polyline tool";
  int32_t x = 0, y = 0;
  p->GetXYscreenForTraceSample(15, 7, x, y);  // on the segment (10, 5) - (20, 9)
  SendMouse(*FormProbe(*env.form).PB, maPress, mbLeft, true, false, x, y);
  SendMouse(*FormProbe(*env.form).PB, maRelease, mbLeft, false, false, x, y);
  ASSERT_EQ(Nodes(*p).size(), 3u);
  EXPECT_EQ(panel->SelectNode(), 1);
  EXPECT_TRUE(panel->StartMarkerGroupBox->Visible());
  EXPECT_EQ(panel->TraceNumberDigitEdit->ValueInt(), Nodes(*p)[1].X);
}

}  // namespace marker_frames_test
