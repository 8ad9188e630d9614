// The radargram window's own state as its tests read and set it.
#pragma once

#include "radargram/view2d_form.h"

class TView2DFormProbe {
public:
  static TOnlineStripState& OnlineStrips(TView2DForm& window) { return window.OnlineStrips; }

  // The markers, the mouse tools, the tool chain, the GPS page, the simple page,
  // the zero level, the topographic correction and the overlays.
  static TView2DMarkerState& Markers(TView2DForm& window) { return window.markerState_; }
  static TView2DMouseState& Mouse(TView2DForm& window) { return window.mouseState_; }
  static TView2DToolChainState& ToolChain(TView2DForm& window) { return window.chainState_; }
  static TView2DGpsState& Gps(TView2DForm& window) { return window.gpsState_; }
  static TView2DSimpleState& Simple(TView2DForm& window) { return window.simpleState_; }
  static TView2DTopoState& Topo(TView2DForm& window) { return window.topoState_; }
  static TView2DPostProcState& PostProc(TView2DForm& window) { return window.postProcState_; }
  static bool& WheelHandlerEnabled(TView2DForm& window) { return window.WheelHandlerEnabled; }
  static std::atomic<bool>& PlayBOOM(TView2DForm& window) { return window.PlayBOOM; }
  static int& BackupWaitRounds(TView2DForm& window) { return window.BackupWaitRounds; }
  static std::unique_ptr<IPostProcFrame>& PostProcCurFrame(TView2DForm& window) { return window.PostProcCurFrame; }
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
  static TTreeNode*& CurrentObject(TView2DForm& window) { return window.CurrentObject; }
  static TScrollBox*& PropertyObjectsScrollBox(TView2DForm& window) { return window.PropertyObjectsScrollBox; }
  static TMarkerFrame*& CurFrame(TView2DForm& window) { return window.CurFrame; }
  static TSpeedButton*& HandSpeedButton(TView2DForm& window) { return window.HandSpeedButton; }
  static TSpeedButton*& WiggleSpeedButton(TView2DForm& window) { return window.WiggleSpeedButton; }

  // The zero-level dialog's controls.
  static TTrackBar* NullDepthTrackBar(TNullForm& dialog) { return dialog.TrackBarNullDepth; }
  static TLabel* NullDepthLabel(TNullForm& dialog) { return dialog.LabelNullDepth; }
  static TBitBtn* NullAutomaticButton(TNullForm& dialog) { return dialog.BitBtnAutomatic; }
  static TBitBtn* NullOkButton(TNullForm& dialog) { return dialog.OKBitBtn; }
};
