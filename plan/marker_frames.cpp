// The marker panels of the project window (marker_frames.h).

#include "plan/marker_frames.h"

#include "plan/plan_resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/marker_colours.h"
#include "profiledata/marker_labels.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

namespace ml = marker_labels;

// The pen width list holds the texts "0" to "11" in order, so the item index is itself the width:
// SizePenComboBoxChange stores the index and UpdateParameters selects by the weight. An offset or
// a gap in the list would break both.
constexpr int kPenWidths = 12;
// Samples either way that the node edit of a polyline accepts. Unlike the object marker's range,
// it does not follow the profile's trace length, so the constructor sets it once and init leaves
// it alone.
constexpr int kPolySampleLimit = 500;


// The panel is passed as owner even for labels inside a group box; the parent decides where the
// label shows and what left and top are measured from.
TLabel* NewMarkerLabel(TComponent* owner, TWinControl* parent, int left, int top, const QString& caption = {}) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(left, top, 220, 16);
  label->SetCaption(caption);
  return label;
}

// A whole-number edit and its caption on one row; PlaceAfterCaptions sets the
// edits of a group in a column.
struct TCaptionedEdit {
  TLabel* Caption;
  TDigitEdit* Edit;
};

// The left edge and width given here are provisional: PlaceAfterCaptions replaces them and keeps
// the top and height. No limits are set, so whoever uses the edit must give it a range. The label
// sits 3 pixels lower than the edit to line up with its text.
TCaptionedEdit NewIntEdit(TComponent* owner, TWinControl* parent, int top, const QString& caption) {
  TLabel* label = NewMarkerLabel(owner, parent, 8, top + 3, caption);
  auto* edit = new TDigitEdit(owner);
  edit->SetParent(parent);
  edit->SetBounds(112, top, 100, 22);
  edit->SetAvailableDecimal(false);
  edit->SetAvailableSign(true);
  edit->SetStep(1);
  edit->SetHint(caption);
  return {label, edit};
}

// The edits stand in one column after the widest caption, whatever the
// language makes of the captions, and keep to the group's width.
void PlaceAfterCaptions(const std::vector<TCaptionedEdit>& rows, const TWinControl& group) {
  constexpr int kGap = 6, kEditWidth = 100;
  int captions = 0;
  for (const TCaptionedEdit& row : rows) captions = std::max(captions, row.Caption->Width());
  // With an inner group width of 240 and a widest caption of 90, left is max(112, 104) = 112 and
  // the width stays 100. A caption of 150 pushes left to 164 and leaves min(100, 70) = 70 for the
  // edits.
  const int left = std::max(112, 8 + captions + kGap);
  const int width = std::min(kEditWidth, group.ClientWidth() - left - kGap);
  for (const TCaptionedEdit& row : rows) row.Edit->SetBounds(left, row.Edit->Top(), width, row.Edit->Height());
}

// The distance line of a marker at init: blank for no topo device and for GPS,
// else the marker's distance (without the device offset on a GPS profile).
QString InitDistanceText(const TMarker& marker, const TProfile& profile, const TSettingData& settings) {
  const TTopoType topo = settings.GetTopoType();
  if (topo == ttNil || topo == ttGPS) return QString();
  return ml::DistanceText(profile.isGPS() ? marker.GetXMark() : marker.GetXMarkWithShift());
}

}  // namespace

// ---- Shared --------------------------------------------------------------------------------------------

TMarkerPanelBase::TMarkerPanelBase(TProjectForm* window, TPanelKind kind) : TPropertyPanel(window, kind) {
  SetBounds(0, 0, 250, 220);
}

// Unpacks the target into init, which each marker panel defines for its own kind of marker.
void TMarkerPanelBase::InitPanel(const TPanelTarget& target) {
  init(target.Site, target.Profile, target.Node, target.Marker);
}

// Stacks the controls from top downwards and fits the group and the panel to the last row. With
// the sample rows, row runs 44, 70, 90, 130 and the group is 134 high; without them it ends at 64
// and the group is 68 high. In that case the sample edit and the depth and time labels are not
// created, so code shared by the panels must not count on them.
void TMarkerPanelBase::BuildPosition(bool withSample, int top) {
  CommentEdit = new TEdit(this);
  CommentEdit->SetParent(this);
  CommentEdit->SetBounds(8, top, 230, 22);
  PositionGroupBox = new TGroupBox(this);
  PositionGroupBox->SetParent(this);
  PositionGroupBox->SetBounds(4, top + 28, 240, 100);
  std::vector<TCaptionedEdit> edits{NewIntEdit(this, PositionGroupBox, 18, LoadResString(SMarkerTraceNumber))};
  TraceNumberDigitEdit = edits.back().Edit;
  int row = 44;
  if (withSample) {
    edits.push_back(NewIntEdit(this, PositionGroupBox, row, LoadResString(SMarkerSamplesNumber)));
    NumSampleMarkDigitEdit = edits.back().Edit;
    row += 26;
  }
  PlaceAfterCaptions(edits, *PositionGroupBox);
  DistanceLabel = NewMarkerLabel(this, PositionGroupBox, 8, row);
  row += 20;
  if (withSample) {
    DepthLabel = NewMarkerLabel(this, PositionGroupBox, 8, row);
    TimeWindowLabel = NewMarkerLabel(this, PositionGroupBox, 8, row + 20);
    row += 40;
  }
  PositionGroupBox->SetHeight(row + 4);
  SetHeight(PositionGroupBox->Top() + PositionGroupBox->Height() + 4);
}

// Must run first in every init: Profile(), Settings() and Node() all work from the indices and
// pointers stored here.
void TMarkerPanelBase::Remember(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker) {
  indxSite = iIndxSite;
  indxProfile = iIndxProfile;
  TNmark = TN;
  NumMarker = iNumMarker;
  const TVandrelProject* project = Window()->Project();
  const TSite* site = project ? project->GetSite(indxSite) : nullptr;
  profile_ = site ? site->Profile(indxProfile) : nullptr;
  // A profile without settings counts as no profile, so an init that has found a profile may use
  // its settings without a second test.
  if (profile_ && !profile_->Settings()) profile_ = nullptr;
}

// Looks the profile up again on each call, so the panel lets go of one that was deleted or now
// stands at another index. Callers must expect nullptr at any time after init.
TProfile* TMarkerPanelBase::Profile() const {
  if (!profile_) return nullptr;
  const TVandrelProject* project = Window()->Project();
  const TSite* site = project ? project->GetSite(indxSite) : nullptr;
  // Compared, never reached through: a freed profile is not at its index any more.
  return site && site->Profile(indxProfile) == profile_ ? profile_ : nullptr;
}

TSettingData* TMarkerPanelBase::Settings() const {
  const TProfile* profile = Profile();
  return profile ? profile->Settings() : nullptr;
}

// Searches the tree for the remembered pointer and compares addresses without following it, so a
// node deleted since init gives nullptr. The cost grows with the number of nodes in the tree.
TTreeNode* TMarkerPanelBase::Node() const {
  if (!TNmark || !TreeWindow()->ProjectTree()) return nullptr;
  TTreeNodes& nodes = *TreeWindow()->ProjectTree()->Items();
  for (int i = 0; i < nodes.Count(); ++i)
    if (nodes.Item(i) == TNmark) return TNmark;
  return nullptr;
}

void TMarkerPanelBase::SetNodeText(const QString& text) {
  if (TTreeNode* node = Node()) node->SetText(text);
}

void TMarkerPanelBase::ShowDepthAndTime(int32_t sample) {
  const TSettingData* settings = Settings();
  // The surface marker panel has no depth label because it is built without the sample rows.
  if (!settings || !DepthLabel) return;
  DepthLabel->SetCaption(ml::DepthText(settings->SampleToDepth(sample)));
  TimeWindowLabel->SetCaption(ml::TimeText(settings->SampleToTime(sample)));
}

// Decides the distance line after a change, while init uses the wider rule of InitDistanceText.
// For type 11 the object marker passes true after edits and drags alike; the surface marker passes
// true after a drag and false after an edit of the trace number.
bool TMarkerPanelBase::ShowsDistance(int topoType, bool withType11) {
  // The wheel and type 3 always; type 11 after a drag, and after an object marker's edit.
  return topoType == ttWheel || topoType == 3 || (withType11 && topoType == 11);
}

// For changes of a marker's trace or sample, which move it on the strips and on the plan. Changes
// of colour or comment go through RepaintCurProfile instead.
void TMarkerPanelBase::RepaintStripsAndPlan() {
  Window()->RepaintStrips();
  Window()->RepaintPlan();
}

// ---- Object marker ----------------------------------------------------------------------------------------

TPropertyMarkerFrame::TPropertyMarkerFrame(TProjectForm* window) : TMarkerPanelBase(window, TPanelKind::ObjMarker) {
  ColorLabel = NewMarkerLabel(this, this, 8, 8, LoadResString(SMarkerColorCaption));
  ColorLabel->SetWidth(60);
  ColorPanel = new TPanel(this);
  ColorPanel->SetParent(this);
  ColorPanel->SetBounds(72, 4, 40, 22);
  ColorPanel->OnClick = [this](TObject* sender) { ColorPanelClick(sender); };
  // Has to come before the handlers are attached, since it creates the edits they belong to. It
  // also sets the panel's height.
  BuildPosition(true, 32);
  PositionGroupBox->SetCaption(LoadResString(SMarkerPositionGroup));
  CommentEdit->OnChange = [this](TObject* sender) { CommentEditChange(sender); };
  TraceNumberDigitEdit->OnChangeFinish = [this](TObject* sender) { TraceNumberDigitEditChangeFinish(sender); };
  NumSampleMarkDigitEdit->OnChangeFinish = [this](TObject* sender) { NumSampleMarkDigitEditChangeFinish(sender); };
}

// Gives the marker while the list still holds the same pointer at NumMarker, so a marker that was
// deleted or changed its index is not edited through this panel. A result other than nullptr also
// means that Profile() and Settings() are there, which is why the handlers use both untested.
TObjectMarker* TPropertyMarkerFrame::Marker() const {
  const TSettingData* settings = Settings();
  if (!settings || !settings->ObjectMarkersArray || !curMarker) return nullptr;
  return settings->ObjectMarkersArray->GetObjectMarker(NumMarker) == curMarker ? curMarker : nullptr;
}

void TPropertyMarkerFrame::init(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker) {
  // While the controls are being filled their change handlers may fire; with the flag down they do
  // nothing, so the values just read are not written back and nothing is repainted. When no marker
  // is found the controls keep their old contents, and the handlers stay idle because Marker()
  // gives nullptr.
  NeedRepaint = false;
  Remember(iIndxSite, iIndxProfile, TN, iNumMarker);
  curMarker = nullptr;
  const TProfile* profile = Profile();
  const TSettingData* settings = Settings();
  if (profile && settings->ObjectMarkersArray) curMarker = settings->ObjectMarkersArray->GetObjectMarker(NumMarker);
  if (curMarker) {
    // The limits go in before the value, so that the value meets this profile's trace range and
    // not the one of the profile shown before.
    TraceNumberDigitEdit->SetMinVal(static_cast<long double>(profile->D2view->MinNumTraces()));
    TraceNumberDigitEdit->SetMaxVal(static_cast<long double>(profile->D2view->MaxNumTraces()));
    TraceNumberDigitEdit->SetValueInt(curMarker->GetNumTrace());
    DistanceLabel->SetCaption(InitDistanceText(*curMarker, *profile, *settings));
    CommentEdit->SetText(curMarker->GetComment());
    NumSampleMarkDigitEdit->SetMinVal(0);
    NumSampleMarkDigitEdit->SetMaxVal(settings->GetLongTrace());
    NumSampleMarkDigitEdit->SetValueInt(curMarker->GetNumSample());
    ShowDepthAndTime(curMarker->GetNumSample());
    ColorPanel->SetColor(curMarker->GetColor());
  }
  NeedRepaint = true;
}

TMarkerPanelSelection TPropertyMarkerFrame::ShownMarker() const {
  return TMarkerPanelSelection{tmObject, indxSite, indxProfile, NumMarker};
}

void TPropertyMarkerFrame::ShowDistanceAfterMove() {
  const TObjectMarker* marker = Marker();
  const TSettingData* settings = Settings();
  // The settings are used after this test because a marker that was found implies them.
  if (!marker) return;
  DistanceLabel->SetCaption(ShowsDistance(settings->GetTopoType(), true)
                                ? ml::DistanceText(marker->GetXMarkWithShift())
                                : QString());
}

void TPropertyMarkerFrame::ColorPanelClick(TObject*) {
  TObjectMarker* marker = Marker();
  if (!marker) return;
  // The dialog starts from the marker's present colour and writes the choice back into color; when
  // it returns false nothing has been changed yet.
  TColor color = marker->GetColor();
  if (!ChooseColor(color)) return;
  ColorPanel->SetColor(color);
  marker->SetColor(color);
  Profile()->Recalculate();
  Window()->RepaintCurProfile(indxProfile);
  if (TTreeNode* node = Node()) {
    // The tree icon carries the marker's colour. Both indices are set so that the node looks the
    // same whether or not it is selected.
    const int32_t icon = TreeWindow()->GetIconsTree(color, 3, 1);
    node->SetImageIndex(icon);
    node->SetSelectedIndex(icon);
  }
}

void TPropertyMarkerFrame::CommentEditChange(TObject*) {
  // A change that comes from init filling the edit is ignored here, as NeedRepaint is down then.
  TObjectMarker* marker = NeedRepaint ? Marker() : nullptr;
  if (!marker) return;
  marker->SetComment(CommentEdit->Text());
  Profile()->Recalculate();
  Window()->RepaintCurProfile(indxProfile);
  // The node gets the text as the marker holds it, not the text of the edit, so the tree and the
  // marker agree.
  SetNodeText(marker->GetComment());
}

void TPropertyMarkerFrame::TraceNumberDigitEditChangeFinish(TObject*) {
  TObjectMarker* marker = NeedRepaint ? Marker() : nullptr;
  if (!marker) return;
  // The marker is changed before the distance line is refreshed, because ShowDistanceAfterMove
  // reads the distance from the marker.
  marker->SetNumTrace(TraceNumberDigitEdit->ValueInt());
  ShowDistanceAfterMove();
  RepaintStripsAndPlan();
}

void TPropertyMarkerFrame::NumSampleMarkDigitEditChangeFinish(TObject*) {
  TObjectMarker* marker = NeedRepaint ? Marker() : nullptr;
  if (!marker) return;
  marker->SetNumSample(NumSampleMarkDigitEdit->ValueInt());
  ShowDepthAndTime(marker->GetNumSample());
  RepaintStripsAndPlan();
}

// A drag sets both coordinates at once. NeedRepaint is lowered so that the edits' handlers cannot
// store half of the move or repaint in between; the marker then takes the dragged values directly.
// The repaint at the end runs even when there is no marker to move.
void TPropertyMarkerFrame::MoveNode(int32_t X_tr, int32_t Y_sample) {
  if (TObjectMarker* marker = NeedRepaint ? Marker() : nullptr) {
    NeedRepaint = false;
    TraceNumberDigitEdit->SetValueInt(X_tr);
    NumSampleMarkDigitEdit->SetValueInt(Y_sample);
    marker->SetNumTrace(X_tr);
    marker->SetNumSample(Y_sample);
    ShowDistanceAfterMove();
    ShowDepthAndTime(Y_sample);
    NeedRepaint = true;
  }
  RepaintStripsAndPlan();
}

// ---- Surface marker ---------------------------------------------------------------------------------------

TPropertySurfMarkerFrame::TPropertySurfMarkerFrame(TProjectForm* window)
    : TMarkerPanelBase(window, TPanelKind::SurfMarker) {
  MarkerNameLabel = NewMarkerLabel(this, this, 8, 4);
  MarkerNameLabel->Hide();
  // A surface marker has a trace but no sample, so the sample, depth and time rows are left out.
  BuildPosition(false, 8);
  PositionGroupBox->SetCaption(LoadResString(SMarkerPositionGroup));
  CommentEdit->OnChange = [this](TObject* sender) { CommentEditChange(sender); };
  TraceNumberDigitEdit->OnChangeFinish = [this](TObject* sender) { TraceNumberDigitEditChangeFinish(sender); };
}

// The same check as for object markers, against the surface marker list: the pointer must still
// stand at NumMarker.
TSurfaceMarker* TPropertySurfMarkerFrame::Marker() const {
  const TSettingData* settings = Settings();
  if (!settings || !settings->SurfaceMarkersArray || !curMarker) return nullptr;
  return settings->SurfaceMarkersArray->GetSurfaceMarker(NumMarker) == curMarker ? curMarker : nullptr;
}

void TPropertySurfMarkerFrame::init(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker) {
  NeedRepaint = false;
  Remember(iIndxSite, iIndxProfile, TN, iNumMarker);
  curMarker = nullptr;
  const TProfile* profile = Profile();
  const TSettingData* settings = Settings();
  if (profile && settings->SurfaceMarkersArray) curMarker = settings->SurfaceMarkersArray->GetSurfaceMarker(NumMarker);
  if (curMarker) {
    // Markers are numbered from 1 for the user: index 0 shows as 1. The sum is made in 64 bits so
    // that the largest index cannot overflow.
    MarkerNameLabel->SetCaption(LoadResString(SSurfaceMarkerName) + QString::number(int64_t{NumMarker} + 1));
    TraceNumberDigitEdit->SetMinVal(static_cast<long double>(profile->D2view->MinNumTraces()));
    TraceNumberDigitEdit->SetMaxVal(static_cast<long double>(profile->D2view->MaxNumTraces()));
    TraceNumberDigitEdit->SetValueInt(curMarker->GetNumTrace());
    DistanceLabel->SetCaption(InitDistanceText(*curMarker, *profile, *settings));
    CommentEdit->SetText(curMarker->GetComment());
  }
  NeedRepaint = true;
}

TMarkerPanelSelection TPropertySurfMarkerFrame::ShownMarker() const {
  return TMarkerPanelSelection{tmSurf, indxSite, indxProfile, NumMarker};
}

// withType11 tells a drag (true) from an edit of the trace number (false); see ShowsDistance.
void TPropertySurfMarkerFrame::ShowDistance(bool withType11) {
  const TSurfaceMarker* marker = Marker();
  if (!marker) return;
  DistanceLabel->SetCaption(ShowsDistance(Settings()->GetTopoType(), withType11)
                                ? ml::DistanceText(marker->GetXMarkWithShift())
                                : QString());
}

void TPropertySurfMarkerFrame::CommentEditChange(TObject*) {
  TSurfaceMarker* marker = NeedRepaint ? Marker() : nullptr;
  if (!marker) return;
  marker->SetComment(CommentEdit->Text());
  Profile()->Recalculate();
  Window()->RepaintCurProfile(indxProfile);
  SetNodeText(marker->GetComment());
}

void TPropertySurfMarkerFrame::TraceNumberDigitEditChangeFinish(TObject*) {
  TSurfaceMarker* marker = NeedRepaint ? Marker() : nullptr;
  if (!marker) return;
  marker->SetNumTrace(TraceNumberDigitEdit->ValueInt());
  ShowDistance(false);
  RepaintStripsAndPlan();
}

// The sample of the drag is ignored, since the marker lies on the surface. As with the object
// marker, the flag keeps the edit's handler from storing and repainting a second time.
void TPropertySurfMarkerFrame::MoveNode(int32_t X_tr, int32_t) {
  if (TSurfaceMarker* marker = NeedRepaint ? Marker() : nullptr) {
    NeedRepaint = false;
    TraceNumberDigitEdit->SetValueInt(X_tr);
    marker->SetNumTrace(X_tr);
    ShowDistance(true);
    NeedRepaint = true;
  }
  RepaintStripsAndPlan();
}

// ---- Polyline ------------------------------------------------------------------------------------------

TPropertyPolyLineMarkerFrame::TPropertyPolyLineMarkerFrame(TProjectForm* window)
    : TMarkerPanelBase(window, TPanelKind::PolyLineMarker) {
  PropertiesGroupBox = new TGroupBox(this);
  PropertiesGroupBox->SetParent(this);
  PropertiesGroupBox->SetCaption(LoadResString(SPolyLinePropertiesGroup));
  PropertiesGroupBox->SetBounds(4, 4, 240, 70);
  NewMarkerLabel(this, PropertiesGroupBox, 8, 18, LoadResString(SPolyLinePenColor))->SetWidth(110);
  PenComboBox = new TComboBox(this);
  PenComboBox->SetParent(PropertiesGroupBox);
  PenComboBox->SetBounds(8, 38, 110, 22);
  PenComboBox->SetStyle(csOwnerDrawFixed);
  PenComboBox->SetHint(LoadResString(SPolyLinePenColorHint));
  PenComboBox->SetItems(marker_colours::PlanMarkColorItems());
  PenComboBox->SetItemIndex(0);
  PenComboBox->OnDrawItem = [this](TWinControl* control, int index, TRect rect, TOwnerDrawState state) {
    PenComboBoxDrawItem(control, index, rect, state);
  };
  PenComboBox->OnChange = [this](TObject* sender) { PenComboBoxChange(sender); };
  NewMarkerLabel(this, PropertiesGroupBox, 126, 18, LoadResString(SPolyLinePenWidth))->SetWidth(100);
  SizePenComboBox = new TComboBox(this);
  SizePenComboBox->SetParent(PropertiesGroupBox);
  SizePenComboBox->SetBounds(126, 38, 100, 22);
  SizePenComboBox->SetStyle(csDropDownList);
  SizePenComboBox->SetHint(LoadResString(SPolyLinePenWidthHint));
  QStringList widths;
  for (int i = 0; i < kPenWidths; ++i) widths << QString::number(i);
  SizePenComboBox->SetItems(widths);
  SizePenComboBox->SetItemIndex(1);
  SizePenComboBox->OnChange = [this](TObject* sender) { SizePenComboBoxChange(sender); };

  // The position group serves as the group of the selected node, which is why it is hidden
  // whenever no node is selected.
  BuildPosition(true, 80);
  StartMarkerGroupBox = PositionGroupBox;
  StartMarkerGroupBox->SetCaption(LoadResString(SPolyLineSelectNodeGroup));
  // The GPS line takes the next free row: the group is 134 high, so the label stands at 130 and
  // the group grows to 154. The panel's height, set by BuildPosition for the smaller group, must
  // then be worked out again: 108 + 154 + 4 = 266.
  GPSLabel = NewMarkerLabel(this, StartMarkerGroupBox, 8, StartMarkerGroupBox->Height() - 4);
  StartMarkerGroupBox->SetHeight(StartMarkerGroupBox->Height() + 20);
  SetHeight(StartMarkerGroupBox->Top() + StartMarkerGroupBox->Height() + 4);
  NumSampleMarkDigitEdit->SetMinVal(-kPolySampleLimit);
  NumSampleMarkDigitEdit->SetMaxVal(kPolySampleLimit);
  CommentEdit->OnChange = [this](TObject* sender) { CommentEditChange(sender); };
  TraceNumberDigitEdit->OnChangeFinish = [this](TObject* sender) { TraceNumberDigitEditChangeFinish(sender); };
  NumSampleMarkDigitEdit->OnChangeFinish = [this](TObject* sender) { NumSampleMarkDigitEditChangeFinish(sender); };
}

// With both indices negative there is no profile to check against, and the polyline given to
// UpdateParameters is returned as it is. Whoever gave it must call UpdateParameters(nullptr)
// before freeing it. In the other case the pointer is looked for in the profile's list by address
// alone.
TPolyLineMarkersData* TPropertyPolyLineMarkerFrame::SelectPolyLineMarkersData() const {
  if (!FData) return nullptr;
  // A panel that was opened for a profile follows that profile's polylines: one
  // deleted meanwhile (or the profile itself) is no polyline of the panel's.
  if (indxSite < 0 && indxProfile < 0) return FData;
  const TSettingData* settings = Settings();
  const TPolyLineMarkersArray* polylines = settings ? settings->PolyLineMarkersArray : nullptr;
  for (int i = 0; polylines && i < polylines->Count(); ++i)
    if (polylines->GetPolyLineMarkersArray(i) == FData) return FData;
  return nullptr;
}

void TPropertyPolyLineMarkerFrame::init(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN,
                                        int32_t iNumMarker) {
  NeedRepaint = false;
  Remember(iIndxSite, iIndxProfile, TN, iNumMarker);
  FData = nullptr;
  const TProfile* profile = Profile();
  const TSettingData* settings = Settings();
  TPolyLineMarkersData* polyline = profile && settings->PolyLineMarkersArray
                                       ? settings->PolyLineMarkersArray->GetPolyLineMarkersArray(NumMarker)
                                       : nullptr;
  if (polyline) {
    FPolyLineButtonIndex = 0;
    UpdateParameters(polyline);
    TraceNumberDigitEdit->SetMinVal(static_cast<long double>(profile->D2view->MinNumTraces()));
    TraceNumberDigitEdit->SetMaxVal(static_cast<long double>(profile->D2view->MaxNumTraces()));
  } else {
    // Without a polyline just the node group is hidden; FData stays null, so the handlers and node
    // methods find nothing to change.
    StartMarkerGroupBox->Hide();
  }
  NeedRepaint = true;
}

// A colour that is not among the items is shown as the first item; the polyline keeps its own
// colour until the user picks another.
int32_t TPropertyPolyLineMarkerFrame::GetIndxCombo(const QStringList& items, TColor color) {
  return std::max(0, marker_colours::MarkColorIndex(items, color));
}

void TPropertyPolyLineMarkerFrame::UpdateParameters(TPolyLineMarkersData* data) {
  NeedRepaint = false;
  // Set before the controls are filled: the comment, colour and width handlers store into FData
  // even while NeedRepaint is down, so a stale pointer would give the previous polyline the values
  // of this one.
  FData = data;
  if (!data) {
    StartMarkerGroupBox->Hide();
    return;
  }
  SizePenComboBox->SetItemIndex(data->GetWeight());
  PenComboBox->SetItemIndex(GetIndxCombo(PenComboBox->Items(), data->GetMarkColor()));
  CommentEdit->SetText(data->GetComment());
  TPoint node;
  // The node comes from GetRegimeCursor, AddNode or NodeEdited. An index the polyline does not
  // have hides the group just as no selection does.
  if (FSelectNode < 0 || !data->GetPolyLineMarker(FSelectNode, node)) {
    StartMarkerGroupBox->Hide();
  } else {
    StartMarkerGroupBox->Show();
    TraceNumberDigitEdit->SetValueInt(node.X);
    NumSampleMarkDigitEdit->SetValueInt(node.Y);
    // The lines are those of the profile selected in the project.
    const TVandrelProject* project = Window()->Project();
    const TSite* site = project ? project->SelectedSite() : nullptr;
    const TProfile* profile = site ? site->SelectedProfile() : nullptr;
    if (const TSettingData* settings = profile ? profile->Settings() : nullptr) {
      const TTopoType topo = settings->GetTopoType();
      DistanceLabel->SetCaption(topo == ttNil || topo == ttGPS ? QString()
                                                               : ml::DistanceText(settings->TraceToDist(node.X)));
      DepthLabel->SetCaption(ml::DepthText(settings->SampleToDepth(node.Y)));
      TimeWindowLabel->SetCaption(ml::TimeText(settings->SampleToTime(node.Y)));
      if (!settings->NMEIStrings.isEmpty()) {
        // The trace count is limited to the int range that GpsTextOfTrace takes; a profile without
        // a view counts as having 0 traces.
        const int64_t traces = profile->D2view ? profile->D2view->NumTraces() : 0;
        GPSLabel->SetCaption(ml::GpsTextOfTrace(node.X, settings->NMEIStrings, false,
                                                static_cast<int>(std::clamp<int64_t>(traces, 0, INT32_MAX))));
      }
    }
  }
  NeedRepaint = true;
}

// Asks the polyline what lies under the cursor and keeps the answer for the following MoveNode,
// AddNode or DelNode. The starting values stand for nothing hit. Without a polyline the kind
// becomes 0 and the selected node stays as it was.
void TPropertyPolyLineMarkerFrame::GetRegimeCursor(int32_t X_tr, int32_t Y_sample) {
  FPolyLineButtonIndex = 0;
  if (const TPolyLineMarkersData* data = SelectPolyLineMarkersData()) {
    int32_t kind = pcNone, node = -1;
    data->GetRegimeCursor(X_tr, Y_sample, kind, node);
    FPolyLineButtonIndex = kind;
    FSelectNode = node;
  }
}

// Moves the node in the data and nothing more: the caller refreshes the edits through
// UpdateParameters and repaints.
void TPropertyPolyLineMarkerFrame::MoveNode(int32_t X_tr, int32_t Y_sample) {
  if (TPolyLineMarkersData* data = SelectPolyLineMarkersData()) data->MoveNode(FSelectNode, X_tr, Y_sample);
}

void TPropertyPolyLineMarkerFrame::AddNode(int32_t X_tr, int32_t Y_sample) {
  TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  if (!data) return;
  // The new node goes after the selected one, or at the end when the selection is missing or past
  // the end. With 4 nodes and node 1 selected it becomes node 2; with none selected, node 4. In an
  // empty polyline after is -1 and the new node is 0.
  const int after = FSelectNode < 0 || FSelectNode >= data->Count() ? data->Count() - 1 : FSelectNode;
  data->AddMark(after, X_tr, Y_sample);
  FSelectNode = after + 1;
  SetSelectDownNode();
}

void TPropertyPolyLineMarkerFrame::DelNode(int32_t, int32_t) {
  TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  if (!data) return;
  // Without a selection the last node goes. FSelectNode is not moved: after deleting node 3 of 4
  // it still says 3, which AddNode then takes as past the end and appends.
  data->DeleteMark(FSelectNode < 0 ? data->Count() - 1 : FSelectNode);
}

bool TPropertyPolyLineMarkerFrame::isSelectNodeNearAtCursor(int32_t X_tr, int32_t Y_sample) const {
  const TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  TPoint node;
  if (!data || FSelectDownNode < 0 || !data->GetPolyLineMarker(FSelectDownNode, node)) return false;
  const double dx = static_cast<double>(node.X) - X_tr, dy = static_cast<double>(node.Y) - Y_sample;
  // Traces and samples count alike in this distance, whatever the zoom: 6 traces and 7 samples off
  // is about 9.2 and near, 6 and 8 is exactly 10 and not. The differences are taken as doubles so
  // that far apart values cannot overflow.
  return std::sqrt(dx * dx + dy * dy) < 10;
}

// The arguments are steps from the present position, not from where the drag began, so the caller
// must pass the movement since its last call. Each node is limited on its own, so a polyline
// pushed against the end of the range loses its shape.
void TPropertyPolyLineMarkerFrame::MovePolyLine(int32_t dX_tr, int32_t dY_sample) {
  TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  if (!data || (dX_tr == 0 && dY_sample == 0)) return;
  for (int i = 0; i < data->Count(); ++i) {
    TPoint node;
    data->GetPolyLineMarker(i, node);
    // Nodes are traces and samples: a move past the 32-bit range stops at its end.
    const auto shifted = [](int32_t v, int32_t d) {
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
    };
    data->SetPolyLineMarker(i, TPoint{shifted(node.X, dX_tr), shifted(node.Y, dY_sample)});
  }
}

// Serves both edits: whichever was changed, the node is written whole from the two fields.
void TPropertyPolyLineMarkerFrame::NodeEdited() {
  TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  if (!data || FSelectDownNode < 0) return;
  data->SetPolyLineMarker(FSelectDownNode,
                          TPoint{TraceNumberDigitEdit->ValueInt(), NumSampleMarkDigitEdit->ValueInt()});
  // UpdateParameters hides the node group when no node is selected, so the node being edited
  // becomes the selected one first.
  if (FSelectNode < 0) FSelectNode = FSelectDownNode;
  if (!NeedRepaint) return;
  Window()->RepaintStrips();
  UpdateParameters(data);
}

void TPropertyPolyLineMarkerFrame::TraceNumberDigitEditChangeFinish(TObject*) { NodeEdited(); }
void TPropertyPolyLineMarkerFrame::NumSampleMarkDigitEditChangeFinish(TObject*) { NodeEdited(); }

void TPropertyPolyLineMarkerFrame::CommentEditChange(TObject*) {
  TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  if (!data) return;
  // The comment is stored even while the panel is being filled; the flag holds back just the
  // repaint and the tree text.
  data->SetComment(CommentEdit->Text());
  if (!NeedRepaint) return;
  Window()->RepaintCurProfile(indxProfile);
  SetNodeText(data->GetComment());
}

void TPropertyPolyLineMarkerFrame::PenComboBoxChange(TObject*) {
  TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  const int item = PenComboBox->ItemIndex();
  if (!data || item < 0) return;
  // The polyline's present colour is the fallback for an item text that gives no colour.
  data->SetMarkColor(marker_colours::MarkColorOfText(PenComboBox->Items().at(item), data->GetMarkColor()));
  if (NeedRepaint) Window()->RepaintCurProfile(indxProfile);
}

void TPropertyPolyLineMarkerFrame::SizePenComboBoxChange(TObject*) {
  TPolyLineMarkersData* data = SelectPolyLineMarkersData();
  const int item = SizePenComboBox->ItemIndex();
  if (!data || item < 0) return;
  data->SetWeight(item);
  if (NeedRepaint) Window()->RepaintCurProfile(indxProfile);
}

void TPropertyPolyLineMarkerFrame::PenComboBoxDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
  // value() gives an empty text for an index outside the list, where at() would not allow it;
  // black is the fallback colour for drawing.
  const TColor color = marker_colours::MarkColorOfText(PenComboBox->Items().value(Index), clBlack);
  ml::DrawPenColorItem(*PenComboBox->Canvas(), color, Rect);
}

// Has to run before the project window first asks for a marker panel, as the makers are looked up
// by panel kind. Each call of a maker builds a new panel for the window it is given.
void RegisterMarkerPanels() {
  RegisterPanelMaker(TPanelKind::ObjMarker, [](TProjectForm* window) { return new TPropertyMarkerFrame(window); });
  RegisterPanelMaker(TPanelKind::SurfMarker,
                     [](TProjectForm* window) { return new TPropertySurfMarkerFrame(window); });
  RegisterPanelMaker(TPanelKind::PolyLineMarker,
                     [](TProjectForm* window) { return new TPropertyPolyLineMarkerFrame(window); });
}
