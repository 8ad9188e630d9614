/*
 * Binds references to a project window's own members, so that test code reads and writes the
 * window itself and not a snapshot of it. A test passes a window to the function at the end, which
 * builds the struct; the struct's constructor binds each reference to a member of that window.
 * After that no code here runs: an access through the struct is an access to the window's member.
 * The struct owns nothing and keeps no state of its own, so the window must exist before it is
 * built and must outlive each use of its references.
 */
#pragma once
// The tests' view of a project window: its state and its controls, which the
// window keeps to itself, by their names. A test sets up the state a user's
// earlier steps would leave, reads what the user sees through the controls
// (captions, checks, enabled items, pixels) and works them as the user would.

#include "plan/project_form.h"

// The window keeps these members to itself, so it has to name this struct as a friend; renaming
// the struct or moving it into a namespace means changing that declaration too. Since the members
// are references, the struct can't be default-constructed or assigned, and a copy refers to the
// same window as the first. A const probe doesn't protect the window: const applies to the
// reference, not to what it refers to.
struct TProjectFormProbe {
  // Takes a non-const window, as the references allow writes. The initializers stand in the order
  // of the declarations below, which is the order the language runs them in; none reads another
  // member, so the order matters only for compiler warnings. To expose one more control, add both
  // an initializer here and a declaration below: a reference member left without an initializer
  // doesn't compile.
  explicit TProjectFormProbe(TProjectForm& form)
      : State(form.state_),
        ActionList1(form.ActionList1),
        AddObjectMarkerToolButton(form.AddObjectMarkerToolButton),
        AddPolyLineToolButton(form.AddPolyLineToolButton),
        AddSiteItem(form.AddSiteItem),
        AddSurfaceMarkerToolButton(form.AddSurfaceMarkerToolButton),
        AxisSeriesResize(form.AxisSeriesResize),
        AxisSeriesResizeButton(form.AxisSeriesResizeButton),
        ChangeallToolsasEtalonAction(form.ChangeallToolsasEtalonAction),
        Chart(form.Chart),
        ChartPanel(form.ChartPanel),
        ChartToolBar(form.ChartToolBar),
        CreateCircleProfileItem(form.CreateCircleProfileItem),
        CreateProfileItem(form.CreateProfileItem),
        D3ViewMenu(form.D3ViewMenu),
        DelMarkerToolButton(form.DelMarkerToolButton),
        DepthLabel(form.DepthLabel),
        ExportToDXFAction(form.ExportToDXFAction),
        ExportToEMFButton(form.ExportToEMFButton),
        ExportToEMFaction(form.ExportToEMFaction),
        FDepthScrollBar(form.FDepthScrollBar),
        FLeftChart(form.FLeftChart),
        FPrjNodeData(form.FPrjNodeData),
        FProgressPanel(form.FProgressPanel),
        FRightChart(form.FRightChart),
        FRightRulers(form.FRightRulers),
        FTopChart(form.FTopChart),
        FTopChartTraces(form.FTopChartTraces),
        FastLineSeries(form.FastLineSeries),
        LeftPanel(form.LeftPanel),
        LeftRulerPanel(form.LeftRulerPanel),
        MainMenu1(form.MainMenu1),
        MainPanel(form.MainPanel),
        MoveToItem(form.MoveToItem),
        NewReportAction(form.NewReportAction),
        OpenInExplorerAction(form.OpenInExplorerAction),
        OpenInTalvornAction(form.OpenInTalvornAction),
        OpenInTalvornToolButton(form.OpenInTalvornToolButton),
        OpenProfileItem(form.OpenProfileItem),
        OptionsToolButton(form.OptionsToolButton),
        PB(form.PB),
        PanelButton(form.PanelButton),
        PopupMenu1(form.PopupMenu1),
        PrjTreeView(form.PrjTreeView),
        ProfileScrollBox(form.ProfileScrollBox),
        PropertyScrollBox(form.PropertyScrollBox),
        ReportsMenu(form.ReportsMenu),
        ResizeAxisMenu(form.ResizeAxisMenu),
        RightRulerPanel(form.RightRulerPanel),
        SaveDialogCSV(form.SaveDialogCSV),
        SaveDialogDXF(form.SaveDialogDXF),
        SaveDialogEMF(form.SaveDialogEMF),
        SaveDialogKML(form.SaveDialogKML),
        SaveProfileAsItem(form.SaveProfileAsItem),
        SaveProfileItem(form.SaveProfileItem),
        SelectToolButton(form.SelectToolButton),
        SitesMenu(form.SitesMenu),
        Splitter1(form.Splitter1),
        Splitter2(form.Splitter2),
        StatusBar(form.StatusBar),
        StripPanel(form.StripPanel),
        ToolPanel(form.ToolPanel),
        TreeDelAction(form.TreeDelAction),
        TreeImageList(form.TreeImageList),
        TreePanel(form.TreePanel),
        TreeReloadProfileAction(form.TreeReloadProfileAction),
        TreeSetEtalonAction(form.TreeSetEtalonAction),
        TreeStateImageList(form.TreeStateImageList),
        TreeVisibleAction(form.TreeVisibleAction),
        VisibleChannal0Item(form.VisibleChannal0Item),
        VisibleChannal1Item(form.VisibleChannal1Item),
        ZoomCenter(form.ZoomCenter),
        ZoomCenterButton(form.ZoomCenterButton),
        ZoomMinus(form.ZoomMinus),
        ZoomMinusButton(form.ZoomMinusButton),
        ZoomPlus(form.ZoomPlus),
        ZoomPlusButton(form.ZoomPlusButton),
        ZoomX(form.ZoomX),
        ZoomXButton(form.ZoomXButton),
        ZoomXY(form.ZoomXY),
        ZoomXYButton(form.ZoomXYButton),
        ZoomY(form.ZoomY),
        ZoomYButton(form.ZoomYButton),
        cbGRP(form.cbGRP),
        cbMarkColor(form.cbMarkColor),
        curFrame(form.curFrame),
        planPaintCache_(form.planPaintCache_),
        FLeftRulers(form.FLeftRulers),
        VandrelProject(form.VandrelProject) {}

  // The one reference whose name differs from the window's member: it is bound to state_. Its type
  // is written out, where the others take theirs from the window. Setting a field through it
  // changes the window's state directly, without running any of the window's handlers.
  TPlanWindowState& State;
  // From here on decltype takes the type each member is declared with, so a control that changes
  // its class in the window needs no edit here, while one that is renamed or removed there stops
  // this header from compiling. Where the member is a pointer, the result is a reference to that
  // pointer: assigning to it would redirect the window's own pointer, while -> reaches the
  // control.
  decltype(TProjectForm::ActionList1)& ActionList1;
  decltype(TProjectForm::AddObjectMarkerToolButton)& AddObjectMarkerToolButton;
  decltype(TProjectForm::AddPolyLineToolButton)& AddPolyLineToolButton;
  decltype(TProjectForm::AddSiteItem)& AddSiteItem;
  decltype(TProjectForm::AddSurfaceMarkerToolButton)& AddSurfaceMarkerToolButton;
  decltype(TProjectForm::AxisSeriesResize)& AxisSeriesResize;
  decltype(TProjectForm::AxisSeriesResizeButton)& AxisSeriesResizeButton;
  decltype(TProjectForm::ChangeallToolsasEtalonAction)& ChangeallToolsasEtalonAction;
  // Used with ->, as in FormProbe(*form).Chart->Width(). The environment fixture sets the view
  // through this chart's axes and paints it into a bitmap, so both act on the window's own chart.
  decltype(TProjectForm::Chart)& Chart;
  decltype(TProjectForm::ChartPanel)& ChartPanel;
  decltype(TProjectForm::ChartToolBar)& ChartToolBar;
  decltype(TProjectForm::CreateCircleProfileItem)& CreateCircleProfileItem;
  decltype(TProjectForm::CreateProfileItem)& CreateProfileItem;
  decltype(TProjectForm::D3ViewMenu)& D3ViewMenu;
  decltype(TProjectForm::DelMarkerToolButton)& DelMarkerToolButton;
  decltype(TProjectForm::DepthLabel)& DepthLabel;
  decltype(TProjectForm::ExportToDXFAction)& ExportToDXFAction;
  decltype(TProjectForm::ExportToEMFButton)& ExportToEMFButton;
  decltype(TProjectForm::ExportToEMFaction)& ExportToEMFaction;
  decltype(TProjectForm::FDepthScrollBar)& FDepthScrollBar;
  decltype(TProjectForm::FLeftChart)& FLeftChart;
  decltype(TProjectForm::FPrjNodeData)& FPrjNodeData;
  decltype(TProjectForm::FProgressPanel)& FProgressPanel;
  decltype(TProjectForm::FRightChart)& FRightChart;
  decltype(TProjectForm::FRightRulers)& FRightRulers;
  decltype(TProjectForm::FTopChart)& FTopChart;
  decltype(TProjectForm::FTopChartTraces)& FTopChartTraces;
  decltype(TProjectForm::FastLineSeries)& FastLineSeries;
  decltype(TProjectForm::LeftPanel)& LeftPanel;
  decltype(TProjectForm::LeftRulerPanel)& LeftRulerPanel;
  decltype(TProjectForm::MainMenu1)& MainMenu1;
  decltype(TProjectForm::MainPanel)& MainPanel;
  decltype(TProjectForm::MoveToItem)& MoveToItem;
  decltype(TProjectForm::NewReportAction)& NewReportAction;
  decltype(TProjectForm::OpenInExplorerAction)& OpenInExplorerAction;
  decltype(TProjectForm::OpenInTalvornAction)& OpenInTalvornAction;
  decltype(TProjectForm::OpenInTalvornToolButton)& OpenInTalvornToolButton;
  decltype(TProjectForm::OpenProfileItem)& OpenProfileItem;
  decltype(TProjectForm::OptionsToolButton)& OptionsToolButton;
  decltype(TProjectForm::PB)& PB;
  decltype(TProjectForm::PanelButton)& PanelButton;
  decltype(TProjectForm::PopupMenu1)& PopupMenu1;
  decltype(TProjectForm::PrjTreeView)& PrjTreeView;
  decltype(TProjectForm::ProfileScrollBox)& ProfileScrollBox;
  decltype(TProjectForm::PropertyScrollBox)& PropertyScrollBox;
  decltype(TProjectForm::ReportsMenu)& ReportsMenu;
  decltype(TProjectForm::ResizeAxisMenu)& ResizeAxisMenu;
  decltype(TProjectForm::RightRulerPanel)& RightRulerPanel;
  decltype(TProjectForm::SaveDialogCSV)& SaveDialogCSV;
  decltype(TProjectForm::SaveDialogDXF)& SaveDialogDXF;
  decltype(TProjectForm::SaveDialogEMF)& SaveDialogEMF;
  decltype(TProjectForm::SaveDialogKML)& SaveDialogKML;
  decltype(TProjectForm::SaveProfileAsItem)& SaveProfileAsItem;
  decltype(TProjectForm::SaveProfileItem)& SaveProfileItem;
  decltype(TProjectForm::SelectToolButton)& SelectToolButton;
  decltype(TProjectForm::SitesMenu)& SitesMenu;
  decltype(TProjectForm::Splitter1)& Splitter1;
  decltype(TProjectForm::Splitter2)& Splitter2;
  decltype(TProjectForm::StatusBar)& StatusBar;
  decltype(TProjectForm::StripPanel)& StripPanel;
  decltype(TProjectForm::ToolPanel)& ToolPanel;
  decltype(TProjectForm::TreeDelAction)& TreeDelAction;
  decltype(TProjectForm::TreeImageList)& TreeImageList;
  decltype(TProjectForm::TreePanel)& TreePanel;
  decltype(TProjectForm::TreeReloadProfileAction)& TreeReloadProfileAction;
  decltype(TProjectForm::TreeSetEtalonAction)& TreeSetEtalonAction;
  decltype(TProjectForm::TreeStateImageList)& TreeStateImageList;
  decltype(TProjectForm::TreeVisibleAction)& TreeVisibleAction;
  // The spelling has to match the window's member exactly, because decltype and the initializer
  // both look it up by that name.
  decltype(TProjectForm::VisibleChannal0Item)& VisibleChannal0Item;
  decltype(TProjectForm::VisibleChannal1Item)& VisibleChannal1Item;
  decltype(TProjectForm::ZoomCenter)& ZoomCenter;
  decltype(TProjectForm::ZoomCenterButton)& ZoomCenterButton;
  decltype(TProjectForm::ZoomMinus)& ZoomMinus;
  decltype(TProjectForm::ZoomMinusButton)& ZoomMinusButton;
  decltype(TProjectForm::ZoomPlus)& ZoomPlus;
  decltype(TProjectForm::ZoomPlusButton)& ZoomPlusButton;
  decltype(TProjectForm::ZoomX)& ZoomX;
  decltype(TProjectForm::ZoomXButton)& ZoomXButton;
  decltype(TProjectForm::ZoomXY)& ZoomXY;
  decltype(TProjectForm::ZoomXYButton)& ZoomXYButton;
  decltype(TProjectForm::ZoomY)& ZoomY;
  decltype(TProjectForm::ZoomYButton)& ZoomYButton;
  decltype(TProjectForm::cbGRP)& cbGRP;
  decltype(TProjectForm::cbMarkColor)& cbMarkColor;
  // Being a reference, it shows the member's value at the moment of reading. A test that needs to
  // compare before and after an action must copy the value first, since a second reference would
  // show the new one both times.
  decltype(TProjectForm::curFrame)& curFrame;
  decltype(TProjectForm::planPaintCache_)& planPaintCache_;
  // This member and the next stand outside the sorted order of those above; their initializers are
  // last in the constructor too, so the two lists still agree.
  decltype(TProjectForm::FLeftRulers)& FLeftRulers;
  decltype(TProjectForm::VandrelProject)& VandrelProject;
};

// Inline, since several test sources may include this header. The probe is usually a temporary
// that ends with the full expression, yet a reference taken from it, such as auto& chart =
// FormProbe(*form).Chart, stays good as long as the window lives, because it refers to the
// window's member and not to the probe. The form pointer must not be null when it is dereferenced
// for the call, and a probe kept in a variable must not be used after the window is freed.
inline TProjectFormProbe FormProbe(TProjectForm& form) { return TProjectFormProbe(form); }
