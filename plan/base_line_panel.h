#pragma once
// TPropertyBaseLineFrame: the property panel of a site: its title, its base
// line (start and end points, or length and azimuth, in metres; or placed from
// the latitude and longitude of its ends), the base line's colour, the site's
// wave speed and what the plan shows of the site.
//
// The site is always the project's selected site; each edit writes through to
// it at once. The main window's Ctrl+arrow keys move the base point through the
// X and Y handlers (NudgeBasePoint).
//
// User-interface thread only.

#include "plan/property_panel.h"
#include "platform/rtl/resource_strings.h"

#include <cstdint>

class TCheckBox;
class TDigitEdit;
class TEdit;
class TGroupBox;
class TLabel;
class TPanel;
class TSite;
class TSpeedButton;
class TTreeNode;

// Old title, new title.
RESOURCESTRING(SSiteTitleExists, "Site \"%s\" already exists.\r\nName of Site was changed to \"%s\"");

class TPropertyBaseLineFrame : public TPropertyPanel, public IBaseLinePanel, public IPanelEditFocus {
public:
  explicit TPropertyBaseLineFrame(TProjectForm* window);

  void InitPanel(const TPanelTarget& target) override { init(target.Node); }
  // Fills the panel from the selected site; TN is the site's tree node.
  void init(TTreeNode* TN);

  // ---- IBaseLinePanel / IPanelEditFocus ----
  void SetSpeedLightField(int32_t speed) override;
  void RefreshProfilesSummary() override;
  void NudgeBasePoint(long double dx, long double dy) override;
  bool EditFocused() const override;

  // ---- handlers ----
  void XPointDigitEditChangeFinish(TObject* Sender);
  void YPointDigitEditChangeFinish(TObject* Sender);
  void XEndPointDigitEditChangeFinish(TObject* Sender);
  void YEndPointDigitEditChangeFinish(TObject* Sender);
  void LengthDigitEditChangeFinish(TObject* Sender);
  void AzimuthDigitEditChangeFinish(TObject* Sender);
  void SpeedLightDigitEditChangeFinish(TObject* Sender);
  void TypeLengthAzimuthSpeedButtonClick(TObject* Sender);
  void ColorPanelClick(TObject* Sender);
  // One of the seven "Show" boxes.
  void ShowCheckBoxClick(TObject* Sender);
  void TitleSiteEditExit(TObject* Sender);
  void GPScoordinatesSBClick(TObject* Sender);

  // False while the panel is being filled: the boxes do not write the site.
  bool isNoChangeShow = false;
  TTreeNode* TNmark = nullptr;

  TEdit* TitleSiteEdit = nullptr;
  TLabel* PropLabel = nullptr;
  TGroupBox* StyleGroup = nullptr;
  TSpeedButton* TypeLengthAzimuthSpeedButton = nullptr;
  TSpeedButton* TypeDecartSpeedButton = nullptr;
  TSpeedButton* GPScoordinatesSB = nullptr;
  TGroupBox* StartGroup = nullptr;
  TDigitEdit* XPointDigitEdit = nullptr;
  TDigitEdit* YPointDigitEdit = nullptr;
  TGroupBox* EndGroup = nullptr;
  TDigitEdit* XEndPointDigitEdit = nullptr;
  TDigitEdit* YEndPointDigitEdit = nullptr;
  TGroupBox* LengthGroup = nullptr;
  TDigitEdit* LengthDigitEdit = nullptr;
  TDigitEdit* AzimuthDigitEdit = nullptr;
  TDigitEdit* SpeedLightDigitEdit = nullptr;
  TPanel* ColorPanel = nullptr;
  TGroupBox* ShowGroup = nullptr;
  TCheckBox* chShowArrow = nullptr;
  TCheckBox* chShowMarker = nullptr;
  TCheckBox* chShowMarkerComment = nullptr;
  TCheckBox* chShowSurfaceMarker = nullptr;
  TCheckBox* chShowSurfaceMarkerComment = nullptr;
  TCheckBox* chShowPolyLine = nullptr;
  TCheckBox* chShowPolyLineComment = nullptr;

private:
  TSite* Site() const;
  void RefreshEndPoint();
  void RefreshLengthAzimuth();
  void RefreshStartPoint();
  // What follows a moved base point, and a moved end point.
  void AfterBasePointMoved(TDigitEdit* edit);
  void AfterEndPointMoved(TDigitEdit* edit);
  void ShowLengthGroup(bool lengthAzimuth);
  // A parent box shows or hides its comment box by its own state.
  void ShowCommentBoxes();
};
