// The main window's tool bar, its pictures, "Many buttons" and the presets
// popup.

#include "acquisition/main_tool_bar.h"

#include "acquisition/main_form.h"
#include "platform/ui/adv_popup_menu.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace main_tool_bar_pictures {

// Draws the tool bar's pictures in code, fills two image lists with them, builds the buttons and
// keeps these in step with the main window's command states. A picture starts as a bitmap filled
// with the mask colour, is drawn on and put into the normal list, then is greyed in place and put
// into the grey list at the same index, so one index serves both looks of a button. Clicks run
// callbacks into the main window, which pushes the resulting states back through
// ShowToolBarStates. Until CreateToolBar has run, refreshing the states, the size or the icons
// does nothing.
constexpr TColor kInk = 0x00303030;
constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kPaper = 0x00F8F8F8;
constexpr TColor kGreen = 0x0020A020;
// A TColor holds blue in its high byte and red in its low one: 0x002020D8 is red D8, green 20,
// blue 20.
constexpr TColor kRed = 0x002020D8;
constexpr TColor kBlue = 0x00B05818;
constexpr TColor kYellow = 0x0040C8F0;
constexpr TColor kOrange = 0x000080F0;
constexpr TColor kTeal = 0x00909000;

// Pen and brush get the same colour, so an Ellipse or Polygon drawn next shows no separate
// outline. The pen's width is left as it was.
void Fill(TCanvas& canvas, TColor color) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(color);
  canvas.Pen()->SetColor(color);
}

// Filled with color, outlined in ink.
void Outlined(TCanvas& canvas, TColor color) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(color);
  canvas.Pen()->SetColor(kInk);
  canvas.Pen()->SetWidth(2);
}

// An arrow along the x axis at height y from x1 to x2 (the head at x2).
void Arrow(TCanvas& canvas, int x1, int x2, int y, TColor color) {
  Fill(canvas, color);
  const int dir = x2 > x1 ? 1 : -1;
  // The head takes the last 16 pixels before x2. From 58 to 6, dir is -1 and shaftEnd is 22: the
  // shaft covers 22 to 58 and the head runs from 22 to 6. The min and max below keep the
  // rectangle's left edge below its right one in both directions.
  const int shaftEnd = x2 - dir * 16;
  canvas.FillRect({std::min(x1, shaftEnd), y - 5, std::max(x1, shaftEnd), y + 5});
  canvas.Polygon({{shaftEnd, y - 14}, {x2, y}, {shaftEnd, y + 14}});
}

void Floppy(TCanvas& canvas) {
  Outlined(canvas, kBlue);
  canvas.Rectangle(10, 8, 54, 56);
  Fill(canvas, kPaper);
  canvas.FillRect({18, 10, 46, 26});
  Fill(canvas, kInk);
  canvas.FillRect({36, 13, 42, 23});
  Fill(canvas, kWhite);
  canvas.FillRect({16, 34, 48, 54});
}

void Sheet(TCanvas& canvas) {
  Outlined(canvas, kPaper);
  canvas.Polygon({{14, 6}, {40, 6}, {52, 18}, {52, 58}, {14, 58}});
  Fill(canvas, kInk);
  for (int y = 26; y <= 46; y += 8) canvas.FillRect({20, y, 46, y + 2});
}

// The radar unit: an antenna box with its two antennas and waves below.
void RadarUnit(TCanvas& canvas) {
  Outlined(canvas, kOrange);
  canvas.RoundRect(6, 14, 58, 38, 10, 10);
  Fill(canvas, kInk);
  canvas.Ellipse(14, 20, 26, 32);
  canvas.Ellipse(38, 20, 50, 32);
  Fill(canvas, kTeal);
  // Each wave is 4 pixels shorter at both ends and 5 lower than the one before: 14 to 50 at y 44,
  // then 18 to 46 at 49, then 22 to 42 at 54.
  for (int r = 0; r < 3; ++r) canvas.FillRect({14 + r * 4, 44 + r * 5, 50 - r * 4, 46 + r * 5});
}

// A card of settings with three sliders.
void PresetCard(TCanvas& canvas) {
  Outlined(canvas, kPaper);
  canvas.Rectangle(8, 6, 56, 58);
  for (int i = 0; i < 3; ++i) {
    const int y = 18 + i * 14;
    Fill(canvas, kInk);
    canvas.FillRect({14, y, 50, y + 2});
    Fill(canvas, i == 1 ? kRed : kGreen);
    // The knobs step to the right from slider to slider, at x 18, 29 and 40. Each is 12 high and
    // centred on its 2-pixel line, from y - 5 to y + 7.
    const int x = 18 + i * 11;
    canvas.FillRect({x, y - 5, x + 6, y + 7});
  }
}

// Draws over what the canvas already holds, so StartPicture has to run first. An index without a
// case leaves the plain mask, which keeps a place in the lists without showing anything.
void DrawPicture(int index, TCanvas& canvas) {
  switch (index) {
    case ToolPictureCreate:
      Sheet(canvas);
      Fill(canvas, kGreen);
      canvas.FillRect({34, 38, 60, 46});
      canvas.FillRect({43, 29, 51, 55});
      break;
    case ToolPictureOpen:
      Outlined(canvas, kYellow);
      canvas.Polygon({{6, 14}, {24, 14}, {30, 20}, {56, 20}, {56, 52}, {6, 52}});
      Outlined(canvas, 0x0070E0FF);
      canvas.Polygon({{6, 52}, {16, 28}, {62, 28}, {56, 52}});
      break;
    case ToolPictureSave: Floppy(canvas); break;
    case ToolPictureBinding:
      Fill(canvas, kInk);
      canvas.FillRect({4, 46, 60, 50});
      Fill(canvas, kRed);
      canvas.Polygon({{22, 14}, {42, 14}, {32, 44}});
      canvas.Ellipse(24, 6, 40, 22);
      break;
    case ToolPictureSaveToVandrel:
      Floppy(canvas);
      Arrow(canvas, 22, 62, 44, kGreen);
      break;
    case RunPictureStart:
      Outlined(canvas, kGreen);
      canvas.Polygon({{16, 8}, {56, 32}, {16, 56}});
      break;
    case RunPictureStop:
      Outlined(canvas, kRed);
      canvas.Rectangle(12, 12, 52, 52);
      break;
    case ToolPictureGprSettings:
      // A gear until the radar resource takes its place.
      Outlined(canvas, kTeal);
      canvas.Ellipse(10, 10, 54, 54);
      Fill(canvas, kInk);
      canvas.FillRect({28, 2, 36, 12});
      canvas.FillRect({28, 52, 36, 62});
      canvas.FillRect({2, 28, 12, 36});
      canvas.FillRect({52, 28, 62, 36});
      Fill(canvas, kPaper);
      canvas.Ellipse(24, 24, 40, 40);
      break;
    case DirectionPictureBackward: Arrow(canvas, 58, 6, 32, kBlue); break;
    case DirectionPictureForward: Arrow(canvas, 6, 58, 32, kBlue); break;
    case ToolPicturePresets:
      // A list until the preset resource takes its place.
      Sheet(canvas);
      Fill(canvas, kBlue);
      for (int y = 24; y <= 44; y += 10) canvas.FillRect({18, y, 22, y + 4});
      break;
    case ToolPictureManyButtons:
      Outlined(canvas, kPaper);
      // The remainder picks the column and the quotient the row: squares of 22 pixels start at 8
      // and 34, which leaves a gap of 4 between them.
      for (int i = 0; i < 4; ++i) canvas.Rectangle(8 + (i % 2) * 26, 8 + (i / 2) * 26, 30 + (i % 2) * 26, 30 + (i / 2) * 26);
      break;
    default: break;
  }
}

// Sets the format and size before the canvas is taken, then covers the whole square with the mask
// colour, so whatever a reused bitmap held is gone.
void StartPicture(TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(ToolPictureSize, ToolPictureSize);
  TCanvas& canvas = *bitmap.Canvas();
  Fill(canvas, ToolPictureMask);
  canvas.FillRect({0, 0, ToolPictureSize, ToolPictureSize});
}

}  // namespace main_tool_bar_pictures

void DrawToolPicture(int index, TBitmap& bitmap) {
  main_tool_bar_pictures::StartPicture(bitmap);
  main_tool_bar_pictures::DrawPicture(index, *bitmap.Canvas());
  bitmap.Canvas()->Flush();
}

namespace {

// One byte is enough to test for the mask because its red, green and blue are all C0 (192). A mask
// with unequal channels would need three levels here and in GreyToolPicture.
constexpr int kMaskLevel = ToolPictureMask & 0xFF;
// How far a disabled picture's grey goes towards white.
constexpr int kFadePercent = 55;

}  // namespace

void GreyToolPicture(TBitmap& bitmap) {
  // Drawing still pending on the canvas has to reach the pixels before ScanLine reads them. The
  // 24-bit format gives the three bytes per pixel, blue first, that the loop steps by.
  bitmap.Canvas()->Flush();
  bitmap.SetPixelFormat(pf24bit);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      uint8_t* p = row + 3 * x;
      // The mask colour stays the mask.
      if (p[0] == kMaskLevel && p[1] == kMaskLevel && p[2] == kMaskLevel) continue;
      // Rec. 601 weights, then faded towards white: a disabled command must
      // not look like one that can be pressed (a dark grey play triangle does).
      const int grey = (p[2] * 77 + p[1] * 151 + p[0] * 28) >> 8;
      // The weights above add up to 256, hence the shift by 8. Ink, 48 in each channel, has grey
      // 48 and becomes 48 + 113 = 161; black becomes 140, the darkest result. Grey 115 lands
      // exactly on 192 and is moved to 193 below.
      int faded = grey + (255 - grey) * kFadePercent / 100;
      // Never the mask: that would cut a hole into the picture.
      if (faded == kMaskLevel) ++faded;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(faded);
    }
  }
}

bool LoadToolBitmapResource(const QString& name, TBitmap& bitmap) {
  const bool grey = name.endsWith(QStringLiteral("_GRAY"));
  // Drops the five characters of "_GRAY", so both forms of a name find the same drawing routine.
  const QString base = grey ? name.chopped(5) : name;
  void (*draw)(TCanvas&) = nullptr;
  if (base == QStringLiteral("RADAR_QEL")) draw = main_tool_bar_pictures::RadarUnit;
  if (base == QStringLiteral("PRESET_QEL")) draw = main_tool_bar_pictures::PresetCard;
  // Has to come before StartPicture, which would wipe the caller's bitmap.
  if (!draw) return false;
  main_tool_bar_pictures::StartPicture(bitmap);
  draw(*bitmap.Canvas());
  bitmap.Canvas()->Flush();
  if (grey) GreyToolPicture(bitmap);
  return true;
}

void FillToolPictures(TImageList& normal, TImageList& grey) {
  normal.SetSize(ToolPictureSize, ToolPictureSize);
  grey.SetSize(ToolPictureSize, ToolPictureSize);
  normal.Clear();
  grey.Clear();
  // The lists were just cleared and every number adds one picture, blank ones included, so a
  // picture's place in both lists equals its constant. Skipping a blank would shift all later
  // ones.
  for (int i = 0; i < ToolPictureCount; ++i) {
    TBitmap picture;
    DrawToolPicture(i, picture);
    normal.AddMasked(picture, ToolPictureMask);
    // Overwrites the coloured pixels, so the normal list has to be served first.
    GreyToolPicture(picture);
    grey.AddMasked(picture, ToolPictureMask);
  }
}

// Replaces in place and adds nothing, so FillToolPictures must have filled both lists before. The
// other pictures keep their indices.
void ChangeByttonIcons(TImageList& normal, TImageList& grey) {
  const std::pair<int, QString> replaced[] = {{ToolPictureGprSettings, QStringLiteral("RADAR_QEL")},
                                              {ToolPicturePresets, QStringLiteral("PRESET_QEL")}};
  for (const auto& [index, name] : replaced) {
    TBitmap picture;
    if (LoadToolBitmapResource(name, picture)) normal.ReplaceMasked(index, picture, ToolPictureMask);
    // The same bitmap can be loaded again because each load repaints it from the mask up.
    if (LoadToolBitmapResource(name + QStringLiteral("_GRAY"), picture)) grey.ReplaceMasked(index, picture, ToolPictureMask);
  }
}

// ---- TMainToolBar -------------------------------------------------------------------

TMainToolBar::TMainToolBar(TComponent* owner, TWinControl* parent, TMainToolBarCommands commands) {
  Images = TComponent::Create<TImageList>(owner);
  GreyImages = TComponent::Create<TImageList>(owner);
  // The lists are filled before the bar and its buttons refer to them by index.
  FillToolPictures(*Images, *GreyImages);
  Bar = TComponent::Create<TToolBar>(owner);
  Bar->SetAlign(alTop);
  Bar->SetHeight(ToolButtonHeight);
  Bar->SetButtonSize(ToolButtonWidth, ToolButtonHeight);
  Bar->SetImages(Images);
  Bar->SetDisabledImages(GreyImages);
  Bar->SetParent(parent);
  CreateButton = AddButton(owner, ToolPictureCreate, std::move(commands.Create));
  OpenButton = AddButton(owner, ToolPictureOpen, std::move(commands.Open));
  SaveButton = AddButton(owner, ToolPictureSave, std::move(commands.Save));
  AddSeparator(owner);
  DirectionButton = AddButton(owner, DirectionPictureForward, std::move(commands.Direction));
  GprSettingsButton = AddButton(owner, ToolPictureGprSettings, std::move(commands.GprSettings));
  PresetsButton = AddButton(owner, ToolPicturePresets, std::move(commands.Presets));
  AddSeparator(owner);
  RunButton = AddButton(owner, RunPictureStart, std::move(commands.Run));
  // A check button changes its down state by itself when clicked; ShowStates afterwards sets it to
  // what the command state says.
  RunButton->SetStyle(tbsCheck);
  AddSeparator(owner);
  BindingButton = AddButton(owner, ToolPictureBinding, std::move(commands.Binding));
  SaveToVandrelButton = AddButton(owner, ToolPictureSaveToVandrel, std::move(commands.SaveToVandrel));
  SaveToVandrelButton->SetVisible(false);
  // Sets hints through the button pointers without testing them, so it has to follow the last
  // AddButton.
  ReloadTexts();
}

TToolButton* TMainToolBar::AddButton(TComponent* owner, int picture, std::function<void()> run) {
  auto* button = TComponent::Create<TToolButton>(owner);
  button->SetImageIndex(picture);
  // Without a command OnClick stays unset, since calling an empty std::function throws.
  if (run) button->OnClick = [run = std::move(run)](TObject*) { run(); };
  button->SetParent(Bar);
  return button;
}

void TMainToolBar::AddSeparator(TComponent* owner) {
  auto* separator = TComponent::Create<TToolButton>(owner);
  separator->SetStyle(tbsSeparator);
  separator->SetParent(Bar);
}

void TMainToolBar::ReloadTexts() {
  CreateButton->SetHint(LoadResString(SCreateHint));
  OpenButton->SetHint(LoadResString(SOpenHint));
  SaveButton->SetHint(LoadResString(SSaveHint));
  GprSettingsButton->SetHint(LoadResString(SGprSettingsHint));
  PresetsButton->SetHint(LoadResString(SGprPresetsHint));
  BindingButton->SetHint(LoadResString(SBindingHint));
  SaveToVandrelButton->SetHint(LoadResString(SSaveToVandrelHint));
  // These two hints depend on the current state and come from the last ShowStates, not from fixed
  // resource strings. Before the first call they are empty and the buttons are left alone.
  if (!directionHint_.isEmpty()) DirectionButton->SetHint(directionHint_);
  if (!runHint_.isEmpty()) RunButton->SetHint(runHint_);
}

void TMainToolBar::ShowStates(const TMainCommands& commands, bool bindingEnabled, bool simpleMode) {
  CreateButton->SetEnabled(commands.CreateEnabled);
  OpenButton->SetEnabled(commands.OpenEnabled);
  SaveButton->SetEnabled(commands.SaveEnabled);
  // The hidden button follows the Save command too, so its state is right whenever it is shown.
  SaveToVandrelButton->SetEnabled(commands.SaveEnabled);
  DirectionButton->SetEnabled(commands.DirectionEnabled);
  DirectionButton->SetImageIndex(commands.DirectionPicture);
  // Kept so that ReloadTexts can set the same hint again without the command states.
  directionHint_ = commands.DirectionHint;
  DirectionButton->SetHint(directionHint_);
  GprSettingsButton->SetEnabled(commands.GprSettingsEnabled);
  PresetsButton->SetEnabled(commands.GprPresetsEnabled);
  RunButton->SetEnabled(commands.RunEnabled);
  RunButton->SetDown(commands.RunChecked);
  RunButton->SetImageIndex(commands.RunPicture);
  runHint_ = commands.RunCaption;
  RunButton->SetHint(runHint_);
  // Binding is blocked while a tool dialog is shown, even if the action itself is enabled.
  BindingButton->SetEnabled(bindingEnabled && !commands.ToolDialogShown);
  DirectionButton->SetVisible(!simpleMode);
  GprSettingsButton->SetVisible(!simpleMode);
  BindingButton->SetVisible(!simpleMode);
}

void TMainToolBar::ShowManyButtons(bool checked) {
  OpenButton->SetVisible(checked);
  SaveButton->SetVisible(checked);
}

void TMainToolBar::PopupPresets(TAdvPopupMenu& menu) {
  // Popup takes screen coordinates, so the point inside the button is converted first.
  const TPoint at = PresetsButton->ClientToScreen({20, 20});
  menu.SetPopupComponent(PresetsButton);
  menu.Popup(at.X, at.Y);
}

// ---- The main window's side ------------------------------------------------------------

void DUvova3DuruZuza::CreateToolBar() {
  TMainToolBarCommands commands;
  commands.Create = [this] { CreateActionExecute(); };
  commands.Open = [this] { OpenActionExecute(); };
  commands.Save = [this] { SaveActionExecute(this); };
  // Running the command can change the direction's picture and hint, so the buttons are refreshed
  // right after it.
  commands.Direction = [this] {
    ActionDirectExecute();
    ShowToolBarStates();
  };
  commands.GprSettings = [this] { ActionViewSettingsExecute(); };
  commands.Presets = [this] { ActionPresetsExecute(); };
  commands.Run = [this] {
    RunActionClick();
    // A refused start leaves the button up again.
    ShowToolBarStates();
  };
  commands.Binding = [this] { SnaptoPrincipalAxisActionExecute(); };
  commands.SaveToVandrel = [this] { SaveToVandrelExecute(); };
  ToolBar = std::make_unique<TMainToolBar>(this, this, std::move(commands));
  // Comes after ToolBar is set, as it does nothing without one.
  ChangeByttonIcons();

  PresetsPopupMenu = TComponent::Create<TAdvPopupMenu>(this);
}

void DUvova3DuruZuza::CreateToolBarSizeItem() {
  // "Many buttons", checked by default, after General Preferences.
  ToolBarSizeMenuItem = TComponent::Create<TMenuItem>(this);
  // With auto-check the item flips its mark before OnClick runs, so ToolBarSizeActionExecute reads
  // the new state.
  ToolBarSizeMenuItem->SetAutoCheck(true);
  ToolBarSizeMenuItem->SetChecked(true);
  ToolBarSizeMenuItem->SetImageIndex(ToolPictureManyButtons);
  ToolBarSizeMenuItem->OnClick = [this](TObject*) { ToolBarSizeActionExecute(); };
  if (PreferencesMenu) {
    // If the General Preferences item is missing, -1 + 1 puts the new item first; if it is at 2,
    // the new one goes to 3.
    const int general = GeneralPreferencesMenuItem ? PreferencesMenu->IndexOf(GeneralPreferencesMenuItem) : -1;
    PreferencesMenu->Insert(general + 1, ToolBarSizeMenuItem);
  }
  ShowToolBarSize();
  ShowToolBarStates();
}

void DUvova3DuruZuza::ToolBarSizeActionExecute() {
  Settings.BitToolbar = ToolBarSizeMenuItem->Checked();
  ShowToolBarSize();
  UpdateInfoPanel();
}

// Takes the state from the settings, not from the menu item, and brings the item's mark, its
// caption and the buttons in line with it. The menu item must exist by the time there is a tool
// bar.
void DUvova3DuruZuza::ShowToolBarSize() {
  if (!ToolBar) return;
  const bool checked = Settings.BitToolbar;
  ToolBarSizeMenuItem->SetChecked(checked);
  ToolBarSizeMenuItem->SetCaption(LoadResString(checked ? SStandardButtonPanel : SEnlargedButtonPanel));
  ToolBar->Bar->SetButtonSize(ToolButtonWidth, ToolButtonHeight);
  ToolBar->ShowManyButtons(checked);
  ToolBar->ReloadTexts();
}

void DUvova3DuruZuza::ShowToolBarStates() {
  if (ToolBar) ToolBar->ShowStates(Commands, BindingActionEnabled, Settings.SimpleMode);
}

void DUvova3DuruZuza::ChangeByttonIcons() {
  // The leading :: is needed: inside the class the member of the same name hides the free
  // function.
  if (ToolBar) ::ChangeByttonIcons(*ToolBar->Images, *ToolBar->GreyImages);
}

void DUvova3DuruZuza::ActionPresetsExecute() {
  if (!ToolBar) return;
  const QStringList titles = BuildPresetsMenu();
  // The menu is rebuilt at each opening, so items of the previous one must go first or the titles
  // would pile up.
  PresetsPopupMenu->Items()->Clear();
  for (const QString& title : titles) {
    auto* item = TComponent::Create<TMenuItem>(PresetsPopupMenu);
    item->SetCaption(title);
    // The title is captured by value because the list it comes from ends with this method.
    item->OnClick = [this, title](TObject*) { PresetsItemsClick(title); };
    PresetsPopupMenu->Items()->Add(item);
  }
  ToolBar->PopupPresets(*PresetsPopupMenu);
}
