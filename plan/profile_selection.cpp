// The project window's selection of a profile: saving what the previous one
// changed, colouring the plan arrows and GPS tracks, choosing the radargram
// strips beside the plan with their depth and time rulers, and the property
// panels that follow the selection.

#include "plan/project_form.h"

#include "plan/plan_resources.h"
#include "plan/strip_layout.h"
#include "platform/rtl/paths.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/buttons.h"
#include "platform/ui/cursors.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/tree_view.h"
#include "profiledata/marker_colours.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Arrow, track and ruler colours of the strips ($BBGGRR).
constexpr TColor kLeftColor = 0xFF0000;
constexpr TColor kSelectedColor = 0x0000FF;
constexpr TColor kRightColor = 0x00DB1A;
constexpr TColor kHiddenColor = 0xC0C0C0;
constexpr TColor kLeftRuler = 0xFFDAD6;
constexpr TColor kSelectedRuler = 0xD1D1FF;
constexpr TColor kRightRuler = 0xD0FFD0;

// The proportion the rulers' own ranges are taken in: metres, one to one.
constexpr TProportional kRulerProportion = PropInM11;

// A posted WM_CLOSEPROPERTYPANEL frees the panel that asked for it; a panel
// hidden by CloseCurFrame goes through the same queue.
constexpr UINT WM_FREEPANEL = WM_USER + 423;

bool IsContainer(const QString& fileName) { return fileName.endsWith(QStringLiteral(".frn"), Qt::CaseInsensitive); }

struct TStrip {
  int32_t Profile;
  TColor Arrow;
  TColor Ruler;
  int32_t Image;
};

std::vector<TSite*> SitesOf(const TVandrelProject& prj) {
  std::vector<TSite*> sites;
  for (int i = 0; i < prj.SitesCount(); ++i) sites.push_back(prj.GetSite(i));
  return sites;
}

void SetArrowColor(TSite& site, int32_t i, TColor color) {
  if (site.ArrowSeries && i >= 0 && i < site.ArrowSeries->Count()) site.ArrowSeries->SetValueColor(i, color);
}

}  // namespace

int32_t TProjectForm::GetCountLeftProfilesOnVivira(int32_t site, int32_t profile, int32_t n) const {
  const TSite* s = VandrelProject ? VandrelProject->GetSite(site) : nullptr;
  if (!s) return 0;
  int32_t walked = 0, seen = 0;
  for (int32_t q = profile - 1; q >= 0 && seen < n; --q) {
    ++walked;
    if (s->Profile(q)->Visible) ++seen;
  }
  return walked;
}

int32_t TProjectForm::GetCountRightProfilesOnVivira(int32_t site, int32_t profile, int32_t n) const {
  const TSite* s = VandrelProject ? VandrelProject->GetSite(site) : nullptr;
  if (!s) return 0;
  int32_t walked = 0, seen = 0;
  for (int32_t q = profile + 1; q < s->ProfilesCount() && seen < n; ++q) {
    ++walked;
    if (s->Profile(q)->Visible) ++seen;
  }
  return walked;
}

QString RulerTitle(const QString& unit, const QString& name, const TFont& font, int length) {
  TBitmap measure;
  TCanvas& canvas = *measure.Canvas();
  canvas.Font()->Assign(font);
  const QString head = unit + QStringLiteral("   ");
  // The title is centred along the ruler: a little room is left at its ends.
  const int room = length - 8 - canvas.TextWidth(head);
  const QString shown = canvas.TextElidedInMiddle(name, room);
  return room > 0 && canvas.TextWidth(shown) <= room ? head + shown : unit;
}

void TProjectForm::DelAllLeftRightAxis() {
  if (TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr)
    for (TProfile* p : site->Profiles()) p->Strip().SetNumInPB(-1);
  for (auto* rulers : {&FLeftRulers, &FRightRulers}) {
    for (TChart* c : *rulers) c->Free();
    rulers->clear();
  }
}

void TProjectForm::AddStrip(int32_t site, int32_t profile, TColor rulerColor) {
  TSite* s = VandrelProject->GetSite(site);
  TProfile* p = s ? s->Profile(profile) : nullptr;
  if (!p) return;
  p->Strip().SetNumInPB(s->NumForVisible++);
  PaintProfile(site, profile);
  AddLeftRightAxis(site, profile, rulerColor);
}

void TProjectForm::AddLeftRightAxis(int32_t site, int32_t profile, TColor rulerColor) {
  TSite* s = VandrelProject->GetSite(site);
  TProfile* p = s ? s->Profile(profile) : nullptr;
  if (!p) return;
  ++s->CountChartFrame;
  const int32_t H = s->HeightChartFrame;
  // A strip box too low for a strip has no rulers.
  if (H <= 0) return;
  const int32_t zoom = s->ZoomFactor;
  const int32_t scrolled = std::abs(state_.FDepthScrollPosition);
  const int32_t sPx = ProfileScrollBox->VertScrollPosition() % H;
  const auto length = [&](int64_t px) { return p->PxToLength(px, state_.FProportional, zoom); };
  const auto time = [&](int64_t px) { return p->PxToTime(px, zoom); };
  const QString name = ExtractFileName(p->Settings()->GetFileName());
  const auto newRuler = [&](TChart* templ, TPanel* panel, std::vector<TChart*>& rulers) {
    TChart* c = templ->CreateClone(this);
    for (TAxisKind k : {akLeft, akTop, akRight, akBottom}) c->Axis(k)->SetVisible(false);
    // The plot spans the ruler's height as the strip spans its row: the value
    // beside a row of the ruler is the one of that row of the picture.
    c->SetMargin(0);
    c->SetPlotToEdges(true);
    c->SetColor(rulerColor);
    c->SetBackColor(rulerColor);
    c->SetParent(panel);
    c->SetBounds(0, 0, panel->Width(), H);
    c->SetAlign(alTop);
    c->SetHint(name);
    c->Show();
    rulers.insert(rulers.begin(), c);
    return c;
  };
  // A side ruler counts down the picture, as depth and time grow, with its
  // unit and the profile's name as its title, the name shortened in its
  // middle to the ruler's height; the ruler's hint holds the whole name.
  const auto sideAxis = [&](TChartAxis* axis, const TResourceString& unit) {
    axis->SetVisible(true);
    axis->SetAutomatic(false);
    axis->SetGrid(false);
    axis->SetInverted(true);
    axis->SetLabelsSize(0);
    axis->SetTitle(RulerTitle(LoadResString(unit), name, *axis->TitleFont(), H));
  };

  // Depth on the right.
  VandrelProject->StripRangesMark.Forget();
  s->minRightAxis = 0;
  s->maxRightAxis = p->PxToLength(H, kRulerProportion, zoom);
  const long double z0 = p->PxToLengthNoDivEtalon(p->Settings()->GetNullShift(), kRulerProportion, 1000);
  const long double d = p->PxToLength(scrolled, kRulerProportion, zoom);
  FRightChart->SetHeight(H - sPx);
  FRightChart->RightAxis()->SetMinMax(static_cast<double>(s->minRightAxis + length(sPx) + d),
                                      static_cast<double>(s->minRightAxis + length(H - sPx) + length(sPx) + d));
  TChart* depth = newRuler(FRightChart, RightRulerPanel, FRightRulers);
  TChartAxis* right = depth->RightAxis();
  sideAxis(right, SRulerDepth);
  right->SetLabelFormat(QStringLiteral("###0.0##"));
  right->SetMinMax(static_cast<double>(s->minRightAxis - z0 + d), static_cast<double>(s->maxRightAxis - z0 + d));

  // Time on the left.
  s->minLeftAxis = 0;
  s->maxLeftAxis = time(H);
  const long double t = time(scrolled);
  FLeftChart->SetHeight(H - sPx);
  FLeftChart->LeftAxis()->SetMinMax(static_cast<double>(s->minLeftAxis + time(sPx) + t),
                                    static_cast<double>(s->minLeftAxis + time(H - sPx) + time(sPx) + t));
  TChart* times = newRuler(FLeftChart, LeftRulerPanel, FLeftRulers);
  TChartAxis* left = times->LeftAxis();
  sideAxis(left, SRulerTime);
  left->SetMinMax(FLeftChart->LeftAxis()->Minimum(), FLeftChart->LeftAxis()->Maximum());
}

void TProjectForm::ChangeSelected(int32_t indexSite, int32_t indexProfile) {
  ChangeSelectedMarking(indexSite, indexProfile, true);
}

void TProjectForm::ChangeSelectedMarking(int32_t indexSite, int32_t indexProfile, bool markEverySite) {
  if (!VandrelProject) return;
  TVandrelProject& prj = *VandrelProject;

  // 1. What the previous selection changed is saved; a failed save keeps its
  // flags and is reported, and the selection goes on. A file left as it is
  // (the user's No to writing over another program's save, or told why) is
  // no failure, and is asked about once for all its channels. While a
  // project is read and shown nothing was selected before: the selection the
  // project file stores is no previous one, and the open writes nothing.
  // Selected again on the same data file (a panel's edit shows its profile
  // anew, a channel of the same container) the selection has not moved: the
  // edit waits for the user's save or the question at the close.
  TSite* old = state_.readingFile_ ? nullptr : prj.SelectedSite();
  const TSite* target = prj.GetSite(indexSite);
  const TProfile* next = target && indexProfile >= 0 && indexProfile < target->ProfilesCount()
                             ? target->Profile(indexProfile)
                             : nullptr;
  const auto stays = [&](const TProfile* prev) {
    return next && old == target &&
           SameDataFile(prev->Settings()->GetFileName(), next->Settings()->GetFileName());
  };
  if (old) {
    if (TProfile* prev = old->SelectedProfile(); prev && !stays(prev)) {
      QStringList failed, left;
      // What the project file's lines set of a data file that the file does
      // not hold waits for the user's save or the closing question: moving
      // on is no answer to it.
      const auto setByProjectFile = [old](const QString& name) {
        return std::any_of(old->Profiles().begin(), old->Profiles().end(), [&name](const TProfile* p) {
          return p->UnsavedFromProjectFile && SameDataFile(p->Settings()->GetFileName(), name);
        });
      };
      const auto save = [&](TProfile* q) {
        const QString name = q->Settings()->GetFileName();
        // A missing file is never written: what its project block set is no
        // change of a file to save.
        if (!q->Settings()->GetNeedForSave() || IsMissingDataFile(name) || IndexOfDataFile(left, name) >= 0 ||
            setByProjectFile(name))
          return;
        const TSaveOutcome saved = q->SaveProfileOutcome(QString());
        if (saved == soFailed) failed << name;
        if (saved == soLeft) left << name;
      };
      if (prev->GroupRadar() > 0) {
        for (TProfile* q : old->Profiles())
          if (q->GroupRadar() == prev->GroupRadar()) save(q);
      } else {
        save(prev);
      }
      failed.removeDuplicates();
      if (!failed.isEmpty())
        MessageDlg(LoadResString(SDataFilesNotSaved).replace(QStringLiteral("%s"), QStringLiteral("\r\n") + failed.join(QStringLiteral("\r\n"))),
                   mtError, TMsgDlgButtons{mbOK}, 0);
    }
  }

  // 2.
  TSite* site = prj.GetSite(indexSite);
  if (!site || indexProfile >= site->ProfilesCount()) return;

  // 3.
  if (prj.GPSVisibleTrack) prj.GPSVisibleTrack->SetActive(indexProfile >= 0);
  if (prj.SelectedSiteIndex() != indexSite) site->SetRealResizeProfileBMP();
  // Selecting the site selected already flags it again, which the selection
  // that follows a partial one does for every site anyway.
  if (markEverySite || prj.SelectedSiteIndex() != indexSite) prj.SetSelectedSiteIndex(indexSite);

  const int32_t boxHeight = ProfileScrollBox->Height();
  // 4.
  if (site->ProfilesCount() == 0 && indexProfile >= 0) {
    site->SelectedProfileIndex = -1;
    site->HeightChartFrame = boxHeight;
    return;
  }
  // 5.
  site->SelectedProfileIndex = indexProfile;
  TProfile* selected = site->Profile(indexProfile);
  prj.SelectedGroupRadar = selected ? selected->GroupRadar() : 0;

  // 6. The strips and their rulers are laid out anew for the box's height
  // of now; a resize meanwhile (in a message box's loop) is taken in once
  // they stand.
  const bool withinLayout = std::exchange(state_.layingOutStrips_, true);
  const auto endLayout = [this, withinLayout] { state_.layingOutStrips_ = withinLayout; };
  auto layoutGuard = qScopeGuard(endLayout);
  DelAllLeftRightAxis();
  if (indexProfile < 0) RepaintStrips();

  // The sites the walks below visit: where a site without profiles is left as
  // the last such selection left it, it is passed over.
  const std::vector<TSite*> walked = SitesToMark(indexSite);

  // 7.
  if (markEverySite) {
    for (TSite* s : walked) {
      if (s->ArrowSeries)
        for (int i = 0; i < s->ArrowSeries->Count(); ++i) s->ArrowSeries->SetValueColor(i, clTeeColor);
      for (TProfile* p : s->Profiles()) {
        p->Strip().SetNumInPB(-1);
        if (p->Gps().GPStrack()) p->Gps().GPStrack()->SetSeriesColor(0);
      }
    }
  }

  // 10. The strip height for count strips (count 0: by the site's profiles).
  const auto stripHeight = [&](int32_t count) {
    site->HeightChartFrame = StripFrameHeight(boxHeight, count, site->ProfilesCount());
  };

  std::vector<TStrip> strips;
  if (selected && selected->isGPS()) {
    // 8. A GPS profile shows the channels of its own radar group.
    TreeSetEverySiteProfileImages(tree_images::kProfile);
    for (TSite* s : walked) {
      s->NumForVisible = 0;
      for (TProfile* p : s->Profiles()) p->Strip().SetNumInPB(-1);
    }
    int32_t count = selected->CountChannalFRN;
    if (IsContainer(selected->Settings()->GetFileName())) {
      count = 0;
      for (TSite* s : walked)
        for (TProfile* p : s->Profiles())
          if (p->Visible && SameDataFile(p->Settings()->GetFileName(), selected->Settings()->GetFileName())) ++count;
      count = std::max(count, 1);
    }
    for (int32_t q = 0; q < site->ProfilesCount(); ++q) {
      TProfile* p = site->Profile(q);
      if (p->GroupRadar() != selected->GroupRadar() || !p->isGPS() || !p->Visible) continue;
      if (q == indexProfile)
        strips.push_back({q, kSelectedColor, kSelectedRuler, tree_images::kSelected});
      else if (p->GroupRadar() > 0)
        strips.push_back(q < indexProfile ? TStrip{q, kLeftColor, kLeftRuler, tree_images::kLeftNeighbour}
                                          : TStrip{q, kRightColor, kRightRuler, tree_images::kRightNeighbour});
    }
    stripHeight(count);
  } else {
    // 9. The selected profile with its visible plan neighbours.
    if (markEverySite) {
      TreeSetEverySiteProfileImages(tree_images::kProfile);
      for (TSite* s : walked) {
        s->NumForVisible = 0;
        if (s->BaseLineSeries) s->BaseLineSeries->LinePen()->SetWidth(s == site ? 3 : 1);
      }
    } else {
      site->NumForVisible = 0;
    }
    if (indexProfile >= 0) {
      const int32_t L = GetCountLeftProfilesOnVivira(indexSite, indexProfile, state_.cNumProfilesOnVivira);
      for (int32_t k = L; k >= 1; --k) {
        if (site->Profile(indexProfile - k)->Visible)
          strips.push_back({indexProfile - k, kLeftColor, kLeftRuler, tree_images::kLeftNeighbour});
      }
      if (selected->Visible) strips.push_back({indexProfile, kSelectedColor, kSelectedRuler, tree_images::kSelected});
      const int32_t R = GetCountRightProfilesOnVivira(indexSite, indexProfile, state_.cNumProfilesOnVivira);
      for (int32_t k = 1; k <= R && indexProfile + k < site->ProfilesCount(); ++k) {
        if (site->Profile(indexProfile + k)->Visible)
          strips.push_back({indexProfile + k, kRightColor, kRightRuler, tree_images::kRightNeighbour});
      }
      stripHeight(static_cast<int32_t>(strips.size()));
    } else {
      stripHeight(site->CountChartFrame);
    }
  }
  // Rulers take the strip height, so it is known before the first strip.
  if (indexProfile >= 0) site->CountChartFrame = 0;
  for (const TStrip& strip : strips) {
    TProfile* p = site->Profile(strip.Profile);
    SetArrowColor(*site, strip.Profile, strip.Arrow);
    if (strip.Profile == indexProfile && p->Gps().GPStrack()) p->Gps().GPStrack()->SetSeriesColor(kSelectedColor);
    if (selected->isGPS() && p->Gps().GPStrack()) p->Gps().GPStrack()->SetSeriesColor(strip.Arrow);
    TreeChangeProfile(indexSite, strip.Profile, strip.Image);
    AddStrip(indexSite, strip.Profile, strip.Ruler);
  }

  // 11. The strips' rows, the first strip given out the lowest.
  PlaceStrips(*site);
  layoutGuard.dismiss();
  endLayout();
  if (!withinLayout && ProfileScrollBox->Height() != boxHeight) ProfileScrollBoxResize(nullptr);

  // Only a selection that marks every site without a GPS profile draws every
  // base line thin but its site's: it starts the mark anew.
  if (markEverySite && !(selected && selected->isGPS())) {
    state_.markedMark_.Note(prj);
    state_.markedOthers_.assign(1, indexSite);
  } else if (state_.markedOthers_.size() < 64) {
    state_.markedOthers_.push_back(indexSite);
  } else {
    state_.markedMark_.Forget();
  }
  if (!markEverySite) {
    UpdateAction();
    return;
  }
  // 12.
  for (TSite* s : walked) {
    for (int i = 0; i < s->ProfilesCount(); ++i) {
      TProfile* p = s->Profile(i);
      if (p->Visible) continue;
      if (p->isGPS()) {
        if (p->Gps().GPStrack()) p->Gps().GPStrack()->SetSeriesColor(kHiddenColor);
      } else {
        SetArrowColor(*s, i, kHiddenColor);
      }
    }
  }
  // 13.
  ResizeAllAxis();
  UpdateAction();
}

std::vector<TSite*> TProjectForm::SitesToMark(int32_t indexSite) {
  TVandrelProject& prj = *VandrelProject;
  const int from = state_.markedMark_.FirstNew(prj);
  if (from == 0) return prj.SitesList();
  std::vector<int> indices = SitesWithProfiles();
  indices.insert(indices.end(), state_.markedOthers_.begin(), state_.markedOthers_.end());
  indices.push_back(indexSite);
  indices.push_back(prj.SelectedSiteIndex());
  for (int s = from; s < prj.SitesCount(); ++s) indices.push_back(s);
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<TSite*> sites;
  sites.reserve(indices.size());
  for (int s : indices)
    if (TSite* site = prj.GetSite(s)) sites.push_back(site);
  return sites;
}

// ---- panels --------------------------------------------------------------------------------------

TPropertyPanel* TProjectForm::CurPanel() const { return dynamic_cast<TPropertyPanel*>(curFrame); }

TPropertyPanelKind TProjectForm::PanelKind() const {
  const TPropertyPanel* panel = CurPanel();
  if (!panel) return TPropertyPanelKind::None;
  if (panel->IsProfilePanel()) return TPropertyPanelKind::Profile;
  return panel->Kind() == TPanelKind::BaseLine ? TPropertyPanelKind::BaseLine : TPropertyPanelKind::Other;
}

void TProjectForm::CloseCurFrame() {
  TComponent* panel = curFrame;
  curFrame = nullptr;
  if (!panel) return;
  // The panel may be the one whose handler led here: it is hidden and taken
  // out of the property box now and freed once that handler has returned.
  if (auto* control = dynamic_cast<TControl*>(panel)) {
    control->Hide();
    control->SetParent(nullptr);
  }
  PostMessage(Handle(), WM_FREEPANEL, 0, reinterpret_cast<LPARAM>(panel));
}

void TProjectForm::FitPropertyBox(int wanted) {
  state_.propertyBoxWanted_ = wanted;
  // The box takes the panel's height where the column has room for it below
  // the tree, and scrolls the rest of the panel.
  const int room = std::max(0, TreePanel->ClientHeight() - PropertyScrollBox->Top());
  PropertyScrollBox->SetHeight(std::min(wanted, room));
}

void TProjectForm::ShowPanel(TPanelKind kind, const TPanelTarget& target) {
  CloseCurFrame();
  TPropertyPanel* panel = MakePropertyPanel(kind, this);
  if (!panel) return;
  PropertyScrollBox->SetHeight(panel->Height() + 4);
  panel->SetParent(PropertyScrollBox);
  panel->InitPanel(target);
  panel->SetAlign(alTop);
  panel->Show();
  PropertyScrollBox->Show();
  // Laid out below the tree only once shown.
  FitPropertyBox(panel->Height() + 4);
  curFrame = panel;
}

void TProjectForm::EditProfile(int32_t) {
  RepaintCurSite();
  CloseCurFrame();
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TProfile* p = site ? site->SelectedProfile() : nullptr;
  if (p) {
    if (p->Settings()->GetFileName().startsWith(QLatin1Char('_'))) {
      FitPropertyBox(10);
    } else {
      int kind = -1;
      if (p->isGPS() && p->TypeProfiles == tpLinear)
        kind = static_cast<int>(TPanelKind::ProfileSlave);
      else if (p->ModeRadar() == 0)
        kind = static_cast<int>(TPanelKind::Profile);
      else if (p->ModeRadar() == 1)
        kind = static_cast<int>(TPanelKind::ProfileMaster);
      else if (p->ModeRadar() == 2)
        kind = static_cast<int>(TPanelKind::ProfileSlave);
      if (kind >= 0)
        ShowPanel(static_cast<TPanelKind>(kind),
                  TPanelTarget{VandrelProject->SelectedSiteIndex(), site->SelectedProfileIndex, -1, -1, nullptr});
    }
  }
  ResizeAllAxis();
}

void TProjectForm::ShowObjMarkerPanel(int32_t site, int32_t profile, TTreeNode* node, int32_t marker) {
  RepaintCurSite();
  ShowPanel(TPanelKind::ObjMarker, TPanelTarget{site, profile, marker, -1, node});
  ResizeAllAxis();
}

void TProjectForm::ShowSurfMarkerPanel(int32_t site, int32_t profile, TTreeNode* node, int32_t marker) {
  RepaintCurSite();
  ShowPanel(TPanelKind::SurfMarker, TPanelTarget{site, profile, marker, -1, node});
  ResizeAllAxis();
}

void TProjectForm::ShowPolyLinePanel(int32_t site, int32_t profile, TTreeNode* node, int32_t marker) {
  RepaintCurSite();
  ShowPanel(TPanelKind::PolyLineMarker, TPanelTarget{site, profile, marker, -1, node});
  ResizeAllAxis();
}

void TProjectForm::ShowScansPanel() {
  ShowPanel(TPanelKind::Scans, TPanelTarget{});
  ResizeAllAxis();
  RepaintStrips();
}

void TProjectForm::ShowScanPanel(int32_t scan) {
  if (!VandrelProject || !VandrelProject->GetScan(scan)) return;
  ShowPanel(TPanelKind::Scan, TPanelTarget{-1, -1, -1, scan, nullptr});
  ResizeAllAxis();
  RepaintStrips();
}

void TProjectForm::ShowProjectFrame() { ShowPanel(TPanelKind::Project, TPanelTarget{}); }

void TProjectForm::ShowBaseLineFrame(int32_t site, TTreeNode* node) {
  if (!VandrelProject || !VandrelProject->GetSite(site)) return;
  ChangeSelected(site, -1);
  VandrelProject->SetSelectedSiteIndex(site);
  ShowPanel(TPanelKind::BaseLine, TPanelTarget{site, -1, -1, -1, node});
}

IPolyLinePanel* TProjectForm::PolyLinePanel() { return dynamic_cast<IPolyLinePanel*>(CurPanel()); }

bool TProjectForm::ShownMarkerPanel(TMarkerPanelSelection& selection) const {
  const TPropertyPanel* panel = CurPanel();
  if (!panel || (panel->Kind() != TPanelKind::ObjMarker && panel->Kind() != TPanelKind::SurfMarker)) return false;
  const auto* shown = dynamic_cast<const IShownMarker*>(panel);
  if (!shown) return false;
  selection = shown->ShownMarker();
  return true;
}

void TProjectForm::ClosePropertyPanelMessage(TMessage&) {
  if (const TPropertyPanel* panel = CurPanel()) {
    const TPanelKind kind = panel->Kind();
    const bool hideBox = panel->IsProfilePanel() || kind == TPanelKind::Project || kind == TPanelKind::BaseLine ||
                         kind == TPanelKind::ObjMarker;
    if (hideBox || kind == TPanelKind::SurfMarker) CloseCurFrame();
    if (hideBox) PropertyScrollBox->Hide();
  }
  ResizeAllAxis();
}

void TProjectForm::HookPanelMessages() {
  SetMessageHandler(WM_CLOSEPROPERTYPANEL, [this](TMessage& message) { ClosePropertyPanelMessage(message); });
  SetMessageHandler(WM_FREEPANEL, [](TMessage& message) { reinterpret_cast<TComponent*>(message.LParam)->Free(); });
}

// ---- tree-driven selection -----------------------------------------------------------------------

namespace {

// The nodes of the tree in display order.
std::vector<TTreeNode*> NodesInOrder(TTreeView& tree) {
  std::vector<TTreeNode*> out;
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
    out.push_back(n);
    for (int i = 0; i < n->Count(); ++i) walk(n->Item(i));
  };
  for (int i = 0; i < tree.Items()->TopCount(); ++i) walk(tree.Items()->Top(i));
  return out;
}

}  // namespace

void TProjectForm::ShowProfileFrame(int32_t profile) {
  const int32_t site = VandrelProject ? VandrelProject->SelectedSiteIndex() : -1;
  bool afterSite = false;
  for (TTreeNode* n : NodesInOrder(*PrjTreeView)) {
    const TPrjNodeData* d = NodeData(n);
    if (!d) continue;
    if (d->Kind == nkSite && d->Index == site) afterSite = true;
    if (afterSite && d->Kind == nkProfile && d->Index == profile) {
      state_.flArrowsClick = true;
      PrjTreeView->SetSelected(n);
      state_.flArrowsClick = false;
      PrjTreeViewChange(PrjTreeView, n);
      return;
    }
  }
}

void TProjectForm::SelectMarkerNode(int32_t profile, int32_t marker, int32_t kind) {
  TProjectForm& form = *this;
  const int32_t site = form.Project() ? form.Project()->SelectedSiteIndex() : -1;
  bool afterSite = false, afterProfile = false;
  for (TTreeNode* n : NodesInOrder(*form.PrjTreeView)) {
    const TPrjNodeData* d = form.NodeData(n);
    if (!d) continue;
    if (d->Kind == nkSite && d->Index == site) afterSite = true;
    if (afterSite && d->Kind == nkProfile && d->Index == profile) afterProfile = true;
    if (afterProfile && d->Kind == kind && d->Index == marker) {
      state_.flArrowsClick = true;
      form.PrjTreeView->SetSelected(n);
      state_.flArrowsClick = false;
      form.PrjTreeViewChange(form.PrjTreeView, n);
      return;
    }
  }
}

void TProjectForm::ShowObjMarkerFrame(int32_t profile, int32_t marker) {
  SelectMarkerNode(profile, marker, nkObjMarker);
}

void TProjectForm::ShowSurfMarkerFrame(int32_t profile, int32_t marker) {
  SelectMarkerNode(profile, marker, nkSurfMarker);
}

void TProjectForm::ShowPolyLineFrame(int32_t profile, int32_t polyline) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TProfile* p = site ? site->Profile(profile) : nullptr;
  const TPolyLineMarkersArray* lines = p ? p->Settings()->PolyLineMarkersArray : nullptr;
  TPolyLineMarkersData* line = lines ? lines->GetPolyLineMarkersArray(polyline) : nullptr;
  if (!line) return;
  for (TTreeNode* n : NodesInOrder(*PrjTreeView)) {
    const TPrjNodeData* d = NodeData(n);
    if (d && d->Kind == nkPolyLine && d->Object == line) {
      state_.flArrowsClick = true;
      PrjTreeView->SetSelected(n);
      state_.flArrowsClick = false;
      PrjTreeViewChange(PrjTreeView, n);
      return;
    }
  }
}

void TProjectForm::SelectProfileNode(int32_t site, int32_t profile) {
  TTreeNode* root = PrjTreeView->Items()->GetFirstNode();
  if (!root) return;
  for (int i = 0; i < root->Count(); ++i) {
    TTreeNode* siteNode = root->Item(i);
    const TPrjNodeData* sd = NodeData(siteNode);
    if (!sd || sd->Kind != nkSite || sd->Index != site) continue;
    for (int k = 0; k < siteNode->Count(); ++k) {
      const TPrjNodeData* d = NodeData(siteNode->Item(k));
      if (d && d->Kind == nkProfile && d->Index == profile) {
        state_.flArrowsClick = true;
        PrjTreeView->SetSelected(siteNode->Item(k));
        PrjTreeView_Click(PrjTreeView);
        return;
      }
    }
  }
}

// ---- plan series clicks and tools ----------------------------------------------------------------

void TProjectForm::ChartClickSeries(TChartSeries* series, int valueIndex, bool doubleClick) {
  if (!VandrelProject || !series) return;
  for (TSite* site : SitesOf(*VandrelProject)) {
    if (series == site->ArrowSeries) {
      if (site->ArrowSeries->Tag() < 1 || valueIndex < 0 || valueIndex >= site->ProfilesCount()) return;
      if (doubleClick) {
        EditProfile(0);
        return;
      }
      state_.flArrowsClick = true;
      ChangeSelected(site->Index, valueIndex);
      EditProfile(0);
      if (TSite* s = VandrelProject->SelectedSite()) s->PaintSite();
      return;
    }
    if (series == site->BaseLineSeries) {
      ChangeSelected(site->Index, -1);
      VandrelProject->SetSelectedSiteIndex(site->Index);
      if (!doubleClick) ResizeAllAxis();
      if (valueIndex >= 0 && valueIndex < series->Count()) {
        TreeSelectClickedSite(site->Index);
        ShowBaseLineFrame(site->Index, PrjTreeView->Selected());
      }
      if (doubleClick) ResizeAllAxis();
      return;
    }
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      if (series != site->Profile(i)->Gps().GPStrack()) continue;
      if (!VandrelProject->SelectedSite()) return;
      ChangeSelected(site->Index, i);
      EditProfile(0);
      if (TSite* s = VandrelProject->SelectedSite()) s->PaintSite();
      return;
    }
  }
}

void TProjectForm::AddObjectMarkerToolButtonClick(TObject*) {
  const int previous = state_.TpCursorAction;
  TCursor cursor = crDefault;
  if (AddObjectMarkerToolButton->Down()) {
    state_.TpCursorAction = 1;
    cursor = 118;
  } else if (AddSurfaceMarkerToolButton->Down()) {
    state_.TpCursorAction = 3;
    cursor = 119;
  } else if (DelMarkerToolButton->Down()) {
    state_.TpCursorAction = 2;
    PB->SetCursor(102);
    if (IPolyLinePanel* panel = PolyLinePanel()) {
      panel->SetSelectNode(-1);
      panel->UpdateParameters(panel->SelectPolyLineMarkersData());
      RepaintStrips();
    }
    return;
  } else if (AddPolyLineToolButton->Down()) {
    state_.TpCursorAction = 4;
    cursor = 120;
  } else {
    TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
    if (previous == 4 && site && site->SelectedProfile()) ShowProfileFrame(site->SelectedProfileIndex);
    state_.TpCursorAction = 0;
  }
  PB->SetCursor(cursor);
}

void TProjectForm::cbGRPChange(TObject*) {
  cbMarkColor->SetItemIndex(cbGRP->ItemIndex());
  if (ProfileScrollBox->CanFocus()) ProfileScrollBox->SetFocus();
}

void TProjectForm::cbMarkColorDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
  TCanvas& c = *cbMarkColor->Canvas();
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect);
  const TColor color = marker_colours::MarkColorOfText(cbMarkColor->Items().value(Index), clBlack);
  c.Brush()->SetColor(color);
  c.Pen()->SetStyle(psClear);
  const int midY = (Rect.Top + Rect.Bottom) / 2;
  const int midX = (Rect.Left + Rect.Right) / 2;
  c.FillRect(::Rect(Rect.Left, midY - 2, Rect.Right, midY + 2));
  c.FillRect(::Rect(midX - 2, Rect.Top + 6, midX + 2, Rect.Bottom - 6));
  c.Pen()->SetStyle(psSolid);
}
