// The in-scene controls in scene files: a panel with a focus control below it
// is written with its layout binding, look, size, place, caption, colours and
// focused control, and reads back into another scene on a form that holds a
// layout of the same name; the concrete controls keep their own settings.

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

#include <gtest/gtest.h>

#include <memory>

namespace gui_stream_test {

// A form with a layout named "Skin" (one component, "Frame") and a scene.
struct TGuiForm {
  TGuiForm() {
    form = std::make_unique<TComponent>(nullptr);
    layout = new TGLGuiLayout(form.get());
    layout->SetName(QStringLiteral("Skin"));
    layout->GuiComponents()->Add()->SetName(QStringLiteral("Frame"));
    scene = new TGLStage(form.get());
  }
  std::unique_ptr<TComponent> form;
  TGLGuiLayout* layout = nullptr;
  TGLStage* scene = nullptr;
};

QByteArray Saved(TGLStage& scene) {
  TMemoryStream stream;
  scene.SaveToStream(stream);
  return stream.Bytes();
}

TEST(GuiStream, AControlTreeReadsBackWithItsBindingLookAndFocus) {
  SceneUnitInitialization();
  GuiControlsUnitInitialization();
  // The base of focus controls has no name of its own in the class table;
  // the concrete controls register theirs. The test stands in for one.
  RegisterSceneClass(TGLFocusControl::StaticClass());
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
  panel->SetGuiLayout(original.layout);
  auto* edit = new TGLFocusControl(original.form.get());
  edit->SetName(QStringLiteral("Edit1"));
  panel->AddChild(edit);
  edit->SetCaption(QStringLiteral("Depth"));
  edit->SetDefaultColor(0x123456);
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
  EXPECT_EQ(readPanel->Height(), 50);
  EXPECT_EQ(readPanel->AlphaChannel(), 0.5f);
  EXPECT_EQ(readPanel->Rotation(), 15);
  EXPECT_EQ(readPanel->GuiLayout(), copy.layout);
  EXPECT_EQ(readPanel->GuiComponent(), copy.layout->GuiComponents()->Items(0));
  auto* readEdit = dynamic_cast<TGLFocusControl*>(copy.form->FindComponent(QStringLiteral("Edit1")));
  ASSERT_NE(readEdit, nullptr);
  EXPECT_EQ(readEdit->Parent(), readPanel);
  EXPECT_EQ(readEdit->Caption(), QStringLiteral("Depth"));
  EXPECT_EQ(readEdit->DefaultColor(), static_cast<TColor>(0x123456));
  EXPECT_EQ(readPanel->FocusedControl(), readEdit);
  EXPECT_TRUE(readEdit->Focused());
  EXPECT_EQ(Saved(*copy.scene).toHex().toStdString(), bytes.toHex().toStdString());
}

TEST(GuiStream, TheConcreteControlsKeepTheirOwnSettings) {
  SceneUnitInitialization();
  GuiConcreteControlsUnitInitialization();
  TGuiForm original;
  auto* root = new TGLPanel(original.form.get());
  root->SetName(QStringLiteral("Root"));
  original.scene->Objects()->AddChild(root);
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
  grid->SetScrollbar(bar);
  grid->SetRowCount(30);
  auto* menu = new TGLPopupMenu(original.form.get());
  add(menu, "Menu");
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
  EXPECT_EQ(readGrid->Scrollbar(), readBar);
  EXPECT_EQ(readMenu->MarginSize(), 2.5f);
  EXPECT_EQ(readMenu->SelIndex(), 1);
  EXPECT_TRUE(readCustom->Centered());
  EXPECT_EQ(readCustom->MaxInvalidRenderCount(), 3);
  EXPECT_EQ(readCustom->Material()->FrontProperties().Diffuse().Color().Z, 1);
  EXPECT_EQ(Saved(*copy.scene).toHex().toStdString(), bytes.toHex().toStdString());
}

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
  ASSERT_EQ(tree.Children.size(), 2u);
  for (const TStreamObject& object : tree.Children)
    for (const TStreamProperty& p : object.Properties)
      EXPECT_TRUE(p.Name.startsWith(QStringLiteral("Position")) || p.Name == QStringLiteral("Width") ||
                  p.Name == QStringLiteral("Height"))
          << object.Name.toStdString() << " stores " << p.Name.toStdString();
}

}  // namespace gui_stream_test
