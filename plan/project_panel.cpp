/*
 * Fills and runs the property panel of a whole project: summary text, background picture,
 * reference point and two trees that list saved 3D views and reports. init() copies the project
 * into the controls, and the button and menu handlers write the user's edits back and mark them
 * through isChange. The tree commands share one set of actions between buttons and popup menus;
 * they take the selected node's text, match it back to the project's string list, save the project
 * file and have the window rebuild its submenu. The background commands end in a shared step that
 * shows the picture or drops it when the window cannot prepare it. The reference point is kept
 * both in degrees and projected, and the two forms have to change together.
 */
#include "plan/project_panel.h"

#include "plan/background_properties.h"
#include "plan/base_line_panel.h"
#include "plan/gps_coordinates_dialogs.h"
#include "plan/plan_windows.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "profiledata/gauss_kruger.h"
#include "project/data_file_names.h"
#include "project/main_form_pictures.h"
#include "project/map_projections.h"
#include "project/planning_context.h"
#include "project/profile.h"
#include "project/project_routines.h"
#include "project/project_windows.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <exception>

namespace {

// Descriptions and masks alternate, parted by "|", and a semicolon joins several masks of one
// entry. The first entry takes in the masks of all the later ones, so a new picture type has to be
// added there as well as in an entry of its own.
const QString kPictureFilter = QStringLiteral(
    "All (*.jpg;*.jpeg;*.bmp;*.png)|*.jpg;*.jpeg;*.bmp;*.png|JPEG Image File (*.jpg)|*.jpg|"
    "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|PNG Image File (*.png)|*.png");

// The button carries a picture and no caption, so the hint is what tells the user its purpose.
TSpeedButton* PanelSpeedButton(TComponent* owner, TWinControl* parent, int left, int top, TButtonPicture picture,
                               const QString& hint) {
  auto* b = Place<TSpeedButton>(owner, parent, left, top, 28, 24);
  SetButtonPicture(*b, picture);
  b->SetHint(hint);
  return b;
}

// The action is created with the list as its owner and also joined to it. The handler is moved in,
// so a caller passes a lambda that it does not need afterwards.
TAction* TreeAction(TActionList* list, const QString& name, const QString& caption, std::function<void(TObject*)> run) {
  auto* a = new TAction(list);
  a->SetName(name);
  a->SetCaption(caption);
  // Its "new" button shows a picture only: the hint names the command.
  a->SetHint(caption);
  a->SetActionList(list);
  a->OnExecute = std::move(run);
  return a;
}

TMenuItem* PopupEntry(TPopupMenu* menu, const QString& caption, TAction* action) {
  auto* item = new TMenuItem(menu);
  menu->Items()->Add(item);
  // The action comes first and the caption second, so that the entry keeps its own wording:
  // "Change path" in the report menu runs the action captioned "Reload Report".
  item->SetAction(action);
  item->SetCaption(caption);
  return item;
}

// The first entry that names the node's text, at most two "&" of the entry
// left out (of the node's text as well: it shows the entry as it is) and
// trimmed as the node's text is; -1 when none. Letter case counts: the file
// system tells two names apart by it, and each has its own entry.
int MatchingEntry(const QStringList& entries, const QString& nodeText) {
  for (int i = 0; i < entries.size(); ++i)
    if (StripAmpersands(entries[i]).trimmed() == StripAmpersands(nodeText)) return i;
  return -1;
}

// Integer division rounds the size down: a 5 by 3 picture gives a 2 by 1 copy. A picture one pixel
// wide or high gives a zero side, and an empty copy is returned undrawn. The cast is there because
// StretchDraw takes a non-const reference; the source is meant to be read and not altered.
std::unique_ptr<TBitmap> HalfSizeCopy(const TBitmap& picture) {
  auto low = std::make_unique<TBitmap>();
  low->SetSize(picture.Width() / 2, picture.Height() / 2);
  if (!low->Empty()) low->Canvas()->StretchDraw(Rect(0, 0, low->Width(), low->Height()), const_cast<TBitmap&>(picture));
  return low;
}

}  // namespace

// Walks every site and adds up its profiles and their lengths. A project without sites still gives
// the three parts of the text, with zero counts and zero length.
QString ProjectSummaryText(const TVandrelProject& project) {
  int profiles = 0;
  long double length = 0;
  for (int s = 0; s < project.SitesCount(); ++s) {
    const TSite* site = project.GetSite(s);
    profiles += site->ProfilesCount();
    for (int p = 0; p < site->ProfilesCount(); ++p) length += site->Profile(p)->GetLengthProfile();
  }
  return Format(LoadResString(SNumberOfSites), {project.SitesCount()}) + QStringLiteral("\n\r") +
         Format(LoadResString(SNumberOfProfiles), {profiles}) + QStringLiteral("\n\r") +
         FormatFloat(LoadResString(STotalLengthOfProfiles), length);
}

// Cuts the last 7 characters off the project's name and adds the suffix, so the name has to end in
// a 7-character extension, dot included: "/p/abcde.xxxxxx" gives "/p/abcde_backplane.jpg".
QString BackgroundCopyName(const QString& projectFileName, const QString& pictureFileName) {
  const QString suffix = QStringLiteral("_backplane.jpg");
  // With a folder in the project's name the copy goes beside the project, and the picture's own
  // name plays no part.
  if (!ExtractFilePath(projectFileName).isEmpty()) return projectFileName.left(projectFileName.size() - 7) + suffix;
  const QString name = ExtractFileName(projectFileName);
  // Without a folder there the copy goes beside the picture instead: "abcde.xxxxxx" with
  // "/q/photo.png" gives "/q/abcde_backplane.jpg".
  return ExtractFilePath(pictureFileName) + name.left(name.size() - 7) + suffix;
}

// ---- the panel ------------------------------------------------------------------------------------

TProjectPropertyFrame::TProjectPropertyFrame(TProjectForm* window) : TPropertyPanel(window, TPanelKind::Project) {
  SetWidth(260);
  SetHeight(580);

  PropertyLabel = LabelAt(this, this, 8, 6, QString());
  PropertyLabel->SetAutoSize(false);
  // Auto-size is off and the box is fixed, so a long summary wraps inside 60 pixels and does not
  // run over the group that starts at 70.
  PropertyLabel->SetBounds(8, 6, 244, 60);
  PropertyLabel->SetWordWrap(true);

  GroupBMP = Place<TGroupBox>(this, this, 4, 70, 252, 74);
  GroupBMP->SetCaption(QStringLiteral("Background"));
  sbOpenBMP = PanelSpeedButton(this, GroupBMP, 8, 20, pbOpenPicture, QStringLiteral("Open Picture"));
  sbOpenBMP->OnClick = [this](TObject* Sender) { sbOpenBMPClick(Sender); };
  sbBMPmeasur = PanelSpeedButton(this, GroupBMP, 40, 20, pbPictureProperties, QStringLiteral("Property BMP back plane"));
  sbBMPmeasur->OnClick = [this](TObject* Sender) { sbBMPmeasurClick(Sender); };
  sbClear = PanelSpeedButton(this, GroupBMP, 72, 20, pbClearPicture, QStringLiteral("Clear back plane"));
  sbClear->OnClick = [this](TObject* Sender) { sbClearClick(Sender); };
  FileNameLabel = LabelAt(this, GroupBMP, 8, 50, QString());
  // The picture's copy is named by its whole path: a long one shows both
  // ends, the whole as the tool tip.
  FileNameLabel->SetAutoSize(false);
  FileNameLabel->SetBounds(8, 50, GroupBMP->ClientWidth() - 16, FileNameLabel->Height());
  FileNameLabel->SetEllipsisPosition(epPathEllipsis);

  GroupBox1 = Place<TGroupBox>(this, this, 4, 150, 252, 84);
  GroupBox1->SetCaption(QStringLiteral("Coordinates of Reference Point "));
  LabelAt(this, GroupBox1, 8, 26, QStringLiteral("Lat"));
  LabelAt(this, GroupBox1, 8, 54, QStringLiteral("Long"));
  // The Y field sits in the upper row beside "Lat" and the X field in the lower one beside "Long",
  // so Y holds the latitude and X the longitude. Both are disabled for typing; the button next to
  // them opens the dialog that changes them.
  for (TDigitEdit** e : {&YGPSDigitEdit, &XGPSDigitEdit}) {
    *e = Place<TDigitEdit>(this, GroupBox1, 50, e == &YGPSDigitEdit ? 22 : 50, 150, 24);
    (*e)->SetAvailableDecimal(true);
    (*e)->SetAvailableSign(true);
    (*e)->SetDigDecimalSeparator(QLatin1Char('.'));
    (*e)->SetMinVal(-200000000);
    (*e)->SetMaxVal(200000000);
    (*e)->SetStep(0.01L);
    (*e)->SetValueReal(0);
    (*e)->SetEnabled(false);
  }
  sbGPS = PanelSpeedButton(this, GroupBox1, 210, 34, pbGeoReference, QStringLiteral("Edit Coordinates of Reference Point "));
  sbGPS->OnClick = [this](TObject* Sender) { sbGPSClick(Sender); };

  // Buttons and popup entries are tied to these actions, so enabling or disabling an action in
  // UpdateTreeActions covers both places at once.
  TreeActions = new TActionList(this);
  TreeOpen3dAction = TreeAction(TreeActions, QStringLiteral("TreeOpen3dAction"), QStringLiteral("Open 3D View"),
                                [this](TObject* s) { TreeOpen3dActionExecute(s); });
  TreeChangePath3dAction =
      TreeAction(TreeActions, QStringLiteral("TreeChangePath3dAction"), QStringLiteral("Reload 3D View"),
                 [this](TObject* s) { TreeChangePath3dActionExecute(s); });
  TreeDel3dAction = TreeAction(TreeActions, QStringLiteral("TreeDel3dAction"), QStringLiteral("Delete 3D View"),
                               [this](TObject* s) { TreeDel3dActionExecute(s); });
  TreeNew3dAction = TreeAction(TreeActions, QStringLiteral("TreeNew3dAction"), QStringLiteral("New 3d View"),
                               [this](TObject* s) { TreeNew3dActionExecute(s); });
  TreeOpenReportAction = TreeAction(TreeActions, QStringLiteral("TreeOpenReportAction"), QStringLiteral("Open Report"),
                                    [this](TObject* s) { TreeOpenReportActionExecute(s); });
  TreeChangePathReportAction =
      TreeAction(TreeActions, QStringLiteral("TreeChangePathReportAction"), QStringLiteral("Reload Report"),
                 [this](TObject* s) { TreeChangePathReportActionExecute(s); });
  TreeDelReportAction = TreeAction(TreeActions, QStringLiteral("TreeDelReportAction"), QStringLiteral("Delete Report"),
                                   [this](TObject* s) { TreeDelReportActionExecute(s); });
  TreeNewReportAction = TreeAction(TreeActions, QStringLiteral("TreeNewReportAction"), QStringLiteral("New Report"),
                                   [this](TObject* s) { TreeNewReportActionExecute(s); });

  // Each tree under its buttons, two to a row.
  const auto buttonRows = [this](int top, std::initializer_list<TAction*> actions) {
    int i = 0;
    TSpeedButton* last = nullptr;
    for (TAction* a : actions) {
      // Column is i % 2 and row is i / 2: for top 240 the third action (i = 2) lands at left 4,
      // top 266, and the fourth (i = 3) at left 130, top 266.
      last = Place<TSpeedButton>(this, this, 4 + (i % 2) * 126, top + (i / 2) * 26, 124, 24);
      last->SetAction(a);
      ++i;
    }
    // The caller keeps the last button as its "new" button, so the "new" action has to stay at the
    // end of each list. An empty list would return null.
    return last;
  };
  sbNew3d = buttonRows(240, {TreeOpen3dAction, TreeChangePath3dAction, TreeDel3dAction, TreeNew3dAction});
  TreeView3d = Place<TTreeView>(this, this, 4, 294, 252, 110);
  sbNewReport =
      buttonRows(410, {TreeOpenReportAction, TreeChangePathReportAction, TreeDelReportAction, TreeNewReportAction});
  // The two "new" buttons lose their captions when the panel is filled: they
  // show the main window's pictures of a new 3D view and a new document.
  SetMainCommandPicture(*sbNew3d, TMainCommand::New3dView);
  SetMainCommandPicture(*sbNewReport, TMainCommand::CreateProject);
  TreeViewReport = Place<TTreeView>(this, this, 4, 464, 252, 110);

  // The popup menus offer the commands that act on an entry. Making a new view or report needs no
  // entry and is left to the buttons.
  Popup3d = new TPopupMenu(this);
  PopupEntry(Popup3d, QStringLiteral("Open 3D View"), TreeOpen3dAction);
  PopupEntry(Popup3d, QStringLiteral("Reload 3D View"), TreeChangePath3dAction);
  PopupEntry(Popup3d, QStringLiteral("Delete 3D View"), TreeDel3dAction);
  PopupReport = new TPopupMenu(this);
  PopupEntry(PopupReport, QStringLiteral("Open"), TreeOpenReportAction);
  PopupEntry(PopupReport, QStringLiteral("Change path"), TreeChangePathReportAction);
  PopupEntry(PopupReport, QStringLiteral("Delete"), TreeDelReportAction);
  // Each tree is paired with its own menu here. The mouse handler captures both pointers by value,
  // since the loop's variables are gone by the time a click arrives.
  for (auto [tree, popup] : {std::pair{TreeView3d, Popup3d}, std::pair{TreeViewReport, PopupReport}}) {
    // Enabled states depend on the selection, so they are worked out again when it changes and
    // once more just before a menu opens.
    tree->OnChange = [this](TObject*, TTreeNode*) { UpdateTreeActions(); };
    popup->OnPopup = [this](TObject*) { UpdateTreeActions(); };
    tree->OnMouseUp = [tree, popup](TObject*, TMouseButton button, TShiftState, int x, int y) {
      if (button != mbRight) return;
      // The entry under the mouse is selected first, because the menu's commands act on the
      // selection. A right click beside the entries keeps the selection as it was and still opens
      // the menu.
      if (TTreeNode* node = tree->GetNodeAt(x, y)) tree->SetSelected(node);
      // The mouse position is relative to the tree, while Popup wants screen coordinates.
      const TPoint at = tree->ClientToScreen(TPoint{x, y});
      popup->SetPopupComponent(tree);
      popup->Popup(at.X, at.Y);
    };
  }

  OpenBackBMPDialog = new TOpenDialog(this);
  OpenBackBMPDialog->SetFilter(kPictureFilter);
}

// The target is ignored: the panel shows the project as a whole, so there is nothing narrower to
// pick.
void TProjectPropertyFrame::InitPanel(const TPanelTarget&) { init(); }

void TProjectPropertyFrame::init() {
  TVandrelProject* project = Window()->Project();
  // Without a project the controls keep what they showed before.
  if (!project) return;
  FileNameLabel->SetCaption(project->BackBMPplaneFileName);
  FillReferencePoint(*project);
  PropertyLabel->SetCaption(ProjectSummaryText(*project));
  FillTree(*TreeView3d, project->Save3dModel, LoadResString(S3dViewsRoot), kTreeIcon3dView);
  FillTree(*TreeViewReport, project->SaveReports, LoadResString(SReportsRoot), kTreeIconReport);
  // Has to follow both FillTree calls: they replace the nodes, and the enabled states are read
  // from the selected node and its icon.
  UpdateTreeActions();
  sbNew3d->SetCaption(QString());
  sbNewReport->SetCaption(QString());
}

void TProjectPropertyFrame::FillReferencePoint(TVandrelProject& project) {
  // A projected pair of 0 and 0 means that no reference point is set. It is shown as zeros and not
  // converted, and the stored degrees are left alone.
  if (project.X00GPS == 0 && project.Y00GPS == 0) {
    XGPSDigitEdit->SetValueReal(0);
    YGPSDigitEdit->SetValueReal(0);
    return;
  }
  // Zero marks degrees not worked out yet. They are then derived from the projected pair and kept
  // in the project for later fills. This does not set isChange, since the point itself stays the
  // same. Degrees already present are shown as they are, even if the projected pair has changed
  // since.
  if (project.Xgr00GPS == 0) {
    long double longitude = 0, latitude = 0;
    // Mind the axes: Xgr00GPS is the longitude and Ygr00GPS the latitude, but X00GPS is the
    // northing and Y00GPS the easting, so X does not mean the same direction in both pairs.
    GeoFromGaussKruger(longitude, latitude, project.X00GPS, project.Y00GPS);
    project.Xgr00GPS = static_cast<double>(longitude);
    project.Ygr00GPS = static_cast<double>(latitude);
  }
  XGPSDigitEdit->SetValueReal(project.Xgr00GPS);
  YGPSDigitEdit->SetValueReal(project.Ygr00GPS);
}

void TProjectPropertyFrame::FillTree(TTreeView& tree, const QStringList& entries, const QString& rootText,
                                     int fileIcon) {
  tree.SetImages(ProjectWindow()->TreeImages());
  // The tree is built anew from the list, so node pointers taken before this call must not be used
  // after it.
  tree.Items()->Clear();
  TTreeNode* root = tree.Items()->AddChild(nullptr, rootText);
  root->SetImageIndex(kTreeIconRoot);
  root->SetSelectedIndex(kTreeIconRoot);
  for (const QString& entry : entries) {
    // The node shows the trimmed entry, and this text is later used both as the file name and as
    // the key for MatchingEntry, which trims the list's entry in the same way.
    const QString text = entry.trimmed();
    TTreeNode* node = tree.Items()->AddChild(root, text);
    // The icon is more than decoration: UpdateTreeActions reads it to decide whether Open is
    // allowed. It records whether the file existed at the time of filling, so a file that appears
    // later is noticed at the next fill.
    const int icon = FileExists(text) ? fileIcon : kTreeIconMissingFile;
    node->SetImageIndex(icon);
    // The same icon is set for the selected state, or the missing-file mark would vanish when the
    // user clicks the entry.
    node->SetSelectedIndex(icon);
  }
  root->SetExpanded(true);
}

TTreeNode* TProjectPropertyFrame::SelectedEntry(TTreeView& tree) {
  TTreeNode* node = tree.Selected();
  // The root is a heading without a parent and counts as no selection, so no command can take its
  // text for a file name.
  return node && node->Parent() ? node : nullptr;
}

void TProjectPropertyFrame::UpdateTreeActions() {
  const auto update = [](TTreeView& tree, TAction* open, TAction* reload, TAction* del) {
    const TTreeNode* node = SelectedEntry(tree);
    // Delete and Reload need just an entry, not its file: a missing file is a good reason to drop
    // the entry or point it elsewhere. Open also needs the file to have been found when the tree
    // was filled.
    del->SetEnabled(node != nullptr);
    reload->SetEnabled(node != nullptr);
    open->SetEnabled(node && node->ImageIndex() != kTreeIconMissingFile);
  };
  update(*TreeView3d, TreeOpen3dAction, TreeChangePath3dAction, TreeDel3dAction);
  update(*TreeViewReport, TreeOpenReportAction, TreeChangePathReportAction, TreeDelReportAction);
}

void TProjectPropertyFrame::TreeOpen3dActionExecute(TObject*) {
  const TTreeNode* node = SelectedEntry(*TreeView3d);
  if (!node) return;
  const QString name = node->Text();
  // Disabled during the load, so that its button and menu entry cannot start the same load again
  // while it runs.
  TreeOpen3dAction->SetEnabled(false);
  ProjectWindow()->D3ModelLoadName(name);
  TreeOpen3dAction->SetEnabled(true);
}

void TProjectPropertyFrame::TreeOpenReportActionExecute(TObject*) {
  const TTreeNode* node = SelectedEntry(*TreeViewReport);
  if (!node) return;
  const QString name = node->Text();
  // As with the 3D views, the command is off while the report loads.
  TreeOpenReportAction->SetEnabled(false);
  ProjectWindow()->ReportLoadName(name);
  TreeOpenReportAction->SetEnabled(true);
}

// The flag has to agree with the tree: true goes with the 3D views, false with the reports. It
// picks the project's list, the question or file dialog and the submenu to rebuild.
void TProjectPropertyFrame::TreeDel3dActionExecute(TObject*) { DeleteEntry(*TreeView3d, true); }
void TProjectPropertyFrame::TreeDelReportActionExecute(TObject*) { DeleteEntry(*TreeViewReport, false); }
void TProjectPropertyFrame::TreeChangePath3dActionExecute(TObject*) { ReloadEntry(*TreeView3d, true); }
void TProjectPropertyFrame::TreeChangePathReportActionExecute(TObject*) { ReloadEntry(*TreeViewReport, false); }

void TProjectPropertyFrame::TreeNew3dActionExecute(TObject*) { ProjectWindow()->New3dModel(); }

void TProjectPropertyFrame::TreeNewReportActionExecute(TObject*) {
  ProjectWindow()->RunNewReportAction();
}

// Returns true when the report is gone or was not there, which tells DeleteEntry that the list
// entry may go too. False means that the report was kept and the user has been told why.
bool DeleteReportFiles(const QString& report) {
  const QString picture = ReportPictureName(report);
  // The Yes was to deleting the report, whose picture goes with it.
  NoteReplaceConfirmed(report);
  NoteReplaceConfirmed(picture);
  const auto tell = [](const QString& text) { MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0); };
  // Both files are checked before either is deleted, so an objection to the picture also keeps the
  // report and the pair stays whole. Files that do not exist are passed over.
  for (const QString& file : {report, picture}) {
    if (!FileExists(file)) continue;
    if (const QString why = WhyFileMayNotBeReplaced(file); !why.isEmpty()) {
      tell(why);
      return false;
    }
  }
  // The report goes first; if that fails, its picture is still there beside it.
  if (FileExists(report) && !DeleteFile(report)) {
    tell(Format(LoadResString(SReportFileNotDeleted), {report, report}));
    return false;
  }
  // A picture that stays behind is reported but does not change the result: the report itself is
  // gone, so its entry must still leave the list.
  if (FileExists(picture) && !DeleteFile(picture))
    tell(Format(LoadResString(SReportFileNotDeleted), {picture, report}));
  return true;
}

void TProjectPropertyFrame::DeleteEntry(TTreeView& tree, bool models) {
  IProjectPanelWindow* window = ProjectWindow();
  TVandrelProject* project = Window()->Project();
  const TTreeNode* node = SelectedEntry(tree);
  if (!project || !node) return;
  // The tree is rebuilt by what follows: keep the text, not the node.
  const QString name = node->Text();
  const QString question = Format(LoadResString(models ? SDelete3DViewQuestion : SDeleteReportQuestion), {name});
  // The default keeps the file; Yes lets it go as it is now.
  if (MessageDlg(question, mtConfirmation, mbYesNo, 0, mbNo) != mrYes) return;
  if (models) {
    // A 3D view is a single file, handled here directly. If it is already missing, the entry is
    // still removed below.
    NoteReplaceConfirmed(name);
    if (FileExists(name)) DeleteFile(name);
  } else if (!DeleteReportFiles(name)) {
    // The report is still on disk, so the list, the project file and the menu stay as they are.
    return;
  }
  QStringList& entries = models ? project->Save3dModel : project->SaveReports;
  // Removes the first matching entry. If the list names the same file twice, the second entry
  // remains and needs its own deletion.
  if (const int i = MatchingEntry(entries, name); i >= 0) entries.removeAt(i);
  project->isChange = true;
  // The project file stops naming the file at once; a project never saved
  // has no file yet, and its save asks where.
  window->SaveProjectFileAlone();
  // Runs after the list has changed, so that the submenu is built from the new entries.
  if (models)
    window->InsertSave3DModelsSubMenu();
  else
    window->InsertSaveReportsSubMenu();
}

// Points an entry at another file chosen by the user. The old file is neither moved nor deleted;
// what changes is the name in the project.
void TProjectPropertyFrame::ReloadEntry(TTreeView& tree, bool models) {
  IProjectPanelWindow* window = ProjectWindow();
  TVandrelProject* project = Window()->Project();
  const TTreeNode* node = SelectedEntry(tree);
  if (!project || !node) return;
  // A copy of the text, needed after the dialog both to find the entry and to rename it in the
  // project.
  const QString oldName = node->Text();
  TPlanningContext& context = Window()->Context();
  IProjectFolders& host = context.ProjectFolders();
  QString chosen;
  // The dialog starts in the folder last used for this kind of file and puts the choice in
  // "chosen", which is used only when it reports success.
  const bool picked = models ? The3DViewWindow(context).ChooseModelFile(host.LastFolder3d(), chosen)
                             : ReportWindow(context).ChooseReportFile(LoadResString(SOpenViviraReport),
                                                               host.LastFolderReport(), chosen);
  if (picked) {
    if (models)
      host.SetLastFolder3d(ExtractFilePath(chosen));
    else
      host.SetLastFolderReport(ExtractFilePath(chosen));
    QStringList& entries = models ? project->Save3dModel : project->SaveReports;
    // The new name takes the old one's place, so the order of the list is kept.
    if (const int i = MatchingEntry(entries, oldName); i >= 0) entries[i] = chosen;
    // For 3D models the project is also handed the old and new names, so that the rename does not
    // stop at the list. Reports have no such step.
    if (models) project->ChangeNameD3ModelRect(oldName, chosen);
    project->isChange = true;
    window->SaveProjectFileAlone();
  }
  // Runs after a cancelled dialog too; the list is then unchanged.
  if (models)
    window->InsertSave3DModelsSubMenu();
  else
    window->InsertSaveReportsSubMenu();
}

// ---- background picture ---------------------------------------------------------------------

void TProjectPropertyFrame::ShowNewBackground(TVandrelProject& project) {
  IProjectPanelWindow* window = ProjectWindow();
  // Callers must have the picture and its settings in the project by now. If the preparation
  // fails, the picture, its stored name and the label are all cleared together, so the project
  // does not name a background it no longer holds.
  if (window->ProjectBMPprep(0, 0)) {
    window->RepaintWithoutAndWithBackground();
  } else {
    project.ReleaseBackground();
    project.BackBMPplaneFileName.clear();
    FileNameLabel->SetCaption(QString());
  }
}

void TProjectPropertyFrame::sbOpenBMPClick(TObject*) {
  IProjectPanelWindow* window = ProjectWindow();
  TVandrelProject* project = Window()->Project();
  // The project is tested first, so without one the file dialog does not open at all.
  if (!project || !OpenBackBMPDialog->Execute()) return;
  window->ZoomXYExecute(this);
  const QString source = OpenBackBMPDialog->FileName();
  // Read first: a picture that cannot be read leaves the background as it was.
  QString reason;
  std::unique_ptr<TBitmap> picture = TVandrelProject::ReadBackgroundPicture(source, &reason);
  if (!picture) {
    ShowMessage(Format(LoadResString(SCannotReadPicture), {source, reason}));
    return;
  }
  // From here on the picture has been read, so the project's names can be replaced.
  project->sourceBackBMPplaneFileName = source;
  // The window's caption serves as the project's file name here. If it has no folder, the copy is
  // named in the picture's folder.
  const QString copyName = BackgroundCopyName(window->Caption(), source);
  project->BackBMPplaneFileName = copyName;
  // Ownership passes to the project; the local pointer is empty afterwards and must not be used.
  project->SetBackground(std::move(picture));
  // The picture lives only in memory until the project is saved.
  project->isChange = true;
  // Set before ShowNewBackground, which empties the label again if the picture cannot be prepared.
  // The other way round, the name of a dropped picture would stay on show.
  FileNameLabel->SetCaption(copyName);
  ShowNewBackground(*project);
}

void TProjectPropertyFrame::sbBMPmeasurClick(TObject*) {
  TVandrelProject* project = Window()->Project();
  IBackgroundPropertiesDialog* dialog = Window()->Context().BackgroundDialog();
  // Needs a loaded picture as well as a project: the picture is handed to the dialog here and
  // dereferenced for the half-size copy below.
  if (!project || !project->BackBMPplane || !dialog) return;
  TBackgroundRequest request;
  // A borrowed pointer: the project keeps ownership, so its picture must not be released while the
  // dialog runs.
  request.Picture = project->BackBMPplane.get();
  // When the project has no source name, the dialog gets the label's text instead, which is the
  // name of the background's copy.
  request.SourceFileName = project->sourceBackBMPplaneFileName.isEmpty() ? FileNameLabel->Caption()
                                                                          : project->sourceBackBMPplaneFileName;
  TBackgroundValues& in = request.Values;
  in.XReper = project->XReper;
  in.YReper = project->YReper;
  in.MashtabBMPplane = project->MashtabBMPplane;
  in.MeasurePoint1_X = project->MeasurePoint1_X;
  in.MeasurePoint1_Y = project->MeasurePoint1_Y;
  in.MeasurePoint2_X = project->MeasurePoint2_X;
  in.MeasurePoint2_Y = project->MeasurePoint2_Y;
  in.AngleBackBMP = project->AngleBackBMP;
  std::unique_ptr<TBackgroundAnswer> answer = dialog->Execute(request);
  // No answer means the dialog was not confirmed, and the project's values stay untouched.
  if (!answer) return;
  const TBackgroundValues& out = answer->Values;
  // The measuring points change nothing the plan shows, but the project file
  // stores them beside the picture's calibration: a close asks about them too.
  if (out.MashtabBMPplane != project->MashtabBMPplane || out.XReper != project->XReper ||
      out.YReper != project->YReper || out.AngleBackBMP != project->AngleBackBMP ||
      out.MeasurePoint1_X != project->MeasurePoint1_X || out.MeasurePoint1_Y != project->MeasurePoint1_Y ||
      out.MeasurePoint2_X != project->MeasurePoint2_X || out.MeasurePoint2_Y != project->MeasurePoint2_Y)
    project->isChange = true;
  // The values are copied after the comparison above; copied sooner, they would always compare
  // equal and the change would go unmarked.
  project->XReper = out.XReper;
  project->YReper = out.YReper;
  project->MashtabBMPplane = out.MashtabBMPplane;
  project->MeasurePoint1_X = out.MeasurePoint1_X;
  project->MeasurePoint1_Y = out.MeasurePoint1_Y;
  project->MeasurePoint2_X = out.MeasurePoint2_X;
  project->MeasurePoint2_Y = out.MeasurePoint2_Y;
  project->AngleBackBMP = out.AngleBackBMP;
  // The answer carries a picture only if the dialog has one to give; otherwise the present one
  // stays.
  if (answer->Picture) project->BackBMPplane = std::move(answer->Picture);
  // Comes after the possible swap, so that the small copy is made from the picture now in use.
  project->BackBMPplaneLow = HalfSizeCopy(*project->BackBMPplane);
  ShowNewBackground(*project);
}

void TProjectPropertyFrame::sbClearClick(TObject*) {
  TVandrelProject* project = Window()->Project();
  if (!project) return;
  project->ReleaseBackground();
  // The name goes with the picture; left in place, init() would show it again at the next fill.
  project->BackBMPplaneFileName.clear();
  FileNameLabel->SetCaption(QString());
  project->isChange = true;
  ProjectWindow()->PlanChart()->Repaint();
}

// ---- reference point ------------------------------------------------------------------------

void TProjectPropertyFrame::sbGPSClick(TObject*) {
  TVandrelProject* project = Window()->Project();
  if (!project) return;
  IGpsReferenceDialog* dialog = CreatePropertyGPSForm(Application, Window()->Context());
  const long double shownLat = YGPSDigitEdit->ValueReal();
  const long double shownLon = XGPSDigitEdit->ValueReal();
  // A zero latitude in the second point means it is not set yet, so the dialog starts it from the
  // main reference point. If the panel shows 0 and 0, there is no main point to copy and it starts
  // at zero.
  if (project->Ygr00GPS_GoogleEarth == 0) {
    const bool none = shownLat == 0 && shownLon == 0;
    project->Xgr00GPS_GoogleEarth = none ? 0 : project->Xgr00GPS;
    project->Ygr00GPS_GoogleEarth = none ? 0 : project->Ygr00GPS;
  }
  TGpsReference reference;
  reference.Lat = shownLat;
  reference.Lon = shownLon;
  reference.GoogleEarthLat = project->Ygr00GPS_GoogleEarth;
  reference.GoogleEarthLon = project->Xgr00GPS_GoogleEarth;
  reference.GoogleEarthInMetres = project->MetrToGps_GoogleEarth;
  // The dialog edits "reference" in place, and its values are used below only when it returns
  // true.
  if (!dialog->Execute(reference)) return;

  const long double lat = reference.Lat;
  const long double lon = reference.Lon;
  const long double geLat = reference.GoogleEarthLat;
  const long double geLon = reference.GoogleEarthLon;
  // Nothing is stored from a point that has no place on the projection.
  for (const auto& [la, lo] : {std::pair{lat, lon}, std::pair{geLat, geLon}}) {
    // Both points are checked before the fields or the project take either, so a bad second point
    // cannot leave the first one stored alone.
    if (!GeoPointProjectable(la, lo)) {
      ShowMessage(Format(LoadResString(SCoordinatesNotProjected), {FloatToStr(la), FloatToStr(lo)}));
      return;
    }
  }
  YGPSDigitEdit->SetValueReal(lat);
  XGPSDigitEdit->SetValueReal(lon);
  // The main point is replaced only when both coordinates are nonzero. With 55 and 0, for example,
  // the stored projection and degrees both stay as they were.
  if (lat != 0 && lon != 0) {
    long double northing = 0, easting = 0;
    GaussKrugerFromGeo(lat, lon, northing, easting);
    project->X00GPS = static_cast<double>(northing);
    project->Y00GPS = static_cast<double>(easting);
    // The degrees are stored along with the projection because FillReferencePoint trusts any
    // nonzero Xgr00GPS; old degrees left here would be shown for the new point.
    project->Xgr00GPS = static_cast<double>(lon);
    project->Ygr00GPS = static_cast<double>(lat);
  }
  long double geNorthing = 0, geEasting = 0;
  // The second point is stored whatever its values. If its latitude is stored as zero, the next
  // opening of the dialog starts it from the main point again.
  GaussKrugerFromGeo(geLat, geLon, geNorthing, geEasting);
  project->X00GPS_GoogleEarth = static_cast<double>(geNorthing);
  project->Y00GPS_GoogleEarth = static_cast<double>(geEasting);
  project->Xgr00GPS_GoogleEarth = static_cast<double>(geLon);
  project->Ygr00GPS_GoogleEarth = static_cast<double>(geLat);
  project->MetrToGps_GoogleEarth = reference.GoogleEarthInMetres;
  // The project file stores the reference point.
  project->isChange = true;
}

// ---- registration ---------------------------------------------------------------------------

void RegisterProjectAndBaseLinePanels() {
  // Registers how to build a panel, not a panel: a frame comes into being when its maker is run,
  // for the window passed to it at that moment.
  RegisterPanelMaker(TPanelKind::Project, [](TProjectForm* window) { return new TProjectPropertyFrame(window); });
  RegisterPanelMaker(TPanelKind::BaseLine, [](TProjectForm* window) { return new TPropertyBaseLineFrame(window); });
}
