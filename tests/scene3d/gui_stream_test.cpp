// The in-scene controls in scene files: a panel with a focus control below it
// is written with its layout binding, look, size, place, caption, colours and
// focused control, and reads back into another scene on a form that holds a
// layout of the same name; the concrete controls keep their own settings,
// the grid's columns, the menu's items and the custom control's bitmap
// included, in the binary and the text form; damaged lists and bitmap data
// are refused and the scene keeps its objects.

#include "engine3d/component_tree.h"
#include "engine3d/engine_units.h"
#include "engine3d/material.h"
#include "platform/rtl/streams.h"
#include "platform/ui/component.h"
#include "scene3d/gui/gui_controls.h"
#include "scene3d/gui/gui_controls_base.h"
#include "scene3d/gui/gui_layout.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/read_error_of.h"
#include "tests/scene3d/scene_stream_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace gui_stream_test {

// A form with a layout named "Skin" (one component, "Frame") and a scene.
struct TGuiForm {
  // The layout and the scene are made with the form as owner, so they are held as raw pointers and
  // not deleted here. Two forms built this way hold layouts of the same name, and that name is how
  // a panel read into the second form finds its layout there.
  TGuiForm() {
    form = std::make_unique<TComponent>(nullptr);
    layout = new TGLGuiLayout(form.get());
    layout->SetName(QStringLiteral("Skin"));
    layout->GuiComponents()->Add()->SetName(QStringLiteral("Frame"));
    scene = new TGLStage(form.get());
  }
  // Owner of the components the tests create, and the place they are looked up in by name after a
  // read.
  std::unique_ptr<TComponent> form;
  TGLGuiLayout* layout = nullptr;
  TGLStage* scene = nullptr;
};

using scene3d_test_support::Saved;

// The pixel at (x, y) of the known picture.
QRgb KnownPixel(int x, int y) { return qRgb(x * 2, y * 5, (x * 7 + y * 3) & 0xFF); }

// A grid with three columns, a menu with non-ASCII items and a custom
// control with a 100 x 50 picture of known pixels, under one root panel.
struct TListsAndPicture {
  // Builds the controls on the given form and keeps raw pointers to them. Root is the scene's only
  // child here, and grid, menu and custom are added below it in that order. The tests index the
  // written tree by it: 0 is the grid, 1 the menu, 2 the custom control, so a changed order breaks
  // them.
  explicit TListsAndPicture(TGuiForm& f) {
    auto* root = new TGLPanel(f.form.get());
    root->SetName(QStringLiteral("Root"));
    f.scene->Objects()->AddChild(root);
    grid = new TGLStringGrid(f.form.get());
    grid->SetName(QStringLiteral("Grid"));
    root->AddChild(grid);
    // The first and third columns get no width of their own, and the comparison below expects them
    // to be this wide.
    grid->SetColumnSize(40);
    grid->SetColumns({QStringLiteral("Depth"), QStringLiteral("Time"), QStringLiteral("Amplitude")});
    // A width that differs from ColumnSize shows what a save drops: the columns are stored as
    // titles only, so 75 is gone after a read and the column comes back 40 wide.
    grid->SetColumnWidth(1, 75);
    menu = new TGLPopupMenu(f.form.get());
    menu->SetName(QStringLiteral("Menu"));
    root->AddChild(menu);
    // The items cover characters beyond ASCII and, with U+1F3AF, one that takes two UTF-16 units
    // in a QString. The plain "Close" stands beside them.
    menu->SetMenuItems({QStringLiteral("\u00d6ffnen"), QStringLiteral("Gr\u00f6\u00dfe \u00e4ndern"),
                        QStringLiteral("\u8868\u793a \U0001F3AF"), QStringLiteral("Close")});
    custom = new TGLCustomControl(f.form.get());
    custom->SetName(QStringLiteral("Custom"));
    root->AddChild(custom);
    // This local bitmap is gone when the constructor returns, while the tests read
    // custom->Bitmap() later, so they rely on the control having pixels of its own.
    TBitmap picture;
    // Three bytes a pixel make a row 300 bytes long. That is a multiple of four, so the bitmap
    // file needs no row padding, and the size checked further down is exact.
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(100, 50);
    for (int y = 0; y < 50; ++y) {
      uint8_t* row = picture.ScanLine(y);
      for (int x = 0; x < 100; ++x) {
        // Pixels lie in memory as blue, green, red. At (99, 49) the known picture has red 198,
        // green 245 and blue 72, the last being 840 cut to its low byte. Swapped channels or rows
        // would therefore show up as wrong pixels.
        row[x * 3] = static_cast<uint8_t>(qBlue(KnownPixel(x, y)));
        row[x * 3 + 1] = static_cast<uint8_t>(qGreen(KnownPixel(x, y)));
        row[x * 3 + 2] = static_cast<uint8_t>(qRed(KnownPixel(x, y)));
      }
    }
    custom->SetBitmap(&picture);
  }
  TGLStringGrid* grid = nullptr;
  TGLPopupMenu* menu = nullptr;
  TGLCustomControl* custom = nullptr;
};

// The differences from the lists and picture above, empty when there are none:
// the middle column as made (75 wide) or, read back, as wide as ColumnSize.
std::string ListsAndPictureDifferences(TGuiForm& f, int32_t middleWidth) {
  // A cast gives null both for a missing name and for an object of another class. Either ends the
  // comparison here, before the pointers are used.
  auto* grid = dynamic_cast<TGLStringGrid*>(f.form->FindComponent(QStringLiteral("Grid")));
  auto* menu = dynamic_cast<TGLPopupMenu*>(f.form->FindComponent(QStringLiteral("Menu")));
  auto* custom = dynamic_cast<TGLCustomControl*>(f.form->FindComponent(QStringLiteral("Custom")));
  if (!grid || !menu || !custom) return "a control is missing";
  std::string out;
  QStringList titles;
  for (const TGLStringGrid::TColumn& column : grid->Columns()) {
    // The title is appended only after this line, so the size of titles is still the index of the
    // current column, and 1 means the middle one.
    const int32_t width = titles.size() == 1 ? middleWidth : 40;
    titles << column.Title;
    if (column.Width != width)
      out += "column " + column.Title.toStdString() + " is " + std::to_string(column.Width) + " wide; ";
  }
  // Comparing whole lists catches a missing, extra or reordered column as well as a changed title.
  if (titles != QStringList{QStringLiteral("Depth"), QStringLiteral("Time"), QStringLiteral("Amplitude")})
    out += "columns " + titles.join(u'|').toStdString() + "; ";
  const QStringList items = {QStringLiteral("\u00d6ffnen"), QStringLiteral("Gr\u00f6\u00dfe \u00e4ndern"),
                             QStringLiteral("\u8868\u793a \U0001F3AF"), QStringLiteral("Close")};
  if (menu->MenuItems() != items) out += "items " + menu->MenuItems().join(u'|').toStdString() + "; ";
  TBitmap* picture = custom->Bitmap();
  // The size is checked first so that the pixel loop stays inside the image.
  if (picture->Width() != 100 || picture->Height() != 50) {
    out += "picture " + std::to_string(picture->Width()) + " x " + std::to_string(picture->Height()) + "; ";
  } else {
    // The comparison masks off the top byte, which is alpha: the known pixels are opaque, and a
    // 24-bit picture has no alpha of its own to compare.
    const QImage& image = picture->Image();
    int wrong = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != (KnownPixel(x, y) & 0xFFFFFF)) ++wrong;
    if (wrong != 0) out += std::to_string(wrong) + " pixels differ; ";
  }
  // Both SetBitmap and a read from a stream must leave this flag set, since the sample and its
  // copies pass through the same check.
  if (!custom->BitmapChanged()) out += "the read picture is not marked for upload; ";
  return out;
}

using engine_test_support::ReadErrorOf;

// Saves a panel and its child from one form, loads the bytes into a second form and compares the
// values, then saves the copy again and compares the bytes.
TEST(GuiStream, AControlTreeReadsBackWithItsBindingLookAndFocus) {
  SceneUnitInitialization();
  GuiControlsUnitInitialization();
  // The base of focus controls has no name of its own in the class table;
  // the concrete controls register theirs. The test stands in for one.
  RegisterSceneClass(TGLFocusControl::StaticClass());
  // The destructor also runs when an ASSERT leaves the test early, so the extra registration does
  // not leak into later tests. Declared before the two forms, the guard is destroyed after them.
  struct TUnregister {
    ~TUnregister() { UnregisterSceneClass(TGLFocusControl::StaticClass()); }
  } unregister;
  TGuiForm original;
  auto* panel = new TGLPanel(original.form.get());
  panel->SetName(QStringLiteral("Panel1"));
  original.scene->Objects()->AddChild(panel);
  panel->Position()->SetPoint(5, 6, 0);
  panel->SetWidth(70);
  panel->SetAlphaChannel(0.5f);
  panel->SetRotation(15);
  panel->SetGuiLayoutName(QStringLiteral("Frame"));
  // The name picks the component within the layout. With both set, the copy must end up at the
  // "Frame" component of its own layout, which is checked below.
  panel->SetGuiLayout(original.layout);
  auto* edit = new TGLFocusControl(original.form.get());
  edit->SetName(QStringLiteral("Edit1"));
  panel->AddChild(edit);
  edit->SetCaption(QStringLiteral("Depth"));
  edit->SetDefaultColor(0x123456);
  // The panel refers to a control below itself, so the read has to resolve the reference to the
  // copy's Edit1.
  panel->SetFocusedControl(edit);
  const QByteArray bytes = Saved(*original.scene);

  TGuiForm copy;
  TMemoryStream stream(bytes);
  copy.scene->LoadFromStream(stream);
  auto* readPanel = dynamic_cast<TGLPanel*>(copy.form->FindComponent(QStringLiteral("Panel1")));
  ASSERT_NE(readPanel, nullptr);
  EXPECT_EQ(readPanel->Position()->X(), 5);
  EXPECT_EQ(readPanel->Position()->Y(), 6);
  EXPECT_EQ(readPanel->Width(), 70);
  // Height was not set on the original; 50 is what a new panel has.
  EXPECT_EQ(readPanel->Height(), 50);
  // Exact comparison works because 0.5 has an exact binary form.
  EXPECT_EQ(readPanel->AlphaChannel(), 0.5f);
  EXPECT_EQ(readPanel->Rotation(), 15);
  // Both forms are alive here, so comparing pointers tells the copy's layout from the original's,
  // although the two share a name.
  EXPECT_EQ(readPanel->GuiLayout(), copy.layout);
  EXPECT_EQ(readPanel->GuiComponent(), copy.layout->GuiComponents()->Items(0));
  auto* readEdit = dynamic_cast<TGLFocusControl*>(copy.form->FindComponent(QStringLiteral("Edit1")));
  ASSERT_NE(readEdit, nullptr);
  EXPECT_EQ(readEdit->Parent(), readPanel);
  EXPECT_EQ(readEdit->Caption(), QStringLiteral("Depth"));
  EXPECT_EQ(readEdit->DefaultColor(), static_cast<TColor>(0x123456));
  EXPECT_EQ(readPanel->FocusedControl(), readEdit);
  EXPECT_TRUE(readEdit->Focused());
  // Saving the copy must give the same bytes, which also covers stored properties not checked one
  // by one. A setting left out of both saves would pass unnoticed here, hence the separate checks
  // above. Hex keeps a failure readable.
  EXPECT_EQ(Saved(*copy.scene).toHex().toStdString(), bytes.toHex().toStdString());
}

// Puts one control of each concrete class below a root panel, gives them settings, and follows the
// same save, load and save again path as the test before.
TEST(GuiStream, TheConcreteControlsKeepTheirOwnSettings) {
  SceneUnitInitialization();
  GuiConcreteControlsUnitInitialization();
  TGuiForm original;
  auto* root = new TGLPanel(original.form.get());
  root->SetName(QStringLiteral("Root"));
  original.scene->Objects()->AddChild(root);
  // Names each control before adding it to the root; the copy's controls are later found by these
  // names alone.
  auto add = [&](TGLBaseControl* control, const char* name) {
    control->SetName(QString::fromLatin1(name));
    root->AddChild(control);
  };
  auto* box = new TGLCheckBox(original.form.get());
  add(box, "Box");
  box->SetGroup(1);
  box->SetChecked(true);
  box->SetGuiLayoutNameChecked(QStringLiteral("Ticked"));
  auto* button = new TGLButton(original.form.get());
  add(button, "Button");
  button->SetGroup(2);
  button->SetPressed(true);
  button->SetGuiLayoutNamePressed(QStringLiteral("Down"));
  button->SetLogicWidth(17);
  button->SetLogicHeight(9);
  button->SetXOffset(2);
  button->SetYOffset(3);
  button->SetAllowUp(true);
  button->BitBtn()->FrontProperties().Diffuse().SetColor(1, 0, 0, 1);
  auto* edit = new TGLEdit(original.form.get());
  add(edit, "Edit");
  edit->SetEditChar(QStringLiteral("#"));
  edit->SetReadOnly(true);
  edit->SetSelStart(2);
  auto* label = new TGLLabel(original.form.get());
  add(label, "Label");
  label->SetAlignment(taCenter);
  label->SetTextLayout(tlBottom);
  auto* window = new TGLForm(original.form.get());
  add(window, "Window");
  window->SetTitleColor(0x00FFFF);
  window->SetTitleOffset(5);
  auto* bar = new TGLScrollbar(original.form.get());
  add(bar, "Bar");
  bar->SetHorizontal(true);
  bar->SetMin(2);
  bar->SetMax(20);
  bar->SetStep(2);
  bar->SetPageSize(4);
  // Set after the range and page size, because 15 has to lie within them: with 20 as the maximum
  // and a page of 4, positions go up to 16.
  bar->SetPos(15);
  bar->SetGuiLayoutKnobName(QStringLiteral("Knob"));
  bar->SetLocked(true);
  auto* grid = new TGLStringGrid(original.form.get());
  add(grid, "Grid");
  grid->SetHeaderColor(0x00FF00);
  grid->SetMarginSize(3);
  grid->SetColumnSize(40);
  grid->SetRowHeight(18);
  grid->SetSelCol(1);
  grid->SetSelRow(2);
  grid->SetRowSelect(false);
  grid->SetColSelect(true);
  grid->SetDrawHeader(false);
  // Once the bar is attached, the grid's row count becomes the bar's maximum. The 20 set above
  // therefore turns into 30 before the save, and the copy is expected to have 30.
  grid->SetScrollbar(bar);
  grid->SetRowCount(30);
  auto* menu = new TGLPopupMenu(original.form.get());
  add(menu, "Menu");
  // 2.5 has an exact binary form, so the value read back can be compared for equality.
  menu->SetMarginSize(2.5f);
  menu->SetSelIndex(1);
  auto* custom = new TGLCustomControl(original.form.get());
  add(custom, "Custom");
  custom->SetCentered(true);
  custom->SetMaxInvalidRenderCount(3);
  custom->Material()->FrontProperties().Diffuse().SetColor(0, 0, 1, 1);
  const QByteArray bytes = Saved(*original.scene);

  TGuiForm copy;
  TMemoryStream stream(bytes);
  copy.scene->LoadFromStream(stream);
  auto find = [&copy](const char* name) { return copy.form->FindComponent(QString::fromLatin1(name)); };
  auto* readBox = dynamic_cast<TGLCheckBox*>(find("Box"));
  auto* readButton = dynamic_cast<TGLButton*>(find("Button"));
  auto* readEdit = dynamic_cast<TGLEdit*>(find("Edit"));
  auto* readLabel = dynamic_cast<TGLLabel*>(find("Label"));
  auto* readWindow = dynamic_cast<TGLForm*>(find("Window"));
  auto* readBar = dynamic_cast<TGLScrollbar*>(find("Bar"));
  auto* readGrid = dynamic_cast<TGLStringGrid*>(find("Grid"));
  auto* readMenu = dynamic_cast<TGLPopupMenu*>(find("Menu"));
  auto* readCustom = dynamic_cast<TGLCustomControl*>(find("Custom"));
  // Stops the test if a control is missing or has the wrong class, since the checks below use the
  // pointers directly.
  ASSERT_TRUE(readBox && readButton && readEdit && readLabel && readWindow && readBar && readGrid && readMenu &&
              readCustom);
  EXPECT_EQ(readBox->Group(), 1);
  EXPECT_TRUE(readBox->Checked());
  EXPECT_EQ(readBox->GuiLayoutNameChecked(), QStringLiteral("Ticked"));
  EXPECT_EQ(readButton->Group(), 2);
  EXPECT_TRUE(readButton->Pressed());
  EXPECT_EQ(readButton->GuiLayoutNamePressed(), QStringLiteral("Down"));
  EXPECT_EQ(readButton->LogicWidth(), 17);
  EXPECT_EQ(readButton->LogicHeight(), 9);
  EXPECT_EQ(readButton->XOffset(), 2);
  EXPECT_EQ(readButton->YOffset(), 3);
  EXPECT_TRUE(readButton->AllowUp());
  // Y is the green part, which is 0 in the red set on the original.
  EXPECT_EQ(readButton->BitBtn()->FrontProperties().Diffuse().Color().Y, 0);
  EXPECT_EQ(readEdit->EditChar(), QStringLiteral("#"));
  EXPECT_TRUE(readEdit->ReadOnly());
  EXPECT_EQ(readEdit->SelStart(), 2);
  EXPECT_EQ(readLabel->Alignment(), taCenter);
  EXPECT_EQ(readLabel->TextLayout(), tlBottom);
  EXPECT_EQ(readWindow->TitleColor(), static_cast<TColor>(0x00FFFF));
  EXPECT_EQ(readWindow->TitleOffset(), 5);
  EXPECT_TRUE(readBar->Horizontal());
  EXPECT_EQ(readBar->Min(), 2);
  EXPECT_EQ(readBar->Max(), 30) << "the grid's row count, set on the bar directly";
  EXPECT_EQ(readBar->Step(), 2);
  EXPECT_EQ(readBar->PageSize(), 4);
  EXPECT_EQ(readBar->Pos(), 15) << "read after the range and page it lies in";
  EXPECT_EQ(readBar->GuiLayoutKnobName(), QStringLiteral("Knob"));
  EXPECT_TRUE(readBar->Locked());
  EXPECT_EQ(readGrid->HeaderColor(), static_cast<TColor>(0x00FF00));
  EXPECT_EQ(readGrid->MarginSize(), 3);
  EXPECT_EQ(readGrid->ColumnSize(), 40);
  EXPECT_EQ(readGrid->RowHeight(), 18);
  EXPECT_EQ(readGrid->RowCount(), 30);
  EXPECT_EQ(readGrid->SelCol(), 1);
  EXPECT_EQ(readGrid->SelRow(), 2);
  EXPECT_FALSE(readGrid->RowSelect());
  EXPECT_TRUE(readGrid->ColSelect());
  EXPECT_FALSE(readGrid->DrawHeader());
  // The grid's link to its sibling must lead to the bar in the copy, not to the one on the
  // original form.
  EXPECT_EQ(readGrid->Scrollbar(), readBar);
  EXPECT_EQ(readMenu->MarginSize(), 2.5f);
  EXPECT_EQ(readMenu->SelIndex(), 1);
  EXPECT_TRUE(readCustom->Centered());
  EXPECT_EQ(readCustom->MaxInvalidRenderCount(), 3);
  EXPECT_EQ(readCustom->Material()->FrontProperties().Diffuse().Color().Z, 1);
  EXPECT_EQ(Saved(*copy.scene).toHex().toStdString(), bytes.toHex().toStdString());
}

// Reads the stored properties themselves instead of loading a scene, because a default written
// needlessly would not show in a loaded control.
TEST(GuiStream, ControlsAtTheirDefaultsStoreNoneOfTheirOwnSettings) {
  SceneUnitInitialization();
  GuiConcreteControlsUnitInitialization();
  TGuiForm original;
  auto* edit = new TGLEdit(original.form.get());
  edit->SetName(QStringLiteral("Edit"));
  original.scene->Objects()->AddChild(edit);
  auto* bar = new TGLScrollbar(original.form.get());
  bar->SetName(QStringLiteral("Bar"));
  original.scene->Objects()->AddChild(bar);
  TMemoryStream stream(Saved(*original.scene));
  const TStreamObject tree = ReadComponentStream(stream);
  // The edit and the bar hang directly below the scene, with no root panel between.
  ASSERT_EQ(tree.Children.size(), 2u);
  for (const TStreamObject& object : tree.Children)
    for (const TStreamProperty& p : object.Properties)
      EXPECT_TRUE(p.Name.startsWith(QStringLiteral("Position")) || p.Name == QStringLiteral("Width") ||
                  p.Name == QStringLiteral("Height"))
          << object.Name.toStdString() << " stores " << p.Name.toStdString();
}

// Checks the stored form of the lists and the picture first, then reads the same sample back
// through the binary and through the text form.
TEST(GuiStream, ColumnsMenuItemsAndTheBitmapReadBackInBinaryAndTextForm) {
  SceneUnitInitialization();
  GuiConcreteControlsUnitInitialization();
  TGuiForm original;
  TListsAndPicture made(original);
  // Makes sure the sample is right before it is saved, so that a later difference points at the
  // writing or reading.
  ASSERT_EQ(ListsAndPictureDifferences(original, 75), "") << "the sample itself";
  const QByteArray bytes = Saved(*original.scene);

  // The lists as lists of strings, the picture as its byte count and its
  // bitmap file image.
  TMemoryStream written(bytes);
  const TStreamObject tree = ReadComponentStream(written);
  ASSERT_EQ(tree.Children.size(), 1u);
  ASSERT_EQ(tree.Children[0].Children.size(), 3u);
  // Finds a property of one of the root's children, or gives null when it was not written. The
  // pointer leads into tree and is valid as long as tree is.
  auto valueOf = [&](int child, const char* name) -> const TStreamValue* {
    for (const TStreamProperty& p : tree.Children[0].Children[static_cast<size_t>(child)].Properties)
      if (p.Name == QString::fromLatin1(name)) return &p.Value;
    return nullptr;
  };
  const TStreamValue* columns = valueOf(0, "Columns.Strings");
  ASSERT_NE(columns, nullptr);
  // Comparing raw bytes fixes the stored form of the list along with its titles and their order.
  EXPECT_EQ(StreamValueBytes(*columns).toHex().toStdString(),
            "01" "06054465707468" "060454696d65" "0609416d706c6974756465" "00");
  const TStreamValue* items = valueOf(1, "MenuItems.Strings");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->Type, vaList);
  ASSERT_EQ(items->List.size(), 4u);
  // The first item starts with a non-ASCII letter, so it must be stored as a UTF-8 string.
  EXPECT_EQ(items->List[0].Type, vaUTF8String);
  const TStreamValue* data = valueOf(2, "Bitmap.Data");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->Type, vaBinary);
  // The first four bytes hold the byte count, and the bitmap file follows. The count is 54 + 50 *
  // 300 = 15054, or 0x3ACE, stored lowest byte first.
  const QByteArray image = data->Bytes.mid(4);
  EXPECT_EQ(data->Bytes.left(4), QByteArray::fromHex("ce3a0000")) << "54 header bytes + 50 rows of 300";
  EXPECT_TRUE(image.startsWith("BM"));
  // Loading the bytes after the count on their own shows that they form a complete bitmap file.
  TBitmap fromData;
  TMemoryStream imageStream(image);
  fromData.LoadFromStream(imageStream);
  EXPECT_EQ(fromData.Width(), 100);

  TGuiForm binaryCopy;
  TMemoryStream binary(bytes);
  binaryCopy.scene->LoadFromStream(binary);
  // 40 instead of 75, because the middle column's own width is not stored.
  EXPECT_EQ(ListsAndPictureDifferences(binaryCopy, 40), "");
  EXPECT_EQ(Saved(*binaryCopy.scene).toHex().toStdString(), bytes.toHex().toStdString());

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("gui.txt"));
  original.scene->SaveToTextFile(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The whole block is matched, so the indentation, the one title per line and the bracket after
  // the last title are part of the format being checked.
  EXPECT_TRUE(text.contains(QStringLiteral("      Columns.Strings = (\n"
                                           "        'Depth'\n"
                                           "        'Time'\n"
                                           "        'Amplitude')\n")))
      << text.toStdString();
  // The letter with code 214 is written as a number outside the quotes, and the rest of the word
  // follows as quoted text.
  EXPECT_TRUE(text.contains(QStringLiteral("        #214'ffnen'\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("      Bitmap.Data = {\n        CE3A0000424D"))) << text.toStdString();
  TGuiForm textCopy;
  textCopy.scene->LoadFromTextFile(path);
  EXPECT_EQ(ListsAndPictureDifferences(textCopy, 40), "");
  // The copy read from text is saved in binary, so equal bytes show that the text form lost
  // nothing the binary form stores.
  EXPECT_EQ(Saved(*textCopy.scene).toHex().toStdString(), bytes.toHex().toStdString());
}

TEST(GuiStream, AnEmptyListOrBitmapIsNotWritten) {
  SceneUnitInitialization();
  GuiConcreteControlsUnitInitialization();
  TGuiForm original;
  TListsAndPicture made(original);
  // Clearing the lists and the picture after the sample is built leaves the controls in the scene
  // with nothing to store for these three properties.
  made.grid->SetColumns({});
  made.menu->SetMenuItems({});
  made.custom->Bitmap()->SetSize(0, 0);
  TMemoryStream stream(Saved(*original.scene));
  const TStreamObject tree = ReadComponentStream(stream);
  ASSERT_EQ(tree.Children.size(), 1u);
  ASSERT_EQ(tree.Children[0].Children.size(), 3u);
  // ColumnSize is allowed here because the sample sets it to 40; the three emptied properties must
  // not appear on any of the controls.
  for (const TStreamObject& object : tree.Children[0].Children)
    for (const TStreamProperty& p : object.Properties)
      EXPECT_TRUE(p.Name.startsWith(QStringLiteral("Position")) || p.Name == QStringLiteral("Width") ||
                  p.Name == QStringLiteral("Height") || p.Name == QStringLiteral("ColumnSize"))
          << object.Name.toStdString() << " stores " << p.Name.toStdString();
}

// Takes a good saved tree, replaces one property value per case, writes it out again and loads it
// into a scene that already holds the same controls.
TEST(GuiStream, DamagedListsAndBitmapDataAreRefusedAndTheSceneKeepsItsObjects) {
  SceneUnitInitialization();
  GuiConcreteControlsUnitInitialization();
  TGuiForm source;
  TListsAndPicture made(source);
  TMemoryStream saved(Saved(*source.scene));
  const TStreamObject good = ReadComponentStream(saved);
  // Takes the bitmap file without its four count bytes. If the property is not found the result is
  // empty, and the assertion below stops the test.
  const QByteArray image = [&] {
    for (const TStreamProperty& p : good.Children[0].Children[2].Properties)
      if (p.Name == QStringLiteral("Bitmap.Data")) return p.Value.Bytes.mid(4);
    return QByteArray();
  }();
  ASSERT_FALSE(image.isEmpty());
  // Puts a count before the bytes, lowest byte first, as the stored data has it: 15054 becomes CE
  // 3A 00 00. The count is passed separately so that a case can make it disagree with the data.
  auto counted = [](const QByteArray& bytes, uint32_t count) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    return out + bytes;
  };
  // A list of the right type with one element that is not a string.
  TStreamValue numbers;
  numbers.Type = vaList;
  numbers.List = {TStreamValue::OfString(QStringLiteral("Depth")), TStreamValue::OfInteger(3)};
  // Writing to the copy leaves image unchanged for the other cases; the first letter of the "BM"
  // signature is lost.
  QByteArray notABitmap = image;
  notABitmap[0] = 'X';

  // The first two cases damage the lists. The bitmap cases are a string instead of binary data,
  // two bytes where four are needed for the count, a count one too high, extra bytes after the
  // image, an image one 300-byte row short with a matching count, and a wrong signature.
  const struct {
    int child;
    const char* property;
    TStreamValue value;
    const char* message;
  } cases[] = {
      {0, "Columns.Strings", TStreamValue::OfString(QStringLiteral("Depth")),
       "Invalid property value: Columns.Strings"},
      {1, "MenuItems.Strings", numbers, "Invalid property value: MenuItems.Strings"},
      {2, "Bitmap.Data", TStreamValue::OfString(QStringLiteral("picture")), "Invalid property value: Bitmap.Data"},
      {2, "Bitmap.Data", TStreamValue::OfBinary(QByteArray::fromHex("0100")), "Invalid property value: Bitmap.Data"},
      {2, "Bitmap.Data", TStreamValue::OfBinary(counted(image, static_cast<uint32_t>(image.size()) + 1)),
       "Invalid property value: Bitmap.Data"},
      {2, "Bitmap.Data", TStreamValue::OfBinary(counted(image + "more", static_cast<uint32_t>(image.size()))),
       "Invalid property value: Bitmap.Data"},
      {2, "Bitmap.Data", TStreamValue::OfBinary(counted(image.left(image.size() - 300),
                                                        static_cast<uint32_t>(image.size()) - 300)),
       "Invalid property value: Bitmap.Data"},
      {2, "Bitmap.Data", TStreamValue::OfBinary(counted(notABitmap, static_cast<uint32_t>(image.size()))),
       "Invalid property value: Bitmap.Data"},
  };

  // One scene serves all the cases, so each refusal is tried on a scene that has been through the
  // earlier ones.
  TGuiForm kept;
  TListsAndPicture keptControls(kept);
  for (const auto& c : cases) {
    // A fresh copy for each case, so that only one value is damaged at a time.
    TStreamObject damaged = good;
    bool replaced = false;
    for (TStreamProperty& p : damaged.Children[0].Children[static_cast<size_t>(c.child)].Properties)
      if (p.Name == QString::fromLatin1(c.property)) {
        p.Value = c.value;
        replaced = true;
      }
    // Without a replacement the stream would be undamaged and the case would test nothing.
    ASSERT_TRUE(replaced) << c.property;
    TMemoryStream stream;
    WriteComponentStream(stream, damaged);
    // Writing leaves the position at the end, so the stream is rewound before the load.
    stream.SetPosition(0);
    EXPECT_EQ(ReadErrorOf([&] { kept.scene->LoadFromStream(stream); }), c.message) << c.property;
    // The pointers must be the same, so controls replaced by equal new ones would fail as well.
    EXPECT_EQ(kept.form->FindComponent(QStringLiteral("Grid")), keptControls.grid);
    EXPECT_EQ(kept.form->FindComponent(QStringLiteral("Custom")), keptControls.custom);
    // The width of 75 is telling: columns taken from the stream would be 40 wide, so this also
    // shows that the lists were not read again.
    EXPECT_EQ(ListsAndPictureDifferences(kept, 75), "") << c.property;
  }
}

}  // namespace gui_stream_test
