#pragma once
// The property panels of a profile's markers in the project window: an object
// marker (colour, comment, trace and sample), a surface marker (comment and
// trace) and a polyline (pen colour and width, comment, and the selected node's
// trace and sample). The window shows one at a time for the marker selected in
// the project tree; the plan mouse tools and the profile's polyline tool reach a
// shown panel through the small interfaces it implements.
//
// A panel remembers its marker by site, profile and index and finds it again for
// every edit: a marker, profile or site that is gone (or an index outside the
// list) leaves the panel unfilled and its edits without effect. NeedRepaint is
// false while a panel fills its own controls, so that their change events write
// nothing back.
//
// RegisterMarkerPanels makes them the panels of the three marker kinds.
//
// User-interface thread only.

#include "plan/property_panel.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/graphics.h"
#include "project/planning_shell.h"

#include <QStringList>

#include <cstdint>

class TComboBox;
class TDigitEdit;
class TEdit;
class TGroupBox;
class TLabel;
class TObjectMarker;
class TPanel;
class TPolyLineMarkersData;
class TProfile;
class TSettingData;
class TSurfaceMarker;
struct TOwnerDrawState;

RESOURCESTRING(SMarkerColorCaption, "Color:");
RESOURCESTRING(SMarkerPositionGroup, "Position");
RESOURCESTRING(SMarkerTraceNumber, "Trace Number");
RESOURCESTRING(SMarkerSamplesNumber, "Samples Number");
RESOURCESTRING(SSurfaceMarkerName, "Surface Marker ");
RESOURCESTRING(SPolyLinePropertiesGroup, "Properties");
RESOURCESTRING(SPolyLinePenColor, "Color");
RESOURCESTRING(SPolyLinePenColorHint, "Color Pen");
RESOURCESTRING(SPolyLinePenWidth, "Width");
RESOURCESTRING(SPolyLinePenWidthHint, "Size Pen");
RESOURCESTRING(SPolyLineSelectNodeGroup, "Position select node");

// What the three panels share: where the marker is and its tree node, the
// comment, and the position edits and lines.
class TMarkerPanelBase : public TPropertyPanel {
public:
  TMarkerPanelBase(TProjectForm* window, TPanelKind kind);

  bool NeedRepaint = false;
  int32_t indxSite = -1;
  int32_t indxProfile = -1;
  int32_t NumMarker = -1;
  TTreeNode* TNmark = nullptr;

  TEdit* CommentEdit = nullptr;
  TGroupBox* PositionGroupBox = nullptr;
  TDigitEdit* TraceNumberDigitEdit = nullptr;
  TDigitEdit* NumSampleMarkDigitEdit = nullptr;  // not on the surface panel
  TLabel* DistanceLabel = nullptr;
  TLabel* DepthLabel = nullptr;       // not on the surface panel
  TLabel* TimeWindowLabel = nullptr;  // not on the surface panel

  void InitPanel(const TPanelTarget& target) override;
  virtual void init(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker) = 0;

protected:
  // Remembers where the marker is; the profile found now is the one later edits
  // must find again.
  void Remember(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker);
  // The remembered profile while its site still holds it at its index; nullptr else.
  TProfile* Profile() const;
  TSettingData* Settings() const;
  // The remembered tree node while the project tree still holds it.
  TTreeNode* Node() const;
  void SetNodeText(const QString& text);
  // The sample edit, labels and the distance line for a trace and sample.
  void ShowDepthAndTime(int32_t sample);
  // Whether a marker moved on a channel of this topo device shows its distance
  // (else a blank line): the wheel and type 3, with withType11 also type 11.
  static bool ShowsDistance(int topoType, bool withType11);
  void RepaintStripsAndPlan();
  // Puts the comment, trace and sample edits, the lines and the group on the panel.
  void BuildPosition(bool withSample, int top);

private:
  TProfile* profile_ = nullptr;
};

class TPropertyMarkerFrame : public TMarkerPanelBase, public IMarkerMovePanel, public IShownMarker {
public:
  explicit TPropertyMarkerFrame(TProjectForm* window);

  TObjectMarker* curMarker = nullptr;
  TLabel* ColorLabel = nullptr;
  TPanel* ColorPanel = nullptr;

  void init(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker) override;
  void MoveNode(int32_t X_tr, int32_t Y_sample) override;
  TMarkerPanelSelection ShownMarker() const override;
  void ColorPanelClick(TObject* Sender);
  void CommentEditChange(TObject* Sender);
  void TraceNumberDigitEditChangeFinish(TObject* Sender);
  void NumSampleMarkDigitEditChangeFinish(TObject* Sender);

private:
  // curMarker while the profile still holds it at NumMarker; nullptr else.
  TObjectMarker* Marker() const;
  void ShowDistanceAfterMove();
};

class TPropertySurfMarkerFrame : public TMarkerPanelBase, public IMarkerMovePanel, public IShownMarker {
public:
  explicit TPropertySurfMarkerFrame(TProjectForm* window);

  TSurfaceMarker* curMarker = nullptr;
  TLabel* MarkerNameLabel = nullptr;  // hidden

  void init(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker) override;
  void MoveNode(int32_t X_tr, int32_t Y_sample) override;
  TMarkerPanelSelection ShownMarker() const override;
  void CommentEditChange(TObject* Sender);
  void TraceNumberDigitEditChangeFinish(TObject* Sender);

private:
  TSurfaceMarker* Marker() const;
  void ShowDistance(bool withType11);
};

class TPropertyPolyLineMarkerFrame : public TMarkerPanelBase, public IPolyLinePanel {
public:
  explicit TPropertyPolyLineMarkerFrame(TProjectForm* window);

  TGroupBox* PropertiesGroupBox = nullptr;
  TComboBox* PenComboBox = nullptr;      // "Color", owner-drawn
  TComboBox* SizePenComboBox = nullptr;  // "Width", "0" .. "11"
  TGroupBox* StartMarkerGroupBox = nullptr;  // "Position select node"
  TLabel* GPSLabel = nullptr;

  void init(int32_t iIndxSite, int32_t iIndxProfile, TTreeNode* TN, int32_t iNumMarker) override;

  // ---- IPolyLinePanel ----------------------------------------------------------------------
  int32_t PolyLineButtonIndex() const override { return FPolyLineButtonIndex; }
  void SetPolyLineButtonIndex(int32_t value) override { FPolyLineButtonIndex = value; }
  int32_t SelectNode() const override { return FSelectNode; }
  void SetSelectNode(int32_t value) override { FSelectNode = value; }
  int32_t SelectDownNode() const override { return FSelectDownNode; }
  void SetSelectDownNode() override { FSelectDownNode = FSelectNode; }
  TPolyLineMarkersData* SelectPolyLineMarkersData() const override;
  void UpdateParameters(TPolyLineMarkersData* data) override;

  // What the cursor at trace, sample hits of the polyline (PolyLineButtonIndex, SelectNode).
  void GetRegimeCursor(int32_t X_tr, int32_t Y_sample) override;
  // Node SelectNode (negative: the last) moves to the point.
  void MoveNode(int32_t X_tr, int32_t Y_sample) override;
  // A node after SelectNode (none: after the last), then selected.
  void AddNode(int32_t X_tr, int32_t Y_sample) override;
  // SelectDownNode lies closer than 10 (traces and samples) to the point.
  bool isSelectNodeNearAtCursor(int32_t X_tr, int32_t Y_sample) const override;
  // Every node moves by (dX_tr, dY_sample); nothing for (0, 0).
  void MovePolyLine(int32_t dX_tr, int32_t dY_sample) override;

  // Deletes SelectNode (none: the last); the point is not used.
  void DelNode(int32_t X_tr, int32_t Y_sample);
  // The first item whose colour is color; 0 when none is.
  static int32_t GetIndxCombo(const QStringList& items, TColor color);

  void CommentEditChange(TObject* Sender);
  void TraceNumberDigitEditChangeFinish(TObject* Sender);
  void NumSampleMarkDigitEditChangeFinish(TObject* Sender);
  void PenComboBoxChange(TObject* Sender);
  void SizePenComboBoxChange(TObject* Sender);
  void PenComboBoxDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);

private:
  void NodeEdited();

  int32_t FPolyLineButtonIndex = 0;
  int32_t FSelectNode = -1;
  int32_t FSelectDownNode = -1;
  TPolyLineMarkersData* FData = nullptr;
};

// Registers the three panels as the makers of the object-, surface- and
// polyline-marker kinds.
void RegisterMarkerPanels();
