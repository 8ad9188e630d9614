// The mouse on the radargram window's charts: cursor shapes, the read-out in the
// main window, selecting, dragging, placing and deleting markers, the hand tool,
// the wiggle trace and the clicks an open tool dialog hears of. The arithmetic is
// mouse_arithmetic.h.

#include "radargram/view2d_form.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/buttons.h"
#include "platform/ui/page_control.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "radargram/form_controls.h"
#include "radargram/marker_frames.h"
#include "radargram/marker_texts.h"
#include "radargram/mouse_arithmetic.h"
#include "radargram/tool_messages.h"

#include <algorithm>

// Turns mouse events on a chart into scrolling, marker edits and a drawn trace. Each event goes
// from pixel to axis values, then to a trace and sample, then to the marker found there, and the
// active tool decides what happens to it. A press records what is held in mouseState_ and
// markerState_, moves act on that record, and the release clears the drag and the held marker. The
// wiggle curve also depends on display_, where moves leave the last position inside the plot and a
// press picks it up. Adding or deleting a marker rebuilds the objects tree and repaints the chart.
RESOURCESTRING(SHandTool, "Hand Tool");
RESOURCESTRING(SWiggle, "Wiggle");
RESOURCESTRING(SDeletePolyLine, "Delete PolyLine ?");

namespace ma = mouse_arithmetic;

namespace {

// Cursor ids of the main window's cursor table.
enum TChartCursor : TCursor {
  curHandOpen = 6,
  curHandClose = 7,
  curCrossPoint = 8,
  curPlus = 10,
  curDepth = 40,
  curMove = 44,
  curOverObject = 109,
  curOverSurface = 110,
  curOverPolySegment = 111,
  curOverPolyNode = 112,
  curDeleteNode = 113,
  curDelete = 114,
  curDeleteObject = 115,
  curDeleteSurface = 116,
  curDeletePoly = 117,
  curAddObject = 118,
  curAddSurface = 119,
  curAddPoly = 120,
  curAddPolyInsert = 121,
};

// One group for both buttons, so pressing Hand lifts Wiggle and the other way round.
constexpr int kHandWiggleGroup = 5;

// Any hit kind not listed, hkNone included, becomes tmNoObject.
TTypeMarker KindOf(ma::TMarkerHitKind kind) {
  switch (kind) {
    case ma::hkObject: return tmObject;
    case ma::hkSurface: return tmSurf;
    case ma::hkPolyLine: return tmPolyLine;
    default: return tmNoObject;
  }
}

// The node of root whose marker has the group; nullptr when none.
TTreeNode* NodeOfGroup(TTreeView* tree, int root, int32_t group) {
  // The callers pass root 0 for surface markers and 1 for object markers. A root the tree does not
  // have yields nullptr, like a group that is not found.
  if (!tree || root >= tree->Items()->TopCount()) return nullptr;
  TTreeNode* parent = tree->Items()->Top(root);
  for (int i = 0; i < parent->Count(); ++i)
    if (const auto* marker = static_cast<const TMarker*>(parent->Item(i)->Data()); marker && marker->GetGroup() == group)
      return parent->Item(i);
  return nullptr;
}

}  // namespace

// The handlers wired here read HandSpeedButton and WiggleSpeedButton without a null test, so both
// buttons are created before any event is connected.
void TView2DForm::BuildMouseControls() {
  HandSpeedButton = NewSpeedButton(this, OperationsTabSheet, "HandSpeedButton", LoadResString(SHandTool), 8, 232, 98);
  WiggleSpeedButton = NewSpeedButton(this, OperationsTabSheet, "WiggleSpeedButton", LoadResString(SWiggle), 110, 232, 98);
  for (TSpeedButton* button : {HandSpeedButton, WiggleSpeedButton}) {
    button->SetGroupIndex(kHandWiggleGroup);
    // Lets a second press release the button, so that neither tool is active.
    button->SetAllowAllUp(true);
  }
  HandSpeedButton->OnClick = [this](TObject* sender) { HandSpeedButtonClick(sender); };
  WiggleSpeedButton->OnClick = [this](TObject* sender) { WiggleSpeedButtonClick(sender); };
  ChartView->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) { ChartViewMouseMove(s, shift, x, y); };
  ChartView->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    ChartViewMouseDown(s, b, shift, x, y);
  };
  ChartView->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    ChartViewMouseUp(s, b, shift, x, y);
  };
}

// ---- Chart values ---------------------------------------------------------------------------

bool TView2DForm::ChartValues(int indx, int X, int Y, double& XValue, double& YValue) const {
  // Without a chart, XValue and YValue keep what the caller put in them, which is why callers
  // start them at 0.
  TChart* chart = GetChartByIndx(indx);
  if (!chart) return false;
  XValue = chart->TopAxis()->CalcPosPoint(X);
  YValue = chart->LeftAxis()->CalcPosPoint(Y);
  return true;
}

// Distance mode needs three things at once: the menu item checked, a distance type of topography
// in the channel's settings, and a measure step above zero. If one is lacking, positions are
// handled as plain traces.
bool TView2DForm::DistanceModeOf(int indx) const {
  const T2Dview* store = GetView2DByIndx(indx);
  if (!store || !DistanceMenu || !DistanceMenu->Checked()) return false;
  const TSettingData& settings = *store->Settings();
  return ma::IsDistanceTopoType(settings.GetTopoType()) && settings.GetMeasureStep() > 0;
}

// Combines the channel's own distance mode, step and flip into a placement for the trace; the
// sample depends on the time alone. On false, trace and sample are left unchanged.
bool TView2DForm::CursorToTraceSample(int indx, double XValue, double YValue, int& trace, int& sample) const {
  const T2Dview* store = GetView2DByIndx(indx);
  if (indx < 0 || !store) return false;
  const TSettingData& settings = *store->Settings();
  const ma::TTracePlacement placement{DistanceModeOf(indx), deviceX_, settings.GetMeasureStep(), settings.GetWasFlip()};
  trace = ma::CursorTrace(XValue, placement);
  sample = settings.TimeToSample(YValue);
  return true;
}

// ---- Move ---------------------------------------------------------------------------------------

void TView2DForm::ChartViewMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  // A sender that is not one of the window's charts, or a chart without a store, ends the handler
  // here.
  auto* chart = dynamic_cast<TChart*>(Sender);
  const int indx = GetIndxByChart(chart);
  T2Dview* store = GetView2DByIndx(indx);
  if (indx < 0 || !store) return;
  SetProportionalCoefic(store);
  const bool left = Shift.Contains(ssLeft);

  // Only a starting shape, with the hand before the add tools and those before the depth pick. The
  // switch on the cursor action further down may replace it, for instance over a marker.
  if (!mouseState_.Dragging) {
    TCursor cursor = curCrossPoint;
    if (HandSpeedButton->Down())
      cursor = curHandOpen;
    else if (AddsurfaceMarkerToolButton->Down() || AddObjectMarkerToolButton->Down())
      cursor = curPlus;
    else if (DepthCheckButton->Checked())
      cursor = curDepth;
    chart->SetCursor(cursor);
  } else if (!handStepRunning_) {
    // Moving the scroll bars and painting can bring in another move before this one is done. The
    // flag makes such a nested move skip the scroll step, so one drag distance is not applied
    // twice.
    handStepRunning_ = true;
    if (Panel4->Visible())
      HorScrollBar->SetPosition(static_cast<int>(
          ma::HandScrollPosition(HorScrollBar->Position(), X - mouseState_.DragX, HorScrollBar->Max())));
    if (Panel2->Width() > 1)
      VertScrollBar->SetPosition(static_cast<int>(
          ma::HandScrollPosition(VertScrollBar->Position(), Y - mouseState_.DragY, VertScrollBar->Max())));
    PaintAllScreen();
    // The next step is measured from here, not from the press. Pressed at pixel 100 and moved to
    // 130, this step passes 30; a further move to 135 passes only 5.
    mouseState_.DragX = X;
    mouseState_.DragY = Y;
    handStepRunning_ = false;
  }

  double XValue = 0, YValue = 0;
  ChartValues(indx, X, Y, XValue, YValue);
  const TSettingData& settings = *store->Settings();
  const TRect plot = chart->ChartRect();
  ma::TReadoutInput in;
  // The edges count as outside: with plot.Left at 50, pixel 50 is out and 51 is in.
  in.inPlot = X > plot.Left && X < plot.Right && Y > plot.Top && Y < plot.Bottom;
  in.xValue = XValue;
  in.yValue = YValue;
  in.placement = {DistanceModeOf(indx), deviceX_, settings.GetMeasureStep(), settings.GetWasFlip()};
  in.distanceTopo = ma::IsDistanceTopoType(settings.GetTopoType());
  in.proportionalCoefic = display_.ProportionalCoefic;
  in.speedLight = settings.GetSpeedLight();
  in.zeroTime = ZeroTimeOf(indx, settings.GetNullShift());
  const ma::TReadout readout = ma::Readout(in);
  // Outside the plot both positions keep their last value, so a drag that runs over the edge
  // leaves the wiggle trace at the last place inside.
  if (in.inPlot) {
    display_.PosX = static_cast<double>(readout.posX);
    if (left) mouseState_.PosXforWeegle = display_.PosX;
  }

  int trace = 0, sample = 0;
  CursorToTraceSample(indx, XValue, YValue, trace, sample);
  ma::TMarkerHit hit = ma::MarkerAtCursor(settings, trace, sample);
  TTypeMarker kind = KindOf(hit.kind);
  // While a marker is held with the left button its kind overrides the hit, so a quick drag that
  // outruns the marker still moves it.
  const bool draggingItem = left && markerState_.HoldsMarker();
  if (draggingItem) kind = markerState_.MoveObj;

  auto* polyFrame = ShownFrame<TPolyLineMarkerPropertyFrame>();
  const TPolyLineMarkersData* hitPoly =
      kind == tmPolyLine && settings.PolyLineMarkersArray ? settings.PolyLineMarkersArray->GetPolyLineMarkersArray(hit.index)
                                                          : nullptr;
  // With no tool active, the marker under the cursor or the held one sets the shape and may be
  // dragged. The other actions set their own shape and leave objects and surfaces where they are.
  switch (markerState_.TpCursorAction) {
    case maNone:
      if (kind == tmObject) {
        chart->SetCursor(curOverObject);
        // The frame moves the marker, so a drag works only while its property frame is shown; the
        // press that picks the marker asks for that frame.
        if (auto* frame = ShownFrame<TObjectMarkerPropertyFrame>(); frame && draggingItem) {
          frame->MoveNode(trace, sample);
          chart->SetCursor(curMove);
        }
      } else if (kind == tmSurf) {
        chart->SetCursor(curOverSurface);
        if (auto* frame = ShownFrame<TSurfaceMarkerPropertyFrame>(); frame && draggingItem) {
          frame->MoveNode(trace, sample);
          chart->SetCursor(curMove);
        }
      } else if (kind == tmPolyLine) {
        chart->SetCursor(hit.buttonIndex == pcNode ? curOverPolyNode : curOverPolySegment);
        if (polyFrame && mouseState_.isSelectPoly && left && hit.buttonIndex == pcSegment) {
          // The whole line shifts by the distance since the previous move: from trace 120, sample
          // 40 to trace 123, sample 38 gives dx 3 and dy -2. The new position is stored here
          // because the return below skips the common update after the switch.
          const int32_t dx = trace - mouseState_.X_tr_Move, dy = sample - mouseState_.Y_sample_Move;
          mouseState_.X_tr_Move = trace;
          mouseState_.Y_sample_Move = sample;
          polyFrame->MovePolyLine(dx, dy);
          chart->SetCursor(curMove);
          PaintToScreen(indx);
          polyFrame->UpdateParameters(polyFrame->SelectPolyLineMarkersData);
          return;
        }
      }
      break;
    case maAddObject: chart->SetCursor(curAddObject); break;
    case maAddSurface: chart->SetCursor(curAddSurface); break;
    case maDelete:
      chart->SetCursor(kind == tmObject ? curDeleteObject
                       : kind == tmSurf ? curDeleteSurface
                       : kind == tmPolyLine ? curDeletePoly
                                            : curDelete);
      // With a polyline frame shown, the frame's own reading of the cursor replaces the shape just
      // chosen.
      if (polyFrame) {
        polyFrame->GetRegimeCursor(trace, sample);
        if (polyFrame->SelectDownNode >= 0) {
          // SelectNode is set before SetSelectDownNode, as it is wherever this file uses the pair;
          // keep that order.
          polyFrame->SelectNode = -1;
          polyFrame->SetSelectDownNode();
          polyFrame->UpdateParameters(polyFrame->SelectPolyLineMarkersData);
        }
        chart->SetCursor(polyFrame->PolyLineButtonIndex == pcNode      ? curDeleteNode
                         : polyFrame->PolyLineButtonIndex == pcSegment ? curDeletePoly
                                                                       : curDelete);
      }
      break;
    case maAddPolyLine:
      // The insert shape appears only over a segment of the polyline being edited, the same case
      // in which AddPolyLineNodeAt inserts a node.
      chart->SetCursor(polyFrame && hitPoly && hitPoly == polyFrame->SelectPolyLineMarkersData &&
                               hit.buttonIndex == pcSegment
                           ? curAddPolyInsert
                           : curAddPoly);
      break;
    default: break;
  }
  // Kept on plain moves too, so that the first step of a polyline drag is measured from the last
  // place the cursor was seen.
  mouseState_.X_tr_Move = trace;
  mouseState_.Y_sample_Move = sample;

  if (polyFrame && !DelMarkerToolButton->Down()) {
    polyFrame->GetRegimeCursor(trace, sample);
    // The cursor has left the node picked by the press. It is treated as still on it, otherwise a
    // fast drag would drop the node.
    if (polyFrame->PolyLineButtonIndex == pcNone && polyFrame->SelectDownNode >= 0) {
      polyFrame->PolyLineButtonIndex = pcNode;
      polyFrame->SelectNode = polyFrame->SelectDownNode;
    }
    if (left && polyFrame->PolyLineButtonIndex == pcNode) {
      polyFrame->MoveNode(trace, sample);
      PaintToScreen(channels_.NumActiveView);
    }
    polyFrame->UpdateParameters(polyFrame->SelectPolyLineMarkersData);
  }

  // DrowSlice takes its position from PosXforWeegle, set above for a left drag inside the plot.
  if (WiggleSpeedButton->Down() && left) DrowSlice(indx);
  if (shell_.Readout) shell_.Readout->DispInfo(readout.time, readout.depth, readout.trace, readout.distance);
}

// ---- Down and up ------------------------------------------------------------------------------

void TView2DForm::ChartViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The blocks below are separate tests, not alternatives: one click can start the hand drag,
  // inform a tool dialog, pick a marker and place another.
  auto* chart = dynamic_cast<TChart*>(Sender);
  const int indx = GetIndxByChart(chart);
  T2Dview* store = GetView2DByIndx(indx);
  if (indx < 0 || !store) return;
  // Keys go to the charts again, not to the tools tree or the zoom list.
  if ((ToolsTreeView && ToolsTreeView->Focused()) || (ZoomComboBox && ZoomComboBox->Focused())) {
    if (chart->CanFocus()) chart->SetFocus();
  }
  if (HandSpeedButton->Down()) {
    mouseState_.Dragging = true;
    chart->SetCursor(curHandClose);
    mouseState_.DragX = X;
    mouseState_.DragY = Y;
  }
  double XValue = 0, YValue = 0;
  ChartValues(indx, X, Y, XValue, YValue);
  // The click is stored before HyperbolaMouseDown is called.
  mouseState_.HyperbolaX = XValue;
  mouseState_.HyperbolaY = YValue;
  HyperbolaMouseDown(indx, YValue);
  TSettingData& settings = *store->Settings();
  const bool flipped = settings.GetWasFlip();
  // The master channel decides whether new markers and the tool dialog work in distance; the step
  // and shifts used with it are those of the clicked channel.
  const bool masterDistance = DistanceModeOf(channels_.MasterChannal);

  if (chainState_.VisibleToolWnd && chainState_.CurTool) {
    const int64_t t = ma::ToolTrace(XValue, masterDistance, settings.GetStartDeviceXShift(), settings.GetMeasureStep(),
                                    flipped);
    // The upper end is excluded here: with traces 0 to 500, trace 500 is not sent. The marker
    // ranges further down include it.
    if (t >= store->MinNumTraces() && t < store->MaxNumTraces()) {
      // The change of channel is sent ahead of the trace, with the clicked channel first and the
      // active one second. SendMessage returns only when the dialog has handled it, so the dialog
      // knows the channel before the trace arrives.
      if (indx != channels_.NumActiveView)
        SendMessage(chainState_.CurTool->GetHandle(), WM_TOOLVIEWCHANGED, static_cast<WPARAM>(indx),
                    static_cast<LPARAM>(channels_.NumActiveView));
      SendMessage(chainState_.CurTool->GetHandle(), WM_TOOLTRACECHANGED, static_cast<WPARAM>(t),
                  static_cast<LPARAM>(ma::ToolTime(YValue)));
    }
  }

  int trace = 0, sample = 0;
  CursorToTraceSample(indx, XValue, YValue, trace, sample);
  const ma::TMarkerHit hit = ma::MarkerAtCursor(settings, trace, sample);
  if (markerState_.TpCursorAction == maNone && hit.kind != ma::hkNone) {
    // Moves drag whatever is held here until the button is released.
    markerState_.Hold(KindOf(hit.kind), indx, hit.index);
    if (hit.kind == ma::hkObject) ShowObjMarkerFrame(indx, hit.index);
    if (hit.kind == ma::hkSurface) ShowSurfMarkerFrame(indx, hit.index);
    if (hit.kind == ma::hkPolyLine) {
      auto* frame = ShownFrame<TPolyLineMarkerPropertyFrame>();
      const TPolyLineMarkersData* poly = settings.PolyLineMarkersArray->GetPolyLineMarkersArray(hit.index);
      // A first click on a polyline only shows its frame and readies the line for a drag; a node
      // can be picked once the line is the shown one. A click on a segment of the shown line
      // changes nothing in this block.
      if (!frame || frame->SelectPolyLineMarkersData != poly) {
        ShowPolyLineFrame(indx, hit.index);
        mouseState_.isSelectPoly = true;
      } else if (hit.buttonIndex == pcNode) {
        frame->SelectNode = hit.node;
        frame->SetSelectDownNode();
        frame->UpdateParameters(frame->SelectPolyLineMarkersData);
      }
    }
  }
  if (markerState_.TpCursorAction == maAddPolyLine) AddPolyLineNodeAt(indx, hit, trace, sample);

  // While the run button is down, Ctrl with a click places markers without choosing a tool: the
  // right button a surface marker, the left one an object.
  const bool recording = shell_.Recording->RunButtonDown() && Shift.Contains(ssCtrl);
  // A flipped profile has negative positions, so the rounded value is negated before the test:
  // -120.4 rounds to -120 and is tested as trace 120. Both ends are allowed.
  const bool inRangeDistance = [&] {
    const long double pos = ma::CursorPosX(XValue, {masterDistance, deviceX_, settings.GetMeasureStep(), flipped});
    const int64_t t = flipped ? -Round(pos) : Round(pos);
    return t >= store->MinNumTraces() && t <= store->MaxNumTraces();
  }();
  // Without distance the axis value is the trace itself, negated when flipped: -35.2 becomes 35.2
  // and is stored as trace 35.
  const long double plainTrace = flipped ? -static_cast<long double>(XValue) : static_cast<long double>(XValue);
  const bool inRangePlain = plainTrace >= store->MinNumTraces() && plainTrace <= store->MaxNumTraces();
  // The start shift is added, or subtracted on a flipped profile: an axis value of 12.5 with a
  // shift of 200000 gives 14.5, or 10.5 when flipped.
  const long double metres =
      XValue + (flipped ? -1.0L : 1.0L) * static_cast<long double>(settings.GetStartXShift()) / 100000.0L;

  if (AddsurfaceMarkerToolButton->Down() || (recording && Button == mbRight)) {
    TSurfeMarkersData* marks = settings.SurfaceMarkersArray;
    const bool inRange = masterDistance ? inRangeDistance : inRangePlain;
    if (marks && inRange) {
      // The number is the count before adding, so with three markers present the next is "S3".
      // After deletions a number can occur twice; the group, not this text, finds the new marker
      // again.
      const QString comment = QStringLiteral("S") + QString::number(marks->Count());
      const int32_t group = masterDistance ? marks->AddInMeters(0, comment, metres)
                                           : marks->Add(0, RoundToInt32(plainTrace), comment);
      // Sorting may change the marker's index, so its node is looked up by group, and only after
      // the tree has been rebuilt to contain it.
      marks->Sort();
      PrepareObjectsTreeAll();
      PaintToScreen(indx);
      if (TTreeNode* node = NodeOfGroup(GetObjectsTreeViewByIndx(indx), 0, group)) {
        GetObjectsTreeViewByIndx(indx)->SetSelected(node);
        ObjectsTreeViewChange(GetObjectsTreeViewByIndx(indx), node);
      }
      GPSarrayToMetres();
    }
  }

  // Object markers are not placed while the topography correction button is down; surface markers
  // still are.
  const bool topo = TopoCorrSpeedButton->Down();
  if ((AddObjectMarkerToolButton->Down() || (recording && Button == mbLeft)) && !topo) {
    TObjectMarkersData* marks = settings.ObjectMarkersArray;
    const bool inRange = masterDistance ? inRangeDistance : inRangePlain;
    if (marks && inRange) {
      const QString comment = QStringLiteral("M") + QString::number(marks->Count());
      const TColor color = marks->GetDefaultColor();
      // In distance mode the marker is stored by depth and metres, otherwise by sample and trace,
      // so the arguments differ in kind as well as in order.
      const int32_t group =
          masterDistance ? marks->AddinMerters(0, color, comment, settings.TimeToDepth(YValue), metres)
                         : marks->Add(0, color, comment, settings.TimeToSample(YValue), RoundToInt32(plainTrace));
      marks->Sort();
      PrepareObjectsTreeAll();
      PaintToScreen(indx);
      if (TTreeNode* node = NodeOfGroup(GetObjectsTreeViewByIndx(indx), 1, group)) {
        GetObjectsTreeViewByIndx(indx)->SetSelected(node);
        ObjectsTreeViewChange(GetObjectsTreeViewByIndx(indx), node);
      }
      GPSarrayToMetres();
    }
  }

  // Object and surface markers go at once, without a question. Polylines are left to
  // DeletePolyLineAt below.
  if (DelMarkerToolButton->Down()) {
    bool deleted = false;
    if (hit.kind == ma::hkObject && settings.ObjectMarkersArray) {
      settings.ObjectMarkersArray->DeleteMark(hit.index);
      settings.ObjectMarkersArray->Sort();
      deleted = true;
    } else if (hit.kind == ma::hkSurface && settings.SurfaceMarkersArray) {
      settings.SurfaceMarkersArray->DeleteMark(hit.index);
      settings.SurfaceMarkersArray->Sort();
      deleted = true;
    }
    if (deleted) {
      PrepareObjectsTreeAll();
      PaintToScreen(indx);
      GPSarrayToMetres();
    }
  }
  // Also called for a shown polyline without the delete tool; DeletePolyLineAt tests the button
  // again and removes nothing unless it is down.
  if (ShownFrame<TPolyLineMarkerPropertyFrame>() || DelMarkerToolButton->Down()) DeletePolyLineAt(indx, trace, sample);

  if (WiggleSpeedButton->Down()) {
    // The position comes from the last move inside the plot, not from this click's X.
    mouseState_.PosXforWeegle = display_.PosX;
    DrowSlice(indx);
  }
}

// The target decides: a node of the shown polyline is picked for dragging, a segment of it gets a
// new node, and an object or surface marker stops the call. Otherwise the shown polyline grows at
// its end, even when the click is on another polyline. On empty ground with no frame, a new
// polyline is started first.
void TView2DForm::AddPolyLineNodeAt(int indx, const ma::TMarkerHit& hit, int trace, int sample) {
  T2Dview* store = GetView2DByIndx(indx);
  TPolyLineMarkersArray* polylines = store ? store->Settings()->PolyLineMarkersArray : nullptr;
  if (!polylines) return;
  auto* frame = ShownFrame<TPolyLineMarkerPropertyFrame>();
  const TPolyLineMarkersData* hitPoly =
      hit.kind == ma::hkPolyLine ? polylines->GetPolyLineMarkersArray(hit.index) : nullptr;
  const bool onShown = frame && hitPoly && hitPoly == frame->SelectPolyLineMarkersData;
  if (onShown && hit.buttonIndex == pcNode) {
    frame->SelectNode = hit.node;
    frame->SetSelectDownNode();
    markerState_.Hold(tmPolyLine, indx, hit.index);
    frame->UpdateParameters(frame->SelectPolyLineMarkersData);
    return;
  }
  if (onShown && hit.buttonIndex == pcSegment) {
    // The hit's node tells AddNode where in the line the new node belongs.
    frame->SelectNode = hit.node;
    frame->AddNode(trace, sample);
    frame->UpdateParameters(frame->SelectPolyLineMarkersData);
    PaintToScreen(indx);
    return;
  }
  if (hit.kind != ma::hkNone && hit.kind != ma::hkPolyLine) return;
  if (hit.kind == ma::hkNone && !frame) {
    // With two polylines present, the new one is named "3" and shown by index 2.
    polylines->AddPolyLine(SelectedMarkColor(), QString::number(polylines->Count() + 1));
    PrepareObjectsTreeAll();
    ShowPolyLineFrame(indx, polylines->Count() - 1);
    // Fetched again because the pointer was null before the frame was shown; it may still be null,
    // hence the test below.
    frame = ShownFrame<TPolyLineMarkerPropertyFrame>();
    if (frame) frame->PolyLineButtonIndex = pcNode;
  }
  if (!frame || !frame->SelectPolyLineMarkersData || polylines->Count() == 0) return;
  // Selecting the last node makes the new one follow it: 3 for a line of four nodes, -1 for the
  // new, still empty line.
  frame->SelectNode = frame->SelectPolyLineMarkersData->Count() - 1;
  frame->AddNode(trace, sample);
  frame->UpdateParameters(frame->SelectPolyLineMarkersData);
  PaintToScreen(indx);
}

// Finds the polyline under the cursor, then removes one node or the whole line. A whole line goes
// only after a Yes.
void TView2DForm::DeletePolyLineAt(int indx, int trace, int sample) {
  T2Dview* store = GetView2DByIndx(indx);
  TPolyLineMarkersArray* polylines = store ? store->Settings()->PolyLineMarkersArray : nullptr;
  if (!polylines) return;
  auto* frame = ShownFrame<TPolyLineMarkerPropertyFrame>();
  const bool deleting = DelMarkerToolButton->Down();
  // The picked node is deselected first, so the frame does not keep the number of a node about to
  // go.
  if (deleting && frame && frame->SelectDownNode >= 0) {
    frame->SelectNode = -1;
    frame->SetSelectDownNode();
    frame->UpdateParameters(frame->SelectPolyLineMarkersData);
    PaintAllScreen();
  }
  // The shown polyline first, then all of the channel's.
  TPolyLineMarkersData* poly = nullptr;
  int32_t kind = pcNone, node = -1, index = -1;
  // The shown line is tested by pointer, but deletion needs its place in the array, so the loop
  // looks the index up.
  if (frame && frame->SelectPolyLineMarkersData) {
    frame->SelectPolyLineMarkersData->GetRegimeCursor(trace, sample, kind, node);
    if (kind != pcNone) poly = frame->SelectPolyLineMarkersData;
    for (int i = 0; poly && i < polylines->Count(); ++i)
      if (polylines->GetPolyLineMarkersArray(i) == poly) index = i;
  }
  // Other polylines are searched only when deleting or when no frame is shown.
  if (!poly && (deleting || !frame)) {
    polylines->GetRegimeCursorForAll(trace, sample, kind, node, index);
    poly = polylines->GetPolyLineMarkersArray(index);
  }
  if (!deleting || !poly || index < 0) return;
  // After the data is deleted, poly is only compared and never read. The frame goes before the
  // repaint and the tree rebuild.
  const auto deletePolyline = [&] {
    polylines->DeletePolyLineData(index);
    // The frame would edit a polyline that is no longer the channel's.
    if (frame && frame->SelectPolyLineMarkersData == poly) FreeMarkerFrame();
    PaintAllScreen();
    PrepareObjectsTreeAll();
  };
  if (kind == pcNode) {
    // Only a line of one or two nodes brings up the question: Yes removes the line, No just the
    // node. With three or more, the node goes unasked. An unanswered question also gives false
    // here, so the check below must come before the node is deleted.
    const bool wholeLine =
        poly->Count() <= 2 && MessageDlg(LoadResString(SDeletePolyLine), mtConfirmation, mbYesNo, 0) == mrYes;
    // A termination signal that left the question answered nothing: the
    // program ends, and the line stays as it is.
    if (NobodyToAnswer()) return;
    if (!wholeLine) {
      poly->DeleteMark(node);
      if (frame && frame->SelectPolyLineMarkersData == poly) frame->UpdateParameters(poly);
    } else {
      deletePolyline();
    }
  } else if (kind == pcSegment) {
    if (MessageDlg(LoadResString(SDeletePolyLine), mtConfirmation, mbYesNo, 0) == mrYes) deletePolyline();
  }
  PaintToScreen(channels_.NumActiveView);
}

void TView2DForm::ChartViewMouseUp(TObject* Sender, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
                                   int /*Y*/) {
  if (mouseState_.Dragging) {
    mouseState_.Dragging = false;
    // Returns from the closed hand to the open one, or to the default if the tool was switched off
    // during the drag.
    if (auto* chart = dynamic_cast<TChart*>(Sender)) chart->SetCursor(HandSpeedButton->Down() ? TCursor{curHandOpen} : crDefault);
  }
  // On the first page the keyboard goes to the value being picked. With both options checked the
  // depth field is focused last and keeps the focus.
  if (LeftPageControl->ActivePageIndex() == 0) {
    if (HyperbolaCheckButton->Checked() && SpeedDigitEdit && SpeedDigitEdit->CanFocus()) SpeedDigitEdit->SetFocus();
    if (DepthCheckButton->Checked() && DepthDigitEdit->CanFocus()) DepthDigitEdit->SetFocus();
  }
  // A marker dragged to a new trace also moves on the GPS track.
  if (markerState_.MoveObj != tmNoObject) AddMarkersAtGPSTrek();
  // Comes last because the test above still needs MoveObj.
  markerState_.Release();
}

// ---- Wiggle and hand ------------------------------------------------------------------------------

bool TView2DForm::WiggleShown() const { return WiggleSpeedButton && WiggleSpeedButton->Down(); }

// Each channel remembers its own position; this copies it into the shared field that DrowSlice and
// PaintTrace read.
void TView2DForm::RedrawWiggleTrace(int indx) {
  if (indx < 0 || indx >= kChannelSlots) return;
  mouseState_.PosXforWeegle = display_.PosXforWeegle_[static_cast<size_t>(indx)];
  DrowSlice(indx);
}

// The position is saved before the tests, so it is remembered even when the tool is off or the
// channel holds no traces yet, and RedrawWiggleTrace can use it later.
void TView2DForm::DrowSlice(int NumRadar) {
  if (NumRadar < 0 || NumRadar >= kChannelSlots) return;
  display_.PosXforWeegle_[static_cast<size_t>(NumRadar)] = mouseState_.PosXforWeegle;
  const T2Dview* store = GetView2DByIndx(NumRadar);
  if (!WiggleShown() || !store || !store->HoldsTraces()) return;
  if (TChart* chart = GetChartByIndx(NumRadar)) chart->SetCursor(curCrossPoint);
  // A position outside the channel's traces resets PosX and leaves the curve already drawn.
  if (ma::WiggleTraceIndex(mouseState_.PosXforWeegle, store->MinNumTraces(), store->MaxNumTraces(),
                           store->Settings()->GetWasFlip()) < 0) {
    display_.PosX = 0;
    return;
  }
  PaintTrace(NumRadar);
}

// Draws the trace at PosXforWeegle as a red curve. The old curve is cleared first, so a trace that
// cannot be read leaves an empty one.
void TView2DForm::PaintTrace(int indx) {
  TLineSeries* series = GetSliceSeriesByIndx(indx);
  TChart* chart = GetChartByIndx(indx);
  const T2Dview* store = GetView2DByIndx(indx);
  if (!series || !chart || !store) return;
  series->Clear();
  series->SetColorEachPoint(true);
  // The curve runs down the time axis while x swings both ways. Ordering by x would join the
  // points in the wrong sequence.
  series->SetXValuesOrder(loNone);
  series->SetYValuesOrder(loAscending);
  // Fixed axes, so that adding the curve's points does not rescale the chart.
  chart->BottomAxis()->SetAutomatic(false);
  chart->LeftAxis()->SetAutomatic(false);
  const TSettingData& settings = *store->Settings();
  const int32_t longTrace = settings.GetLongTrace();
  const int64_t k = ma::WiggleTraceIndex(mouseState_.PosXforWeegle, store->MinNumTraces(), store->MaxNumTraces(),
                                         settings.GetWasFlip());
  // The block must hold the whole trace: with 512 samples a trace, index 2 starts at sample 1024
  // and needs 1536 in all.
  if (k < 0 || longTrace <= 0 || (k + 1) * longTrace > store->dezoData.Samples()) return;
  ma::TWiggleScale scale;
  scale.distance = DistanceMenu->Checked();
  scale.measureStep = settings.GetMeasureStep();
  scale.deviceX = deviceX_;
  scale.flipped = settings.GetWasFlip();
  scale.proportionalCoefic = display_.ProportionalCoefic;
  scale.spanWidth = settings.GetSpanWidth();
  scale.overStep = settings.GetOverStep();
  const std::vector<ma::TWigglePoint> curve =
      ma::WiggleCurve(store->dezoData.Data() + k * longTrace, longTrace, mouseState_.PosXforWeegle, scale);
  for (const ma::TWigglePoint& p : curve) series->AddXY(p.x, p.y, QString(), clRed);
}

// Switching the tool in either direction ends marker placing and removes the hyperbolas. The
// wiggle curves are cleared only when the button comes up.
void TView2DForm::WiggleSpeedButtonClick(TObject* /*Sender*/) {
  SetNoActiveAddMarkers();
  if (!display_.WasPaint) Paint2D(0);
  HyperbolaCheckButton->SetChecked(false);
  for (TLineSeries* series : HyperbolaSeries_)
    if (series) series->Clear();
  if (!WiggleSpeedButton->Down())
    for (TLineSeries* series : SliceSeries_)
      if (series) series->Clear();
}

void TView2DForm::HandSpeedButtonClick(TObject* /*Sender*/) {
  SetNoActiveAddMarkers();
  for (TChart* chart : Chart_)
    if (chart) chart->SetCursor(HandSpeedButton->Down() ? TCursor{curHandOpen} : crDefault);
  // Pressing Hand lifts Wiggle through their common group, so its curves and remembered positions
  // are cleared here as well.
  if (!WiggleSpeedButton->Down()) {
    SetPosXforWeegleAll(0);
    for (TLineSeries* series : SliceSeries_)
      if (series) series->Clear();
  }
}
