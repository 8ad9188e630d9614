#pragma once
// What the project window remembers between events, apart from its controls
// and its project: the display choices in force, the project's extent on the
// plan, the plan's pixel transform, the strip tools' drag, the tree's icon
// pictures and what the "Move to" menu shows. The window keeps one and no
// other code changes it; it needs no screen, so its rules are tested alone.
//
// User-interface thread only.

#include "plan/plan_geometry.h"
#include "platform/ui/graphics.h"
#include "profiledata/gpr_constants.h"
#include "project/sites_mark.h"

#include <QString>

#include <cstdint>
#include <vector>

class TSite;

struct TPlanWindowState {
  // ---- display choices and the plan
  bool FisPrjOpen = false;
  int32_t cNumProfilesOnVivira = 0;
  TProportional FProportional = PropInM11;
  // The project's extent (metres) the plan is fitted to.
  long double PrjXmin = 0, PrjXmax = 0, PrjYmin = 0, PrjYmax = 0;
  int32_t RangeWidth = 0;
  int32_t FDepthScrollPosition = 0;
  // The strip tool in force (stSelect, ...).
  int32_t TpCursorAction = 0;
  // The tree's selection is being changed by the window, not by the user.
  bool flArrowsClick = false;
  // The plan paints its background picture (off for one paint without it).
  bool ChartBMPBackPlanePaint = true;
  bool StartChartMouseWheel = false;
  TRect EraserRect;
  int32_t ChartArrowsWidth = 0, ChartArrowsHeight = 0;
  // The area a resize of the plan keeps: the axes as last set by anything
  // but a resize (a zoom, a fit, a drag), with the plot they were laid on.
  // Each resize works out its axes from these, never from the axes of the
  // resize before, so that a plot made tiny or of no extent (a small main
  // window) and large again shows that area again.
  TPlanRange keptView_;
  TRect keptPlot_;
  bool keptArea_ = false;
  // The axes the last resize left; other axes were set by something else.
  TPlanRange resizedView_;
  int32_t Splitter_Left = 0;
  // The pixel transform of the current axes, once computed.
  TPlanTransform transform_;
  bool transformValid_ = false;
  // A project file is being read or shown.
  bool readingFile_ = false;
  // A site is being added: the walks over every site wait for its end, which
  // does those asked for meanwhile once.
  bool addingSite_ = false;
  bool stripLayoutAsked_ = false, sitesTransformAsked_ = false, moveToAsked_ = false;
  // A selection is laying out its strips and side rulers: a resize of the
  // strip box waits for the layout to stand.
  bool layingOutStrips_ = false;
  // The project's extent was found during this add: the new site is empty and
  // nothing in the add moves a site, so it stands until the add ends.
  bool extentsOfAdd_ = false;

  // ---- what the tree was last made to show
  // The tree's shape figure and the project's sites revision when its site
  // nodes were last made one per site (a build or an append): while both
  // stand, they still are.
  bool treeSitesKnown_ = false;
  unsigned treeSitesShape_ = 0;
  uint64_t treeSitesRevision_ = 0;
  // The tree's shape figure when its nodes were last unfolded as a build
  // leaves them (every node with children open but the profiles'): while it
  // stands, they still are.
  bool treeUnfoldedKnown_ = false;
  unsigned treeUnfoldedShape_ = 0;

  // ---- walks over every site, kept to the sites added since
  // The sites with profiles or arrows among the mark's, by index.
  TSitesMark withProfilesMark_;
  std::vector<int> withProfiles_;
  // The transform last given to every site of the mark.
  TSitesMark transformMark_;
  TPlanTransform transformGiven_;
  // The box of the mark's base lines, while no base line moved since.
  TSitesMark baseLinesMark_;
  uint64_t baseLineMoves_ = 0;
  TBaseLineBox baseLines_;
  // The last selection that marked every site (drawing the base lines thin
  // but one) left each site of the mark without profiles with a thin base
  // line and no strips, but the sites listed: the one it drew bold and those
  // selected since.
  TSitesMark markedMark_;
  std::vector<int> markedOthers_;

  // ---- layout
  // The property box's wanted height (the shown panel's height).
  int propertyBoxWanted_ = 0;
  // The strips' width as the user last set it with the splitter beside them.
  int stripsWidth_ = 0;
  // The tool bar's width the tool panel was last fitted to.
  int fittedToolBarWidth_ = -1;

  // ---- the strip tools' drag
  bool MovePolyRun = false;
  // The marker held by the select tool: its kind (tmNoObject: none), strip
  // and index among the profile's markers of that kind.
  TTypeMarker MoveObj = tmNoObject;
  int32_t MoveIndxProfObj = -1;
  int32_t MoveIndxSelObj = -1;
  bool isSelectPoly = false;  // a polyline was picked as a whole
  int32_t X_tr_Move = 0, Y_sample_Move = 0;  // trace and sample of the last move
  TPoint dCurMoveNode;  // the grabbed node's offset from the cursor (traces, samples)

  // The select tool takes hold of marker `index` of kind `kind` on strip `strip`.
  void HoldMarker(TTypeMarker kind, int32_t strip, int32_t index) {
    MoveObj = kind;
    MoveIndxProfObj = strip;
    MoveIndxSelObj = index;
  }
  void ReleaseMarker() { HoldMarker(tmNoObject, -1, -1); }
  // A marker is held (whether it still exists is the project's to say).
  bool HoldsMarker() const { return MoveObj != tmNoObject && MoveIndxProfObj >= 0 && MoveIndxSelObj >= 0; }

  // ---- the tree's pictures
  // One picture of the tree's image list, made for a colour, a data kind and
  // an image kind; the first entry (image -1) stands for none.
  struct TColorIconsIndxTreeImg {
    TColor Color = 0;
    int32_t ImageIndex = -1;
    int32_t DataKind = 0;
    int32_t ImageKind = 0;
  };
  std::vector<TColorIconsIndxTreeImg> arColorIconsIndxTreeImg;
  // The image made for these before; -1 when none was.
  int32_t FindTreeIcon(TColor color, int32_t dataKind, int32_t imageKind) const {
    for (const TColorIconsIndxTreeImg& r : arColorIconsIndxTreeImg)
      if (r.ImageIndex >= 0 && r.Color == color && r.DataKind == dataKind && r.ImageKind == imageKind)
        return r.ImageIndex;
    return -1;
  }
  void RememberTreeIcon(TColor color, int32_t dataKind, int32_t imageKind, int32_t imageIndex) {
    arColorIconsIndxTreeImg.push_back(TColorIconsIndxTreeImg{color, imageIndex, dataKind, imageKind});
  }

  // ---- the "Move to" menu
  // What each item shows: site Number + 1 and its title.
  struct TMoveToItem {
    const TSite* Site = nullptr;
    int Number = 0;
    QString Title;
  };
  std::vector<TMoveToItem> moveToItems_;
  // The site the menu leaves out; nullptr: none.
  const TSite* moveToSelected_ = nullptr;
  // The project's sites revision the items were last made to match.
  uint64_t moveToRevision_ = 0;
  // The project's sites revision before the site being added.
  uint64_t sitesBeforeAdd_ = 0;
};
