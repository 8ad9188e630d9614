#pragma once
// The property panels of the depth slices: the "Depth Slices" folder of the
// project tree (show or hide all slices, load new ones) and one slice (its file,
// place and depth, its picture, and for a ".spng" set the image shown from it).
//
// RegisterScanPanels makes them the panels of the folder and slice kinds.
//
// User-interface thread only.

#include "plan/property_panel.h"
#include "platform/rtl/resource_strings.h"

#include <cstdint>

class TBitBtn;
class TCheckBox;
class TEdit;
class TGroupBox;
class TImage;
class TLabel;
class TOpenDialog;
class TScan;
class TScrollBar;

RESOURCESTRING(SDepthSlicesTitle, "Depth Slices");
RESOURCESTRING(SShowScansGroup, "Show");
RESOURCESTRING(SLoadDepthSlices, "Load Depth Slices");
RESOURCESTRING(SDepthSlicesFilter, "Bitmaps (*.png)|SLICE*.png|SetBitmaps (*.spng)|SLICE*.spng");
RESOURCESTRING(SScanVisible, "Visible");
RESOURCESTRING(SScanX, "X ,m");
RESOURCESTRING(SScanY, "Y ,m");
RESOURCESTRING(SScanX2, "X2 ,m");
RESOURCESTRING(SScanY2, "Y2 ,m");
RESOURCESTRING(SScanDepth, "Depth ,m");
RESOURCESTRING(SSliceNameRefused, "The depth slice %s was not added: %s");
RESOURCESTRING(SSliceFileMissing, "The depth slice %s was not added: there is no file %s.");
RESOURCESTRING(SSlicePictureRefused, "The depth slice %s was not added: its picture cannot be read. %s");

class TPropertyScansFrame : public TPropertyPanel {
public:
  explicit TPropertyScansFrame(TProjectForm* window);

  TLabel* PropLabel = nullptr;
  TGroupBox* ShowGroupBox = nullptr;
  TCheckBox* chShowScans = nullptr;
  TBitBtn* LoadBitBtn = nullptr;
  TOpenDialog* OpenScanBMPDialog = nullptr;

  void InitPanel(const TPanelTarget& target) override;
  // The switch from the project, the summary "Depth Slices : n".
  void init();
  // Every slice, and the project's switch, follow the box.
  void chShowScansClick(TObject* Sender);
  // Adds the chosen slice files whose names say where they lie.
  void LoadBitBtnClick(TObject* Sender);

private:
  bool filling_ = false;
};

class TPropertyScanFrame : public TPropertyPanel {
public:
  explicit TPropertyScanFrame(TProjectForm* window);

  int32_t indxTekScan = 0;
  TEdit* FileNameLabel = nullptr;
  TCheckBox* VisibleCheckBox = nullptr;
  TLabel* XScanEdit = nullptr;
  TLabel* YScanEdit = nullptr;
  TLabel* X2ScanEdit = nullptr;
  TLabel* Y2ScanEdit = nullptr;
  TLabel* DepthScanEdit = nullptr;
  TImage* ScanImage = nullptr;
  TScrollBar* SPNGScrollBar = nullptr;

  void InitPanel(const TPanelTarget& target) override;
  // Shows slice indxScan; an index outside the project's list leaves the panel unfilled.
  void init(int32_t indxScan);
  // Fills the panel from the slice; with reloadPlan a ".spng" set's plan picture
  // becomes its image PNGindex too.
  void ShowScan(bool reloadPlan);
  void SPNGScrollBarChange(TObject* Sender);
  void VisibleCheckBoxClick(TObject* Sender);

private:
  TScan* Scan() const;
  bool filling_ = false;
};

// Registers the two panels as the makers of the folder and slice kinds.
void RegisterScanPanels();
