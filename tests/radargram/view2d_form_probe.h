// The radargram window's own state as its tests read and set it.
#pragma once

#include "radargram/view2d_form.h"

// Gives tests direct access to the internals of a radargram window and to some controls of the
// zero-level dialog. It holds no data and needs no instance: a static accessor takes the window or
// dialog and hands back the member. For the window that is a reference, so a test reads and
// assigns through it, and later calls on the same window see the new value. Members that the forms
// keep non-public are reachable only while those forms name this class as a friend. Storing a flag
// or number runs no form code, so a test that changes a layout input must then trigger the layout.
class TView2DFormProbe {
public:
  // The display: controls, channel slots, layout, axes and zoom.
  static auto& AngleDigitEdit(TView2DForm& window) { return window.AngleDigitEdit; }
  // One flag per channel slot, five in all. A panel drops to height 0 only at the next
  // ResizePanelsChart after its flag is cleared, and that call leaves the panels alone while the
  // shell reports a closing child.
  static auto& arChannalVisible(TView2DForm& window) { return window.channels_.arChannalVisible; }
  // The const overload lets a helper that holds a const window read the flags, since the other one
  // cannot bind to it. Its result is const too, so nothing can be written through it.
  static const auto& arChannalVisible(const TView2DForm& window) { return window.channels_.arChannalVisible; }
  static auto& ArcProfileImage(TView2DForm& window) { return window.ArcProfileImage; }
  // The box sits on the depth slice's chart, not on a page, and it is already checked in a new
  // recording window.
  static auto& AutoDepthOnlineCheck(TView2DForm& window) { return window.AutoDepthOnlineCheck; }
  static auto& AutOfRange(TView2DForm& window) { return window.display_.AutOfRange; }
  static auto& AxisHeight_(TView2DForm& window) { return window.display_.AxisHeight_; }
  static auto& BitBtn1(TView2DForm& window) { return window.BitBtn1; }
  static auto& BitBtn3(TView2DForm& window) { return window.BitBtn3; }
  // Display bitmaps by channel slot. A double-click shows a channel alone only when its bitmap
  // here has a size, so a test gives it one, such as 10 by 10, before it sends the click.
  static auto& Bmp_(TView2DForm& window) { return window.Bmp_; }
  static auto& BmpAfterZoom_(TView2DForm& window) { return window.BmpAfterZoom_; }
  // A flat array with five overlays per channel: overlay k of channel c sits at c * 5 + k, so
  // channel 2's overlay 3 is element 13. Indexing it directly skips the range check of
  // GetBmpPostProcByIndx, where overlay 5 of channel 2 gives null; here 2 * 5 + 5 = 15 is already
  // channel 3's first overlay.
  static auto& BmpPostProc_(TView2DForm& window) { return window.BmpPostProc_; }
  static auto& ButtonPanel(TView2DForm& window) { return window.ButtonPanel; }
  static auto& Cansel(TView2DForm& window) { return window.Cansel; }
  // Charts by channel slot. A slot whose controls were not made holds null, so check the entry
  // first when the window was created with fewer controls than slots.
  static auto& Chart_(TView2DForm& window) { return window.Chart_; }
  // The slice's chart is named ChartView_99, which keeps it clear of the channel copies
  // ChartView_1 to ChartView_4. It belongs to no channel: GetIndxBySizeSeries answers -1 for its
  // first series.
  static auto& Chart_SectOfDeep(TView2DForm& window) { return window.Chart_SectOfDeep; }
  // Channel 0's own chart, from which the other charts are copied. The copying leaves its series
  // as they were, six of them.
  static auto& ChartView(TView2DForm& window) { return window.ChartView; }
  static auto& ColorImage(TView2DForm& window) { return window.ColorImage; }
  // The number of channels the window was created for: 3 after Create(3), and 1 after Create(0).
  // It can be lower than the number of slots with controls, because a recording window gets
  // controls in all five.
  static auto& CountChannalView(TView2DForm& window) { return window.channels_.CountChannalView; }
  static const auto& CountChannalView(const TView2DForm& window) { return window.channels_.CountChannalView; }
  static auto& CountChannalVisible(TView2DForm& window) { return window.channels_.CountChannalVisible; }
  static auto& DistanceMenu(TView2DForm& window) { return window.DistanceMenu; }
  static auto& FirstPaintAfterOpen(TView2DForm& window) { return window.display_.FirstPaintAfterOpen; }
  static auto& FlipSpeedButton(TView2DForm& window) { return window.FlipSpeedButton; }
  static auto& GPSdataMenu(TView2DForm& window) { return window.GPSdataMenu; }
  static auto& GPSTabSheet(TView2DForm& window) { return window.GPSTabSheet; }
  static auto& GPSValueListEditor(TView2DForm& window) { return window.GPSValueListEditor; }
  static auto& HeightChartAxis(TView2DForm& window) { return window.display_.HeightChartAxis; }
  static auto& HorScrollBar(TView2DForm& window) { return window.HorScrollBar; }
  // Null in the slots that have no controls. AssignHyperbolaSeries steps over those, and a test
  // that indexes the array itself has to do the same.
  static auto& HyperbolaSeries_(TView2DForm& window) { return window.HyperbolaSeries_; }
  static auto& IdentXLeftPx(TView2DForm& window) { return window.display_.IdentXLeftPx; }
  static auto& IdentXrightPx(TView2DForm& window) { return window.display_.IdentXrightPx; }
  static auto& IdentYBottomPx(TView2DForm& window) { return window.display_.IdentYBottomPx; }
  static auto& IdentYtopPx(TView2DForm& window) { return window.display_.IdentYtopPx; }
  static auto& isSaveDefault(TView2DForm& window) { return window.file_.isSaveDefault; }
  static auto& LabelFtpLoad(TView2DForm& window) { return window.LabelFtpLoad; }
  static auto& LastCopydataMessage(TView2DForm& window) { return window.file_.LastCopydataMessage; }
  // Width 0 means that the pages are closed. The opening click chooses the width: 270 for the page
  // active in a new window, 463 for the GPS page and 236 in simple mode.
  static auto& LeftPageControl(TView2DForm& window) { return window.LeftPageControl; }
  static auto& LinearProfileImage(TView2DForm& window) { return window.LinearProfileImage; }
  static auto& MarkersTabSheet(TView2DForm& window) { return window.MarkersTabSheet; }
  static auto& MasterChannal(TView2DForm& window) { return window.channels_.MasterChannal; }
  static auto& MediumPopupMenu(TView2DForm& window) { return window.MediumPopupMenu; }
  static auto& MemoComments(TView2DForm& window) { return window.MemoComments; }
  static auto& NumActiveView(TView2DForm& window) { return window.channels_.NumActiveView; }
  // The index of the channel shown alone, or -1 while the channels share the space. A second
  // double-click on the same chart brings it back to -1.
  static auto& NumChartSizeToWindow(TView2DForm& window) { return window.channels_.NumChartSizeToWindow; }
  static const auto& NumChartSizeToWindow(const TView2DForm& window) { return window.channels_.NumChartSizeToWindow; }
  static auto& OffsetPanel(TView2DForm& window) { return window.OffsetPanel; }
  static auto& OnlinePaintThread(TView2DForm& window) { return window.OnlinePaintThread; }
  static auto& OperationsTabSheet(TView2DForm& window) { return window.OperationsTabSheet; }
  static auto& PaintOnlineRunning(TView2DForm& window) { return window.PaintOnlineRunning; }
  static auto& PalButtonGroup(TView2DForm& window) { return window.PalButtonGroup; }
  static auto& PalMaker1(TView2DForm& window) { return window.PalMaker1; }
  static auto& PalTabSheet(TView2DForm& window) { return window.PalTabSheet; }
  static auto& Panel(TView2DForm& window) { return window.Panel; }
  static auto& Panel2(TView2DForm& window) { return window.Panel2; }
  static auto& Panel3(TView2DForm& window) { return window.Panel3; }
  static auto& Panel4(TView2DForm& window) { return window.Panel4; }
  // The first column, which holds all the channel panels in the one-column layout. Its height is
  // the base for theirs: with two panels in a column 644 high, the shared part is (644 - 44) / 2 =
  // 300.
  static auto& Panel5(TView2DForm& window) { return window.Panel5; }
  // The second column. It keeps a width of 1 in the one-column layout, so a test for that layout
  // must look for 1 and not for 0.
  static auto& Panel5_1(TView2DForm& window) { return window.Panel5_1; }
  // The two columns and the scroll strip Panel2 divide this panel's client width. With 820 and a
  // strip of 20, the second column gets (820 - 20) / 2 = 400.
  static auto& Panel6(TView2DForm& window) { return window.Panel6; }
  // Panels by channel slot. Height 0 marks a hidden channel, while height 1 marks one that has
  // made way for a channel shown alone.
  static auto& Panel_(TView2DForm& window) { return window.Panel_; }
  static auto& Panel_SectOfDeep(TView2DForm& window) { return window.Panel_SectOfDeep; }
  static auto& PanelProgressFtp(TView2DForm& window) { return window.PanelProgressFtp; }
  static auto& PositionSeries(TView2DForm& window) { return window.PositionSeries; }
  static auto& PostProcessTabSheet(TView2DForm& window) { return window.PostProcessTabSheet; }
  // One position per channel, but not always the same one: after SetPosXforWeegleAll(12.5) on a
  // new window, slot 4 reads 12.5 while slot 0 still reads 0.
  static auto& PosXforWeegle_(TView2DForm& window) { return window.display_.PosXforWeegle_; }
  static auto& ProgressImage(TView2DForm& window) { return window.ProgressImage; }
  static auto& ProgressPanel(TView2DForm& window) { return window.ProgressPanel; }
  static auto& Prop11SpeedButton(TView2DForm& window) { return window.Prop11SpeedButton; }
  static auto& Prop12SpeedButton(TView2DForm& window) { return window.Prop12SpeedButton; }
  static auto& Prop21SpeedButton(TView2DForm& window) { return window.Prop21SpeedButton; }
  static auto& PropertyTabSheet(TView2DForm& window) { return window.PropertyTabSheet; }
  static auto& PropN11SpeedButton(TView2DForm& window) { return window.PropN11SpeedButton; }
  static auto& PropN13SpeedButton(TView2DForm& window) { return window.PropN13SpeedButton; }
  static auto& PropN15SpeedButton(TView2DForm& window) { return window.PropN15SpeedButton; }
  static auto& ProportionalCoefic(TView2DForm& window) { return window.display_.ProportionalCoefic; }
  static auto& SampleImage(TView2DForm& window) { return window.SampleImage; }
  static auto& SectOfDeep(TView2DForm& window) { return window.slice_.SectOfDeep; }
  static auto& SectOfDeep_m(TView2DForm& window) { return window.slice_.SectOfDeep_m; }
  static auto& SectOfDeepDigitEdit(TView2DForm& window) { return window.SectOfDeepDigitEdit; }
  static auto& SectOfDeepTrackBar(TView2DForm& window) { return window.SectOfDeepTrackBar; }
  static auto& SeriesDepth(TView2DForm& window) { return window.SeriesDepth; }
  static auto& SeriesNull(TView2DForm& window) { return window.SeriesNull; }
  static auto& SerNumDevice(TView2DForm& window) { return window.file_.SerNumDevice; }
  static auto& ShowHorGridSpeedButton(TView2DForm& window) { return window.ShowHorGridSpeedButton; }
  static auto& SimpleTabSheet(TView2DForm& window) { return window.SimpleTabSheet; }
  // Channel 0's series. A handler set here reaches the other channels when AssignSizeSeries copies
  // it, so make that call after changing the handler and before painting.
  static auto& SizeSeries(TView2DForm& window) { return window.SizeSeries; }
  static auto& SpeedButtonShowVertGrid(TView2DForm& window) { return window.SpeedButtonShowVertGrid; }
  static auto& SpeedDigitEdit(TView2DForm& window) { return window.SpeedDigitEdit; }
  static auto& ToolsTabSheet(TView2DForm& window) { return window.ToolsTabSheet; }
  static auto& TopoCorrSpeedButton(TView2DForm& window) { return window.TopoCorrSpeedButton; }
  static auto& TracesMenu(TView2DForm& window) { return window.TracesMenu; }
  static auto& TypeGPRDevice(TView2DForm& window) { return window.file_.TypeGPRDevice; }
  static auto& TypeProfiles(TView2DForm& window) { return window.file_.TypeProfiles; }
  static auto& ValueListEditor(TView2DForm& window) { return window.ValueListEditor; }
  static const auto& ValueListEditor(const TView2DForm& window) { return window.ValueListEditor; }
  static auto& VertScrollBar(TView2DForm& window) { return window.VertScrollBar; }
  // The down state picks the layout and the click applies it, so tests call SetDown first and
  // Click second.
  static auto& View2ColSpeedButton(TView2DForm& window) { return window.View2ColSpeedButton; }
  // Decides whether the depth slice takes a place among the panels. With three channels in two
  // columns the slice becomes the fourth panel and lies under channel 2.
  static auto& ViewSectOfDeep(TView2DForm& window) { return window.slice_.ViewSectOfDeep; }
  static auto& ViewTo2Col(TView2DForm& window) { return window.channels_.ViewTo2Col; }
  static auto& wait2D(TView2DForm& window) { return window.display_.wait2D; }
  static auto& WasPaint(TView2DForm& window) { return window.display_.WasPaint; }
  static auto& WidthChartAxis(TView2DForm& window) { return window.display_.WidthChartAxis; }
  static auto& XOffsetDigitEdit(TView2DForm& window) { return window.XOffsetDigitEdit; }
  static auto& YOffsetDigitEdit(TView2DForm& window) { return window.YOffsetDigitEdit; }
  static auto& ZOffsetDigitEdit(TView2DForm& window) { return window.ZOffsetDigitEdit; }
  static auto& ZoomComboBox(TView2DForm& window) { return window.ZoomComboBox; }
  static auto& ZoomFactor(TView2DForm& window) { return window.display_.ZoomFactor; }
  static auto& ZoomOutBitBtn(TView2DForm& window) { return window.ZoomOutBitBtn; }
  static auto& ZoomToMasterDistance_(TView2DForm& window) { return window.display_.ZoomToMasterDistance_; }

  // From here on the return types are written out instead of deduced, so changing a member to an
  // unrelated type fails to compile here, not in the tests that use it.
  static TOnlineStripState& OnlineStrips(TView2DForm& window) { return window.OnlineStrips; }

  // The markers, the mouse tools, the tool chain, the GPS page, the simple page,
  // the zero level, the topographic correction and the overlays.
  static TView2DMarkerState& Markers(TView2DForm& window) { return window.markerState_; }
  // The state groups come back whole and by reference. Bind the result with auto&, because plain
  // auto would copy the group and writes to the copy would never reach the window.
  static TView2DMouseState& Mouse(TView2DForm& window) { return window.mouseState_; }
  static TView2DToolChainState& ToolChain(TView2DForm& window) { return window.chainState_; }
  static TView2DGpsState& Gps(TView2DForm& window) { return window.gpsState_; }
  static TView2DSimpleState& Simple(TView2DForm& window) { return window.simpleState_; }
  static TView2DTopoState& Topo(TView2DForm& window) { return window.topoState_; }
  static TView2DPostProcState& PostProc(TView2DForm& window) { return window.postProcState_; }
  // Returned as bool& so that a test can switch it; a bool by value would change only a copy.
  static bool& WheelHandlerEnabled(TView2DForm& window) { return window.WheelHandlerEnabled; }
  // An atomic cannot be copied, so it has to be handed out by reference. Loads and stores through
  // it are sequentially consistent unless the caller names another memory order.
  static std::atomic<bool>& PlayBOOM(TView2DForm& window) { return window.PlayBOOM; }
  static int& BackupWaitRounds(TView2DForm& window) { return window.BackupWaitRounds; }
  // The window owns the frame through this pointer. Assigning or resetting it destroys the frame
  // held before, so raw pointers taken from it go stale, while release() passes the duty to delete
  // the frame to the test.
  static std::unique_ptr<IPostProcFrame>& PostProcCurFrame(TView2DForm& window) { return window.PostProcCurFrame; }
  // A reference to the form's pointer, not to the control, as for the accessors from here to
  // WiggleSpeedButton. Assigning through it makes the form use another control, or none, and
  // neither deletes the old one nor detaches it from its parent. To change the control itself, go
  // through the pointer.
  static TCheckBox*& HyperbolaCheckButton(TView2DForm& window) { return window.HyperbolaCheckButton; }
  static TCheckBox*& DepthCheckButton(TView2DForm& window) { return window.DepthCheckButton; }
  static TSpeedButton*& MeniumButton(TView2DForm& window) { return window.MeniumButton; }
  static TDigitEdit*& DepthDigitEdit(TView2DForm& window) { return window.DepthDigitEdit; }
  static TSpeedButton*& SimpleBackgroundRemovalSpeedButton(TView2DForm& window) {
    return window.SimpleBackgroundRemovalSpeedButton;
  }
  static TSpeedButton*& SimpleGainSpeedButton(TView2DForm& window) { return window.SimpleGainSpeedButton; }
  static TSpeedButton*& SimplePalettesSpeedButton(TView2DForm& window) { return window.SimplePalettesSpeedButton; }
  static TSpeedButton*& SimpleZoomSpeedButton(TView2DForm& window) { return window.SimpleZoomSpeedButton; }
  static TSpeedButton*& SimpleStretchSpeedButton(TView2DForm& window) { return window.SimpleStretchSpeedButton; }
  static TSpeedButton*& SimpleSurfMarkerSpeedButton(TView2DForm& window) { return window.SimpleSurfMarkerSpeedButton; }
  static TSpeedButton*& SimpleDelSurfMarkerSpeedButton(TView2DForm& window) {
    return window.SimpleDelSurfMarkerSpeedButton;
  }
  static TSpeedButton*& SimpleMeniumButton(TView2DForm& window) { return window.SimpleMeniumButton; }
  static TCheckBox*& SimpleHyperbolaCheckBox(TView2DForm& window) { return window.SimpleHyperbolaCheckBox; }
  static TCheckBox*& SimpleDepthCheckBox(TView2DForm& window) { return window.SimpleDepthCheckBox; }
  static TPanel*& SimpleSpeedPanel(TView2DForm& window) { return window.SimpleSpeedPanel; }
  static TDigitEdit*& SimpleSpeedDigitEdit(TView2DForm& window) { return window.SimpleSpeedDigitEdit; }
  static TDigitEdit*& SimpleDepthDigitEdit(TView2DForm& window) { return window.SimpleDepthDigitEdit; }
  static TLabel*& SimplePaletteLabel(TView2DForm& window) { return window.SimplePaletteLabel; }
  static TLabel*& SimpleStretchLabel(TView2DForm& window) { return window.SimpleStretchLabel; }
  static TLabel*& MultGainLabel(TView2DForm& window) { return window.MultGainLabel; }
  static TLabel*& SimpleZoomLabel(TView2DForm& window) { return window.SimpleZoomLabel; }
  static TImage*& SimplePaletteImage(TView2DForm& window) { return window.SimplePaletteImage; }
  static TTreeView*& ToolsTreeView(TView2DForm& window) { return window.ToolsTreeView; }
  static TImageList*& ToolStateImages(TView2DForm& window) { return window.ToolStateImages; }
  static TImageList*& ToolImages(TView2DForm& window) { return window.ToolImages; }
  static TPanel*& ToolButtonsPanel(TView2DForm& window) { return window.ToolButtonsPanel; }
  static TBitBtn*& AddToolsBitBtn(TView2DForm& window) { return window.AddToolsBitBtn; }
  static TBitBtn*& RemoveBitBtn(TView2DForm& window) { return window.RemoveBitBtn; }
  static TBitBtn*& PropertyBitBtn(TView2DForm& window) { return window.PropertyBitBtn; }
  static TBitBtn*& ExecuteBitBtn(TView2DForm& window) { return window.ExecuteBitBtn; }
  static TBitBtn*& PopUpBitBtn(TView2DForm& window) { return window.PopUpBitBtn; }
  static TPopupMenu*& PopupMenu1(TView2DForm& window) { return window.PopupMenu1; }
  static TMenuItem*& PropertiesMenu(TView2DForm& window) { return window.PropertiesMenu; }
  static TMenuItem*& RemoveMenu(TView2DForm& window) { return window.RemoveMenu; }
  static TMenuItem*& CopyPropertiesToAllMenu(TView2DForm& window) { return window.CopyPropertiesToAllMenu; }
  static TMenuItem*& ExecutingMenu(TView2DForm& window) { return window.ExecutingMenu; }
  static TMenuItem*& CopytoonlineTools1(TView2DForm& window) { return window.CopytoonlineTools1; }
  static TMenuItem*& FreeToolSetMenu(TView2DForm& window) { return window.FreeToolSetMenu; }
  static TMenuItem*& SaveSetToolsMenu(TView2DForm& window) { return window.SaveSetToolsMenu; }
  static TGroupBox*& SetsOfToolsGroupBox(TView2DForm& window) { return window.SetsOfToolsGroupBox; }
  static TComboBox*& StencilComboBox(TView2DForm& window) { return window.StencilComboBox; }
  static TCheckListBox*& PostProcCheckListBox(TView2DForm& window) { return window.PostProcCheckListBox; }
  static TScrollBox*& PostProcPropertyScrollBox(TView2DForm& window) { return window.PostProcPropertyScrollBox; }
  static TCheckBox*& chIntersectionPostBMP(TView2DForm& window) { return window.chIntersectionPostBMP; }
  static TSpeedButton*& GetLocationDataButton(TView2DForm& window) { return window.GetLocationDataButton; }
  static TImage*& GPSReciveImage(TView2DForm& window) { return window.GPSReciveImage; }
  static TChart*& GPSTrekChart(TView2DForm& window) { return window.GPSTrekChart; }
  static TFastLineSeries*& FastLineSeries(TView2DForm& window) { return window.FastLineSeries; }
  static TPointSeries*& PointSeries(TView2DForm& window) { return window.PointSeries; }
  static TPointSeries*& ObjMarkSeries(TView2DForm& window) { return window.ObjMarkSeries; }
  static TPointSeries*& SurfMarkSeries(TView2DForm& window) { return window.SurfMarkSeries; }
  static TBitBtn*& SetNullSpeedButton(TView2DForm& window) { return window.SetNullSpeedButton; }
  static TImageList*& ObjectsImageList(TView2DForm& window) { return window.ObjectsImageList; }
  static TComboBox*& cbMarkColor(TView2DForm& window) { return window.cbMarkColor; }
  static TSpeedButton*& AddObjectMarkerToolButton(TView2DForm& window) { return window.AddObjectMarkerToolButton; }
  static TSpeedButton*& AddsurfaceMarkerToolButton(TView2DForm& window) { return window.AddsurfaceMarkerToolButton; }
  static TSpeedButton*& AddPoliLineToolButton(TView2DForm& window) { return window.AddPoliLineToolButton; }
  static TSpeedButton*& DelMarkerToolButton(TView2DForm& window) { return window.DelMarkerToolButton; }
  // Storing a node here does not move the selection in a tree view. The pointer does not notice
  // when its node is deleted either, so reset it before freeing a node that it may point to.
  static TTreeNode*& CurrentObject(TView2DForm& window) { return window.CurrentObject; }
  static TScrollBox*& PropertyObjectsScrollBox(TView2DForm& window) { return window.PropertyObjectsScrollBox; }
  // A raw pointer, unlike PostProcCurFrame: storing another frame here does not destroy the
  // previous one, which stays with whoever owns it.
  static TMarkerFrame*& CurFrame(TView2DForm& window) { return window.CurFrame; }
  static TSpeedButton*& HandSpeedButton(TView2DForm& window) { return window.HandSpeedButton; }
  static TSpeedButton*& WiggleSpeedButton(TView2DForm& window) { return window.WiggleSpeedButton; }

  // The zero-level dialog's controls.
  static TTrackBar* NullDepthTrackBar(TNullForm& dialog) { return dialog.TrackBarNullDepth; }
  // The dialog's controls come back as pointers by value. A test can move the track bar or press a
  // button through them, but it cannot swap the dialog's control for another, and the pointers
  // must not be kept beyond the dialog's life.
  static TLabel* NullDepthLabel(TNullForm& dialog) { return dialog.LabelNullDepth; }
  static TBitBtn* NullAutomaticButton(TNullForm& dialog) { return dialog.BitBtnAutomatic; }
  static TBitBtn* NullOkButton(TNullForm& dialog) { return dialog.OKBitBtn; }
};
