#pragma once
// TPropertyExportDXFForm: the "Export to DXF" options dialog: what to write,
// how to group it into blocks, one layer per marker colour, and the absolute
// position of the first site's base line. One instance, created at start-up and
// reused; the project window runs it through IDxfOptionsDialog, which sets
// VandrelProject and fills the coordinates before it shows the dialog modally.
//
// The coordinate system group ("CK-42" or "UTM") lies below the dialog's
// visible client area: the user does not see it and "UTM" applies.
//
// User-interface thread only.

#include "plan/dxf_export.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDigitEdit;
class TGroupBox;
class TLabel;
class TRadioGroup;
class TPlanningContext;
class TVandrelProject;

RESOURCESTRING(SExportToDxfCaption, "Export to DXF");

// The options dialog as the project window's DXF export runs it.
class IDxfOptionsDialog {
public:
  virtual ~IDxfOptionsDialog() = default;
  // Shows the dialog modally, prefilled for project; true on OK, options then
  // holds the choices.
  virtual bool Execute(TVandrelProject& project, TDxfExportOptions& options) = 0;
};

class TPropertyExportDXFForm : public TForm, public ILanguageForm, public IDxfOptionsDialog {
public:
  // The items of CoordinatesGroup.
  enum : int { kCK42 = 0, kUTM = 1 };
  static constexpr int ClientW = 420;
  static constexpr int ClientH = 396;

  // context: where the dialog takes its place (and leaves it when it goes);
  // nullptr: nowhere.
  explicit TPropertyExportDXFForm(TComponent* AOwner, TPlanningContext* context = nullptr);
  ~TPropertyExportDXFForm() override;
  void ReloadTexts() override { SetCaption(LoadResString(SExportToDxfCaption)); }

  // Fills the four coordinate edits (and the zone) from the first site of
  // project as the chosen coordinate system gives them (DxfSiteCoordinates),
  // rounded or not; shows "WGS-84  UTM" when they come from GPS, the zone for
  // UTM. Remembers whether they came from GPS.
  void FillCoordinates(const TVandrelProject& project, bool rounded);
  // Before the dialog is shown: the coordinates filled and rounded, the zone
  // hidden, VandrelProject set.
  void Prefill(TVandrelProject& project);
  // Re-fills the coordinates of VandrelProject, not rounded, for the chosen system.
  void CoordinatesGroupClick(TObject* Sender);

  // The choices as the export takes them.
  TDxfExportOptions Options() const;
  bool Execute(TVandrelProject& project, TDxfExportOptions& options) override;

  TVandrelProject* VandrelProject = nullptr;

  TGroupBox* SaveObjectsGroup = nullptr;
  TCheckBox* chBaseLine = nullptr;
  TCheckBox* chProfiles = nullptr;
  TCheckBox* chSurfaceMarkers = nullptr;
  TCheckBox* chSurfaceMarkersComment = nullptr;
  TCheckBox* chMarkers = nullptr;
  TCheckBox* chMarkersComment = nullptr;
  TCheckBox* chPolyLine = nullptr;
  TCheckBox* chPolyLineComments = nullptr;
  TLabel* GroupItemsLabel = nullptr;
  TComboBox* cbGroupItems = nullptr;
  TCheckBox* chLayerByColorMarkers = nullptr;
  TGroupBox* AbsoluteGroup = nullptr;
  TLabel* XAbsoluteLabel = nullptr;
  TLabel* YAbsoluteLabel = nullptr;
  TLabel* X2AbsoluteLabel = nullptr;
  TLabel* Y2AbsoluteLabel = nullptr;
  TDigitEdit* XAbsoluteDigitEdit = nullptr;
  TDigitEdit* YAbsoluteDigitEdit = nullptr;
  TDigitEdit* X2AbsoluteDigitEdit = nullptr;
  TDigitEdit* Y2AbsoluteDigitEdit = nullptr;
  TLabel* ZoneLabel = nullptr;
  TDigitEdit* ZoneDigitEdit = nullptr;
  TLabel* Label5 = nullptr;
  TRadioGroup* CoordinatesGroup = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

private:
  TPlanningContext* context_;
  bool fromGps_ = false;
};

// The dialog of the program's run: made once, owned by owner (the
// application), and put in its place in context (ExportDxfDialog) unless one is
// there already; returns the one in its place.
IDxfOptionsDialog* CreatePropertyExportDXFForm(TComponent* owner, TPlanningContext& context);
