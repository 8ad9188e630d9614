// The project window's tree actions and pictures, the helpers that keep the
// selection and the tree in step, and "Open in Explorer".

#include "plan/project_form.h"

#include "platform/rtl/paths.h"
#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/url_service.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QUrl>

#include <algorithm>

namespace {

// Compares captions exactly and looks only at the menu's top level, not inside submenus. The first
// match wins, and null means that no item has the caption.
TMenuItem* PopupItem(TPopupMenu& menu, const QString& caption) {
  TMenuItem* items = menu.Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Caption() == caption) return items->Items(i);
  return nullptr;
}

}  // namespace

// Creates the image lists and the toolbar, then connects the events of the tree, the actions, the
// menu and the chart to this form's methods. The lambdas capture the form itself, so they must not
// be called once it is gone.
void TProjectForm::CreateTreeAndPanels() {
  TreeImageList = new TImageList(this);
  TreeImageList->SetName(QStringLiteral("TreeImageList"));
  FillTreeImages(*TreeImageList);
  TreeStateImageList = new TImageList(this);
  TreeStateImageList->SetName(QStringLiteral("TreeStateImageList"));
  FillTreeStateImages(*TreeStateImageList);
  // The property box takes the height of the panel it shows, as far as the
  // column has room for it.
  PropertyScrollBox->SetAlign(alTop);
  // A new panel height changes the room left for the property box, so the wanted height is fitted
  // again. Zero means that no height has been asked for, and the box is left alone.
  TreePanel->OnResize = [this](TObject*) {
    if (state_.propertyBoxWanted_ > 0) FitPropertyBox(state_.propertyBoxWanted_);
  };
  PrjTreeView->SetImages(TreeImageList);
  PrjTreeView->SetStateImages(TreeStateImageList);

  PrjTreeView->OnChange = [this](TObject* Sender, TTreeNode* Node) { PrjTreeViewChange(Sender, Node); };
  PrjTreeView->OnChanging = [](TObject*, TTreeNode*, bool& AllowChange) { AllowChange = true; };
  // TreeStep and ShowStoredSelectionNode raise this flag only while they set the selection from
  // code; a click by the user lowers it.
  PrjTreeView->OnClick = [this](TObject*) { state_.flArrowsClick = false; };
  PrjTreeView->OnCollapsing = [this](TObject* Sender, TTreeNode* Node, bool& AllowCollapse) {
    PrjTreeViewCollapsing(Sender, Node, AllowCollapse);
  };
  PrjTreeView->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    PrjTreeViewMouseDown(Sender, Button, Shift, X, Y);
  };
  PrjTreeView->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) {
    PrjTreeViewKeyDown(Sender, Key, Shift);
  };

  // The click handler is run after the visibility has changed, as if the current node had been
  // clicked again.
  TreeVisibleAction->OnExecute = [this](TObject*) {
    SetTreeProfileVisible();
    PrjTreeView_Click(PrjTreeView);
  };
  OpenInExplorerAction->OnExecute = [this](TObject* Sender) { OpenInExplorerActionExecute(Sender); };
  TreeDelAction->OnExecute = [this](TObject*) { TreeDelete(); };
  TreeSetEtalonAction->OnExecute = [this](TObject*) { SetSelectedAsReference(); };
  TreeReloadProfileAction->OnExecute = [this](TObject*) { ReloadSelectedProfile(); };
  ChangeallToolsasEtalonAction->OnExecute = [this](TObject*) { ResaveSiteWithReferenceTools(); };
  OpenInTalvornAction->OnExecute = [this](TObject* Sender) { OpenInTalvornActionExecute(Sender); };
  if (TMenuItem* item = PopupItem(*PopupMenu1, QStringLiteral("Show all")))
    item->OnClick = [this](TObject*) { SetAllProfilesVisible([](const TProfile&) { return true; }); };
  if (TMenuItem* item = PopupItem(*PopupMenu1, QStringLiteral("Hide all")))
    item->OnClick = [this](TObject*) { SetAllProfilesVisible([](const TProfile&) { return false; }); };
  VisibleChannal0Item = PopupItem(*PopupMenu1, QStringLiteral("Visible Channal 0"));
  VisibleChannal1Item = PopupItem(*PopupMenu1, QStringLiteral("Visible Channal 1"));
  // A dual-frequency device's profiles: only the chosen channel stays shown.
  const auto onlyChannel = [this](int32_t channel) {
    // The predicate gives each profile its new visibility. For channel 0, a dual-frequency profile
    // with NumChannal 1 is hidden and one with NumChannal 0 is shown, while a profile of another
    // device returns its own Visible and so stays as it was.
    SetAllProfilesVisible([channel](const TProfile& p) { return !p.DualFrequenceGPRDevice ? p.Visible : p.NumChannal == channel; });
  };
  VisibleChannal0Item->OnClick = [onlyChannel](TObject*) { onlyChannel(0); };
  VisibleChannal1Item->OnClick = [onlyChannel](TObject*) { onlyChannel(1); };
  // What the items allow depends on the node selected at that moment, so their state is worked out
  // each time the menu opens.
  PopupMenu1->OnPopup = [this](TObject*) {
    UpdateTreeAction();
    UpdateDualFrequenceMenu();
  };

  auto* bar = new TToolBar(this);
  bar->SetName(QStringLiteral("TreeToolBar"));
  bar->SetParent(TreePanel);
  bar->SetHeight(24);
  bar->SetAlign(alTop);
  OptionsToolButton = new TToolButton(this);
  OptionsToolButton->SetName(QStringLiteral("ToolButton5"));
  OptionsToolButton->SetParent(bar);
  OptionsToolButton->SetHint(QStringLiteral("Options"));
  SetButtonPicture(*OptionsToolButton, pbToolOptions);
  OptionsToolButton->OnClick = [this](TObject*) {
    // Popup takes screen coordinates, so the point 20 pixels right of and below the button's top
    // left corner is converted first.
    const TPoint at = OptionsToolButton->ClientToScreen(TPoint{20, 20});
    PopupMenu1->SetPopupComponent(OptionsToolButton);
    PopupMenu1->Popup(at.X, at.Y);
  };

  for (TToolButton* b : MarkerToolButtons())
    b->OnClick = [this](TObject* Sender) { AddObjectMarkerToolButtonClick(Sender); };
  cbGRP->OnChange = [this](TObject* Sender) { cbGRPChange(Sender); };
  cbMarkColor->OnDrawItem = [this](TWinControl* Control, int Index, TRect R, TOwnerDrawState State) {
    cbMarkColorDrawItem(Control, Index, R, State);
  };
  // Single and double clicks share ChartClickSeries and differ in its last argument; only the
  // single click goes on to refresh the actions.
  Chart->OnClickSeries = [this](TChart*, TChartSeries* Series, int ValueIndex, TMouseButton, TShiftState, int, int) {
    ChartClickSeries(Series, ValueIndex, false);
    UpdateAction();
  };
  Chart->OnDblClickSeries = [this](TChart*, TChartSeries* Series, int ValueIndex, TMouseButton, TShiftState, int, int) {
    ChartClickSeries(Series, ValueIndex, true);
  };
  HookPanelMessages();
}

// ---- actions ---------------------------------------------------------------------------------------

void TProjectForm::UpdateTreeAction() {
  if (!VandrelProject) return;
  const int sites = VandrelProject->SitesCount();
  // These actions start disabled and the branches below only switch on what suits the node, so an
  // early return leaves the rest off. MoveToItem is not in the list: both the branch without a
  // node and the one with a node must set it themselves.
  for (TAction* a : {TreeDelAction, TreeSetEtalonAction, TreeReloadProfileAction, OpenInTalvornAction,
                     ChangeallToolsasEtalonAction, TreeVisibleAction})
    a->SetEnabled(false);
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (!node) {
    // With no node selected (the tree was built again) Move to acts on the
    // site's selected profile; the site's reference stays where it is, and a
    // site without a selected profile has nothing to move.
    const TSite* site = VandrelProject->SelectedSite();
    const TProfile* p = site ? site->SelectedProfile() : nullptr;
    MoveToItem->SetEnabled(sites > 1 && p && !SameDataFile(p->Settings()->GetFileName(), site->EtalonFileName));
    return;
  }
  TreeDelAction->SetEnabled(true);
  MoveToItem->SetEnabled(false);
  if (d && d->Kind == nkProfile) {
    OpenInTalvornAction->SetEnabled(true);
    ChangeallToolsasEtalonAction->SetEnabled(true);
    // State picture 1 and a data file equal to the site's EtalonFileName each mark the profile as
    // the reference. Either one is enough to rule out both setting it as reference again and
    // moving it to another site.
    bool etalon = node->StateIndex() != 1;
    const TSite* site = VandrelProject->SelectedSite();
    const auto* p = static_cast<const TProfile*>(d->Object);
    if (site && p && SameDataFile(p->Settings()->GetFileName(), site->EtalonFileName)) etalon = false;
    TreeSetEtalonAction->SetEnabled(etalon);
    MoveToItem->SetEnabled(etalon);
  }
  if (d && (d->Kind == nkProfile || d->Kind == nkScans || d->Kind == nkScan)) TreeVisibleAction->SetEnabled(true);
  // Reloading a profile is allowed under the same condition as making it the reference, so this
  // line must come after that action has been decided. The scan case below can still switch it on.
  TreeReloadProfileAction->SetEnabled(TreeSetEtalonAction->Enabled());
  // Comes after the profile branch because it overrides it: with a single site there is nowhere to
  // move a profile to.
  if (sites <= 1) MoveToItem->SetEnabled(false);
  if (d && d->Kind == nkScan) {
    // A scan can be reloaded only while it has no ScanBMP; the node's Index is its position among
    // the project's scans.
    const TScan* scan = VandrelProject->GetScan(d->Index);
    if (scan && !scan->ScanBMP) TreeReloadProfileAction->SetEnabled(true);
  }
}

// ---- pictures -----------------------------------------------------------------------------------------

int32_t TProjectForm::GetIconsTree(TColor color, int32_t dataKind, int32_t imageKind) {
  // A picture drawn once is found again by its color, data kind and image kind. Without this
  // lookup each request would append another copy to the image list. Index 0 is a valid picture,
  // so only a negative result means unknown.
  if (const int32_t known = state_.FindTreeIcon(color, dataKind, imageKind); known >= 0) return known;
  const TColor background = ColorToRGB(PrjTreeView->Color());
  TBitmap picture;
  picture.SetSize(16, 16);
  TCanvas& c = *picture.Canvas();
  c.Brush()->SetColor(background);
  c.FillRect(Rect(0, 0, 16, 16));
  // Only kind 1 draws a figure, an ellipse with a cross through it. Another kind leaves the square
  // in the background color, which AddMasked makes transparent, so its picture is blank.
  if (imageKind == 1) {
    c.Pen()->SetColor(color);
    c.Brush()->SetStyle(bsClear);
    c.Ellipse(2, 1, 13, 15);
    c.MoveTo(8, 0);
    c.LineTo(8, 14);
    c.MoveTo(1, 7);
    c.LineTo(16, 7);
  }
  const int index = TreeImageList->AddMasked(picture, background);
  state_.RememberTreeIcon(color, dataKind, imageKind, index);
  return index;
}

// Renews the pictures of scans, of the scans' parent node and of hidden profiles. A visible
// profile keeps the picture it has, because image stays -1 for it;
// PrjTreeViewIconReChangeAllProfiles is the one that gives shown profiles their plain picture
// back.
void TProjectForm::PrjTreeViewIconReChange() {
  if (!VandrelProject) return;
  TTreeNodes& nodes = *PrjTreeView->Items();
  for (int i = 0; i < nodes.Count(); ++i) {
    TTreeNode* n = nodes.Item(i);
    const TPrjNodeData* d = NodeData(n);
    if (!d) continue;
    int image = -1;
    if (d->Kind == nkScan) {
      const TScan* scan = VandrelProject->GetScan(d->Index);
      // The four scan pictures follow one another from kScansShown: add 2 for a scan with at most
      // one slice and 1 for a hidden one. A hidden scan with one slice gets kScansShown + 3, a
      // visible one with five slices kScansShown itself.
      if (scan)
        image = tree_images::kScansShown + (scan->CountSlices <= 1 ? 2 : 0) + (scan->Visible ? 0 : 1);
    } else if (d->Kind == nkScans) {
      image = VandrelProject->ScansVisible ? tree_images::kScansShown : tree_images::kScansHidden;
    } else if (d->Kind == nkProfile && !static_cast<const TProfile*>(d->Object)->Visible) {
      image = tree_images::kHiddenProfile;
    }
    if (image >= 0) {
      // Both indexes are set, so the node looks the same whether it is selected or not.
      n->SetImageIndex(image);
      n->SetSelectedIndex(image);
    }
  }
}

// Sets the picture of shown and hidden profiles alike, replacing whatever picture a node had
// before. Nodes of other kinds are passed over.
void TProjectForm::PrjTreeViewIconReChangeAllProfiles() {
  TTreeNodes& nodes = *PrjTreeView->Items();
  for (int i = 0; i < nodes.Count(); ++i) {
    TTreeNode* n = nodes.Item(i);
    const TPrjNodeData* d = NodeData(n);
    if (!d || d->Kind != nkProfile) continue;
    const int image = static_cast<const TProfile*>(d->Object)->Visible ? tree_images::kProfile : tree_images::kHiddenProfile;
    n->SetImageIndex(image);
    n->SetSelectedIndex(image);
  }
}

// ---- selection helpers ----------------------------------------------------------------------------------

void TProjectForm::SelectTreeSelectProfile(const QString& fileName) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site) return;
  // For a .frn file the name alone does not decide: the profile must also have ModeRadar 1. The
  // first profile that fits is selected, and when none does the selection stays as it was.
  const bool container = SameFileExt(fileName, QStringLiteral(".frn"));
  for (int i = 0; i < site->ProfilesCount(); ++i) {
    const TProfile* p = site->Profile(i);
    if (!SameDataFile(p->Settings()->GetFileName(), fileName) || (container && p->ModeRadar() != 1)) continue;
    ChangeSelected(site->Index, i);
    return;
  }
}

// Runs ChangeSelected for the profile that is already selected, to bring what depends on the
// selection up to date. A negative index means that no profile is selected, and nothing happens.
void TProjectForm::ReselectCurrentProfile() {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (site && site->SelectedProfileIndex >= 0) ChangeSelected(site->Index, site->SelectedProfileIndex);
}

// Recolors the selected profile on the plan, red when visible and grey when hidden, and then
// brings the selection and the tree pictures into line. Visible must already hold its new value
// when this is called.
void TProjectForm::SetVisibleSelectedProfile() {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TProfile* p = site ? site->SelectedProfile() : nullptr;
  if (!p) return;
  const TColor color = p->Visible ? RGB(255, 0, 0) : RGB(192, 192, 192);
  if (p->isGPS() && p->Gps().GPStrack()) p->Gps().GPStrack()->SetSeriesColor(color);
  // The arrow series is indexed by profile position. It may hold fewer points than the site has
  // profiles, so the index is checked before the color is set.
  if (site->ArrowSeries && site->SelectedProfileIndex < site->ArrowSeries->Count())
    site->ArrowSeries->SetValueColor(site->SelectedProfileIndex, color);
  ReselectCurrentProfile();
  PrjTreeViewIconReChange();
}

// The cast yields null when the open panel is of another kind or there is none, so callers need
// not check which panel is showing.
void TProjectForm::RefreshBaseLinePanel() {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (auto* panel = dynamic_cast<IBaseLinePanel*>(CurPanel()); panel && site) {
    panel->SetSpeedLightField(site->SpeedLightForAll);
    panel->RefreshProfilesSummary();
  }
}

void TProjectForm::RepaintAfterAddArrows() {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site) return;
  // Sorting comes first so that the repaint and the selection below work on the final order.
  // SelectedProfileIndex is read again afterwards instead of being saved beforehand.
  site->Sort();
  RepaintCurSite();
  ChangeSelected(site->Index, site->SelectedProfileIndex);
  if (const TPropertyPanel* panel = CurPanel(); panel && panel->IsProfilePanel()) EditProfile(0);
  ResizeAllAxis();
  RefreshBaseLinePanel();
  site->PaintSite();
}

// ---- Open in Explorer ---------------------------------------------------------------------------------

QString TProjectForm::ExplorerFolderOfSelection() const {
  const TPrjNodeData* d = NodeData(PrjTreeView->Selected());
  if (!d || !VandrelProject) return QString();
  const auto folderOf = [](const QString& file) { return ExtractFilePath(file); };
  switch (d->Kind) {
    case nkProject: {
      // The project's own folder has the path of the project file without its extension:
      // /data/field.ext gives /data/field/. While that folder does not exist, the one holding the
      // project file is used.
      const QString own = IncludeTrailingPathDelimiter(ChangeFileExt(ProjectFileName(), QString()));
      return DirectoryExists(own) ? own : folderOf(ProjectFileName());
    }
    case nkSite: {
      // A site has no folder of its own here, so its first profile's data file stands for it; the
      // scans' parent node uses the first scan in the same way. An empty site gives an empty
      // string.
      const TSite* site = VandrelProject->GetSite(d->Index);
      return site && site->ProfilesCount() > 0 ? folderOf(site->Profile(0)->Settings()->GetFileName()) : QString();
    }
    case nkProfile: return folderOf(static_cast<const TProfile*>(d->Object)->Settings()->GetFileName());
    case nkScans:
      return VandrelProject->ScansCount() > 0 ? folderOf(VandrelProject->GetScan(0)->FilenameScan) : QString();
    case nkScan: {
      const TScan* scan = VandrelProject->GetScan(d->Index);
      return scan ? folderOf(scan->FilenameScan) : QString();
    }
    default: return QString();
  }
}

void TProjectForm::OpenInExplorerActionExecute(TObject*) {
  const QString folder = ExplorerFolderOfSelection();
  // The size check drops the empty string, which stands for no folder, as well as a path of one
  // character such as the root.
  if (folder.size() > 1 && DirectoryExists(folder)) ShellOpenUrl(QUrl::fromLocalFile(folder).toString());
}

// ---- the keyboard hook and the project reader ---------------------------------------------------------

bool TProjectForm::PanelEditFocused() const {
  const TPropertyPanel* panel = CurPanel();
  // The slave channel's panel has no field that takes these keys.
  if (!panel || panel->Kind() == TPanelKind::ProfileSlave) return false;
  // A panel reports its focus only if it implements IPanelEditFocus; for the others the answer is
  // false.
  const auto* focus = dynamic_cast<const IPanelEditFocus*>(panel);
  return focus && focus->EditFocused();
}

void TProjectForm::NudgeBasePoint(long double dx, long double dy) {
  if (auto* panel = dynamic_cast<IBaseLinePanel*>(CurPanel())) panel->NudgeBasePoint(dx, dy);
}

// Moves the selection up or down to the nearest displayed profile or node without data, passing
// over other kinds. If the walk reaches the end first, the last node reached is selected whatever
// its kind: with project, site and first profile displayed in that order, a step up from the
// profile lands on the project. At the very edge nothing is selected anew.
void TProjectForm::TreeStep(bool up) {
  if (PrjTreeView->CanFocus()) PrjTreeView->SetFocus();
  state_.flArrowsClick = false;
  // The nodes a user sees, in display order.
  std::vector<TTreeNode*> shown;
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
    shown.push_back(n);
    // Children of a collapsed node are left out, so a step does not land on a profile that is
    // folded away.
    if (n->Expanded())
      for (int i = 0; i < n->Count(); ++i) walk(n->Item(i));
  };
  TTreeNodes& nodes = *PrjTreeView->Items();
  for (int i = 0; i < nodes.TopCount(); ++i) walk(nodes.Top(i));
  auto at = std::find(shown.begin(), shown.end(), PrjTreeView->Selected());
  // Also covers a tree with no selection and a selected node inside a collapsed branch, neither of
  // which is in the list.
  if (at == shown.end()) return;
  TTreeNode* node = nullptr;
  for (;;) {
    // Tested before the iterator moves, so it stays within the list.
    if (up ? at == shown.begin() : at + 1 == shown.end()) break;
    at += up ? -1 : 1;
    node = *at;
    const TPrjNodeData* d = NodeData(node);
    if (!d || d->Kind == nkProfile) break;
  }
  if (!node) return;
  // The flag is up only during SetSelected and down again before the click handler runs, so that
  // handler sees the same state as after a mouse click.
  state_.flArrowsClick = true;
  PrjTreeView->SetSelected(node);
  state_.flArrowsClick = false;
  PrjTreeView_Click(PrjTreeView);
}

// Rebuilds the tree and then selects one node: the stored site's selected profile, or the site
// itself when its profile index is negative. If neither can be found, the first profile in the
// tree is taken, and a tree without profiles is left without a choice made here.
void TProjectForm::ShowStoredSelectionNode() {
  CreatePrjTreeView(nullptr);
  TTreeNodes& nodes = *PrjTreeView->Items();
  const auto select = [this](TTreeNode* node) {
    state_.flArrowsClick = true;
    PrjTreeView->SetSelected(node);
    state_.flArrowsClick = false;
    PrjTreeView_Click(PrjTreeView);
  };
  const int32_t siteIndex = VandrelProject ? VandrelProject->SelectedSiteIndex() : -1;
  const TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TTreeNode* siteNode = site ? SiteNodeAt(siteIndex) : nullptr;
  if (siteNode && site->SelectedProfile()) {
    for (int k = 0; k < siteNode->Count(); ++k) {
      const TPrjNodeData* d = NodeData(siteNode->Item(k));
      // The node is matched by its profile index, not by its position k, because a site node may
      // hold children of other kinds.
      if (d && d->Kind == nkProfile && d->Index == site->SelectedProfileIndex) return select(siteNode->Item(k));
    }
  } else if (siteNode && site->SelectedProfileIndex < 0) {
    return select(siteNode);
  }
  for (int i = 0; i < nodes.Count(); ++i) {
    const TPrjNodeData* d = NodeData(nodes.Item(i));
    if (d && d->Kind == nkProfile) return select(nodes.Item(i));
  }
}

// Goes through ShowProjectFrame, while RefreshProjectPanel keeps the open panel and fills it
// again. Both do nothing when another kind of panel is open.
void TProjectForm::RenewProjectPanel() {
  if (const TPropertyPanel* panel = CurPanel(); panel && panel->Kind() == TPanelKind::Project) ShowProjectFrame();
}

void TProjectForm::RefreshProjectPanel() {
  if (TPropertyPanel* panel = CurPanel(); panel && panel->Kind() == TPanelKind::Project) panel->InitPanel(TPanelTarget{});
}
