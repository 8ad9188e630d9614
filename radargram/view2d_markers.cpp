// The radargram window's Objects page: each channel's tree of surface markers,
// object markers and polylines with generated icons, the marker tool bar and
// the default marker colour. The texts and colour lists are marker_texts.h.

#include "radargram/view2d_form.h"

#include "platform/rtl/paths.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/image_list.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/marker_colours.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "radargram/form_controls.h"
#include "radargram/marker_frames.h"
#include "radargram/marker_texts.h"

RESOURCESTRING(SSurfaceMarkersRoot, "Surface Markers");
RESOURCESTRING(SObjectMarkersRoot, "Object Markers");
RESOURCESTRING(SPolyLinesRoot, "PolyLines");
RESOURCESTRING(SMarkColorHint, "Mark color");
RESOURCESTRING(SSetZeroLevel, "Set Zero Level");
RESOURCESTRING(SAddObjectMarkerHint, "Add object marker");
RESOURCESTRING(SAddSurfaceMarkerHint, "Add surface marker");
RESOURCESTRING(SAddPolyLineHint, "Add polyline");
RESOURCESTRING(SDeleteMarkerHint, "Delete marker");

namespace {

constexpr int kObjectsPage = 4;
// PrepareObjectsTreeAll trims the image list back to this many pictures, so generated icons start
// at index 7. The colour table in AddFixedImages must have the same length.
constexpr int kFixedImages = 7;
constexpr int kSurfaceImage = 2;
constexpr int kPolyLineGroupImage = 6;
// One group index for the four marker tools: pressing one raises the others. A new tool needs the
// same index to take part in that.
constexpr int kMarkerToolGroup = 4;

// The values are the positions of the root nodes in a tree. The order must match the titles added
// in BuildMarkerControls and the table in ObjectsRootTitle, because handlers compare a root's
// Index() with these constants.
enum TObjectsRoot : int { rootSurface = 0, rootObject = 1, rootPolyLine = 2 };

// The whole icon is filled with the background first. Callers pass the same colour to AddMasked as
// the mask, so what they do not draw over becomes transparent.
std::unique_ptr<TBitmap> NewIcon(TColor background) {
  auto icon = std::make_unique<TBitmap>();
  icon->SetPixelFormat(pf32bit);
  icon->SetSize(16, 16);
  TCanvas& canvas = *icon->Canvas();
  canvas.Brush()->SetColor(background);
  canvas.FillRect(Rect(0, 0, 16, 16));
  return icon;
}

// The fixed pictures 0..6: folders for the roots, the surface marker's flag at 2,
// the polyline group's zigzag at 6.
void AddFixedImages(TImageList& list) {
  // None of these colours may be white: the pictures are added with clWhite as the mask, and a
  // white shape would vanish with its background.
  const TColor colors[kFixedImages] = {clOlive, clOlive, 0x00FFFF, clOlive, clOlive, clOlive, clNavy};
  for (int i = 0; i < kFixedImages; ++i) {
    auto icon = NewIcon(clWhite);
    TCanvas& canvas = *icon->Canvas();
    canvas.Pen()->SetColor(colors[i]);
    canvas.Brush()->SetColor(colors[i]);
    if (i == kSurfaceImage) {
      canvas.Polygon({TPoint{3, 12}, TPoint{8, 2}, TPoint{13, 12}});
    } else if (i == kPolyLineGroupImage) {
      canvas.Pen()->SetWidth(2);
      canvas.MoveTo(1, 13);
      canvas.LineTo(6, 3);
      canvas.LineTo(10, 11);
      canvas.LineTo(15, 2);
    } else {
      canvas.Rectangle(2, 4, 14, 13);
    }
    // The loop index becomes the image index, because the list is empty when this runs. That is
    // what makes kSurfaceImage and kPolyLineGroupImage valid.
    list.AddMasked(*icon, clWhite);
  }
}

}  // namespace

// ---- Controls -------------------------------------------------------------------------------

void TView2DForm::BuildMarkerControls() {
  auto* bar = new TPanel(this);
  bar->SetName(QStringLiteral("MarkerToolPanel"));
  bar->SetParent(MarkersTabSheet);
  bar->SetBounds(0, 0, 260, 30);
  bar->SetAlign(alTop);
  // Each row holds the address of the form's button field, so the loop can store the new button
  // there. A tool added here must also be added to the button list in MarkersTabSheetHide, or it
  // stays down when the page is left.
  const struct {
    TSpeedButton** button;
    const char* name;
    TResourceString hint;
    TButtonPicture picture;
    void (TView2DForm::*click)(TObject*);
  } buttons[] = {
      {&AddObjectMarkerToolButton, "AddObjectMarkerToolButton", SAddObjectMarkerHint, pbAddObjectMarker,
       &TView2DForm::AddObjectMarkerToolButtonClick},
      {&AddsurfaceMarkerToolButton, "AddsurfaceMarkerToolButton", SAddSurfaceMarkerHint, pbAddSurfaceMarker,
       &TView2DForm::AddsurfaceMarkerToolButtonClick},
      {&AddPoliLineToolButton, "AddPoliLineToolButton", SAddPolyLineHint, pbAddPolyLine,
       &TView2DForm::AddPoliLineToolButtonClick},
      {&DelMarkerToolButton, "DelMarkerToolButton", SDeleteMarkerHint, pbDeleteMarker,
       &TView2DForm::DelMarkerToolButtonClick},
  };
  int left = 2;
  // The table is local and gone when the method returns, so each OnClick copies its member pointer
  // instead of referring to the row.
  for (const auto& b : buttons) {
    *b.button = NewSpeedButton(this, bar, b.name, QString(), left, 3, 26);
    (*b.button)->SetGroupIndex(kMarkerToolGroup);
    (*b.button)->SetAllowAllUp(true);
    (*b.button)->SetHint(LoadResString(b.hint));
    SetButtonPicture(**b.button, b.picture);
    (*b.button)->OnClick = [this, click = b.click](TObject* sender) { (this->*click)(sender); };
    // A button is 26 wide with a gap of 2: the left edges are 2, 30, 58 and 86. The loop ends with
    // left at 114, which puts the colour box at 118.
    left += 28;
  }
  cbMarkColor = new TComboBox(this);
  cbMarkColor->SetName(QStringLiteral("cbMarkColor"));
  cbMarkColor->SetParent(bar);
  cbMarkColor->SetBounds(left + 4, 4, 90, 22);
  cbMarkColor->SetStyle(csOwnerDrawFixed);
  cbMarkColor->OnDrawItem = [this](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
    DrawMarkColorItem(*cbMarkColor->Canvas(), cbMarkColor->Items().value(index), rect, state.Selected);
  };
  // The items and the default choice are set before OnChange is assigned, so filling the box
  // cannot run cbMarkColorChange and overwrite the channels' default colours.
  cbMarkColor->SetItems(marker_texts::MarkColorItems());
  cbMarkColor->SetItemIndex(marker_texts::kDefaultMarkColorItem);
  cbMarkColor->SetHint(LoadResString(SMarkColorHint));
  cbMarkColor->OnChange = [this](TObject* sender) { cbMarkColorChange(sender); };

  PropertyObjectsScrollBox = new TScrollBox(this);
  PropertyObjectsScrollBox->SetName(QStringLiteral("PropertyObjectsScrollBox"));
  PropertyObjectsScrollBox->SetParent(MarkersTabSheet);
  PropertyObjectsScrollBox->SetBounds(0, 300, 260, 260);
  PropertyObjectsScrollBox->SetAlign(alBottom);

  ObjectsImageList = new TImageList(this);
  ObjectsImageList->SetName(QStringLiteral("ObjectsImageList"));
  // This must come before any generated icon is added, since the fixed pictures are addressed by
  // their indexes 0 to 6.
  AddFixedImages(*ObjectsImageList);
  ObjectsTreeView->SetImages(ObjectsImageList);
  // The roots go in TObjectsRoot order. Only this tree gets them here; PrepareObjectsTree adds the
  // missing ones to the trees of other channels.
  for (TResourceString title : {SSurfaceMarkersRoot, SObjectMarkersRoot, SPolyLinesRoot})
    ObjectsTreeView->Items()->AddChild(nullptr, LoadResString(title));
  ObjectsTreeView->OnChange = [this](TObject* sender, TTreeNode* node) { ObjectsTreeViewChange(sender, node); };
  ObjectsTreeView->OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = true; };

  // The handler has to remember the page across calls, so the value lives in shared storage that
  // copies of the handler also see. It starts as null, so the first change never counts as leaving
  // the Objects page.
  auto previousPage = std::make_shared<TTabSheet*>(nullptr);
  LeftPageControl->OnChange = [this, previousPage](TObject* sender) {
    if (IsDestroying()) return;
    if (*previousPage == MarkersTabSheet && LeftPageControl->ActivePage() != MarkersTabSheet)
      MarkersTabSheetHide(sender);
    *previousPage = LeftPageControl->ActivePage();
    // The previous page is stored before this call because LeftPageControlChange may switch the
    // page itself in simple mode. That runs this handler again, and the nested run must already
    // see the page just reached.
    LeftPageControlChange(sender);
  };

  SetNullSpeedButton = new TBitBtn(this);
  SetNullSpeedButton->SetName(QStringLiteral("SetNullSpeedButton"));
  SetNullSpeedButton->SetParent(OperationsTabSheet);
  SetNullSpeedButton->SetBounds(8, 200, 200, 24);
  SetNullSpeedButton->SetCaption(LoadResString(SSetZeroLevel));
  SetNullSpeedButton->OnClick = [this](TObject* sender) { SetNullSpeedButtonClick(sender); };
}

// ---- Trees ----------------------------------------------------------------------------------

QString TView2DForm::ObjectsRootTitle(int root, int indx) const {
  // The root is clamped to the table, so a value outside 0 to 2 takes the nearest title instead of
  // reading past the end.
  static const TResourceString titles[] = {SSurfaceMarkersRoot, SObjectMarkersRoot, SPolyLinesRoot};
  QString title = LoadResString(titles[std::clamp(root, 0, 2)]);
  const TControlRadar* set = shell_.Radars->ControlRadar();
  const bool severalRadars = set && shell_.Radars->CountRadarFromMaster() > 1;
  // The channel number is added only where titles could be confused. With one radar and one
  // channel the text is "Surface Markers"; with two channels, the tree at index 1 shows "Surface
  // Markers #1". The number is the zero-based index.
  if (severalRadars || channels_.CountChannalView > 1) title += QStringLiteral(" #") + QString::number(indx);
  return title;
}

// Rebuilds the trees of all shown channels. This is the only place that drops generated icons,
// because the channels share one image list and an icon can go only when every tree is rebuilt.
void TView2DForm::PrepareObjectsTreeAll() {
  // The image list is created in BuildMarkerControls; a call before that does nothing.
  if (!ObjectsImageList) return;
  while (ObjectsImageList->Count() > kFixedImages) ObjectsImageList->Delete(ObjectsImageList->Count() - 1);
  // The cached index may point at an icon just deleted, so it is cleared before new nodes ask for
  // one.
  markerState_.PredMarkerImageIndex = -1;
  for (int i = 0; i < channels_.CountChannalView; ++i) PrepareObjectsTree(i);
}

// Rebuilds one channel's tree from its settings. It appends icons without removing the old ones,
// so repeated single calls make the image list grow until PrepareObjectsTreeAll trims it.
void TView2DForm::PrepareObjectsTree(int indx) {
  TTreeView* tree = GetObjectsTreeViewByIndx(indx);
  const T2Dview* store = GetView2DByIndx(indx);
  if (!tree || !store) return;
  TTreeNodes& items = *tree->Items();
  while (items.TopCount() < 3) items.AddChild(nullptr, QString());
  // The three roots stay and only their children are replaced. Children are deleted from the last
  // one back, so the indexes of those left do not shift.
  for (int root = 0; root < 3; ++root) {
    TTreeNode* node = items.Top(root);
    while (node->Count() > 0) node->Item(node->Count() - 1)->Delete();
    node->SetText(ObjectsRootTitle(root, indx));
  }
  // One cached icon at a time, for one kind of item: an object marker and a
  // polyline of one colour never share an icon.
  const TColor background = tree->Color();
  // Returns the cached icon when the item before had the same colour, otherwise draws and adds a
  // new one. Markers coloured red, red, blue, red therefore add three icons: the second red reuses
  // the first, the last is drawn again.
  const auto iconFor = [&](TColor color, const auto& draw) {
    if (markerState_.PredMarkerImageIndex >= 0 && color == markerState_.PredMarkerColor)
      return markerState_.PredMarkerImageIndex;
    auto icon = NewIcon(background);
    draw(*icon->Canvas());
    markerState_.PredMarkerColor = color;
    markerState_.PredMarkerImageIndex = ObjectsImageList->AddMasked(*icon, background);
    return markerState_.PredMarkerImageIndex;
  };
  const TSettingData& settings = *store->Settings();

  markerState_.PredMarkerImageIndex = -1;
  if (const TObjectMarkersData* objects = settings.ObjectMarkersArray) {
    for (int i = 0; i < objects->Count(); ++i) {
      TObjectMarker* marker = objects->GetObjectMarker(i);
      // Nodes are added in list order and carry the marker's own pointer. DeleteMarkerInTree
      // relies on the order, using a node's index as the list index; NodeOfItem and the property
      // frames rely on the pointer. A tree must be rebuilt once a marker is removed from its list.
      TTreeNode* node = items.AddChildObject(items.Top(rootObject), marker->GetComment(), marker);
      const int image = iconFor(marker->GetColor(), [&](TCanvas& canvas) {
        canvas.Pen()->SetColor(marker->GetColor());
        canvas.Brush()->SetStyle(bsClear);
        canvas.Ellipse(2, 1, 13, 15);
        canvas.MoveTo(8, 0);
        canvas.LineTo(8, 14);
        canvas.MoveTo(1, 7);
        canvas.LineTo(16, 7);
      });
      node->SetImageIndex(image);
      node->SetSelectedIndex(image);
    }
  }
  if (const TSurfeMarkersData* surface = settings.SurfaceMarkersArray) {
    for (int i = 0; i < surface->Count(); ++i) {
      TSurfaceMarker* marker = surface->GetSurfaceMarker(i);
      TTreeNode* node = items.AddChildObject(items.Top(rootSurface), marker->GetComment(), marker);
      // Surface markers share the fixed picture whatever their colour, so they neither use nor
      // disturb the icon cache.
      node->SetImageIndex(kSurfaceImage);
      node->SetSelectedIndex(kSurfaceImage);
    }
  }
  items.Top(rootPolyLine)->SetImageIndex(kPolyLineGroupImage);
  items.Top(rootPolyLine)->SetSelectedIndex(kPolyLineGroupImage);
  markerState_.PredMarkerImageIndex = -1;
  if (const TPolyLineMarkersArray* polylines = settings.PolyLineMarkersArray) {
    for (int i = 0; i < polylines->Count(); ++i) {
      TPolyLineMarkersData* polyline = polylines->GetPolyLineMarkersArray(i);
      TTreeNode* node = items.AddChildObject(items.Top(rootPolyLine), polyline->GetComment(), polyline);
      const int image = iconFor(polyline->GetMarkColor(), [&](TCanvas& canvas) {
        canvas.Pen()->SetColor(polyline->GetMarkColor());
        canvas.Pen()->SetWidth(2);
        canvas.MoveTo(1, 1);
        canvas.LineTo(14, 14);
      });
      node->SetImageIndex(image);
      node->SetSelectedIndex(image);
    }
  }
  markerState_.PredMarkerImageIndex = -1;
  for (int root = 0; root < 3; ++root) items.Top(root)->SetExpanded(true);
}

TComponent* TView2DForm::FrameComponent() const { return CurFrame; }

// CurFrame is cleared before the frame is freed, so code that runs during the destruction finds no
// frame instead of one half gone.
void TView2DForm::FreeMarkerFrame() {
  if (!CurFrame) return;
  TMarkerFrame* frame = CurFrame;
  CurFrame = nullptr;
  frame->Free();
}

// Shows the frame that fits the selection: a root gets the group frame of its kind, a child of a
// root gets the property frame of its item. With nothing selected, the old frame is freed and none
// replaces it.
void TView2DForm::ObjectsTreeViewChange(TObject* Sender, TTreeNode* /*Node*/) {
  auto* tree = dynamic_cast<TTreeView*>(Sender);
  // Trees emptied while the window goes change their selection too.
  if (!tree || IsDestroying()) return;
  // Set before a frame is built, because the frames edit the markers of the channel named here.
  markerState_.LastNumTreeView = GetIndxByObjectsTreeView(tree);
  CurrentObject = tree->Selected();
  FreeMarkerFrame();
  if (CurrentObject && !CurrentObject->Parent()) {
    TMarkerGroupFrame* frame = nullptr;
    switch (CurrentObject->Index()) {
      case rootSurface: frame = new TSurfaceMarkersFrame(*this); break;
      case rootObject: frame = new TObjectMarkersFrame(*this); break;
      case rootPolyLine: frame = new TPolyLineMarkersFrame(*this); break;
      default: break;
    }
    if (frame) {
      CurFrame = frame;
      frame->SetParent(PropertyObjectsScrollBox);
      frame->SetAlign(alTop);
      frame->UpdateParameters();
    }
  } else if (CurrentObject && !CurrentObject->Parent()->Parent()) {
    // The pointer has no type of its own. The parent's index decides the cast, so
    // PrepareObjectsTree must put each kind of item under its own root.
    void* data = CurrentObject->Data();
    switch (CurrentObject->Parent()->Index()) {
      case rootSurface: {
        auto* frame = new TSurfaceMarkerPropertyFrame(*this);
        CurFrame = frame;
        frame->SetParent(PropertyObjectsScrollBox);
        frame->SetAlign(alTop);
        frame->UpdateParameters(static_cast<TSurfaceMarker*>(data));
        break;
      }
      case rootObject: {
        auto* frame = new TObjectMarkerPropertyFrame(*this);
        CurFrame = frame;
        frame->SetParent(PropertyObjectsScrollBox);
        frame->SetAlign(alTop);
        frame->UpdateParameters(static_cast<TObjectMarker*>(data));
        break;
      }
      case rootPolyLine: {
        auto* frame = new TPolyLineMarkerPropertyFrame(*this);
        CurFrame = frame;
        frame->SetParent(PropertyObjectsScrollBox);
        frame->SetAlign(alTop);
        frame->UpdateParameters(static_cast<TPolyLineMarkersData*>(data));
        // Set after UpdateParameters, so a newly shown polyline always starts from these two
        // values, whatever the call left in them.
        frame->PolyLineButtonIndex = 0;
        frame->SelectDownNode = -1;
        break;
      }
      default:
        break;
    }
  }
  for (int i = 0; i < kChannelSlots; ++i) PaintToScreen(i);
}

namespace {

// The first child of root whose data is item; nullptr when none.
TTreeNode* NodeOfItem(TTreeView& tree, int root, const void* item) {
  TTreeNodes& items = *tree.Items();
  // A tree that PrepareObjectsTree has not filled yet may lack some of the three roots.
  if (root >= items.TopCount()) return nullptr;
  TTreeNode* group = items.Top(root);
  for (int i = 0; i < group->Count(); ++i)
    if (group->Item(i)->Data() == item) return group->Item(i);
  return nullptr;
}

}  // namespace

// Opens the property frame of a marker given by channel and list index. The node is found by the
// marker's pointer, so a marker not yet in the tree changes nothing.
void TView2DForm::ShowObjMarkerFrame(int indxProfile, int NumMarker) {
  TTreeView* tree = GetObjectsTreeViewByIndx(indxProfile);
  const T2Dview* store = GetView2DByIndx(indxProfile);
  if (indxProfile < 0 || !tree || !store || !store->Settings()->ObjectMarkersArray) return;
  const void* item = store->Settings()->ObjectMarkersArray->GetObjectMarker(NumMarker);
  if (TTreeNode* node = item ? NodeOfItem(*tree, rootObject, item) : nullptr) {
    tree->SetSelected(node);
    // The direct call builds the frame even when the node was selected before and SetSelected
    // brings no change.
    ObjectsTreeViewChange(tree, node);
  }
}

// Works as ShowObjMarkerFrame does, but looks up the surface list and searches under the surface
// root.
void TView2DForm::ShowSurfMarkerFrame(int indxProfile, int NumMarker) {
  TTreeView* tree = GetObjectsTreeViewByIndx(indxProfile);
  const T2Dview* store = GetView2DByIndx(indxProfile);
  if (indxProfile < 0 || !tree || !store || !store->Settings()->SurfaceMarkersArray) return;
  const void* item = store->Settings()->SurfaceMarkersArray->GetSurfaceMarker(NumMarker);
  if (TTreeNode* node = item ? NodeOfItem(*tree, rootSurface, item) : nullptr) {
    tree->SetSelected(node);
    ObjectsTreeViewChange(tree, node);
  }
}

// The polyline counterpart of ShowObjMarkerFrame: the number picks a whole polyline in the
// channel's array, not a point within one.
void TView2DForm::ShowPolyLineFrame(int indxProfile, int NumInPolyLineMarkersArray) {
  TTreeView* tree = GetObjectsTreeViewByIndx(indxProfile);
  const T2Dview* store = GetView2DByIndx(indxProfile);
  if (indxProfile < 0 || !tree || !store || !store->Settings()->PolyLineMarkersArray) return;
  const void* item = store->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(NumInPolyLineMarkersArray);
  if (TTreeNode* node = item ? NodeOfItem(*tree, rootPolyLine, item) : nullptr) {
    tree->SetSelected(node);
    ObjectsTreeViewChange(tree, node);
  }
}

// Deletes the item selected in the tree that changed last. The list is changed first, then the
// trees, the frame and the chart are brought in line with it.
void TView2DForm::DeleteMarkerInTree() {
  TTreeView* tree = GetObjectsTreeViewByIndx(markerState_.LastNumTreeView);
  T2Dview* store = GetView2DByIndx(markerState_.LastNumTreeView);
  if (!tree || !store) return;
  TTreeNode* node = tree->Selected();
  // Only direct children of a root stand for a marker or polyline. A root itself, or anything
  // deeper, is left alone.
  if (!node || !node->Parent() || node->Parent()->Parent()) return;
  TSettingData& settings = *store->Settings();
  const int index = node->Index();
  switch (node->Parent()->Index()) {
    case rootSurface:
      if (settings.SurfaceMarkersArray) settings.SurfaceMarkersArray->DeleteMark(index);
      break;
    case rootObject:
      if (settings.ObjectMarkersArray) settings.ObjectMarkersArray->DeleteMark(index);
      break;
    case rootPolyLine:
      if (settings.PolyLineMarkersArray) settings.PolyLineMarkersArray->DeletePolyLineData(index);
      break;
    default:
      return;
  }
  // The rebuild deletes the old nodes, so node is no longer valid from here on. Its index was read
  // before for that reason.
  PrepareObjectsTreeAll();
  if (tree->CanFocus()) tree->SetFocus();
  // Runs the selection handler with whatever is selected now, so the property frame of the deleted
  // item does not stay open.
  if (tree->OnChange) tree->OnChange(tree, tree->Selected());
  PaintToScreen(markerState_.LastNumTreeView);
  GPSarrayToMetres();
}

// ---- Tool bar ------------------------------------------------------------------------------

void TView2DForm::AddObjectMarkerToolButtonClick(TObject* /*Sender*/) {
  // The group allows all buttons up, so a second click raises the button and ends the mode with
  // maNone.
  markerState_.TpCursorAction = AddObjectMarkerToolButton->Down() ? maAddObject : maNone;
}

void TView2DForm::AddsurfaceMarkerToolButtonClick(TObject* /*Sender*/) {
  markerState_.TpCursorAction = AddsurfaceMarkerToolButton->Down() ? maAddSurface : maNone;
}

void TView2DForm::AddPoliLineToolButtonClick(TObject* /*Sender*/) {
  markerState_.TpCursorAction = AddPoliLineToolButton->Down() ? maAddPolyLine : maNone;
}

void TView2DForm::DelMarkerToolButtonClick(TObject* /*Sender*/) {
  markerState_.TpCursorAction = DelMarkerToolButton->Down() ? maDelete : maNone;
  // With a polyline's frame open, choosing the delete tool resets its SelectDownNode before the
  // frame is reloaded, so the reload already works with -1.
  if (auto* frame = ShownFrame<TPolyLineMarkerPropertyFrame>(); frame && DelMarkerToolButton->Down()) {
    frame->SelectDownNode = -1;
    frame->UpdateParameters(frame->SelectPolyLineMarkersData);
    PaintToScreen(markerState_.LastNumTreeView);
  }
}

// Makes the chosen colour the default of every channel that has an object marker list, not just
// the channel last used.
void TView2DForm::cbMarkColorChange(TObject* /*Sender*/) {
  const int item = cbMarkColor->ItemIndex();
  if (item < 0) return;
  const TColor color = marker_texts::MarkColorOfItem(cbMarkColor->Items().at(item));
  for (T2Dview* store : View2D_)
    if (store && store->Settings()->ObjectMarkersArray) store->Settings()->ObjectMarkersArray->SetDefaultColor(color);
}

// Returns false and leaves the box as it was when the colour is not in its list.
// ShowChannelMarkColor depends on that to decide whether a channel matched.
bool TView2DForm::SelectMarkColor(TColor color) {
  const int item = marker_colours::MarkColorIndex(cbMarkColor->Items(), color);
  if (item < 0) return false;
  cbMarkColor->SetItemIndex(item);
  return true;
}

// Falls back to red when no item is chosen, so callers always get a usable colour.
TColor TView2DForm::SelectedMarkColor() const {
  const int item = cbMarkColor->ItemIndex();
  return item >= 0 ? marker_texts::MarkColorOfItem(cbMarkColor->Items().at(item)) : clRed;
}

// The caller passes the same flag for channel after channel. Until one default colour is found in
// the list, a channel takes the box's colour. If channel 0 has an unlisted colour, channel 1 a
// listed one and channel 2 an unlisted one, then 0 is overwritten, 1 sets the box and 2 keeps its
// own.
void TView2DForm::ShowChannelMarkColor(int indx, bool& matched) {
  const T2Dview* store = GetView2DByIndx(indx);
  TObjectMarkersData* marks = store ? store->Settings()->ObjectMarkersArray : nullptr;
  if (!marks) return;
  if (SelectMarkColor(marks->GetDefaultColor())) matched = true;
  if (!matched) marks->SetDefaultColor(SelectedMarkColor());
}

// Raises the marker tools when another mouse mode is on: zero level, topographic correction
// button, hand or wiggle. With none of them on, the chosen tool stays as it is.
void TView2DForm::SetNoActiveAddMarkers(bool zeroLevel) {
  const bool topo = TopoCorrSpeedButton && TopoCorrSpeedButton->Down();
  const bool anyDown = zeroLevel || topo || (HandSpeedButton && HandSpeedButton->Down()) ||
                       (WiggleSpeedButton && WiggleSpeedButton->Down());
  if (anyDown) {
    for (TSpeedButton* button : {AddsurfaceMarkerToolButton, AddObjectMarkerToolButton, DelMarkerToolButton})
      if (button) button->SetDown(false);
    // The mouse follows the buttons: only the polyline tool may stay chosen.
    markerState_.TpCursorAction = AddPoliLineToolButton && AddPoliLineToolButton->Down() ? maAddPolyLine : maNone;
  }
  // Runs on every call, so the object marker button is enabled again by the first call after the
  // topographic button is up.
  if (AddObjectMarkerToolButton) AddObjectMarkerToolButton->SetEnabled(!topo);
}

// In simple mode the control is held on SimpleTabSheet and is not resized; in the other mode each
// page change fits it anew.
void TView2DForm::LeftPageControlChange(TObject* /*Sender*/) {
  if (shell_.Layout->SimpleMode() && LeftPageControl->ActivePage() != SimpleTabSheet) {
    LeftPageControl->SetActivePage(SimpleTabSheet);
    return;  // the change of page runs this again
  }
  if (shell_.Layout->SimpleMode()) return;
  FitLeftPageControl();
}

// Unlike SetNoActiveAddMarkers, this raises the polyline tool too. The action is reset along with
// the buttons, or the mouse would keep a tool that no button shows.
void TView2DForm::MarkersTabSheetHide(TObject* /*Sender*/) {
  for (TSpeedButton* button :
       {AddObjectMarkerToolButton, AddsurfaceMarkerToolButton, AddPoliLineToolButton, DelMarkerToolButton})
    if (button) button->SetDown(false);
  markerState_.TpCursorAction = maNone;
}

// Reads the button and not TpCursorAction, so it answers false before the tool bar is built.
bool TView2DForm::AddingPolyLines() const { return AddPoliLineToolButton && AddPoliLineToolButton->Down(); }

// Judged by the extension in the window's caption, so a caption that does not end in the file name
// changes the answer.
bool TView2DForm::ShowsContainer() const { return SameFileExt(Caption(), QStringLiteral(".frn")); }

void TView2DForm::RepaintAllCharts() {
  SetWasPaintTrue();
  PaintAllScreen();
}
