// The property frames of the Objects page (marker_frames.h).

#include "radargram/marker_frames.h"

#include "platform/rtl/paths.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "radargram/marker_texts.h"
#include "radargram/mouse_arithmetic.h"

namespace {

namespace mt = marker_texts;

// The polyline frame's own limits of its position edits.
constexpr int kPolyTraceLimit = 50000;
// Applied with both signs, like the trace limit: the sample edit runs from -500 to 500 whatever
// the length of the channel's traces.
constexpr int kPolySampleLimit = 500;
// The number of entries in the width list, not the largest width: the entries run from 0 to 11.
constexpr int kPenWidths = 12;

// The owner governs the label's lifetime, while the parent is the control it is shown in and top
// is measured from; the two differ for labels inside a group box.
TLabel* NewLabel(TComponent* owner, TWinControl* parent, int top, const QString& caption = QString()) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(8, top, 230, 16);
  label->SetCaption(caption);
  return label;
}

// Whole numbers only, but with a sign, since the polyline frame lets positions go below 0. No
// range is set here: each frame has to set its own minimum and maximum.
TDigitEdit* NewIntEdit(TComponent* owner, TWinControl* parent, int top, const QString& hint) {
  auto* edit = new TDigitEdit(owner);
  edit->SetParent(parent);
  edit->SetBounds(8, top, 100, 22);
  edit->SetAvailableDecimal(false);
  edit->SetAvailableSign(true);
  edit->SetStep(1);
  edit->SetHint(hint);
  return edit;
}


}  // namespace

// ---- Base ------------------------------------------------------------------------------------

TMarkerFrame::TMarkerFrame(IMarkerFrameWindow& window, TMarkerFrameKind kind) : TCustomFrame(window.FrameOwner()), window_(window), kind_(kind) {
  SetBounds(0, 0, 250, 100);
}

// Asked of the window on each call and not kept, so edits and repaints go to the channel the
// window reports at that moment.
int TMarkerFrame::Channel() const { return window_.MarkerChannel(); }
// Can be null, so callers test the result before they read settings or trace numbers from it.
T2Dview* TMarkerFrame::Store() const { return window_.MarkerStore(Channel()); }

// ---- Group frames ------------------------------------------------------------------------------

TMarkerGroupFrame::TMarkerGroupFrame(IMarkerFrameWindow& window, TMarkerFrameKind kind) : TMarkerFrame(window, kind) {
  // Indexed directly by kind, so the order of the titles has to match the values of the three
  // group kinds in TMarkerFrameKind, which must be 0, 1 and 2.
  static const TResourceString titles[] = {SSurfaceMarkersTitle, SObjectMarkersTitle, SPolyLineMarkersTitle};
  TitleLabel = NewLabel(this, this, 4, LoadResString(titles[kind]));
  VisibleCheckBox = new TCheckBox(this);
  VisibleCheckBox->SetParent(this);
  VisibleCheckBox->SetBounds(8, 26, 200, 20);
  VisibleCheckBox->SetCaption(LoadResString(SVisibleBox));
  VisibleCheckBox->OnClick = [this](TObject*) { BoxClick(false); };
  ShowCommentsCheckBox = new TCheckBox(this);
  ShowCommentsCheckBox->SetParent(this);
  ShowCommentsCheckBox->SetBounds(8, 50, 200, 20);
  ShowCommentsCheckBox->SetCaption(LoadResString(SShowCommentsBox));
  ShowCommentsCheckBox->OnClick = [this](TObject*) { BoxClick(true); };
  SetHeight(76);
}

// Returns a reference into the window's own switches, so BoxClick can assign through it and
// UpdateParameters can read through it without the frame holding a copy. A kind that is neither
// the surface nor the object group ends up at the polyline switch.
bool& TMarkerGroupFrame::VisibleSwitch() const {
  switch (Kind()) {
    case mfSurfaceGroup:
      return window_.MarkerSwitches().ShowSurfaceMarkers;
    case mfObjectGroup:
      return window_.MarkerSwitches().ShowObjectMarkers;
    default:
      return window_.MarkerSwitches().ShowPolyLineMarkers;
  }
}

// The counterpart of VisibleSwitch for the comment texts, with the same fallback to polylines; a
// new group kind needs a case in both.
bool& TMarkerGroupFrame::CommentsSwitch() const {
  switch (Kind()) {
    case mfSurfaceGroup:
      return window_.MarkerSwitches().ShowComentsSurfaceMarkers;
    case mfObjectGroup:
      return window_.MarkerSwitches().ShowComentsObjectMarkers;
    default:
      return window_.MarkerSwitches().ShowPolyLineComments;
  }
}

void TMarkerGroupFrame::UpdateParameters() {
  // BoxClick returns at once while this is set, so a click event raised by SetChecked cannot write
  // a half-loaded state back into the switches or start a repaint.
  filling_ = true;
  VisibleCheckBox->SetChecked(VisibleSwitch());
  const bool always = Kind() == mfPolyLineGroup;
  // The comments box of the surface and object groups is shown only while their markers are
  // visible; for polylines it stays available even when the lines are switched off.
  ShowCommentsCheckBox->SetVisible(always || VisibleSwitch());
  ShowCommentsCheckBox->SetChecked(CommentsSwitch());
  filling_ = false;
}

// Handles both boxes: comments tells which one was clicked, and just that switch is written.
void TMarkerGroupFrame::BoxClick(bool comments) {
  if (filling_) return;
  if (comments) {
    CommentsSwitch() = ShowCommentsCheckBox->Checked();
  } else {
    VisibleSwitch() = VisibleCheckBox->Checked();
    // The visible switch decides whether the comments box is shown, so the frame is refilled after
    // the switch has its new value. The markers on the track are refreshed for this switch alone,
    // not for the comments.
    UpdateParameters();
    window_.RefreshTrackMarkers();
  }
  // The switches belong to the window and not to one channel, so every chart is redrawn, unlike
  // the item frames, which repaint a single channel.
  window_.RepaintAllCharts();
}

// ---- Item frames: shared ------------------------------------------------------------------------

TMarkerItemFrame::TMarkerItemFrame(IMarkerFrameWindow& window, TMarkerFrameKind kind) : TMarkerFrame(window, kind) {
  // Builds the controls the three item frames have in common. The derived constructors then add
  // their own controls, move the position group down to make room and attach the handlers of the
  // number edits.
  CommentEdit = new TEdit(this);
  CommentEdit->SetParent(this);
  CommentEdit->SetBounds(8, 4, 230, 22);
  // One handler serves the three derived frames and finds the edited item by casting this. That
  // works because the event arrives after construction; during this base constructor the casts
  // would yield null. A frame without an item returns before the tree node is renamed.
  CommentEdit->OnChange = [this](TObject*) {
    // Cleared while UpdateParameters fills the frame, so loading a comment into the edit is not
    // taken for typing and does not rename the selected tree node.
    if (!NeedRepaint) return;
    const QString text = CommentEdit->Text();
    if (auto* self = dynamic_cast<TSurfaceMarkerPropertyFrame*>(this); self && self->curMarker)
      self->curMarker->SetComment(text);
    else if (auto* object = dynamic_cast<TObjectMarkerPropertyFrame*>(this); object && object->curMarker)
      object->curMarker->SetComment(text);
    else if (auto* poly = dynamic_cast<TPolyLineMarkerPropertyFrame*>(this); poly && poly->SelectPolyLineMarkersData)
      poly->SelectPolyLineMarkersData->SetComment(text);
    else
      return;
    RenameNode(text);
    Repaint();
  };
  PositionGroup = new TGroupBox(this);
  PositionGroup->SetParent(this);
  PositionGroup->SetCaption(LoadResString(kind == mfPolyLine ? SPositionSelectNode : SPositionGroup));
  PositionGroup->SetBounds(4, 32, 240, 170);
  TraceNumberDigitEdit = NewIntEdit(this, PositionGroup, 18, LoadResString(STraceNumberHint));
  // Running top of the next row. A surface frame has the distance at 44 and the GPS text at 64,
  // giving a group height of 88; the other kinds insert the sample edit at 44 and two more labels,
  // which puts the GPS text at 130 and makes the height 154.
  int top = 44;
  if (kind != mfSurface) {
    NumSampleMarkDigitEdit = NewIntEdit(this, PositionGroup, top, LoadResString(SSamplesNumberHint));
    top += 26;
  }
  DistanceLabel = NewLabel(this, PositionGroup, top);
  top += 20;
  if (kind != mfSurface) {
    TimeWindowLabel = NewLabel(this, PositionGroup, top);
    DepthLabel = NewLabel(this, PositionGroup, top + 20);
    top += 40;
  }
  GPSLabel = NewLabel(this, PositionGroup, top);
  PositionGroup->SetHeight(top + 24);
  // Derived from the group's position, so a derived constructor that moves the group has to
  // compute the height again.
  SetHeight(PositionGroup->Top() + PositionGroup->Height() + 4);
}

void TMarkerItemFrame::ShowSampleTexts(int32_t sample) {
  const T2Dview* store = Store();
  // The surface frame creates neither the time nor the depth label, so testing one of them covers
  // both.
  if (!store || !TimeWindowLabel) return;
  DepthLabel->SetCaption(mt::DepthText(store->Settings()->SampleToDepth(sample)));
  TimeWindowLabel->SetCaption(mt::TimeText(store->Settings()->SampleToTime(sample)));
}

void TMarkerItemFrame::ShowGps(int32_t trace) {
  const T2Dview* store = Store();
  if (!store) return;
  const TSettingData& settings = *store->Settings();
  // Without NMEA lines there is no position to show, and the caption is left as it is.
  if (settings.NMEIStrings.isEmpty()) return;
  GPSLabel->SetCaption(mt::GpsTextOfTrace(trace, settings.NMEIStrings, settings.GetDirection() == back,
                                          static_cast<int>(store->NumTraces())));
}

// Keeps the tree in step with the comment being typed. It relies on the selected node being the
// one for the item in this frame; a node without a parent is a top-level entry and keeps its text.
void TMarkerItemFrame::RenameNode(const QString& text) {
  if (TTreeView* tree = window_.MarkerTree(Channel()))
    if (TTreeNode* node = tree->Selected(); node && node->Parent()) node->SetText(text);
}

// Silent while the frame is being filled, so showing another marker does not redraw the chart.
void TMarkerItemFrame::Repaint() {
  if (NeedRepaint) window_.RepaintChannel(Channel());
}

// ---- Surface marker -----------------------------------------------------------------------------------

TSurfaceMarkerPropertyFrame::TSurfaceMarkerPropertyFrame(IMarkerFrameWindow& window) : TMarkerItemFrame(window, mfSurface) {
  TraceNumberDigitEdit->OnChangeFinish = [this](TObject*) { TraceFinished(); };
}

QString TSurfaceMarkerPropertyFrame::PrepareDistanceString() const {
  const T2Dview* store = Store();
  if (!store || !curMarker) return QString();
  const TSettingData& settings = *store->Settings();
  return mt::PrepareDistanceString(curMarker->GetNumTrace(), store->MinNumTraces(), settings.GetMeasureStep(),
                                   window_.ShowsContainer(), settings.GetStartXShift(), settings.GetWasFlip());
}

// Loads the marker into the controls with NeedRepaint off, and turns it on only after the last
// control is set. Without a store or a marker it stays off, which keeps the edit handlers inactive
// until a marker is shown again.
void TSurfaceMarkerPropertyFrame::UpdateParameters(TSurfaceMarker* marker) {
  NeedRepaint = false;
  const T2Dview* store = Store();
  curMarker = marker;
  if (!store || !marker) return;
  // The limits come from the current channel and are set before the value, so the edit never holds
  // the new trace number against the limits of the previous channel.
  TraceNumberDigitEdit->SetMinVal(static_cast<long double>(store->MinNumTraces()));
  TraceNumberDigitEdit->SetMaxVal(static_cast<long double>(store->MaxNumTraces()));
  TraceNumberDigitEdit->SetValueInt(marker->GetNumTrace());
  // Cleared for topo types that do not measure distance, so the text of an earlier marker does not
  // remain.
  DistanceLabel->SetCaption(mouse_arithmetic::IsDistanceTopoType(store->Settings()->GetTopoType())
                                ? PrepareDistanceString()
                                : QString());
  CommentEdit->SetText(marker->GetComment());
  ShowGps(marker->GetNumTrace());
  NeedRepaint = true;
}

void TSurfaceMarkerPropertyFrame::TraceFinished() {
  if (!curMarker || !NeedRepaint) return;
  curMarker->SetNumTrace(TraceNumberDigitEdit->ValueInt());
  Repaint();
  // Reads the trace back from the marker and recomputes the distance and GPS texts, which depend
  // on it.
  UpdateParameters(curMarker);
}

// The sample is ignored, as a surface marker has only a trace number.
void TSurfaceMarkerPropertyFrame::MoveNode(int32_t X_tr, int32_t /*Y_sample*/) {
  if (!NeedRepaint || !curMarker) return;
  TraceNumberDigitEdit->SetValueInt(X_tr);
  // Takes the number back from the edit instead of using X_tr, so the marker and the edit agree on
  // the value even if the edit altered it.
  curMarker->SetNumTrace(TraceNumberDigitEdit->ValueInt());
  window_.RepaintChannel(Channel());
  UpdateParameters(curMarker);
}

// ---- Object marker ------------------------------------------------------------------------------------

TObjectMarkerPropertyFrame::TObjectMarkerPropertyFrame(IMarkerFrameWindow& window) : TMarkerItemFrame(window, mfObject) {
  ColorPanel = new TPanel(this);
  ColorPanel->SetParent(this);
  ColorPanel->SetBounds(8, 30, 40, 20);
  ColorPanel->OnClick = [this](TObject*) { ColorPanelClick(); };
  // The colour panel covers 30 to 50, where the base class had put the group at 32. With the group
  // at 56 and 154 high, the frame becomes 56 + 154 + 4 = 214 high.
  PositionGroup->SetTop(56);
  SetHeight(PositionGroup->Top() + PositionGroup->Height() + 4);
  TraceNumberDigitEdit->OnChangeFinish = [this](TObject*) { TraceFinished(); };
  NumSampleMarkDigitEdit->OnChangeFinish = [this](TObject*) { SampleFinished(); };
}

QString TObjectMarkerPropertyFrame::PrepareDistanceString() const {
  const T2Dview* store = Store();
  if (!store || !curMarker) return QString();
  const TSettingData& settings = *store->Settings();
  return mt::PrepareDistanceString(curMarker->GetNumTrace(), store->MinNumTraces(), settings.GetMeasureStep(),
                                   window_.ShowsContainer(), settings.GetStartXShift(), settings.GetWasFlip());
}

// Follows the same protocol as the surface frame, with NeedRepaint off until all controls are set,
// and adds the sample, its time and depth, and the colour.
void TObjectMarkerPropertyFrame::UpdateParameters(TObjectMarker* marker) {
  NeedRepaint = false;
  const T2Dview* store = Store();
  curMarker = marker;
  if (!store || !marker) return;
  TraceNumberDigitEdit->SetMinVal(static_cast<long double>(store->MinNumTraces()));
  // One trace less than the upper limit in the surface frame, which allows MaxNumTraces itself.
  TraceNumberDigitEdit->SetMaxVal(static_cast<long double>(store->MaxNumTraces() - 1));
  TraceNumberDigitEdit->SetValueInt(marker->GetNumTrace());
  DistanceLabel->SetCaption(mouse_arithmetic::IsDistanceTopoType(store->Settings()->GetTopoType())
                                ? PrepareDistanceString()
                                : QString());
  CommentEdit->SetText(marker->GetComment());
  NumSampleMarkDigitEdit->SetMinVal(0);
  NumSampleMarkDigitEdit->SetMaxVal(store->Settings()->GetLongTrace());
  NumSampleMarkDigitEdit->SetValueInt(marker->GetNumSample());
  ShowSampleTexts(marker->GetNumSample());
  ColorPanel->SetColor(marker->GetColor());
  ShowGps(marker->GetNumTrace());
  NeedRepaint = true;
}

void TObjectMarkerPropertyFrame::TraceFinished() {
  if (!curMarker || !NeedRepaint) return;
  curMarker->SetNumTrace(TraceNumberDigitEdit->ValueInt());
  Repaint();
  UpdateParameters(curMarker);
}

void TObjectMarkerPropertyFrame::SampleFinished() {
  if (!curMarker || !NeedRepaint) return;
  curMarker->SetNumSample(NumSampleMarkDigitEdit->ValueInt());
  Repaint();
  // A new sample changes just the time and depth texts; distance and GPS depend on the trace, so a
  // full UpdateParameters is not needed.
  ShowSampleTexts(curMarker->GetNumSample());
}

void TObjectMarkerPropertyFrame::MoveNode(int32_t X_tr, int32_t Y_sample) {
  if (!NeedRepaint || !curMarker) return;
  TraceNumberDigitEdit->SetValueInt(X_tr);
  NumSampleMarkDigitEdit->SetValueInt(Y_sample);
  // Both edits are set first and then read back, so the marker gets the pair the edits show; the
  // chart is repainted once for both.
  curMarker->SetNumTrace(TraceNumberDigitEdit->ValueInt());
  curMarker->SetNumSample(NumSampleMarkDigitEdit->ValueInt());
  window_.RepaintChannel(Channel());
  UpdateParameters(curMarker);
}

void TObjectMarkerPropertyFrame::ColorPanelClick() {
  if (!curMarker) return;
  TColor color = curMarker->GetColor();
  // color goes in as the current colour and comes back as the chosen one; if the dialog is not
  // confirmed, marker and panel stay unchanged.
  if (!ChooseColor(color)) return;
  curMarker->SetColor(color);
  ColorPanel->SetColor(color);
  window_.RepaintChannel(Channel());
}

// ---- Polyline -------------------------------------------------------------------------------------------

TPolyLineMarkerPropertyFrame::TPolyLineMarkerPropertyFrame(IMarkerFrameWindow& window) : TMarkerItemFrame(window, mfPolyLine) {
  PropertiesGroup = new TGroupBox(this);
  PropertiesGroup->SetParent(this);
  PropertiesGroup->SetCaption(LoadResString(SPropertiesGroup));
  PropertiesGroup->SetBounds(4, 30, 240, 56);
  PenComboBox = new TComboBox(this);
  PenComboBox->SetParent(PropertiesGroup);
  PenComboBox->SetBounds(8, 22, 110, 22);
  PenComboBox->SetStyle(csOwnerDrawFixed);
  PenComboBox->SetHint(LoadResString(SColorPenHint));
  PenComboBox->SetItems(mt::MarkColorItems());
  // Uses value(), which yields an empty string for an index outside the list, whereas at() in the
  // change handler requires a valid index and is therefore preceded by a test for -1.
  PenComboBox->OnDrawItem = [this](TWinControl*, int index, TRect rect, TOwnerDrawState) {
    marker_labels::DrawPenColorItem(*PenComboBox->Canvas(), mt::MarkColorOfItem(PenComboBox->Items().value(index)),
                                    rect);
  };
  PenComboBox->OnChange = [this](TObject*) {
    if (!SelectPolyLineMarkersData || PenComboBox->ItemIndex() < 0) return;
    SelectPolyLineMarkersData->SetMarkColor(mt::MarkColorOfItem(PenComboBox->Items().at(PenComboBox->ItemIndex())));
    Repaint();
  };
  SizePenComboBox = new TComboBox(this);
  SizePenComboBox->SetParent(PropertiesGroup);
  SizePenComboBox->SetBounds(126, 22, 100, 22);
  SizePenComboBox->SetStyle(csDropDownList);
  SizePenComboBox->SetHint(LoadResString(SSizePenHint));
  QStringList widths;
  // Each entry's text equals its index, so the item index is used directly as the line weight,
  // both when loading a polyline and when storing a choice.
  for (int i = 0; i < kPenWidths; ++i) widths << QString::number(i);
  SizePenComboBox->SetItems(widths);
  SizePenComboBox->SetItemIndex(1);
  SizePenComboBox->OnChange = [this](TObject*) {
    if (!SelectPolyLineMarkersData || SizePenComboBox->ItemIndex() < 0) return;
    SelectPolyLineMarkersData->SetWeight(SizePenComboBox->ItemIndex());
    Repaint();
  };
  // The properties group ends at 30 + 56 = 86, so the position group starts below it, and the
  // frame height becomes 92 + 154 + 4 = 250.
  PositionGroup->SetTop(92);
  SetHeight(PositionGroup->Top() + PositionGroup->Height() + 4);
  TraceNumberDigitEdit->SetMinVal(-kPolyTraceLimit);
  TraceNumberDigitEdit->SetMaxVal(kPolyTraceLimit);
  NumSampleMarkDigitEdit->SetMinVal(-kPolySampleLimit);
  NumSampleMarkDigitEdit->SetMaxVal(kPolySampleLimit);
  TraceNumberDigitEdit->OnChangeFinish = [this](TObject*) { PositionFinished(); };
  // Both edits share one handler because a node is stored as a whole point, not one coordinate at
  // a time.
  NumSampleMarkDigitEdit->OnChangeFinish = TraceNumberDigitEdit->OnChangeFinish;
}

int TPolyLineMarkerPropertyFrame::FindColorIndex(TColor color) { return mt::FindColorIndex(color); }

// Takes the trace as an argument, since a polyline has one per node and not a single position of
// its own.
QString TPolyLineMarkerPropertyFrame::PrepareDistanceString(int32_t trace) const {
  const T2Dview* store = Store();
  if (!store) return QString();
  const TSettingData& settings = *store->Settings();
  return mt::PrepareDistanceString(trace, store->MinNumTraces(), settings.GetMeasureStep(),
                                   window_.ShowsContainer(), settings.GetStartXShift(), settings.GetWasFlip());
}

void TPolyLineMarkerPropertyFrame::UpdateParameters(TPolyLineMarkersData* polyline) {
  NeedRepaint = false;
  SelectPolyLineMarkersData = polyline;
  // Returns with NeedRepaint still off, so typing in the comment edit has no effect while no
  // polyline is selected.
  if (!polyline) {
    PositionGroup->Hide();
    return;
  }
  SizePenComboBox->SetItemIndex(polyline->GetWeight());
  PenComboBox->SetItemIndex(FindColorIndex(polyline->GetMarkColor()));
  CommentEdit->SetText(polyline->GetComment());
  // SelectNode follows the cursor in GetRegimeCursor; here it is put back to the node that was
  // picked, which is the one the position edits describe.
  SelectNode = SelectDownNode;
  TPoint node;
  // No picked node, or an index the polyline does not have, hides just the position group; pen,
  // width and comment apply to the whole line and stay editable.
  if (SelectNode < 0 || !polyline->GetPolyLineMarker(SelectNode, node)) {
    PositionGroup->Hide();
  } else {
    PositionGroup->Show();
    TraceNumberDigitEdit->SetValueInt(node.X);
    NumSampleMarkDigitEdit->SetValueInt(node.Y);
    DistanceLabel->SetCaption(PrepareDistanceString(node.X));
    ShowSampleTexts(node.Y);
    ShowGps(node.X);
  }
  NeedRepaint = true;
}

void TPolyLineMarkerPropertyFrame::PositionFinished() {
  if (!SelectPolyLineMarkersData || SelectDownNode < 0) return;
  // Writes to SelectDownNode and not to SelectNode, which may have moved on to another node with
  // the cursor since the edits were filled.
  SelectPolyLineMarkersData->SetPolyLineMarker(SelectDownNode,
                                              TPoint{TraceNumberDigitEdit->ValueInt(), NumSampleMarkDigitEdit->ValueInt()});
  if (!NeedRepaint) return;
  Repaint();
  UpdateParameters(SelectPolyLineMarkersData);
}

// Records what lies under the cursor: the kind of action in PolyLineButtonIndex and the node in
// SelectNode. MoveNode, AddNode and DelNode work on that node, so this has to run before them.
void TPolyLineMarkerPropertyFrame::GetRegimeCursor(int32_t X_tr, int32_t Y_sample) {
  PolyLineButtonIndex = 0;
  if (SelectPolyLineMarkersData) {
    int32_t kind = pcNone, node = -1;
    SelectPolyLineMarkersData->GetRegimeCursor(X_tr, Y_sample, kind, node);
    PolyLineButtonIndex = kind;
    SelectNode = node;
  }
  // Comes last so that the window's adding mode overrides whatever the polyline reported.
  if (window_.AddingPolyLines()) PolyLineButtonIndex = 1;
}

// Changes only the data; unlike the marker frames, it neither repaints the channel nor refreshes
// the edits.
void TPolyLineMarkerPropertyFrame::MoveNode(int32_t X_tr, int32_t Y_sample) {
  if (SelectPolyLineMarkersData) SelectPolyLineMarkersData->MoveNode(SelectNode, X_tr, Y_sample);
}

void TPolyLineMarkerPropertyFrame::AddNode(int32_t X_tr, int32_t Y_sample) {
  if (!SelectPolyLineMarkersData) return;
  // Inserts behind the node under the cursor, or at the end when there is none: with 3 nodes and
  // SelectNode at -1, after is 2 and the new node gets index 3. An empty polyline gives after = -1
  // and a first node at 0.
  const int after = SelectNode < 0 ? SelectPolyLineMarkersData->Count() - 1 : SelectNode;
  SelectPolyLineMarkersData->AddMark(after, X_tr, Y_sample);
  // The new node becomes the current one, so the next AddNode continues from it, and
  // SetSelectDownNode is called once the index is in place.
  SelectNode = after + 1;
  SetSelectDownNode();
}

// The position is ignored: the node under the cursor is deleted, or the last one when there is
// none.
void TPolyLineMarkerPropertyFrame::DelNode(int32_t /*X_tr*/, int32_t /*Y_sample*/) {
  if (!SelectPolyLineMarkersData) return;
  SelectPolyLineMarkersData->DeleteMark(SelectNode < 0 ? SelectPolyLineMarkersData->Count() - 1 : SelectNode);
}

// Takes offsets and not a target position, and shifts each node by the same amount, so the shape
// is kept. A caller that follows the mouse has to pass the change since its previous call, or the
// movement adds up.
void TPolyLineMarkerPropertyFrame::MovePolyLine(int32_t dX_tr, int32_t dY_sample) {
  if (!SelectPolyLineMarkersData || (dX_tr == 0 && dY_sample == 0)) return;
  for (int i = 0; i < SelectPolyLineMarkersData->Count(); ++i) {
    TPoint node;
    SelectPolyLineMarkersData->GetPolyLineMarker(i, node);
    SelectPolyLineMarkersData->SetPolyLineMarker(i, TPoint{node.X + dX_tr, node.Y + dY_sample});
  }
}

// ---- Colour items ---------------------------------------------------------------------------------------

void DrawMarkColorItem(TCanvas& canvas, const QString& item, TRect rect, bool /*selected*/) {
  // Clears the item with the brush the canvas arrives with, so this has to come before the brush
  // takes the item's colour.
  canvas.FillRect(rect);
  const TColor color = mt::MarkColorOfItem(item);
  canvas.Brush()->SetColor(color);
  const int middleY = (rect.Top + rect.Bottom) / 2;
  const int middleX = (rect.Left + rect.Right) / 2;
  // Two bars 4 pixels thick form a cross. In a rectangle 100 wide and 20 high from 0, the
  // horizontal one spans x 1 to 99 and y 8 to 12, the vertical one x 48 to 52 and y 6 to 14.
  canvas.FillRect(Rect(rect.Left + 1, middleY - 2, rect.Right - 1, middleY + 2));
  canvas.FillRect(Rect(middleX - 2, rect.Top + 6, middleX + 2, rect.Bottom - 6));
}
