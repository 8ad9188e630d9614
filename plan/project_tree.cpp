// The project window's tree: building it from the project, keeping its
// pictures in step with the profiles, acting on the selected node, the
// visibility commands of its menu, and moving a profile to another site.

#include "plan/project_tree.h"

#include "plan/project_form.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/tree_view.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/project_file.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <unordered_map>

// ToSiteMenuClick fills the three %s from the left, one after another: the profile's file name,
// the site it leaves, the site it goes to. A changed text must keep that order.
RESOURCESTRING(SMoveProfileQuestion, "Move Profile \"%s\"\r\nfrom Site \"%s\" to Site \"%s\" ?");
RESOURCESTRING(SShowChannelOnly, "Show %s only");
RESOURCESTRING(SDoNotMoveReference, "Do not move Reference Profile\r\nChange Reference Profile first");

namespace {

// A profile shown or hidden: where the project file stores it, a close asks
// about the project, so that it is not lost.
void NoteVisibilityChanged(TVandrelProject& project, const TProfile& p) {
  // Called after Visible has been changed. A profile without a site is passed over, because the
  // storage rule needs the site as well as the profile.
  if (p.Site() && ProjectFileStoresVisibility(*p.Site(), p)) project.isChange = true;
}

// The colour of each tree picture: one hue per role, so that a picture tells
// its node's state at a glance.
TColor TreePictureColor(int index) {
  using namespace tree_images;
  switch (index) {
    case kProject: return RGB(0, 0, 128);
    case kSite: return RGB(128, 64, 0);
    case kProfile: return RGB(64, 64, 64);
    case kRightNeighbour: return RGB(0, 219, 26);
    case kSelected: return RGB(255, 0, 0);
    case kLeftNeighbour: return RGB(0, 0, 255);
    case kMissingFile:
    case kGroupMissingFile:
    case kGroupMasterMissingFile: return RGB(255, 128, 0);
    case kSurfMarker: return RGB(0, 160, 160);
    case kPolyLine: return RGB(160, 0, 160);
    case kMoveToSite: return RGB(128, 128, 0);
    case kScansShown:
    case kSliceShown: return RGB(0, 96, 192);
    case kScansHidden:
    case kSliceHidden:
    case kHiddenProfile: return RGB(192, 192, 192);
    default: break;
  }
  // Group pictures take the hue of the plain picture they stand for: 44 and 49 both come back as
  // 4. The result lies in 3 to 6, outside both ranges, so the call goes only one level deep.
  if (index >= 43 && index <= 46) return TreePictureColor(index - 40);
  if (index >= 48 && index <= 51) return TreePictureColor(index - 45);
  return RGB(96, 96, 96);
}

}  // namespace

// Draws one picture for each index of tree_images, in index order, because a node refers to its
// picture by position in the list. The list is cleared first, so a second call replaces the
// pictures instead of appending to them.
void FillTreeImages(TImageList& images) {
  images.SetSize(16, 16);
  images.Clear();
  for (int i = 0; i < tree_images::kCount; ++i) {
    TBitmap picture;
    picture.SetSize(16, 16);
    TCanvas& c = *picture.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(0, 0, 16, 16));
    const TColor color = TreePictureColor(i);
    c.Pen()->SetColor(color);
    c.Brush()->SetColor(color);
    // 43 to 47 are the pictures of group members and 48 to 52 those of the group's master.
    // GroupImageOf yields numbers by the same layout, so the two must be changed together.
    const bool group = (i >= 43 && i <= 52);
    const bool master = (i >= 48 && i <= 52);
    if (i == tree_images::kProject || i == tree_images::kSite) {
      c.Rectangle(2, 3, 14, 13);
    } else if (i >= tree_images::kScansShown && i <= tree_images::kSliceHidden) {
      // A set of cuts is drawn as three stacked cards, a single cut as one. Each card is shifted 2
      // right and 3 down: the second covers 4,5 to 12,11. The test relies on the two set pictures
      // coming before the two single ones in the index order.
      for (int k = 0; k < (i <= tree_images::kScansHidden ? 3 : 1); ++k) c.Rectangle(2 + 2 * k, 2 + 3 * k, 10 + 2 * k, 8 + 3 * k);
    } else {
      // A profile's line with its arrow head; a group picture is framed, a
      // master's framed twice.
      c.Rectangle(3, 7, 13, 9);
      c.Polygon({TPoint{10, 4}, TPoint{14, 8}, TPoint{10, 12}});
      if (group) {
        // With a clear brush the frame is an outline only. A filled rectangle of this size would
        // cover the arrow drawn just before.
        c.Brush()->SetStyle(bsClear);
        c.Rectangle(0, 0, 16, 16);
        if (master) c.Rectangle(1, 1, 15, 15);
      }
    }
    // White is the mask colour here, so whatever is left white in the drawing becomes transparent
    // in the tree.
    images.AddMasked(picture, clWhite);
  }
}

// State pictures, shown in addition to a node's own picture: index 0 is empty and index 1 is a
// golden star. The tree code sets 1 on the reference profile of a site and 0 on the other
// profiles.
void FillTreeStateImages(TImageList& images) {
  images.SetSize(16, 16);
  images.Clear();
  for (int i = 0; i < 2; ++i) {
    TBitmap picture;
    picture.SetSize(16, 16);
    TCanvas& c = *picture.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(0, 0, 16, 16));
    if (i == 1) {
      c.Pen()->SetColor(RGB(200, 160, 0));
      c.Brush()->SetColor(RGB(255, 215, 0));
      c.Polygon({TPoint{8, 1}, TPoint{10, 6}, TPoint{15, 6}, TPoint{11, 9}, TPoint{13, 15}, TPoint{8, 11}, TPoint{3, 15},
                 TPoint{5, 9}, TPoint{1, 6}, TPoint{6, 6}});
    }
    images.AddMasked(picture, clWhite);
  }
}

// Turns a plain picture into its group form: 4 becomes 44 for a member and 49 for the master. A
// picture without a group form, or one that is already a group picture, is returned as it came, so
// applying this twice does no harm.
int32_t GroupImageOf(int32_t image, bool master) {
  int32_t result = image;
  if (image >= 3 && image <= 6) result = image + 40;
  if (image == tree_images::kMissingFile) result = tree_images::kGroupMissingFile;
  // This test must come before the master's offset. Otherwise a picture without a group form would
  // be moved by 5 and show something unrelated.
  if (result == image) return image;
  return master ? result + 5 : result;
}

namespace {

// The missing-file pictures. Code that recolours profiles for selection or grouping asks this
// first and leaves such a picture alone, so that the warning is not painted over.
bool IsKeptImage(int32_t image) {
  return image == tree_images::kMissingFile || image == tree_images::kGroupMissingFile ||
         image == tree_images::kGroupMasterMissingFile;
}

QString FileNameOf(const TProfile& p) { return ExtractFileName(p.Settings()->GetFileName()); }

// A profile's node names its channel: the channels of a container differ by number.
QString NodeTextOf(const TProfile& p) {
  return ChannelShownName(p.Settings()->GetFileName(), p.NumChannal, p.CountChannalFRN);
}

}  // namespace

// The depth of a single cut, or the range of a set. With a first depth of 0.5, a step of 0.25 and
// 4 cuts, the last lies at 0.5 + 3 * 0.25, so the text is "Depth=0.50..1.25" where the decimal
// sign is a point.
QString ScanNodeText(const TScan& scan) {
  const auto depth = [](long double v) { return FloatToStrF(v, ffFixed, 8, 2); };
  QString text = QStringLiteral("Depth=") + depth(scan.Z00m);
  // The cuts of a set go down from the first, a step each.
  if (scan.CountSlices > 1)
    text += QStringLiteral("..") +
            depth(static_cast<long double>(scan.Z00m) +
                  static_cast<long double>(scan.CountSlices - 1) * static_cast<long double>(scan.Stepm));
  return text.trimmed();
}

// The record behind a node, or nullptr for no node. The node does not own it: the records live in
// FPrjNodeData and must outlast the nodes that point to them.
TPrjNodeData* TProjectForm::NodeData(const TTreeNode* node) const {
  return node ? static_cast<TPrjNodeData*>(node->Data()) : nullptr;
}

// Only profiles of the project's selected radar group get a group picture. ModeRadar 1 is drawn as
// the master and anything higher as a member; at 0 or below, in another group or without a project
// the index passes through unchanged.
int32_t TProjectForm::GetReplaceImageIndexForGroup(int32_t ModeRadar, int32_t GroupRadar, int32_t indxImage) const {
  if (ModeRadar <= 0 || !VandrelProject || GroupRadar != VandrelProject->SelectedGroupRadar) return indxImage;
  return GroupImageOf(indxImage, ModeRadar == 1);
}

namespace {

// Appends the children of a profile node: object markers, then surface markers, then polylines,
// each with its index in its own list. Existing children are not removed, so a caller that
// refreshes a node deletes them first.
void AddMarkerNodes(TProjectForm& form, TTreeNode* profileNode, TProfile* p,
                    std::vector<std::unique_ptr<TPrjNodeData>>& records) {
  TTreeNodes& nodes = *form.ProjectTree()->Items();
  const TSettingData* settings = p->Settings();
  const auto add = [&](const QString& text, void* object, int32_t kind, int32_t index, int32_t image) {
    // Each record is allocated separately, so the pointer handed to the node stays valid when the
    // vector grows and moves its elements.
    records.push_back(std::make_unique<TPrjNodeData>(TPrjNodeData{object, kind, index}));
    TTreeNode* n = nodes.AddChildObject(profileNode, text, records.back().get());
    n->SetImageIndex(image);
    n->SetSelectedIndex(image);
  };
  if (const TObjectMarkersData* marks = settings->ObjectMarkersArray) {
    for (int k = 0; k < marks->Count(); ++k) {
      const TObjectMarker* m = marks->GetObjectMarker(k);
      // A marker's record holds the profile, not the marker, so markers of one profile differ only
      // by kind and index. A polyline's record below holds the polyline itself, and
      // PrjTreeView_Click casts it back to that type.
      add(m->GetComment(), p, nkObjMarker, k, form.GetIconsTree(m->GetColor(), nkObjMarker, 1));
    }
  }
  if (const TSurfeMarkersData* marks = settings->SurfaceMarkersArray) {
    for (int k = 0; k < marks->Count(); ++k)
      add(marks->GetSurfaceMarker(k)->GetComment(), p, nkSurfMarker, k, tree_images::kSurfMarker);
  }
  if (const TPolyLineMarkersArray* lines = settings->PolyLineMarkersArray) {
    for (int k = 0; k < lines->Count(); ++k) {
      TPolyLineMarkersData* line = lines->GetPolyLineMarkersArray(k);
      add(line->GetComment(), line, nkPolyLine, k, tree_images::kPolyLine);
    }
  }
}

}  // namespace

// Rebuilds the whole tree from the project, leaving folded every profile except the given one;
// with nullptr all are folded. Node pointers and records taken before this call are invalid after
// it.
void TProjectForm::CreatePrjTreeView(TProfile* pProfileNoCollapse) {
  if (!VandrelProject || !PrjTreeView) return;
  TTreeNodes& nodes = *PrjTreeView->Items();
  // While this flag is set, PrjTreeViewChange does not treat a change of selection as a click, so
  // building the tree opens no panels and does not change the project's selection.
  state_.flArrowsClick = true;
  PrjTreeView->Items()->Clear();
  // The nodes go first and their records second, because the nodes hold bare pointers into this
  // vector.
  FPrjNodeData.clear();
  const auto record = [this](void* object, int32_t kind, int32_t index) {
    FPrjNodeData.push_back(std::make_unique<TPrjNodeData>(TPrjNodeData{object, kind, index}));
    return FPrjNodeData.back().get();
  };
  const auto picture = [](TTreeNode* n, int image) {
    n->SetImageIndex(image);
    n->SetSelectedIndex(image);
  };
  TTreeNode* root = nodes.AddChildObject(nullptr, QStringLiteral("Prj"), record(VandrelProject, nkProject, 0));
  picture(root, tree_images::kProject);
  // The slices node is always the root's first child, even without scans, so site k is child k +
  // 1. AppendSiteNode counts on this.
  TTreeNode* scans = nodes.AddChildObject(root, QStringLiteral("Depth Slices"), record(nullptr, nkScans, -1));
  picture(scans, tree_images::kScansShown);
  for (int i = 0; i < VandrelProject->ScansCount(); ++i) {
    TScan* scan = VandrelProject->GetScan(i);
    TTreeNode* n = nodes.AddChildObject(scans, ScanNodeText(*scan), record(scan, nkScan, i));
    // A scan without a picture has nothing to draw on the plan: it is switched off in the project
    // too, and its node is disabled.
    if (!scan->ScanBMP) {
      scan->Visible = false;
      n->SetEnabled(false);
    }
    const int base = scan->CountSlices > 1 ? tree_images::kScansShown : tree_images::kSliceShown;
    // The hidden picture is taken as the one right after the shown picture, for sets and for
    // single cuts alike.
    picture(n, base + (scan->Visible ? 0 : 1));
  }
  for (int s = 0; s < VandrelProject->SitesCount(); ++s) {
    TSite* site = VandrelProject->GetSite(s);
    TTreeNode* siteNode = nodes.AddChildObject(root, site->Title().trimmed(), record(site, nkSite, s));
    picture(siteNode, tree_images::kSite);
    // Profiles are listed from last to first, while each record keeps the profile's real index.
    // With three profiles the top node carries index 2. TreeFollowsProfileOrder and
    // ReIndexProfileNodesInPlace use the same reversed order.
    for (int i = site->ProfilesCount() - 1; i >= 0; --i) {
      TProfile* p = site->Profile(i);
      TTreeNode* n = nodes.AddChildObject(siteNode, NodeTextOf(*p), record(p, nkProfile, i));
      if (!IsKeptImage(p->indImgTree))
        p->indImgTree = GetReplaceImageIndexForGroup(p->ModeRadar(), p->GroupRadar(), p->indImgTree);
      // Hiding changes only what the node shows. indImgTree keeps the profile's own picture, ready
      // for when it is visible again.
      picture(n, p->Visible ? p->indImgTree : tree_images::kHiddenProfile);
      // The star goes to the profile whose data file is the site's EtalonFileName. Profiles with
      // ModeRadar 2 or more do not get it, even when the file matches.
      const bool reference = p->ModeRadar() < 2 && SameDataFile(p->Settings()->GetFileName(), site->EtalonFileName);
      n->SetStateIndex(reference ? 1 : 0);
      AddMarkerNodes(*this, n, p, FPrjNodeData);
    }
  }
  // The unfolding comes before the note about the sites, so that any shape change it causes is
  // already in the count that NoteTreeShowsSites stores.
  ExpendToProfileTreeView(pProfileNoCollapse);
  NoteTreeShowsSites();
  state_.flArrowsClick = false;
}

// Folds each profile node except the given one and opens every other node that has children. A
// call without a profile returns at once if the last walk was also without one and the tree's
// shape count has not moved since.
void TProjectForm::ExpendToProfileTreeView(TProfile* pProfileNoCollapse) {
  if (!pProfileNoCollapse && state_.treeUnfoldedKnown_ && state_.treeUnfoldedShape_ == PrjTreeView->ShapeChanges())
    return;
  state_.flArrowsClick = true;
  TTreeNodes& nodes = *PrjTreeView->Items();
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
    const TPrjNodeData* d = NodeData(n);
    const bool collapse = d && d->Kind == nkProfile && d->Object != pProfileNoCollapse;
    // Most nodes are already as asked: asking the view is cheaper than telling it.
    if (const bool expand = !collapse && n->Count() > 0; n->Expanded() != expand) n->SetExpanded(expand);
    for (int i = 0; i < n->Count(); ++i) walk(n->Item(i));
  };
  for (int i = 0; i < nodes.TopCount(); ++i) walk(nodes.Top(i));
  // Only a walk that folded all profiles is remembered. After one that kept a profile open, the
  // next call with nullptr has to walk the tree again.
  state_.treeUnfoldedKnown_ = !pProfileNoCollapse;
  state_.treeUnfoldedShape_ = PrjTreeView->ShapeChanges();
  state_.flArrowsClick = false;
}

// Remembers that the tree now matches the project's sites, as a pair of counters: the view's shape
// and the project's sites revision. AppendSiteNode trusts the tree without comparing nodes only
// while both still agree.
void TProjectForm::NoteTreeShowsSites() {
  state_.treeSitesKnown_ = VandrelProject != nullptr;
  state_.treeSitesShape_ = PrjTreeView->ShapeChanges();
  state_.treeSitesRevision_ = VandrelProject ? VandrelProject->SitesRevision() : 0;
}

void TProjectForm::ReCreateProfileTreeView() { CreatePrjTreeView(nullptr); }

// Adds the node of a new, still empty last site without a rebuild. sitesBefore is the sites
// revision from before the site was added. False is returned before anything has been touched, so
// a full rebuild is still possible then.
bool TProjectForm::AppendSiteNode(int32_t index, uint64_t sitesBefore) {
  // The tree must hold every site before the new one with its own node and
  // title, in order, for the new one's node to go last as a rebuild puts it.
  TTreeNode* root = PrjTreeView->Items()->GetFirstNode();
  TSite* site = VandrelProject ? VandrelProject->GetSite(index) : nullptr;
  // The root must hold the slices node and one node for each earlier site. For index 2 that makes
  // three children: the slices, site 0 and site 1.
  if (!root || !site || site->ProfilesCount() != 0 || index != VandrelProject->SitesCount() - 1 ||
      PrjTreeView->Items()->TopCount() != 1 || root->Count() != index + 1)
    return false;
  const TPrjNodeData* scans = NodeData(root->Item(0));
  if (!scans || scans->Kind != nkScans) return false;
  const bool shownBefore = state_.treeSitesKnown_ && state_.treeSitesShape_ == PrjTreeView->ShapeChanges() &&
                           state_.treeSitesRevision_ == sitesBefore;
  // Runs only when the counters prove nothing. Each earlier site must then have its node in place,
  // with the same object, index and trimmed title.
  for (int k = 0; k < index && !shownBefore; ++k) {
    const TTreeNode* node = root->Item(k + 1);
    const TPrjNodeData* d = NodeData(node);
    const TSite* before = VandrelProject->GetSite(k);
    if (!d || d->Kind != nkSite || d->Index != k || d->Object != before || node->Text() != QStringView(before->Title()).trimmed())
      return false;
  }
  state_.flArrowsClick = true;
  // As after a rebuild: no node selected, and the nodes unfolded as it unfolds them.
  PrjTreeView->SetSelected(nullptr);
  // A node without children added under the open root leaves a tree unfolded
  // as a build leaves it so.
  const bool unfolded = state_.treeUnfoldedKnown_ && state_.treeUnfoldedShape_ == PrjTreeView->ShapeChanges();
  FPrjNodeData.push_back(std::make_unique<TPrjNodeData>(TPrjNodeData{site, nkSite, index}));
  TTreeNode* node = PrjTreeView->Items()->AddChildObject(root, site->Title().trimmed(), FPrjNodeData.back().get());
  node->SetImageIndex(tree_images::kSite);
  node->SetSelectedIndex(tree_images::kSite);
  // If the tree was fully unfolded before and the new node opened nothing, taking over the new
  // shape count is enough. Otherwise the whole tree is walked.
  if (unfolded && root->Expanded() && !node->Expanded())
    state_.treeUnfoldedShape_ = PrjTreeView->ShapeChanges();
  else
    ExpendToProfileTreeView(nullptr);
  NoteTreeShowsSites();
  state_.flArrowsClick = false;
  return true;
}

namespace {

// Whether every site's profile nodes stand for its profiles in the order the
// tree shows them (the last profile first), with the indices they now have.
bool TreeFollowsProfileOrder(const TProjectForm& form, TVandrelProject& project) {
  TTreeNode* root = form.ProjectTree()->Items()->GetFirstNode();
  // A tree without a root is right only for a project without sites.
  if (!root) return project.SitesCount() == 0;
  int sites = 0;
  for (int k = 0; k < root->Count(); ++k) {
    const TPrjNodeData* d = form.NodeData(root->Item(k));
    if (!d || d->Kind != nkSite) continue;
    TSite* site = project.GetSite(d->Index);
    if (!site || site != d->Object) return false;
    ++sites;
    TTreeNode* siteNode = root->Item(k);
    int profiles = 0;
    for (int i = 0; i < siteNode->Count(); ++i) {
      const TPrjNodeData* pd = form.NodeData(siteNode->Item(i));
      if (!pd || pd->Kind != nkProfile) continue;
      // Counts down from the last profile: with three profiles the nodes must carry 2, 1 and 0.
      // The object is compared too, since after a sort the old indices still run in order while
      // the profiles behind them have changed.
      if (pd->Index != site->ProfilesCount() - 1 - profiles || site->Profile(pd->Index) != pd->Object) return false;
      ++profiles;
    }
    if (profiles != site->ProfilesCount()) return false;
  }
  return sites == project.SitesCount();
}

}  // namespace

// Works in two passes: the first collects and checks the nodes of all sites, the second changes
// them. A false result therefore means that nothing was changed, and ReIndexTreeProfile can fall
// back on a rebuild.
bool TProjectForm::ReIndexProfileNodesInPlace() {
  // A sort moves profiles but neither adds nor removes any: each site's profile
  // nodes take the profiles of their new places, and no node the tree may be
  // handling at this moment is freed.
  TTreeNode* root = PrjTreeView->Items()->GetFirstNode();
  if (!root) return false;
  std::vector<std::pair<TSite*, std::vector<TTreeNode*>>> plan;
  for (int k = 0; k < root->Count(); ++k) {
    const TPrjNodeData* d = NodeData(root->Item(k));
    if (!d || d->Kind != nkSite) continue;
    TSite* site = VandrelProject->GetSite(d->Index);
    if (!site || site != d->Object) return false;
    std::vector<TTreeNode*> nodes;
    for (int i = 0; i < root->Item(k)->Count(); ++i) {
      const TPrjNodeData* pd = NodeData(root->Item(k)->Item(i));
      if (pd && pd->Kind == nkProfile) nodes.push_back(root->Item(k)->Item(i));
    }
    if (static_cast<int>(nodes.size()) != site->ProfilesCount()) return false;
    plan.emplace_back(site, std::move(nodes));
  }
  if (static_cast<int>(plan.size()) != VandrelProject->SitesCount()) return false;
  const bool wasArrowsClick = state_.flArrowsClick;
  state_.flArrowsClick = true;
  for (auto& [site, nodes] : plan) {
    const int count = site->ProfilesCount();
    for (int k = 0; k < count; ++k) {
      TTreeNode* n = nodes[static_cast<size_t>(k)];
      TPrjNodeData* d = NodeData(n);
      const int index = count - 1 - k;
      TProfile* p = site->Profile(index);
      // A node that already stands for the right profile is left alone, together with its marker
      // nodes and whether it is open.
      if (d->Object == p && d->Index == index) continue;
      // Read before the marker nodes are deleted. The place in the tree stays open when the
      // profile that moves into it has markers as well.
      const bool markersShown = n->Expanded();
      d->Object = p;
      d->Index = index;
      n->SetText(NodeTextOf(*p));
      const int image = p->Visible ? p->indImgTree : tree_images::kHiddenProfile;
      n->SetImageIndex(image);
      n->SetSelectedIndex(image);
      const bool reference = p->ModeRadar() < 2 && SameDataFile(p->Settings()->GetFileName(), site->EtalonFileName);
      n->SetStateIndex(reference ? 1 : 0);
      while (n->Count() > 0) n->Item(n->Count() - 1)->Delete();
      AddMarkerNodes(*this, n, p, FPrjNodeData);
      n->SetExpanded(markersShown && n->Count() > 0);
    }
  }
  state_.flArrowsClick = wasArrowsClick;
  return true;
}

// Brings the tree into line after the profiles of a site were sorted, first in place, by a rebuild
// if that fails, and then puts the selection back on the object that had it.
void TProjectForm::ReIndexTreeProfile() {
  // The site sorts itself on every repaint, mostly from inside a handler of
  // the tree's own selection: a tree that already shows the new order is kept,
  // so the node being handled stays alive and selected. While a project file
  // is read and shown the tree is built once at the end.
  if (!VandrelProject || !PrjTreeView || state_.readingFile_ || TreeFollowsProfileOrder(*this, *VandrelProject)) return;
  const TPrjNodeData* selected = NodeData(PrjTreeView->Selected());
  const bool hadSelection = selected != nullptr;
  // A copy, not a pointer: a rebuild frees the record, and the in-place way overwrites it with
  // another profile.
  const TPrjNodeData was = hadSelection ? *selected : TPrjNodeData{};
  if (!ReIndexProfileNodesInPlace()) CreatePrjTreeView(nullptr);
  if (!hadSelection) return;
  // After an in-place change the same node is still selected but may now stand for another
  // profile. Only when kind, object and index all agree is there nothing to restore.
  if (const TPrjNodeData* now = NodeData(PrjTreeView->Selected());
      now && now->Kind == was.Kind && now->Object == was.Object && now->Index == was.Index)
    return;
  // The same object stays selected, without acting as a click.
  TTreeNodes& nodes = *PrjTreeView->Items();
  for (int i = 0; i < nodes.Count(); ++i) {
    const TPrjNodeData* d = NodeData(nodes.Item(i));
    if (!d || d->Kind != was.Kind || d->Object != was.Object) continue;
    // Markers share their profile as object, so the index has to decide between them. A profile or
    // polyline is known by its object alone, which matters because the sort may have changed a
    // profile's index.
    const bool marker = was.Kind == nkObjMarker || was.Kind == nkSurfMarker;
    if (marker && d->Index != was.Index) continue;
    const bool wasArrowsClick = state_.flArrowsClick;
    state_.flArrowsClick = true;
    PrjTreeView->SetSelected(nodes.Item(i));
    state_.flArrowsClick = wasArrowsClick;
    break;
  }
}

// Replaces the marker nodes of one profile after its markers changed; the profile's own node
// stays. Nothing happens when the tree has no node for the profile.
void TProjectForm::ReCreateProfileNodes(TProfile* profile) {
  if (!profile) return;
  TTreeNodes& nodes = *PrjTreeView->Items();
  TTreeNode* found = nullptr;
  for (int i = 0; i < nodes.Count() && !found; ++i) {
    const TPrjNodeData* d = NodeData(nodes.Item(i));
    if (d && d->Kind == nkProfile && d->Object == profile) found = nodes.Item(i);
  }
  if (!found) return;
  const bool wasArrowsClick = state_.flArrowsClick;
  state_.flArrowsClick = true;
  while (found->Count() > 0) found->Item(found->Count() - 1)->Delete();
  AddMarkerNodes(*this, found, profile, FPrjNodeData);
  state_.flArrowsClick = wasArrowsClick;
  const TPrjNodeData* selected = NodeData(PrjTreeView->Selected());
  // If the selection is not on a profile now, for instance because a selected marker node was just
  // deleted, it moves to this profile. The flag keeps the change handler quiet, so the click is
  // made explicitly, and only once; it also clears the flag.
  if (!selected || selected->Kind != nkProfile) {
    state_.flArrowsClick = true;
    PrjTreeView->SetSelected(found);
    PrjTreeView_Click(PrjTreeView);
  }
}

namespace {

TTreeNode* SiteNodeOf(TTreeView& tree, int32_t indxSite) {
  TTreeNode* root = tree.Items()->GetFirstNode();
  if (!root) return nullptr;
  for (int i = 0; i < root->Count(); ++i) {
    TTreeNode* n = root->Item(i);
    const auto* d = static_cast<const TPrjNodeData*>(n->Data());
    if (d && d->Kind == nkSite && d->Index == indxSite) return n;
  }
  return nullptr;
}

// Accepts nullptr, so the result of SiteNodeOf can be passed straight in. The index is compared
// with the record, not with the node's position, which runs the other way.
TTreeNode* ProfileNodeOf(TTreeNode* siteNode, int32_t indxProfile) {
  if (!siteNode) return nullptr;
  for (int i = 0; i < siteNode->Count(); ++i) {
    TTreeNode* n = siteNode->Item(i);
    const auto* d = static_cast<const TPrjNodeData*>(n->Data());
    if (d && d->Kind == nkProfile && d->Index == indxProfile) return n;
  }
  return nullptr;
}

}  // namespace

// Sets the picture of one profile, or with a negative indxImage only selects its node. kSelected
// does both. The flag is set throughout and restored afterwards, so that selecting from here does
// not count as a click.
void TProjectForm::TreeChangeProfile(int32_t indxSite, int32_t indxProfile, int32_t indxImage) {
  if (!VandrelProject) return;
  TSite* site = VandrelProject->GetSite(indxSite);
  TProfile* p = site ? site->Profile(indxProfile) : nullptr;
  TTreeNode* n = ProfileNodeOf(SiteNodeOf(*PrjTreeView, indxSite), indxProfile);
  if (!p || !n) return;
  const bool wasArrowsClick = state_.flArrowsClick;
  state_.flArrowsClick = true;
  if (indxImage < 0) {
    PrjTreeView->SetSelected(n);
  } else {
    if (!IsKeptImage(p->indImgTree)) {
      // The picture is stored even for a hidden profile; the node itself is switched back to the
      // hidden picture further down.
      p->indImgTree = GetReplaceImageIndexForGroup(p->ModeRadar(), p->GroupRadar(), indxImage);
      n->SetImageIndex(p->indImgTree);
      n->SetSelectedIndex(p->indImgTree);
    }
    if (indxImage == tree_images::kSelected) PrjTreeView->SetSelected(n);
    if (!p->Visible) {
      n->SetImageIndex(tree_images::kHiddenProfile);
      n->SetSelectedIndex(tree_images::kHiddenProfile);
    }
  }
  state_.flArrowsClick = wasArrowsClick;
}

// Finds the site's node by its trimmed title, not by its index, and stops at the first match.
void TProjectForm::TreeSetAllProfileImages(int32_t indxSite, int32_t indxImage) {
  TSite* site = VandrelProject ? VandrelProject->GetSite(indxSite) : nullptr;
  TTreeNode* root = PrjTreeView->Items()->GetFirstNode();
  if (!site || !root) return;
  for (int i = 0; i < root->Count(); ++i) {
    TTreeNode* siteNode = root->Item(i);
    if (siteNode->Text() != site->Title().trimmed()) continue;
    SetProfileNodeImages(siteNode, indxImage);
    break;
  }
}

void TProjectForm::TreeSetEverySiteProfileImages(int32_t indxImage) {
  TTreeNode* root = PrjTreeView->Items()->GetFirstNode();
  if (!VandrelProject || !root) return;
  // Only a site with profiles has profile nodes to change (the first node of
  // its title is its own, or one of a site of the same title, looked up too).
  if (SitesWithProfiles().empty()) return;
  // Each site's node is the first whose text is the site's title, as
  // TreeSetAllProfileImages finds it, looked up once for all.
  std::unordered_map<QStringView, TTreeNode*> byText;
  byText.reserve(static_cast<size_t>(root->Count()));
  // emplace keeps the first entry for a repeated text, which gives the rule of the first matching
  // node. The keys are views of text held elsewhere; the loop below changes pictures only and
  // leaves the titles alone.
  for (int i = 0; i < root->Count(); ++i) byText.emplace(root->Item(i)->Text(), root->Item(i));
  for (int s = 0; s < VandrelProject->SitesCount(); ++s) {
    const auto found = byText.find(QStringView(VandrelProject->GetSite(s)->Title()).trimmed());
    if (found != byText.end()) SetProfileNodeImages(found->second, indxImage);
  }
}

// Gives the same picture to the profile nodes of one site, with its group form where that applies.
// Missing-file and hidden nodes are skipped whole, so unlike in TreeChangeProfile the stored
// picture of a hidden profile stays as it was.
void TProjectForm::SetProfileNodeImages(TTreeNode* siteNode, int32_t indxImage) {
  for (int k = 0; k < siteNode->Count(); ++k) {
    TTreeNode* n = siteNode->Item(k);
    const TPrjNodeData* d = NodeData(n);
    if (!d || d->Kind != nkProfile) continue;
    const int image = n->ImageIndex();
    if (IsKeptImage(image) || image == tree_images::kHiddenProfile) continue;
    auto* p = static_cast<TProfile*>(d->Object);
    p->indImgTree = GetReplaceImageIndexForGroup(p->ModeRadar(), p->GroupRadar(), indxImage);
    n->SetImageIndex(p->indImgTree);
    n->SetSelectedIndex(p->indImgTree);
  }
}

// Leaves flArrowsClick as the caller set it: with the flag off, the new selection acts as a click
// and opens the site's panel.
void TProjectForm::TreeSelectClickedSite(int32_t indxSite) {
  TSite* site = VandrelProject ? VandrelProject->GetSite(indxSite) : nullptr;
  TTreeNode* root = PrjTreeView->Items()->GetFirstNode();
  if (!site || !root) return;
  for (int i = 0; i < root->Count(); ++i) {
    if (root->Item(i)->Text() == site->Title().trimmed()) {
      PrjTreeView->SetSelected(root->Item(i));
      return;
    }
  }
}

// Opens the panel that belongs to the selected node. It is called both by the change handler and
// directly by code that has selected a node quietly.
void TProjectForm::PrjTreeView_Click(TObject*) {
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (d && VandrelProject) {
    switch (d->Kind) {
      case nkProject: ShowProjectFrame(); break;
      case nkScans: ShowScansPanel(); break;
      case nkScan: ShowScanPanel(d->Index); break;
      case nkSite:
        if (VandrelProject->GetSite(d->Index)) {
          ShowBaseLineFrame(d->Index, node);
          ResizeAllAxis();
        }
        break;
      case nkProfile: {
        // The site comes from the parent node, because a profile's record holds only its index
        // within the site. ChangeSelected comes before EditProfile and the repaint, which reads
        // the project's selected site.
        const TPrjNodeData* parent = NodeData(node->Parent());
        const int site = parent && parent->Kind == nkSite ? parent->Index : 0;
        ChangeSelected(site, d->Index);
        EditProfile(0);
        if (TSite* s = VandrelProject->SelectedSite()) s->PaintSite();
        break;
      }
      case nkObjMarker:
      case nkSurfMarker:
      case nkPolyLine: {
        // A marker is reached through two levels: the parent gives the profile's index, the
        // grandparent the site's.
        const TPrjNodeData* parent = NodeData(node->Parent());
        const TPrjNodeData* grand = node->Parent() ? NodeData(node->Parent()->Parent()) : nullptr;
        TSite* site = grand ? VandrelProject->GetSite(grand->Index) : nullptr;
        TProfile* p = site && parent ? site->Profile(parent->Index) : nullptr;
        if (!p) break;
        const TSettingData* settings = p->Settings();
        int count = 0;
        if (d->Kind == nkObjMarker && settings->ObjectMarkersArray) count = settings->ObjectMarkersArray->Count();
        if (d->Kind == nkSurfMarker && settings->SurfaceMarkersArray) count = settings->SurfaceMarkersArray->Count();
        if (d->Kind == nkPolyLine && settings->PolyLineMarkersArray) count = settings->PolyLineMarkersArray->Count();
        // The list may have become shorter since the node was made. With three markers only
        // indices 0 to 2 open a panel.
        if (d->Index < 0 || d->Index >= count) break;
        if (d->Kind == nkObjMarker) ShowObjMarkerPanel(grand->Index, parent->Index, node, d->Index);
        if (d->Kind == nkSurfMarker) ShowSurfMarkerPanel(grand->Index, parent->Index, node, d->Index);
        if (d->Kind == nkPolyLine) {
          ShowPolyLinePanel(grand->Index, parent->Index, node, d->Index);
          if (IPolyLinePanel* panel = PolyLinePanel()) {
            panel->SetPolyLineButtonIndex(0);
            panel->SetSelectNode(-1);
            panel->SetSelectDownNode();
            panel->UpdateParameters(static_cast<TPolyLineMarkersData*>(d->Object));
          }
        }
        ResizeAllAxis();
        if (TSite* s = VandrelProject->SelectedSite()) s->PaintSite();
        break;
      }
      default: break;
    }
  }
  // Cleared even when no node is selected, so the next change of selection counts as a click
  // unless a handler sets the flag again.
  state_.flArrowsClick = false;
  UpdateAction();
}

// Toggles what the selected node stands for; the space key comes here. Site, marker and project
// nodes are left alone.
void TProjectForm::SetTreeProfileVisible() {
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (!d || !VandrelProject) return;
  if (d->Kind == nkScans) {
    // The scans take over the new common state instead of each being reversed, so a mixed set
    // becomes uniform with one stroke.
    VandrelProject->ScansVisible = !VandrelProject->ScansVisible;
    for (int i = 0; i < VandrelProject->ScansCount(); ++i)
      VandrelProject->GetScan(i)->Visible = VandrelProject->ScansVisible;
    RepaintPlan();
    PrjTreeViewIconReChange();
  } else if (d->Kind == nkScan) {
    if (TScan* scan = VandrelProject->GetScan(d->Index)) scan->Visible = !scan->Visible;
    RepaintPlan();
    PrjTreeViewIconReChange();
  } else if (d->Kind == nkProfile) {
    auto* p = static_cast<TProfile*>(d->Object);
    p->Visible = !p->Visible;
    NoteVisibilityChanged(*VandrelProject, *p);
    EditProfile(d->Index);
    SetVisibleSelectedProfile();
  }
}

// Shows the two channel commands only for a profile of a dual-frequency device. Their captions
// come from the profiles of the site that share the selected one's data file: channel 0 names the
// first command, channel 1 the second, and other channels neither.
void TProjectForm::UpdateDualFrequenceMenu() {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TProfile* selected = site ? site->SelectedProfile() : nullptr;
  const bool dual = selected && selected->DualFrequenceGPRDevice;
  VisibleChannal0Item->SetVisible(dual);
  VisibleChannal1Item->SetVisible(dual);
  if (!dual) return;
  const QString& file = selected->Settings()->GetFileName();
  for (int i = 0; i < site->ProfilesCount(); ++i) {
    TProfile* p = site->Profile(i);
    if (!SameDataFile(p->Settings()->GetFileName(), file)) continue;
    TMenuItem* item = p->NumChannal == 0 ? VisibleChannal0Item : p->NumChannal == 1 ? VisibleChannal1Item : nullptr;
    if (item) item->SetCaption(LoadResString(SShowChannelOnly).replace(QStringLiteral("%s"), p->Settings()->GetRadarTypeStr()));
  }
}

void TProjectForm::PrjTreeViewChange(TObject* Sender, TTreeNode*) {
  UpdateAction();
  if (!state_.flArrowsClick) {
    PrjTreeView_Click(Sender);
    // Set after the click, which clears it. A further change therefore does nothing until an arrow
    // key, a mouse press or another click clears the flag again.
    state_.flArrowsClick = true;
  }
}

// Folding by the user moves the selection to the folded node. Folding by the code runs with the
// flag set and leaves the selection where it is.
void TProjectForm::PrjTreeViewCollapsing(TObject*, TTreeNode* Node, bool& AllowCollapse) {
  AllowCollapse = true;
  if (!state_.flArrowsClick && Node) PrjTreeView->SetSelected(Node);
}

void TProjectForm::PrjTreeViewMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // The toolkit reports the press before the tree moves its selection; the
  // selection moves first here, so that the press acts on the node pressed,
  // also after a key the tree handled itself (Home, End, a letter) moved it.
  if (TTreeNode* pressed = PrjTreeView->GetNodeAt(X, Y); pressed && pressed->Enabled() && !pressed->Selected()) {
    // Off for this one change, so that it acts as a click, then on again below, so that the tree's
    // own handling of the same press does not act a second time.
    state_.flArrowsClick = false;
    PrjTreeView->SetSelected(pressed);
  }
  state_.flArrowsClick = true;
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (!d || !VandrelProject || PrjTreeView->GetNodeAt(X, Y) != node) return;
  const TRect picture = node->ImageRect();
  // Only a press on the node's picture toggles visibility; one on the text just selects. The left
  // and right edges are excluded, the top edge is included.
  if (!(X > picture.Left && X < picture.Right && Y >= picture.Top && Y < picture.Bottom)) return;
  if (d->Kind == nkProfile) {
    TSite* site = VandrelProject->SelectedSite();
    // The profile is taken from the selected site, not from the node's record, so this relies on
    // the project's selection having followed the tree's.
    if (TProfile* p = site ? site->SelectedProfile() : nullptr) {
      p->Visible = !p->Visible;
      NoteVisibilityChanged(*VandrelProject, *p);
      SetVisibleSelectedProfile();
    }
  } else if (d->Kind == nkScans || d->Kind == nkScan) {
    if (d->Kind == nkScans) {
      VandrelProject->ScansVisible = !VandrelProject->ScansVisible;
      for (int i = 0; i < VandrelProject->ScansCount(); ++i)
        VandrelProject->GetScan(i)->Visible = VandrelProject->ScansVisible;
    } else if (TScan* scan = VandrelProject->GetScan(d->Index)) {
      scan->Visible = !scan->Visible;
    }
    RepaintPlan();
    PrjTreeViewIconReChange();
  }
}

void TProjectForm::PrjTreeViewKeyDown(TObject*, WORD& Key, TShiftState) {
  // The key arrives before the selection moves, so clearing the flag here lets PrjTreeViewChange
  // open the panel of the node the arrow leads to.
  if (Key == VK_UP || Key == VK_DOWN) state_.flArrowsClick = false;
  if (Key == VK_SPACE) SetTreeProfileVisible();
}

// Asks visible once for each profile of every site and touches only those whose state differs, so
// a command that changes nothing does not mark the project as changed. Pictures, selection and
// panel are refreshed once at the end.
void TProjectForm::SetAllProfilesVisible(const std::function<bool(const TProfile&)>& visible) {
  if (!VandrelProject) return;
  for (int s = 0; s < VandrelProject->SitesCount(); ++s) {
    TSite* site = VandrelProject->GetSite(s);
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      TProfile* p = site->Profile(i);
      const bool shown = visible(*p);
      if (p->Visible == shown) continue;
      p->Visible = shown;
      NoteVisibilityChanged(*VandrelProject, *p);
    }
  }
  PrjTreeViewIconReChangeAllProfiles();
  ReselectCurrentProfile();
  PrjTreeView_Click(PrjTreeView);
}

// Moves the selected profile to the site named by the menu item. The target is read from the
// caption, which must begin with the site's number, counted from 1, and a space: "3 North" leads
// to GetSite(2).
void TProjectForm::ToSiteMenuClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TSite* from = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TProfile* p = from ? from->SelectedProfile() : nullptr;
  if (!item || !p) return;
  QString caption = item->Caption();
  // The accelerator mark has to go first, since "&3" would not read as a number.
  caption.remove(QLatin1Char('&'));
  bool ok = false;
  const int number = caption.section(QLatin1Char(' '), 0, 0).toInt(&ok);
  TSite* to = ok ? VandrelProject->GetSite(number - 1) : nullptr;
  if (!to || to == from) return;
  // The other profiles of the site are measured against its reference: like
  // Delete, a move waits until another profile has taken that place, and says
  // so before anything is asked or written.
  if (SameDataFile(p->Settings()->GetFileName(), from->EtalonFileName)) {
    MessageDlg(LoadResString(SDoNotMoveReference), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // The move takes the profile out through the tree: its node is the selected
  // one (after a rebuild of the tree none is), so that the question names the
  // profile the tree shows and the one that goes.
  const TPrjNodeData* shown = NodeData(PrjTreeView->Selected());
  // MoveSelectedProfileToSite is told only the target, so the tree's selection must be this very
  // profile before the question is asked. If its node cannot be selected, the command ends without
  // a question.
  if (!shown || shown->Kind != nkProfile || shown->Object != p) {
    SelectProfileNode(from->Index, from->GetIndexProfile(p));
    shown = NodeData(PrjTreeView->Selected());
    if (!shown || shown->Object != p) return;
  }
  QString text = LoadResString(SMoveProfileQuestion);
  for (const QString& part : {FileNameOf(*p), from->Title(), to->Title()})
    text.replace(text.indexOf(QStringLiteral("%s")), 2, part);
  if (MessageDlg(text, mtInformation, mbYesNo, 0) == mrYes) MoveSelectedProfileToSite(to);
}
